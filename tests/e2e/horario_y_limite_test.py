#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''El programa real con los archivos opcionales horario.cfg y limite.cfg, y la línea simulada: un
minuto en hora baja se registra al precio de la hora baja; una franja que empieza durante una
conexión de dos minutos (escrita desde el cuadro "Horario de hora baja…", con un error corregido
antes) da un registro de hora alta más hora baja; con 0.01,cortar, la línea se corta al completar
el primer minuto, con el registro escrito y el porqué a la vista, y el próximo "Conectar" no marca;
sin ninguno de los dos archivos, el registro es el de siempre y el menú muestra el precio de la
hora alta.'''

import datetime
import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
import pasos
import desktop
from desktop import Desktop, EndToEndTest, Program, copy_program, read_bytes, wait_for

EVENTOS = ('object:state-changed:showing',)
DIAS = ('lun', 'mar', 'mié', 'jue', 'vie', 'sáb', 'dom')
MESES = ('enero', 'febrero', 'marzo', 'abril', 'mayo', 'junio', 'julio', 'agosto', 'septiembre', 'octubre',
         'noviembre', 'diciembre')
ORDENES = ['Mostrar', 'Conectar', 'Cortar', 'Informe', 'Gráfico de gastos…', 'Cambiar precios…',
           'Horario de hora baja…', 'Límite de gasto…', 'Cerrar']
UN_REGISTRO = rb'^#\d{4}-\d\d-\d\d \d\d:\d\d:\d\d#,#\d{4}-\d\d-\d\d \d\d:\d\d:\d\d#,%s,%s\r\n$'


def menu_del_icono(programa):
    '''Los elementos del menú del ícono (nombre, responde), leídos con el menú abierto; después se cierra.'''
    abierto = programa.tray_menu()
    items = programa.menu_items(abierto)
    programa.desktop.key('Escape')
    wait_for(lambda: 'showing' not in abierto.states, 10, 'que se cierre el menú del ícono')
    return items


def cifras_de_hoy(hoy):
    return f'Hoy: $ 0,00 · En {MESES[hoy.month - 1]}: $ 0,00'


class HorarioYLimiteTest(EndToEndTest):

    def preparar(self, **archivos):
        carpeta = copy_program(self.program, self.path('programa'))
        pasos.escribir(os.path.join(carpeta, 'net.cfg'), pasos.PRECIOS)
        pasos.escribir(os.path.join(carpeta, 'activity.log'), b'')
        for nombre, contenido in archivos.items():
            pasos.escribir(os.path.join(carpeta, nombre.replace('_', '.')), contenido)
        return carpeta

    def medir_y_cortar(self, programa, segundos):
        '''Conecta, espera esos segundos medidos y corta con "Cortar"; devuelve los momentos de la conexión y del corte.'''
        conexion = pasos.conectar(programa)
        pasos.esperar_medido(programa, segundos, segundos + 20)
        antes = pasos.ahora()
        programa.click_label('Cortar')
        wait_for(lambda: pasos.desconectado(programa), 10, 'el aspecto de desconectado')
        return conexion, (antes, pasos.ahora())

    def test_un_minuto_en_hora_baja_se_cobra_a_la_baja(self):
        carpeta = self.preparar(horario_cfg=b'# Toda la semana\r\nlun-dom 00:00-24:00\r\n')
        registro = os.path.join(carpeta, 'activity.log')
        with Desktop(self.path('escritorio'), events=EVENTOS) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            hoy = datetime.date.today()
            # Las cifras antes de marcar, sin respuesta, arriba de las órdenes.
            items = menu_del_icono(programa)
            self.assertEqual(items[:2], [('Ahora: hora baja, $ 0,0118 por minuto', False),
                                         (cifras_de_hoy(hoy), False)])
            self.assertEqual([nombre for nombre, _ in items[2:]], ORDENES)
            conexion, corte = self.medir_y_cortar(programa, 61)
            self.assertEqual(escritorio.nm_state(), (20, []))
            self.assertRegex(read_bytes(registro), UN_REGISTRO % (b'1', rb'0\.0118'))
            [fila] = pasos.leer_registros(registro)
            pasos.comprobar_registro(self, fila, conexion, corte, '1', '0.0118')
            if datetime.date.today() == hoy:
                self.assertEqual(menu_del_icono(programa)[1], (f'Hoy: $ 0,01 · En {MESES[hoy.month - 1]}: $ 0,01', False))

    def test_una_franja_que_empieza_durante_la_conexion(self):
        carpeta = self.preparar()
        registro = os.path.join(carpeta, 'activity.log')
        horario = os.path.join(carpeta, 'horario.cfg')
        with Desktop(self.path('escritorio'), events=EVENTOS) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            # La franja empieza en el próximo minuto entero: con la conexión hecha en la primera mitad
            # de este, su primer minuto empieza antes (hora alta) y el segundo después (hora baja).
            while pasos.ahora().second > 25:
                time.sleep(0.5)
            comienzo = pasos.ahora().replace(second=0) + datetime.timedelta(minutes=1)
            fin = comienzo + datetime.timedelta(minutes=10)
            franja = f'{DIAS[comienzo.weekday()]} {comienzo:%H:%M}-{fin:%H:%M}'

            programa.pick('Horario de hora baja…')
            cuadro = programa.window('Horario de hora baja', role='dialog')
            campo = cuadro.one('text', 'Horario de hora baja')
            self.assertTrue(campo.text.startswith('# Hora baja: una franja por línea'), campo.text)
            escritorio.click_node(campo)
            self.escribir_en(programa, campo, 'mié 25:00-08:00')
            escritorio.click_node(cuadro.one('push button', 'Aceptar'))
            caja, _ = pasos.mensaje(programa, 'horario.cfg, línea 1: "25:00" no es una hora', 'Horario de hora baja')
            pasos.aceptar(programa, caja)
            self.assertFalse(os.path.exists(horario))
            # El cuadro vuelve con lo escrito, para corregirlo.
            cuadro = programa.window('Horario de hora baja', role='dialog')
            campo = cuadro.one('text', 'Horario de hora baja')
            self.assertEqual(campo.text, 'mié 25:00-08:00\n')
            escritorio.click_node(campo)
            self.escribir_en(programa, campo, franja)
            escritorio.click_node(cuadro.one('push button', 'Aceptar'))
            programa.no_window('Horario de hora baja')
            self.assertEqual(read_bytes(horario), franja.encode() + b'\r\n')

            conexion, corte = self.medir_y_cortar(programa, 121)
            self.assertLess(conexion[1], comienzo + datetime.timedelta(seconds=1), 'la conexión se hizo tarde')
            # 0.0125 + 0.0118 sumados en double y guardados en float: el float más cercano a 0.0243
            # se escribe con las cifras que lo devuelven.
            self.assertRegex(read_bytes(registro), UN_REGISTRO % (b'2', rb'0\.024300002'))
            [fila] = pasos.leer_registros(registro)
            pasos.comprobar_registro(self, fila, conexion, corte, '2', '0.024300002')

    def escribir_en(self, programa, campo, texto):
        programa.desktop.key('ctrl+a', 'BackSpace')
        wait_for(lambda: campo.text == '', 10, 'que se vacíe el texto')
        programa.desktop.type(texto)
        try:
            wait_for(lambda: campo.text.rstrip('\n') == texto, 10, f'que se escriba «{texto}»')
        except desktop.HarnessError as e:
            raise desktop.HarnessError(f'{e}; el campo dice «{campo.text}»') from e

    def test_limite_cortar_cuelga_al_primer_minuto(self):
        carpeta = self.preparar(limite_cfg=b'0.01,cortar\r\n')
        registro = os.path.join(carpeta, 'activity.log')
        with Desktop(self.path('escritorio'), events=EVENTOS) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            items = menu_del_icono(programa)
            self.assertEqual(items[0], ('Ahora: $ 0,0125 por minuto', False))
            self.assertEqual(items[2], ('Límite del mes: $ 0,01, corta la conexión al llegar', False))
            conexion = pasos.conectar(programa)
            pasos.esperar_medido(programa, 55, 70)
            # Al completar el primer minuto, sin que nadie toque nada.
            caja, _ = pasos.mensaje(programa, 'Se cortó la conexión: llegó al límite de gasto del mes ($ 0,01).',
                                    'Cronotasa', timeout=20)
            cortada = pasos.ahora()
            self.assertTrue(pasos.desconectado(programa))
            self.assertEqual(escritorio.nm_state(), (20, []))
            self.assertEqual(programa.label_starting('Conectado durante:').name, 'Conectado durante:00:01:00')
            # El registro ya estaba escrito mientras el mensaje espera.
            self.assertRegex(read_bytes(registro), UN_REGISTRO % (b'1', rb'0\.0125'))
            [fila] = pasos.leer_registros(registro)
            pasos.comprobar_registro(self, fila, conexion, (cortada - datetime.timedelta(seconds=5), cortada))
            pasos.aceptar(programa, caja)

            # Con el límite alcanzado, "Conectar" no marca y dice por qué.
            programa.click_label('Conectar')
            caja, _ = pasos.mensaje(programa, 'No se conecta. Este mes ya llegó al límite de gasto ($ 0,01): '
                                    'lleva gastados $ 0,01.', 'Cronotasa')
            pasos.aceptar(programa, caja)
            self.assertEqual(escritorio.nm_state(), (20, []))
            self.assertTrue(pasos.desconectado(programa))
            self.assertEqual(len(pasos.leer_registros(registro)), 1)

    def test_sin_los_archivos_todo_es_como_siempre(self):
        carpeta = self.preparar()
        antes = sorted(os.listdir(carpeta))
        registro = os.path.join(carpeta, 'activity.log')
        with Desktop(self.path('escritorio'), events=EVENTOS) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            items = menu_del_icono(programa)
            self.assertEqual(items[0], ('Ahora: $ 0,0125 por minuto', False))
            self.assertEqual([nombre for nombre, _ in items[2:]], ORDENES)
            conexion, corte = self.medir_y_cortar(programa, 61)
            self.assertEqual(programa.label_starting('Gastado').name, 'Gastado hasta el momento:$0,01')
            self.assertRegex(read_bytes(registro), UN_REGISTRO % (b'1', rb'0\.0125'))
            [fila] = pasos.leer_registros(registro)
            pasos.comprobar_registro(self, fila, conexion, corte)
            programa.click_label('Cerrar')
            self.assertEqual(programa.wait_exit(), 0)
        # Nada nuevo junto al programa: ni horario.cfg ni limite.cfg.
        self.assertEqual(sorted(os.listdir(carpeta)), antes)


    def test_archivos_raros_o_danados_se_avisan_y_no_valen(self):
        carpeta = self.preparar(limite_cfg=b'20,00,cortar\r\n')
        horario = os.path.join(carpeta, 'horario.cfg')
        os.symlink('/dev/zero', horario)
        with Desktop(self.path('escritorio'), events=EVENTOS) as escritorio:
            programa = Program(escritorio, carpeta).start()
            # Un dispositivo no se abre para esperar en él: se dice qué es, una vez, al arrancar.
            caja, texto = pasos.mensaje(programa, 'horario.cfg no se puede leer: …', 'Cronotasa', timeout=20)
            self.assertEqual(texto, 'horario.cfg no se puede leer: es un dispositivo, no un archivo común\n\n'
                                    'Mientras horario.cfg tenga errores, todos los minutos se cobran al precio '
                                    'de la hora alta.')
            pasos.aceptar(programa, caja)
            caja, texto = pasos.mensaje(programa, 'limite.cfg, línea 1: …', 'Cronotasa')
            self.assertEqual(texto, 'limite.cfg, línea 1: "20,00" no es un importe: se escribe con punto decimal, '
                                    'como 20.00\n\nMientras limite.cfg tenga errores, no hay límite de gasto.')
            pasos.aceptar(programa, caja)
            programa.main_window()
            items = menu_del_icono(programa)
            self.assertEqual(items[0], ('Ahora: $ 0,0125 por minuto', False))
            self.assertEqual([nombre for nombre, _ in items[2:]], ORDENES)
            programa.click_label('Cerrar')
            self.assertEqual(programa.wait_exit(), 0)
        # Nada se reescribió sin el usuario.
        self.assertEqual(os.readlink(horario), '/dev/zero')
        self.assertEqual(read_bytes(os.path.join(carpeta, 'limite.cfg')), b'20,00,cortar\r\n')

if __name__ == '__main__':
    desktop.main()
