#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''activity.log desaparece después del arranque, o en su lugar aparece una carpeta: el informe se
abre igual y un mensaje lo dice; una conexión posterior cortada con "Cortar" vuelve a crear el
archivo. En la misma conexión, "Cerrar" y "X" no cierran mientras se mide.'''

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
import pasos
import desktop
from desktop import Desktop, EndToEndTest, Program, copy_program, read_bytes, wait_for
import textos  # noqa: E402  (desktop pone tests/support en la ruta)

ANTERIOR = b'#2024-03-02 17:17:25#,#2024-03-02 17:29:40#,12,0.15\r\n'


class RegistroPerdidoTest(EndToEndTest):

    def pedir_cierre_conectado(self, programa, comando):
        programa.click_label(comando)
        caja, _ = pasos.mensaje(programa, textos.DEBE_CORTAR, textos.ATENCION)
        # Con el aviso abierto el medidor sigue.
        medido = pasos.segundos_medidos(programa)
        pasos.esperar_medido(programa, medido + 2, 5)
        pasos.aceptar(programa, caja)
        self.assertTrue(programa.running())
        self.assertTrue(pasos.conectado(programa))

    def test_registro_perdido_se_avisa_y_se_repone(self):
        carpeta = copy_program(self.program, self.path('programa'))
        registro = os.path.join(carpeta, 'activity.log')
        pasos.escribir(os.path.join(carpeta, 'net.cfg'), pasos.PRECIOS)
        pasos.escribir(registro, ANTERIOR)
        with Desktop(self.path('escritorio')) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            self.assertIn('sensitive', programa.label('Informe').states)

            os.remove(registro)
            self.assertEqual(pasos.abrir_informe_con_aviso(self, programa, textos.FALTA_EL_REGISTRO),
                             textos.FALTA_EL_REGISTRO)

            os.mkdir(registro)
            self.assertEqual(
                pasos.abrir_informe_con_aviso(self, programa, 'No se pudo leer el archivo activity.log: …'),
                'No se pudo leer el archivo activity.log: es una carpeta, no un archivo.')
            os.rmdir(registro)

            conexion = pasos.conectar(programa)
            pasos.esperar_medido(programa, 2, 10)
            self.pedir_cierre_conectado(programa, 'Cerrar')
            self.pedir_cierre_conectado(programa, pasos.CERRAR_X)

            pasos.esperar_medido(programa, 61, 75)
            antes = pasos.ahora()
            programa.click_label('Cortar')
            wait_for(lambda: pasos.desconectado(programa), 5, 'el aspecto de desconectado')
            despues = pasos.ahora()
            self.assertEqual(escritorio.nm_state(), (20, []))
            self.assertRegex(read_bytes(registro),
                             rb'^#\d{4}-\d\d-\d\d \d\d:\d\d:\d\d#,#\d{4}-\d\d-\d\d \d\d:\d\d:\d\d#,1,0\.0125\r\n$')
            [fila] = pasos.leer_registros(registro)
            pasos.comprobar_registro(self, fila, conexion, (antes, despues))

            # Ya cortado, "Cerrar" termina el programa.
            programa.click_label('Cerrar')
            self.assertEqual(programa.wait_exit(), 0)
            self.assertEqual(len(pasos.leer_registros(registro)), 1)


if __name__ == '__main__':
    desktop.main()
