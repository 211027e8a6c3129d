#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''Una sola copia del programa real por carpeta de datos. Una segunda en la misma carpeta le pasa la
ventana a la primera y termina enseguida, sin preguntar precios, leer archivos ni tocar la línea; una
primera que murió con SIGKILL no deja nada que impida arrancar; una primera detenida (SIGSTOP) hace
que la segunda diga, a los dos segundos, que hay otra que no responde, y termine. Dos copias en dos
carpetas son independientes: cada una mide su línea, y si comparten activity.log (un enlace), las dos
conexiones quedan anotadas, cada una en una línea entera.'''

import os
import re
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
import pasos
import desktop
from desktop import Desktop, EndToEndTest, Program, copy_program, read_bytes, wait_for
import textos  # noqa: E402  (desktop pone tests/support en la ruta)

CANDADO = 'cronotasa.lock'
# Lo que la segunda copia tiene para terminar: arrancar Qt y hablar con la primera.
PRONTO = 10


def no_responde(carpeta):
    return (f'Cronotasa ya está abierto con los archivos de {carpeta}, pero esa copia no responde. Espere a que '
            'responda o termínela, y vuelva a abrir Cronotasa.')


def titulo_de_arriba(escritorio, programa):
    '''El título de la ventana del programa que el gestor de ventanas tiene más arriba.'''
    def xprop(*args):
        return subprocess.run(['xprop', *args], env=escritorio.base_env(), capture_output=True, text=True,
                              timeout=10, check=False).stdout
    for ventana in reversed(xprop('-root', '_NET_CLIENT_LIST_STACKING').split('#', 1)[-1].replace(',', ' ').split()):
        datos = xprop('-id', ventana, '_NET_WM_PID', 'WM_NAME')
        if re.search(rf'^_NET_WM_PID\(CARDINAL\) = {programa.pid}$', datos, re.M):
            return re.search(r'^WM_NAME\(\w+\) = "(.*)"$', datos, re.M).group(1)
    return None


class DosCopiasTest(EndToEndTest):

    def preparar(self, nombre='programa', precios=True):
        carpeta = copy_program(self.program, self.path(nombre))
        if precios:
            pasos.escribir(os.path.join(carpeta, 'net.cfg'), pasos.PRECIOS)
        return carpeta

    def segunda_que_entrega(self, escritorio, carpeta, nombre='programa-b'):
        '''Otra copia en la carpeta: termina con 0, pronto, sin haber mostrado nada.'''
        inicio = time.monotonic()
        segunda = Program(escritorio, carpeta, log_name=nombre).start()
        self.assertEqual(segunda.wait_exit(PRONTO), 0)
        print(f'{nombre} entregó la ventana y terminó a los {time.monotonic() - inicio:.2f} s', file=sys.stderr)
        return segunda

    def test_la_segunda_trae_la_ventana_de_la_primera(self):
        carpeta = self.preparar()
        pasos.escribir(os.path.join(carpeta, 'activity.log'), b'')  # para que "Informe" responda
        with Desktop(self.path('escritorio'), window_manager=True) as escritorio:
            primera = Program(escritorio, carpeta, log_name='programa-a').start()
            primera.main_window()
            pasos.conectar(primera)
            self.assertEqual(escritorio.nm_state(), (70, [('Proveedor de prueba', 2)]))
            pasos.esperar_medido(primera, 2, 10)

            # Oculta en el área de notificación: la segunda la muestra.
            primera.click_label(pasos.OCULTAR)
            wait_for(lambda: not primera.windows(), 10, 'que se oculte la ventana')
            self.segunda_que_entrega(escritorio, carpeta)
            primera.main_window()
            self.assertTrue(pasos.conectado(primera))

            # Tapada por el informe: la segunda la pone encima.
            primera.click_label('Informe')
            primera.window(textos.TITULO_INFORME)
            wait_for(lambda: titulo_de_arriba(escritorio, primera) == textos.TITULO_INFORME, 10, 'el informe encima')
            self.segunda_que_entrega(escritorio, carpeta, 'programa-c')
            wait_for(lambda: titulo_de_arriba(escritorio, primera) == 'Cronotasa', 10, 'la ventana principal encima')

            # Una sola línea medida, la de la primera, y nada escrito por las otras.
            self.assertEqual(escritorio.nm_state(), (70, [('Proveedor de prueba', 2)]))
            self.assertTrue(pasos.conectado(primera))
            self.assertEqual(read_bytes(os.path.join(carpeta, 'net.cfg')), pasos.PRECIOS)
            self.assertEqual(sorted(os.listdir(carpeta)), ['activity.log', 'cronotasa', CANDADO, 'net.cfg'])
            primera.click_label('Cortar')
            wait_for(lambda: pasos.desconectado(primera), 10, 'el aspecto de desconectado')
            primera.click_label('Cerrar')
            self.assertEqual(primera.wait_exit(), 0)
            # Al terminar suelta la carpeta.
            self.assertEqual(sorted(os.listdir(carpeta)), ['activity.log', 'cronotasa', 'net.cfg'])

    def test_en_las_preguntas_del_arranque_la_ventana_espera(self):
        '''La primera todavía pregunta los precios: la segunda termina igual, y la ventana de la primera
        no aparece antes de que se contesten.'''
        carpeta = self.preparar(precios=False)
        with Desktop(self.path('escritorio')) as escritorio:
            primera = Program(escritorio, carpeta, log_name='programa-a').start()
            caja = pasos.pregunta_de_precio(primera, textos.PREGUNTA_ALTA)
            self.segunda_que_entrega(escritorio, carpeta)
            self.assertEqual([w.name for w in primera.windows()], ['Configurando'])
            pasos.aceptar_propuesta(primera, caja, '0,0125')
            pasos.aceptar_propuesta(primera, pasos.pregunta_de_precio(primera, textos.PREGUNTA_BAJA), '0,0118')
            primera.main_window()
            self.assertEqual(read_bytes(os.path.join(carpeta, 'net.cfg')), pasos.PRECIOS)
            primera.click_label('Cerrar')
            self.assertEqual(primera.wait_exit(), 0)

    def test_despues_de_un_sigkill_arranca_la_siguiente(self):
        carpeta = self.preparar()
        with Desktop(self.path('escritorio')) as escritorio:
            muerta = Program(escritorio, carpeta, log_name='programa-a').start()
            muerta.main_window()
            muerta.signal(signal.SIGKILL)
            self.assertEqual(muerta.wait_exit(10), -signal.SIGKILL)
            # Su candado quedó, con un proceso que ya no existe.
            self.assertTrue(os.path.exists(os.path.join(carpeta, CANDADO)))

            nueva = Program(escritorio, carpeta, log_name='programa-b').start()
            nueva.main_window()
            self.assertTrue(nueva.running())
            # Y es la primera de verdad: la que sigue le pasa la ventana.
            nueva.click_label(pasos.OCULTAR)
            wait_for(lambda: not nueva.windows(), 10, 'que se oculte la ventana')
            self.segunda_que_entrega(escritorio, carpeta, 'programa-c')
            nueva.main_window()
            nueva.click_label('Cerrar')
            self.assertEqual(nueva.wait_exit(), 0)

    def test_una_primera_detenida_no_deja_medir_a_la_segunda(self):
        carpeta = self.preparar()
        with Desktop(self.path('escritorio')) as escritorio:
            primera = Program(escritorio, carpeta, log_name='programa-a').start()
            primera.main_window()
            primera.signal(signal.SIGSTOP)
            try:
                segunda = Program(escritorio, carpeta, log_name='programa-b').start()
                inicio = time.monotonic()
                caja, _ = pasos.mensaje(segunda, no_responde(carpeta), 'Cronotasa', timeout=PRONTO)
                print(f'el aviso de la segunda, a los {time.monotonic() - inicio:.1f} s de arrancar', file=sys.stderr)
                self.assertEqual([w.name for w in segunda.windows()], ['Cronotasa'])
                pasos.aceptar(segunda, caja)
                self.assertEqual(segunda.wait_exit(PRONTO), 1)
                self.assertEqual(escritorio.nm_state(), (20, []))
            finally:
                primera.signal(signal.SIGCONT)
            # La primera sigue, y vuelve a atender a las que llegan.
            primera.main_window()
            self.segunda_que_entrega(escritorio, carpeta, 'programa-c')
            self.assertEqual(read_bytes(os.path.join(carpeta, 'net.cfg')), pasos.PRECIOS)
            primera.click_label('Cerrar')
            self.assertEqual(primera.wait_exit(), 0)

    def test_dos_carpetas_miden_cada_una_su_linea(self):
        '''Dos copias en dos carpetas, cada una en su pantalla y con su propia línea, conectadas más
        de un minuto y terminadas en el mismo instante. La segunda carpeta tiene en lugar de
        activity.log un enlace al de la primera: las dos conexiones quedan anotadas, cada una en una
        línea entera.'''
        carpetas = {'A': self.preparar('programa-a'), 'B': self.preparar('programa-b')}
        registro = os.path.join(carpetas['A'], 'activity.log')
        os.symlink(registro, os.path.join(carpetas['B'], 'activity.log'))
        with Desktop(self.path('escritorio-a'), connection='Proveedor A') as a, \
                Desktop(self.path('escritorio-b'), connection='Proveedor B') as b:
            copias = {nombre: Program(escritorio, carpetas[nombre], log_name=f'programa-{nombre}').start()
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
            for carpeta in carpetas.values():
                self.assertEqual(read_bytes(os.path.join(carpeta, 'net.cfg')), pasos.PRECIOS)


if __name__ == '__main__':
    desktop.main()
