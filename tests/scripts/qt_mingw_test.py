# SPDX-License-Identifier: GPL-3.0-or-later
'''La caché de scripts/qt-mingw sin construir Qt: una copia del prefijo de verdad con un manifiesto que
no cierra no cuenta, y --find lo dice; una sin manifiesto (a medio hacer) tampoco. Se usa un prefijo
de juguete en una caché propia (CRONOTASA_QT_CACHE), con el nombre que da la clave de esta máquina.'''

import os
import shutil
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'qt-mingw')


def correr(cache, *argumentos):
    return subprocess.run([SCRIPT, *argumentos], env=dict(os.environ, CRONOTASA_QT_CACHE=cache), capture_output=True,
                          text=True, timeout=60, check=False)


class CacheDeQtMingw(unittest.TestCase):
    def setUp(self):
        self.preparar()

    def preparar(self):
        '''Una caché nueva con un prefijo entero, de un archivo y su manifiesto.'''
        self.cache = tempfile.mkdtemp(prefix='cronotasa-qt-cache-')
        self.addCleanup(shutil.rmtree, self.cache)
        clave = correr(self.cache, '--key')
        self.assertEqual(clave.returncode, 0, clave.stderr)
        self.assertRegex(clave.stdout.strip(), r'^[0-9a-f]{16}$')
        self.prefijo = os.path.join(self.cache, f'qt-6.4.2-mingw-{clave.stdout.strip()}')
        os.makedirs(os.path.join(self.prefijo, 'lib'))
        with open(os.path.join(self.prefijo, 'lib', 'libQt6Core.a'), 'wb') as f:
            f.write(b'!<arch>\n')
        subprocess.run("find . -type f ! -name .cronotasa-manifiesto -print0 | sort -z | xargs -0 sha256sum"
                       " > .cronotasa-manifiesto", shell=True,
                       cwd=self.prefijo, check=True)

    def cambiar_un_archivo(self):
        with open(os.path.join(self.prefijo, 'lib', 'libQt6Core.a'), 'ab') as f:
            f.write(b'x')

    def test_lo_que_cuenta_como_prefijo(self):
        casos = [
            ('entero', lambda: None, True, ''),
            ('un archivo cambiado', self.cambiar_un_archivo, False, 'dañado'),
            ('un archivo que falta', lambda: os.remove(os.path.join(self.prefijo, 'lib', 'libQt6Core.a')), False,
             'dañado'),
            ('sin manifiesto, a medio hacer', lambda: os.remove(os.path.join(self.prefijo, '.cronotasa-manifiesto')),
             False, 'dañado'),
            ('ninguno', lambda: shutil.rmtree(self.prefijo), False, 'scripts/qt-mingw lo construye'),
        ]
        for nombre, danar, cuenta, motivo in casos:
            with self.subTest(nombre):
                self.preparar()
                danar()
                r = correr(self.cache, '--find')
                self.assertEqual(r.returncode == 0, cuenta, r.stderr)
                self.assertEqual(r.stdout.strip(), self.prefijo if cuenta else '')
                self.assertIn(motivo, r.stderr)

    def test_otro_script_es_otra_clave(self):
        # La clave sale de lo que decide el prefijo, el script entre ello: con otro texto da otra.
        copia = os.path.join(self.cache, 'qt-mingw')
        shutil.copy(SCRIPT, copia)
        with open(copia, 'a', encoding='utf-8') as f:
            f.write('\n# otra versión\n')
        os.makedirs(os.path.join(self.cache, 'cmake'))
        shutil.copy(os.path.join(os.path.dirname(SCRIPT), '..', 'cmake', 'mingw-w64.cmake'),
                    os.path.join(self.cache, 'cmake'))
        os.makedirs(os.path.join(self.cache, 'scripts'))
        shutil.move(copia, os.path.join(self.cache, 'scripts', 'qt-mingw'))
        otra = subprocess.run([os.path.join(self.cache, 'scripts', 'qt-mingw'), '--key'], capture_output=True, text=True,
                              timeout=60, check=True).stdout.strip()
        self.assertNotEqual(otra, correr(self.cache, '--key').stdout.strip())


if __name__ == '__main__':
    unittest.main()
