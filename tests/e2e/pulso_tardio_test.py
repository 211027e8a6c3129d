#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''El programa real conectado, detenido un par de segundos desde afuera (SIGSTOP, SIGCONT), como
en una máquina muy cargada: el pulso que llega tarde cuenta todos los segundos de una vez, y el
tooltip del icono sigue alternando, gasto, tiempo, gasto, …, un cambio por cada actualización que
se ve.'''

import os
import re
import signal
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
import pasos
import desktop
from desktop import Desktop, EndToEndTest, Program, copy_program, wait_for

GASTO = re.compile(r'^Cronotasa - Gastado hasta el momento:\$\d+,\d\d$')
TIEMPO = re.compile(r'^Cronotasa - (\d+):(\d\d):(\d\d)$')


class PulsoTardioTest(EndToEndTest):

    def test_tooltip_tras_un_pulso_tardio(self):
        carpeta = copy_program(self.program, self.path('programa'))
        pasos.escribir(os.path.join(carpeta, 'net.cfg'), pasos.PRECIOS)
        with Desktop(self.path('escritorio')) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            pasos.conectar(programa)
            pasos.esperar_medido(programa, 1, 10)
            abierto = programa.hover_tray()
            # (segundos de la ventana, tooltip) en cada actualización vista.
            vistas = []

            def leer():
                antes = abierto.name
                segundos = pasos.segundos_medidos(programa)
                return (segundos, antes) if abierto.name == antes else None

            def hasta(cuantas):
                objetivo = len(vistas) + cuantas

                def nuevas():
                    lectura = leer()
                    if lectura and (not vistas or vistas[-1][0] != lectura[0]):
                        vistas.append(lectura)
                    return len(vistas) >= objetivo
                wait_for(nuevas, 3 * cuantas + 5, f'{cuantas} actualizaciones más de la ventana', 0.02)

            def saltos_pares():
                return [b[0] - a[0] for a, b in zip(vistas, vistas[1:]) if (b[0] - a[0]) >= 2 and (b[0] - a[0]) % 2 == 0]

            hasta(3)
            # Detenido lo justo para que el pulso siguiente cuente dos segundos (o cuatro): con un
            # número par, alternar por segundo mostraría dos veces la misma forma.
            for pausa in (1.5, 1.9, 1.6, 2.2, 1.7, 3.6, 1.8, 2.0):
                if saltos_pares():
                    break
                programa.signal(signal.SIGSTOP)
                time.sleep(pausa)
                programa.signal(signal.SIGCONT)
                hasta(2)
            self.assertTrue(saltos_pares(), f'ninguna actualización contó un número par de segundos: {vistas}')

            for segundos, texto in vistas:
                tiempo = TIEMPO.match(texto)
                self.assertTrue(tiempo or GASTO.match(texto), texto)
                if tiempo:
                    horas, minutos, segs = (int(g) for g in tiempo.groups())
                    self.assertEqual(horas * 3600 + minutos * 60 + segs, segundos, vistas)
            for (_, texto), (_, siguiente) in zip(vistas, vistas[1:]):
                self.assertNotEqual(bool(GASTO.match(texto)), bool(GASTO.match(siguiente)), vistas)


if __name__ == '__main__':
    desktop.main()
