#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''El programa real terminado con SIGTERM mientras marca, contra el NetworkManager simulado (el
real no contesta tarde a pedido): con la activación contestando segundos tarde, y con el servicio
que no contesta ni la primera llamada del marcado. El programa termina en pocos segundos, sin
girar en vano, y no queda ninguna conexión activa sin medir.'''

import os
import signal
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
import pasos
import desktop
from desktop import Desktop, EndToEndTest, HarnessError, Program, copy_program, wait_for

CAJA = 'Conectando con Proveedor de prueba…'


def tiempo_de_cpu(pid):
    '''Segundos de procesador que lleva el proceso (usuario más sistema).'''
    with open(f'/proc/{pid}/stat', encoding='ascii') as f:
        campos = f.read().rsplit(')', 1)[1].split()
    return (int(campos[11]) + int(campos[12])) / os.sysconf('SC_CLK_TCK')


class MarcadoInterrumpidoTest(EndToEndTest):

    def preparar(self):
        carpeta = copy_program(self.program, self.path('programa'))
        pasos.escribir(os.path.join(carpeta, 'net.cfg'), pasos.PRECIOS)
        return carpeta

    def caja_a_la_vista(self, programa):
        wait_for(lambda: any(w.find('label', CAJA) for w in programa.windows() if w.role == 'dialog'), 20,
                 f'el cuadro del marcado «{CAJA}»')

    def terminar_y_medir(self, programa, limite):
        '''SIGTERM; devuelve cuánto tardó en terminar y cuánto procesador usó mientras tanto.'''
        cpu = tiempo_de_cpu(programa.pid)
        inicio = time.monotonic()
        programa.signal(signal.SIGTERM)
        ultimo = cpu
        while programa.running() and time.monotonic() - inicio < limite:
            try:
                ultimo = tiempo_de_cpu(programa.pid)
            except OSError:
                break
            time.sleep(0.05)
        if programa.running():
            raise HarnessError(f'el programa no terminó en los {limite} s siguientes a SIGTERM '
                               f'({ultimo - cpu:.1f} s de procesador mientras tanto)')
        self.assertEqual(programa.wait_exit(5), 0)
        return time.monotonic() - inicio, ultimo - cpu

    def terminar_mientras_marca(self, escritorio, carpeta):
        '''Arranca el programa, hace clic en "Conectar" y, con el cuadro del marcado a la vista desde
        hace medio segundo, le manda SIGTERM. Devuelve el momento del clic, cuánto tardó en terminar y
        cuánto procesador usó mientras tanto.'''
        programa = Program(escritorio, carpeta).start()
        programa.main_window()
        clic = time.monotonic()
        programa.click_label('Conectar')
        self.caja_a_la_vista(programa)
        time.sleep(0.5)
        tardo, cpu = self.terminar_y_medir(programa, 8)
        return clic, tardo, cpu

    def nada_activo(self, escritorio, clic, hasta):
        '''Hasta `hasta` segundos después del clic (cuando la activación ya contestó y, de no
        haberse cerrado, estaría activa) no queda ninguna conexión activa.'''
        while time.monotonic() < clic + hasta:
            time.sleep(0.2)
        wait_for(lambda: escritorio.nm_state() == (20, []), 3, 'que no quede ninguna conexión activa')

    def test_sigterm_con_la_activacion_contestando_cuatro_segundos_tarde(self):
        carpeta = self.preparar()
        with Desktop(self.path('escritorio')) as escritorio:
            # La conexión activa aparece enseguida y queda activa a los 1,2 s; la respuesta, a los 4 s.
            escritorio.nm('demorar-respuesta', '4000')
            clic, tardo, _ = self.terminar_mientras_marca(escritorio, carpeta)
            self.assertLess(tardo, 5)
            self.nada_activo(escritorio, clic, 4 + 1.2 + 1)
            self.assertEqual(sorted(os.listdir(carpeta)), ['cronotasa', 'net.cfg'])

    def test_sigterm_con_la_conexion_creada_recien_al_contestar_tarde(self):
        carpeta = self.preparar()
        with Desktop(self.path('escritorio')) as escritorio:
            # Nada se sabe de la conexión hasta la respuesta, a los 3 s: el programa la espera antes de
            # irse, para cerrarla.
            escritorio.nm('demorar-respuesta', '3000', '--crear-al-responder')
            clic, tardo, cpu = self.terminar_mientras_marca(escritorio, carpeta)
            self.assertLess(tardo, 6)
            self.assertLess(cpu, 1.0)
            self.nada_activo(escritorio, clic, 3 + 1.2 + 1)

    def test_sigterm_con_el_servicio_sin_contestar_la_primera_llamada(self):
        carpeta = self.preparar()
        with Desktop(self.path('escritorio')) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            conectar = programa.label('Conectar')
            # El servicio queda en pausa un segundo desde el clic, como uno lento en contestar.
            os.kill(escritorio.nm_pid, signal.SIGSTOP)
            pausa = time.monotonic()
            try:
                escritorio.click_node(conectar)
                time.sleep(0.3)
                tardo, cpu = self.terminar_y_medir(programa, 5)
                self.assertLess(tardo, 3)
                self.assertLess(cpu, 0.5)  # sin girar mientras espera
            finally:
                time.sleep(max(0.0, 1.0 - (time.monotonic() - pausa)))
                os.kill(escritorio.nm_pid, signal.SIGCONT)
            self.nada_activo(escritorio, pausa, 1 + 1.2 + 1)


if __name__ == '__main__':
    desktop.main()
