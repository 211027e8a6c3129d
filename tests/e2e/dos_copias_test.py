#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''Dos copias del programa real en la misma carpeta (el mismo net.cfg y el mismo activity.log),
cada una en su pantalla y con su propia línea, conectadas más de un minuto y terminadas en el
mismo instante: las dos conexiones quedan anotadas, cada una en una línea entera.'''

import os
import signal
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
import pasos
from desktop import Desktop, EndToEndTest, Program, copy_program, read_bytes


class DosCopiasTest(EndToEndTest):

    def test_dos_copias_anotan_a_la_vez(self):
        carpeta = copy_program(self.program, self.path('programa'))
        pasos.escribir(os.path.join(carpeta, 'net.cfg'), pasos.PRECIOS)
        registro = os.path.join(carpeta, 'activity.log')
        with Desktop(self.path('escritorio-a'), connection='Proveedor A') as a, \
                Desktop(self.path('escritorio-b'), connection='Proveedor B') as b:
            copias = {nombre: Program(escritorio, carpeta, log_name=f'programa-{nombre}').start()
                      for nombre, escritorio in (('A', a), ('B', b))}
            conexiones = {}
            for nombre, programa in copias.items():
                programa.main_window()
                conexiones[nombre] = pasos.conectar(programa, f'Proveedor {nombre}')
            self.assertEqual(a.nm_state(), (70, [('Proveedor A', 2)]))
            self.assertEqual(b.nm_state(), (70, [('Proveedor B', 2)]))
            for programa in copias.values():
                pasos.esperar_medido(programa, 61, 80)

            antes = pasos.ahora()
            for programa in copias.values():
                programa.signal(signal.SIGTERM)
            for programa in copias.values():
                self.assertEqual(programa.wait_exit(10), 0)
            despues = pasos.ahora()

            self.assertEqual(read_bytes(registro).count(b'\r\n'), 2, read_bytes(registro))
            filas = sorted(pasos.leer_registros(registro))
            self.assertEqual(len(filas), 2)
            for fila, nombre in zip(filas, ('A', 'B')):
                pasos.comprobar_registro(self, fila, conexiones[nombre], (antes, despues))
            self.assertEqual(a.nm_state(), (20, []))
            self.assertEqual(b.nm_state(), (20, []))
            self.assertEqual(read_bytes(os.path.join(carpeta, 'net.cfg')), pasos.PRECIOS)


if __name__ == '__main__':
    unittest.main()
