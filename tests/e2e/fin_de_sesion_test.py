#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''El programa real cuando se cierra la sesión del escritorio (un gestor de sesión X propio pide
guardar para apagar y luego ordena morir, o solo ordena morir): conectado, anota la conexión y
cuelga antes de salir; desconectado, solo sale.'''

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
import pasos
import desktop
from desktop import Desktop, EndToEndTest, Program, copy_program, read_bytes


class FinDeSesionTest(EndToEndTest):

    def conectado_hasta_el_fin(self, guardar_antes):
        carpeta = copy_program(self.program, self.path('programa'))
        pasos.escribir(os.path.join(carpeta, 'net.cfg'), pasos.PRECIOS)
        registro = os.path.join(carpeta, 'activity.log')
        with Desktop(self.path('escritorio'), session_manager=True) as escritorio:
            programa = Program(escritorio, carpeta).start()
            escritorio.session_event(r'^registrado$', 20)
            programa.main_window()
            conexion = pasos.conectar(programa)
            pasos.esperar_medido(programa, 61, 75)
            antes = pasos.ahora()
            escritorio.end_session(save_first=guardar_antes)
            self.assertEqual(programa.wait_exit(10), 0)
            despues = pasos.ahora()
            escritorio.session_event(r'^cerrado$', 5)
            [fila] = pasos.leer_registros(registro)
            pasos.comprobar_registro(self, fila, conexion, (antes, despues))
            self.assertEqual(escritorio.nm_state(), (20, []))

    def test_fin_de_sesion_conectado(self):
        self.conectado_hasta_el_fin(guardar_antes=True)

    def test_orden_de_morir_conectado(self):
        '''Un cierre forzado: el gestor ordena morir sin pedir antes que se guarde.'''
        self.conectado_hasta_el_fin(guardar_antes=False)

    def test_fin_de_sesion_desconectado(self):
        carpeta = copy_program(self.program, self.path('programa'))
        pasos.escribir(os.path.join(carpeta, 'net.cfg'), pasos.PRECIOS)
        with Desktop(self.path('escritorio'), session_manager=True) as escritorio:
            programa = Program(escritorio, carpeta).start()
            escritorio.session_event(r'^registrado$', 20)
            programa.main_window()
            escritorio.end_session()
            self.assertEqual(programa.wait_exit(10), 0)
            self.assertEqual(sorted(os.listdir(carpeta)), ['cronotasa', 'net.cfg'])
            self.assertEqual(read_bytes(os.path.join(carpeta, 'net.cfg')), pasos.PRECIOS)


if __name__ == '__main__':
    desktop.main()
