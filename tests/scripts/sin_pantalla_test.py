#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''scripts/run y scripts/demo sin sesión gráfica: antes de compilar nada dicen en una sola línea
que hace falta una, y terminan con un error propio en vez del aborto de Qt (134).'''

import os
import subprocess
import sys
import time
import unittest

RAIZ = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))


class SinPantallaTest(unittest.TestCase):

    def correr(self, *orden):
        entorno = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM')}
        inicio = time.monotonic()
        resultado = subprocess.run([os.path.join(RAIZ, 'scripts', orden[0]), *orden[1:]], env=entorno,
                                   stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60, check=False)
        return resultado, time.monotonic() - inicio

    def test_run_y_demo_lo_dicen_en_una_linea(self):
        for script in ('run', 'demo'):
            with self.subTest(script=script):
                resultado, demora = self.correr(script)
                self.assertEqual(resultado.returncode, 1, resultado.stderr)
                self.assertEqual(resultado.stdout, '')
                lineas = resultado.stderr.splitlines()
                self.assertEqual(len(lineas), 1, resultado.stderr)
                self.assertTrue(lineas[0].startswith('Cronotasa necesita una sesión gráfica'), lineas[0])
                # Lo dice antes de instalar o compilar: enseguida.
                self.assertLess(demora, 10)


if __name__ == '__main__':
    sys.exit(unittest.main())
