#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''Archivos que no son lo que parecen, con el programa real: net.cfg y activity.log dispersos de un
terabyte, una tubería (FIFO), un enlace a /dev/zero. Nada se cae ni se queda esperando: cada cosa
se avisa, la conexión medida sigue, se corta y se registra (o se muestran sus valores). El aviso
que abre el informe es del informe. Y el programa instalado, como root, no escribe en su carpeta.'''

import os
import re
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

TERABYTE = 1 << 40
GRANDE = ('El archivo activity.log mide más de 256 MB: es demasiado grande para un registro de conexiones, y el '
          'informe no lo lee.')
REGISTRO = re.compile(rb'^#\d{4}-\d\d-\d\d \d\d:\d\d:\d\d#,#\d{4}-\d\d-\d\d \d\d:\d\d:\d\d#,1,0\.0125\r\n$')


def disperso(ruta, tamanio):
    with open(ruta, 'wb') as f:
        f.truncate(tamanio)


def ventanas_x(escritorio, titulo):
    '''Las ventanas de X a la vista con exactamente ese título.'''
    resultado = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', '^' + re.escape(titulo) + '$'],
                               env=escritorio.base_env(), capture_output=True, text=True, timeout=15, check=False)
    return [int(w) for w in resultado.stdout.split()]


def duena_del_cuadro(escritorio, ventana):
    '''Para una ventana de cuadro, la que nombra su WM_TRANSIENT_FOR (aquella sobre la que la mantiene
    un gestor de ventanas); None para cualquier otra ventana.'''
    resultado = subprocess.run(['xprop', '-id', str(ventana), '_NET_WM_WINDOW_TYPE', 'WM_TRANSIENT_FOR'],
                               env=escritorio.base_env(), capture_output=True, text=True, timeout=15, check=False)
    if '_NET_WM_WINDOW_TYPE_DIALOG' not in resultado.stdout:
        return None
    m = re.search(r'window id # (0x[0-9a-f]+)', resultado.stdout)
    return int(m.group(1), 16) if m else 0


class ArchivosRarosTest(EndToEndTest):

    def aceptar_precios(self, programa):
        '''Las dos preguntas de precio, cada una contestada con su precio propuesto.'''
        for pregunta in ('alta', 'baja'):
            def caja():
                for ventana in programa.windows():
                    if ventana.role == 'dialog' and ventana.name == 'Configurando':
                        campos = ventana.find('text')
                        if len(campos) == 1 and pregunta in campos[0].name:
                            return ventana, campos[0]
                return None
            ventana, campo = wait_for(caja, 20, f'la pregunta del precio de la hora {pregunta}')
            wait_for(lambda: 'focused' in campo.states, 10, 'que el campo de respuesta tome el teclado')
            programa.desktop.key('Return')
            wait_for(lambda: ventana not in programa.windows(), 10, 'que se cierre la pregunta')

    def reponer_precios(self, programa, net_cfg):
        '''net.cfg no se puede leer: el aviso lo dice, las dos preguntas de precio se contestan con lo
        propuesto, aparece la ventana y net.cfg queda reemplazado por esos precios.'''
        caja, _ = pasos.mensaje(programa, textos.NET_CFG_DANIADO, 'Cronotasa', timeout=30)
        pasos.aceptar(programa, caja)
        self.aceptar_precios(programa)
        programa.main_window()
        self.assertEqual(read_bytes(net_cfg), pasos.PRECIOS)

    def aviso_sobre_el_informe(self, programa):
        '''El cuadro de mensaje abierto es del informe: su WM_TRANSIENT_FOR nombra la ventana del informe.'''
        escritorio = programa.desktop
        [ventana_informe] = wait_for(lambda: ventanas_x(escritorio, textos.TITULO_INFORME), 10, 'el informe')
        def duenas():
            return [d for d in (duena_del_cuadro(escritorio, w) for w in ventanas_x(escritorio, 'Cronotasa'))
                    if d is not None]
        self.assertEqual(wait_for(duenas, 10, 'la ventana del mensaje'), [ventana_informe])

    def medir_y_cortar(self, programa, escritorio):
        '''Una conexión de un minuto y un segundo, y después "Cortar": la línea se cuelga enseguida.'''
        pasos.conectar(programa)
        pasos.esperar_medido(programa, 61, 75)
        programa.click_label('Cortar')
        inicio = time.monotonic()
        wait_for(lambda: pasos.desconectado(programa), 5, 'el aspecto de desconectado')
        wait_for(lambda: escritorio.nm_state()[0] == 20, 5, 'que se cuelgue la línea')
        return time.monotonic() - inicio

    def test_un_terabyte_mientras_se_mide(self):
        carpeta = copy_program(self.program, self.path('programa'))
        net_cfg, registro = os.path.join(carpeta, 'net.cfg'), os.path.join(carpeta, 'activity.log')
        disperso(net_cfg, TERABYTE)
        disperso(registro, TERABYTE)
        with Desktop(self.path('escritorio')) as escritorio:
            programa = Program(escritorio, carpeta).start()
            # net.cfg: se leen sus primeros bytes, ceros; está dañado, y los precios nuevos lo reemplazan.
            self.reponer_precios(programa, net_cfg)

            # Conectado, pasado el primer minuto, el informe no lee el terabyte; la conexión sigue.
            pasos.conectar(programa)
            pasos.esperar_medido(programa, 62, 80)
            self.assertEqual(pasos.abrir_informe_con_aviso(self, programa, GRANDE,
                                                           lambda: self.aviso_sobre_el_informe(programa)), GRANDE)
            self.assertTrue(programa.running())
            self.assertTrue(pasos.conectado(programa))
            medido = pasos.segundos_medidos(programa)
            pasos.esperar_medido(programa, medido + 1, 5)

            programa.click_label('Cortar')
            wait_for(lambda: pasos.desconectado(programa), 5, 'el aspecto de desconectado')
            self.assertEqual(escritorio.nm_state(), (20, []))
            # El registro, al final de los ceros, en su propio renglón.
            with open(registro, 'rb') as f:
                f.seek(TERABYTE)
                final = f.read()
            self.assertEqual(final[:2], b'\r\n')
            self.assertRegex(final[2:], REGISTRO)
            programa.click_label('Cerrar')
            self.assertEqual(programa.wait_exit(), 0)

    def test_tuberias_y_dispositivos(self):
        carpeta = copy_program(self.program, self.path('programa'))
        net_cfg, registro = os.path.join(carpeta, 'net.cfg'), os.path.join(carpeta, 'activity.log')
        os.mkfifo(net_cfg)
        os.symlink('/dev/zero', registro)
        with Desktop(self.path('escritorio')) as escritorio:
            programa = Program(escritorio, carpeta).start()
            # Una tubería en lugar de net.cfg: no se espera en ella; se la reemplaza por un archivo.
            self.reponer_precios(programa, net_cfg)

            self.assertEqual(
                pasos.abrir_informe_con_aviso(self, programa, 'No se pudo leer el archivo activity.log: …'),
                'No se pudo leer el archivo activity.log: es un dispositivo, no un archivo común.')
            os.remove(registro)
            os.mkfifo(registro)
            self.assertEqual(
                pasos.abrir_informe_con_aviso(self, programa, 'No se pudo leer el archivo activity.log: …'),
                'No se pudo leer el archivo activity.log: es una tubería (FIFO), no un archivo común.')

            # "Cortar" con la tubería: cuelga enseguida, y el aviso da los valores de la conexión.
            self.assertLess(self.medir_y_cortar(programa, escritorio), 5)
            caja, texto = pasos.mensaje(programa, 'No se pudo guardar la conexión en activity.log: …', 'Cronotasa')
            self.assertRegex(texto, r'^No se pudo guardar la conexión en activity\.log: es una tubería \(FIFO\), '
                                    r'no un archivo común\n\nComienzo: .+\nFin: .+\nMinutos: 1\nGasto total: \$ 0,01$')
            pasos.aceptar(programa, caja)
            self.assertTrue(os.path.exists(registro) and not os.path.isfile(registro))
            programa.click_label('Cerrar')
            self.assertEqual(programa.wait_exit(), 0)

    def test_instalado_como_root(self):
        '''El programa en la carpeta de instalación configurada (en un espacio de montajes propio, con
        una copia montada encima), ejecutado por root, que puede escribir allí: sus archivos van a la
        carpeta de datos del usuario, y en la de instalación queda solo el programa.'''
        carpeta = copy_program(self.program, self.path('instalada'))
        with Desktop(self.path('escritorio')) as escritorio:
            programa = pasos.arrancar_instalado(escritorio, carpeta)
            self.aceptar_precios(programa)
            programa.main_window()
            datos = os.path.join(escritorio.base_env()['XDG_DATA_HOME'], 'cronotasa')
            self.assertEqual(read_bytes(os.path.join(datos, 'net.cfg')), pasos.PRECIOS)
            self.assertEqual(sorted(os.listdir(carpeta)), ['cronotasa'])
            programa.click_label('Cerrar')
            self.assertEqual(programa.wait_exit(), 0)
            self.assertEqual(sorted(os.listdir(carpeta)), ['cronotasa'])


if __name__ == '__main__':
    desktop.main()
