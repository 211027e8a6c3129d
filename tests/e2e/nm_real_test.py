#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''El programa real contra el NetworkManager real de Debian, manejado desde afuera como lo haría
una persona: una conexión PPPoE (por el pppd sustituto) medida un minuto y cortada, un corte del
proveedor, NetworkManager reiniciado con la línea medida, SIGTERM mientras marca, un marcado que
falla con su causa a la vista y una máquina que ya está en línea.

Donde no se puede correr NetworkManager (sin root, sin espacios de nombres) sale con 77: ctest da
la prueba por saltada, nunca por pasada.'''

import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
import pasos
import desktop
from desktop import NM_REAL, PYTHON, Desktop, EndToEndTest, Program, NetworkManagerReal, copy_program, wait_for
import textos  # noqa: E402  (desktop pone tests/support en la ruta)

PROVEEDOR = 'Proveedor PPPoE'


def perfil(clave, usada=1700000000):
    return {'nombre': PROVEEDOR, 'tipo': 'pppoe', 'clave': clave, 'usada': usada}


def momento(registro, texto):
    '''El momento (reloj monótono de la máquina) en que el pppd sustituto anotó texto.'''
    for linea in registro.splitlines():
        if texto in linea:
            return float(linea.split(' ', 1)[0])
    return None


class NetworkManagerRealTest(EndToEndTest):

    def preparar(self):
        carpeta = copy_program(self.program, self.path('programa'))
        pasos.escribir(os.path.join(carpeta, 'net.cfg'), pasos.PRECIOS)
        return carpeta

    def escritorio(self, clave, cableada='local', pppd='sustituto'):
        self.nm = NetworkManagerReal([perfil(clave)], cableada, pppd)
        return Desktop(self.path('escritorio'), real_nm=self.nm)

    def sin_rastro_del_proveedor(self):
        wait_for(lambda: PROVEEDOR not in self.nm.activas() and self.nm.estado_del_dispositivo('dsl0') == 30, 10,
                 'que a NetworkManager no le quede nada de la conexión de marcado')

    def test_pppoe_medida_un_minuto_y_cortar_cierra_solo_la_suya(self):
        carpeta = self.preparar()
        with self.escritorio('lenta-2') as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            self.assertEqual(self.nm.activas(), {'Cableada': 2})
            conexion = pasos.conectar(programa, PROVEEDOR)
            self.assertEqual(self.nm.activas(), {'Cableada': 2, PROVEEDOR: 2})
            self.assertEqual(self.nm.estado()['estado'], 70)
            pasos.esperar_medido(programa, 61, 75)

            antes = pasos.ahora()
            programa.click_label('Cortar')
            wait_for(lambda: pasos.desconectado(programa), 10, 'el aspecto de desconectado')
            despues = pasos.ahora()
            self.sin_rastro_del_proveedor()
            self.assertEqual(self.nm.activas(), {'Cableada': 2})  # la otra conexión sigue
            self.assertIn('señal 15', self.nm.registro_pppd())  # NetworkManager terminó el pppd
            filas = pasos.leer_registros(os.path.join(carpeta, 'activity.log'))
            self.assertEqual(len(filas), 1)
            pasos.comprobar_registro(self, filas[0], conexion, (antes, despues))

    def test_un_corte_del_proveedor_se_nota_en_un_pulso_y_se_registra(self):
        carpeta = self.preparar()
        with self.escritorio('lenta-2+corta-63') as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            conexion = pasos.conectar(programa, PROVEEDOR)
            pasos.esperar_medido(programa, 55, 70)
            wait_for(lambda: pasos.desconectado(programa), 30, 'el aspecto de desconectado tras el corte')
            notado = time.monotonic()
            corte = momento(self.nm.registro_pppd(), 'el proveedor corta la línea')
            self.assertIsNotNone(corte, self.nm.registro_pppd())
            # Un pulso, más lo que tarda este lado en mirar la ventana.
            self.assertLess(notado - corte, 2.0)
            self.assertEqual(programa.tooltip(), textos.DESCONECTADO)
            filas = pasos.leer_registros(os.path.join(carpeta, 'activity.log'))
            self.assertEqual(len(filas), 1)
            pasos.comprobar_registro(self, filas[0], conexion, (conexion[0], pasos.ahora()))
            self.sin_rastro_del_proveedor()

    def test_networkmanager_reiniciado_con_la_linea_medida(self):
        carpeta = self.preparar()
        with self.escritorio('lenta-2') as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            conexion = pasos.conectar(programa, PROVEEDOR)
            pasos.esperar_medido(programa, 61, 75)
            self.nm.reiniciar()
            medidos = pasos.segundos_medidos(programa)
            # Mientras el servicio no está, y un rato después, el medidor sigue con lo último que supo.
            pasos.esperar_medido(programa, medidos + 2, 10)
            self.assertTrue(pasos.conectado(programa))
            # El NetworkManager nuevo no retoma la conexión PPPoE: el programa la da por terminada,
            # corta y registra.
            wait_for(lambda: pasos.desconectado(programa), 20, 'el aspecto de desconectado tras el reinicio')
            self.assertTrue(programa.running())
            self.assertNotIn(PROVEEDOR, self.nm.activas())
            self.assertEqual(self.nm.activas().get('Cableada'), 2)
            filas = pasos.leer_registros(os.path.join(carpeta, 'activity.log'))
            self.assertEqual(len(filas), 1)
            pasos.comprobar_registro(self, filas[0], conexion, (conexion[0], pasos.ahora()))

    def test_sigterm_mientras_marca_termina_enseguida_sin_dejar_nada_activandose(self):
        carpeta = self.preparar()
        with self.escritorio('muda') as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            programa.click_label('Conectar')
            texto = f'Conectando con {PROVEEDOR}…'
            wait_for(lambda: any(w.find('label', texto) for w in programa.windows() if w.role == 'dialog'), 20,
                     f'el cuadro del marcado «{texto}»')
            self.assertEqual(self.nm.activas().get(PROVEEDOR), 1)  # activándose
            time.sleep(0.5)
            inicio = time.monotonic()
            programa.signal(signal.SIGTERM)
            self.assertEqual(programa.wait_exit(10), 0)
            self.assertLess(time.monotonic() - inicio, 5)
            self.sin_rastro_del_proveedor()
            self.assertEqual(self.nm.activas(), {'Cableada': 2})
            self.assertEqual(sorted(os.listdir(carpeta)), ['cronotasa', 'net.cfg'])

    def test_sigterm_con_networkmanager_en_pausa_al_marcar(self):
        '''NetworkManager sin contestar ni la primera llamada del marcado (detenido un segundo).'''
        carpeta = self.preparar()
        with self.escritorio('bien') as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            conectar = programa.label('Conectar')
            os.kill(self.nm.pid, signal.SIGSTOP)
            pausa = time.monotonic()
            try:
                escritorio.click_node(conectar)
                time.sleep(0.3)
                inicio = time.monotonic()
                programa.signal(signal.SIGTERM)
                self.assertEqual(programa.wait_exit(5), 0)
                self.assertLess(time.monotonic() - inicio, 3)
            finally:
                time.sleep(max(0.0, 1.0 - (time.monotonic() - pausa)))
                os.kill(self.nm.pid, signal.SIGCONT)
            time.sleep(1)
            self.sin_rastro_del_proveedor()
            self.assertEqual(self.nm.activas(), {'Cableada': 2})

    def test_un_marcado_que_falla_dice_la_causa_que_dio_el_dispositivo(self):
        carpeta = self.preparar()
        with self.escritorio('clave-mala') as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            inicio = time.monotonic()
            programa.click_label('Conectar')
            caja, _ = pasos.mensaje(programa, f'No se pudo conectar con {PROVEEDOR}: el proveedor cortó la '
                                    'comunicación; revise el usuario y la contraseña.', 'Cronotasa', 20)
            self.assertLess(time.monotonic() - inicio, 10)
            pasos.aceptar(programa, caja)
            # Como al empezar: "Conectar" sigue disponible y nada se mide.
            self.assertIn('sensitive', programa.label('Conectar').states)
            self.assertEqual(pasos.segundos_medidos(programa), None)
            self.sin_rastro_del_proveedor()
            self.assertFalse(os.path.exists(os.path.join(carpeta, 'activity.log')))

    def test_ya_en_linea_no_marca_y_cortar_no_toca_la_cableada(self):
        carpeta = self.preparar()
        with self.escritorio('bien', cableada='internet') as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            self.assertEqual(self.nm.estado()['estado'], 70)
            programa.click_label('Conectar')
            wait_for(lambda: pasos.conectado(programa), 10, 'el aspecto de conectado')
            self.assertEqual(self.nm.activas(), {'Cableada': 2})
            pasos.esperar_medido(programa, 3, 10)
            programa.click_label('Cortar')
            wait_for(lambda: pasos.desconectado(programa), 10, 'el aspecto de desconectado')
            time.sleep(1)
            self.assertEqual(self.nm.activas(), {'Cableada': 2})
            self.assertEqual(self.nm.estado()['estado'], 70)


if __name__ == '__main__':
    puede = subprocess.run([PYTHON, NM_REAL, 'puede'], capture_output=True, text=True, check=False)
    if puede.returncode != 0:
        print('saltada: no se puede correr el NetworkManager real aquí: ' + puede.stdout.strip(), file=sys.stderr)
        sys.exit(77)
    # Saltada adentro (lo que faltaba se vio recién al arrancar NetworkManager): saltada para ctest.
    desktop.main()
