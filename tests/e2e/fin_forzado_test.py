#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''El programa real terminado desde afuera con una señal: con SIGTERM, conectado, anota la
conexión y cuelga antes de salir; desconectado solo termina; con SIGKILL no puede hacer nada, y
el registro queda tal como estaba.'''

import os
import signal
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
import pasos
import desktop
from desktop import Desktop, EndToEndTest, Program, read_bytes

# Conexiones de antes, en la forma del programa (la primera empieza a medianoche).
ANTERIORES = (b'#2024-03-01#,#2024-03-01 00:12:30#,12,0.15\r\n'
              b'#2024-03-02 17:17:25#,#2024-03-02 17:29:40#,12,0.15\r\n'
              b'#2024-03-05 09:00:00#,#2024-03-05 10:00:01#,60,0.75\r\n')


class FinForzadoTest(EndToEndTest):

    def preparar(self, registro=None):
        return pasos.programa_con_precios(self, registro)

    def test_sigterm_conectado_anota_y_cuelga(self):
        carpeta = self.preparar(ANTERIORES)
        registro = os.path.join(carpeta, 'activity.log')
        with Desktop(self.path('escritorio')) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            conexion = pasos.conectar(programa)
            self.assertEqual(escritorio.nm_state(), (70, [('Proveedor de prueba', 2)]))
            pasos.esperar_medido(programa, 61, 75)

            antes = pasos.ahora()
            programa.signal(signal.SIGTERM)
            self.assertEqual(programa.wait_exit(10), 0)
            despues = pasos.ahora()

            contenido = read_bytes(registro)
            self.assertTrue(contenido.startswith(ANTERIORES), contenido)
            filas = pasos.leer_registros(registro)
            self.assertEqual(len(filas), 4)
            pasos.comprobar_registro(self, filas[-1], conexion, (antes, despues))
            # La línea quedó colgada: el programa desactivó su conexión antes de irse.
            self.assertEqual(escritorio.nm_state(), (20, []))

    def test_sigterm_desconectado_solo_termina(self):
        carpeta = self.preparar()
        with Desktop(self.path('escritorio')) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            programa.signal(signal.SIGTERM)
            self.assertEqual(programa.wait_exit(10), 0)
            self.assertEqual(sorted(os.listdir(carpeta)), ['cronotasa', 'net.cfg'])
            self.assertEqual(read_bytes(os.path.join(carpeta, 'net.cfg')), pasos.PRECIOS)
            self.assertEqual(escritorio.nm_state(), (20, []))

    def test_sigkill_conectado_deja_el_registro_intacto(self):
        carpeta = self.preparar(ANTERIORES)
        with Desktop(self.path('escritorio')) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            pasos.conectar(programa)
            pasos.esperar_medido(programa, 3, 10)
            programa.signal(signal.SIGKILL)
            self.assertEqual(programa.wait_exit(10), -signal.SIGKILL)
            self.assertEqual(read_bytes(os.path.join(carpeta, 'activity.log')), ANTERIORES)
            # Solo queda su candado, que no impide arrancar a la próxima (dos_copias_test.py).
            self.assertEqual(sorted(os.listdir(carpeta)), ['activity.log', 'cronotasa', 'cronotasa.lock', 'net.cfg'])
            # Nadie colgó: la línea sigue abierta, como quedaría con un corte de luz.
            self.assertEqual(escritorio.nm_state(), (70, [('Proveedor de prueba', 2)]))


if __name__ == '__main__':
    desktop.main()
