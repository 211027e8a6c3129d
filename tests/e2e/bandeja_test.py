#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''El programa real desde su ícono del área de notificación, con la ventana oculta: la luz del
ícono sigue a la conexión, el menú repite los comandos de la ventana, y cuando la línea se corta
sola llega un mensaje con el tiempo y el gasto; sin área de notificación, la ventana pide atención
en la barra de tareas.'''

import datetime
import os
import sys
import time

import dbus

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
import pasos
import desktop
from desktop import Desktop, EndToEndTest, Program, copy_program, read_bytes, wait_for
import textos  # noqa: E402  (desktop pone tests/support en la ruta)

LUZ = (0x4c, 0xff, 0x4c)  # la luz encendida del ícono
MARINO = (0x00, 0x00, 0x80)  # el borde de la esfera, en los dos dibujos
MENU = ['Mostrar', 'Conectar', 'Cortar', 'Informe', textos.GRAFICO_DE_GASTOS, textos.CAMBIAR_PRECIOS,
        textos.HORARIO_DE_HORA_BAJA, textos.LIMITE_DE_GASTO, 'Cerrar']
# Las líneas de cifras de arriba del menú (el precio de ahora, lo gastado, el límite): no son órdenes.
CIFRAS = ('Ahora: ', 'Hoy: ', 'Hoy y en ', 'Límite del mes: ')
CORTADA = 'Se cortó la línea'


def luz(programa):
    '''Los píxeles de la luz encendida en el ícono tal como lo muestra el área de notificación
    (escalado: por eso, parecidos y no iguales).'''
    return programa.desktop.count_near(programa.tray_icon(), LUZ, 60)


def menu(programa):
    '''(nombre, responde) del menú del ícono, leído con el menú abierto; después se cierra con Escape.'''
    abierto = programa.tray_menu()
    items = programa.menu_items(abierto)
    programa.desktop.key('Escape')
    wait_for(lambda: 'showing' not in abierto.states, 10, 'que se cierre el menú del ícono')
    return [(nombre, responde) for nombre, responde in items if not nombre.startswith(CIFRAS)]


def responden(items):
    return [nombre for nombre, responde in items if responde]


EVENTOS = ('object:state-changed:showing',)


def mensaje_de_corte(eventos, desde, timeout=10):
    '''El mensaje del área de notificación que dice que la línea se cortó: el texto bajo su título.'''
    _, _, titulo, _, _ = eventos.wait(lambda kind, detail, node, shown, _: (detail == 'showing' and shown == 1
                                                                            and node.role == 'label'
                                                                            and node.name == CORTADA),
                                      timeout, 'el mensaje de que la línea se cortó', desde)
    textos = [n for n in titulo.parent.children if n.role == 'label' and n.name and n.name != CORTADA]
    if len(textos) != 1:
        raise AssertionError(f'el mensaje tiene {[n.name for n in textos]}')
    return textos[0]


def dichos_de_corte(eventos, desde):
    '''Los mensajes de una línea cortada que se mostraron desde esa marca.'''
    vistos = []
    for _, detail, node, shown, _ in eventos.pump()[desde:]:
        try:
            if detail == 'showing' and shown == 1 and node.name == CORTADA:
                vistos.append(node)
        except dbus.exceptions.DBusException:
            pass  # ya se cerró
    return vistos


class BandejaTest(EndToEndTest):

    def preparar(self):
        carpeta = copy_program(self.program, self.path('programa'))
        pasos.escribir(os.path.join(carpeta, 'net.cfg'), pasos.PRECIOS)
        pasos.escribir(os.path.join(carpeta, 'activity.log'), b'')
        return carpeta

    def test_icono_menu_y_aviso(self):
        carpeta = self.preparar()
        registro = os.path.join(carpeta, 'activity.log')
        with Desktop(self.path('escritorio'), events=EVENTOS) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            # El dibujo está en el área de notificación, con la luz apagada.
            wait_for(lambda: escritorio.count_near(programa.tray_icon(), MARINO, 40) > 10, 10, 'el ícono dibujado')
            self.assertEqual(luz(programa), 0)
            self.assertEqual(menu(programa), [(nombre, True) for nombre in MENU])

            # Con la ventana oculta, todo desde el ícono.
            programa.click_label(pasos.OCULTAR)
            wait_for(lambda: not programa.windows(), 10, 'que se oculte la ventana')
            antes = pasos.ahora()
            programa.pick('Conectar')
            wait_for(lambda: any(w.find('label', 'Conectando con Proveedor de prueba…') for w in programa.windows()
                                 if w.role == 'dialog'), 20, 'el cuadro del marcado')
            wait_for(lambda: luz(programa) > 0, 20, 'que se encienda la luz del ícono')
            self.assertEqual(escritorio.nm_state(), (70, [('Proveedor de prueba', 2)]))
            self.assertEqual(responden(menu(programa)),
                             ['Mostrar', 'Cortar', 'Informe', textos.GRAFICO_DE_GASTOS, 'Cerrar'])

            # "Cerrar" del menú, conectado: la advertencia de siempre, y la conexión sigue.
            programa.pick('Cerrar')
            caja, _ = pasos.mensaje(programa, textos.DEBE_CORTAR, textos.ATENCION)
            pasos.aceptar(programa, caja)
            self.assertTrue(programa.running())

            # "Mostrar" la trae; pasa el minuto; se oculta otra vez y la línea se cae.
            programa.pick('Mostrar')
            programa.main_window()
            conectado = pasos.ahora() + datetime.timedelta(seconds=1)
            pasos.esperar_medido(programa, 61, 75)
            programa.click_label(pasos.OCULTAR)
            wait_for(lambda: not programa.windows(), 10, 'que se oculte la ventana')
            eventos = escritorio.events()
            desde = eventos.mark()
            corte = pasos.ahora()
            self.assertEqual(escritorio.drop_line(), 'cortadas=1')
            texto = mensaje_de_corte(eventos, desde)
            dicho = texto.name
            self.assertRegex(dicho, r'^Conectado durante:00:01:0\d\nGastado hasta el momento:\$0,01$')
            # Su cruz de cierre tiene un nombre para un lector de pantalla.
            self.assertEqual([n.name for n in texto.parent.children if n.role == 'push button'], ['Cerrar el aviso'])
            wait_for(lambda: luz(programa) == 0, 10, 'que se apague la luz del ícono')
            # La ventana sigue oculta hasta que se la pide: un clic en el mensaje.
            self.assertFalse([w for w in programa.windows() if w.name == 'Cronotasa'])
            escritorio.click_node(texto)
            programa.main_window()
            mostrado = (programa.label_starting(textos.CONECTADO_DURANTE).name + '\n'
                        + programa.label_starting('Gastado').name)
            self.assertEqual(dicho, mostrado)
            self.assertTrue(pasos.desconectado(programa))
            [fila] = pasos.leer_registros(registro)
            pasos.comprobar_registro(self, fila, (antes, conectado), (corte, pasos.ahora()))
            self.assertEqual(responden(menu(programa)), ['Mostrar', 'Conectar', 'Informe', textos.GRAFICO_DE_GASTOS,
                                                            textos.CAMBIAR_PRECIOS, textos.HORARIO_DE_HORA_BAJA,
                                                            textos.LIMITE_DE_GASTO, 'Cerrar'])

            # Cortar uno mismo, desde el menú, no trae mensaje.
            desde = eventos.mark()
            programa.pick('Conectar')
            wait_for(lambda: pasos.conectado(programa), 20, 'el aspecto de conectado')
            pasos.esperar_medido(programa, 2, 10)
            programa.pick('Cortar')
            wait_for(lambda: pasos.desconectado(programa), 10, 'el aspecto de desconectado')
            time.sleep(2)
            self.assertEqual(dichos_de_corte(eventos, desde), [])
            self.assertEqual(escritorio.nm_state(), (20, []))

            # Desconectado, "Cerrar" del menú termina el programa.
            contenido = read_bytes(registro)
            programa.pick('Cerrar')
            self.assertEqual(programa.wait_exit(), 0)
            self.assertEqual(read_bytes(registro), contenido)

    def test_grafico_desde_el_icono(self):
        '''"Gráfico de gastos…" del menú del ícono, con la ventana oculta: una sola ventana, cuyas
        cifras lee un lector de pantalla en la pestaña "Tabla", y los botones de sus pestañas en
        castellano; Escape la cierra.'''
        carpeta = self.preparar()
        hoy = datetime.date.today()
        antes = hoy - datetime.timedelta(days=3)
        pasos.escribir(os.path.join(carpeta, 'activity.log'), (
            f'#{antes} 10:00:00#,#{antes} 10:12:00#,12,0.15\r\n'
            f'#{hoy}#,#{hoy} 00:11:00#,11,0.1575\r\n'
            f'#{hoy} 00:20:00#,#{hoy} 00:31:00#,11,0.1575\r\n').encode())
        titulo = 'Cronotasa: Gráfico de gastos'
        with Desktop(self.path('escritorio'), events=EVENTOS) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            programa.click_label(pasos.OCULTAR)
            wait_for(lambda: not programa.windows(), 10, 'que se oculte la ventana')
            programa.pick(textos.GRAFICO_DE_GASTOS)
            grafico = programa.window(titulo)
            if datetime.date.today() != hoy:
                self.skipTest('pasó la medianoche mientras se abría el gráfico')
            self.assertEqual([n.name for n in grafico.find('page tab')], ['Gastos por mes', 'Gastos por día', 'Tabla'])
            # Los botones de las pestañas son de Qt: un lector de pantalla los oye en castellano también.
            self.assertEqual([n.name for n in grafico.find('push button')],
                             ['Desplazar hacia la izquierda', 'Desplazar hacia la derecha', 'Cerrar'])
            # Pedido otra vez, es la misma ventana.
            programa.pick(textos.GRAFICO_DE_GASTOS)
            time.sleep(0.5)
            self.assertEqual([w.name for w in programa.windows()].count(titulo), 1)

            escritorio.click_node(grafico.one('page tab', 'Tabla'))
            tablas = pasos.tablas_del_grafico(grafico)
            encabezados, meses = tablas['Gastos por mes']
            self.assertEqual(encabezados, ['Mes', 'Gasto', 'Conexiones'])
            self.assertEqual(len(meses), 12)
            encabezados, dias = tablas['Gastos por día']
            self.assertEqual(encabezados, ['Día', 'Gasto', 'Conexiones'])
            self.assertEqual(len(dias), 30)
            self.assertEqual(dias[-1][1:], ['$ 0,32', '2'])
            self.assertEqual(dias[-4][1:], ['$ 0,15', '1'])
            self.assertEqual(dias[-2][1:], ['$ 0,00', '0'])
            self.assertTrue(dias[-1][0].endswith(f'de {hoy.year}'), dias[-1][0])
            en_el_mes = '$ 0,47' if antes.month == hoy.month else '$ 0,32'
            self.assertEqual(meses[-1][1], en_el_mes)

            wait_for(lambda: 'active' in grafico.states, 10, 'que el gráfico tenga el teclado')
            escritorio.key('Escape')
            programa.no_window(titulo)
            programa.pick('Cerrar')
            self.assertEqual(programa.wait_exit(), 0)

    def menu_de_la_ventana(self, programa):
        '''Clic derecho en el fondo de la ventana: su menú, leído mientras está abierto.'''
        x, y, _, _ = programa.main_window().extents
        return programa.popup(lambda: programa.desktop.click(x + 150, y + 30, button=3))

    def cambiar_precios(self, programa, desde_el_icono, propuestas, respuestas):
        '''"Cambiar precios…" desde el menú del ícono o el de la ventana, y las dos preguntas contestadas.'''
        if desde_el_icono:
            programa.pick(textos.CAMBIAR_PRECIOS)
        else:
            menu = self.menu_de_la_ventana(programa)
            self.assertEqual(programa.menu_items(menu),
                             [(textos.GRAFICO_DE_GASTOS, True), (textos.CAMBIAR_PRECIOS, True),
                              (textos.HORARIO_DE_HORA_BAJA, True), (textos.LIMITE_DE_GASTO, True)])
            programa.desktop.click_node(menu.one('menu item', textos.CAMBIAR_PRECIOS))
        for pregunta, propuesta, respuesta in zip((textos.PREGUNTA_ALTA, textos.PREGUNTA_BAJA), propuestas, respuestas):
            caja = pasos.pregunta_de_precio(programa, pregunta)
            self.assertEqual(caja.campo.text, propuesta)
            if respuesta is None:
                programa.desktop.key('Escape')
                wait_for(lambda c=caja: c.ventana not in programa.windows(), 10, 'que se cierre la pregunta')
                return
            pasos.responder(programa, caja, respuesta)

    def test_grafico_sin_su_biblioteca(self):
        '''Una copia del programa sin la biblioteca del gráfico arranca y mide igual; "Gráfico de
        gastos…" dice qué archivo falta, y el programa sigue.'''
        carpeta = self.preparar()
        biblioteca = os.path.normpath(os.path.join(carpeta, desktop.CHART_FROM_PROGRAM))
        if not os.path.exists(biblioteca):
            self.skipTest('este programa no tiene el gráfico en una biblioteca aparte (Qt estático)')
        os.remove(biblioteca)
        with Desktop(self.path('escritorio'), events=EVENTOS) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            programa.pick('Gráfico de gastos…')
            caja, texto = pasos.mensaje(programa, 'No se pudo abrir el gráfico de gastos: falta …', 'Cronotasa')
            self.assertIn('grafico.so, que es parte del programa.', texto)
            pasos.aceptar(programa, caja)
            self.assertNotIn('Cronotasa: Gráfico de gastos', [v.name for v in programa.windows()])
            programa.pick('Cerrar')
            self.assertEqual(programa.wait_exit(), 0)

    def test_cambiar_precios(self):
        carpeta = self.preparar()
        net_cfg = os.path.join(carpeta, 'net.cfg')
        with Desktop(self.path('escritorio'), events=EVENTOS) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()

            # Desde el clic derecho en la ventana: un cero apaga "Conectar", y net.cfg no cambia.
            self.cambiar_precios(programa, False, ('0,0125', '0,0118'), ('0,02', '0'))
            caja, _ = pasos.mensaje(programa, textos.SIN_PRECIOS, 'Cronotasa')
            pasos.aceptar(programa, caja)
            wait_for(lambda: 'sensitive' not in programa.command('Conectar').states, 10, 'que "Conectar" deje de responder')
            self.assertEqual(read_bytes(net_cfg), pasos.PRECIOS)
            self.assertEqual(responden(menu(programa)),
                             ['Mostrar', 'Cortar', 'Informe', textos.GRAFICO_DE_GASTOS, textos.CAMBIAR_PRECIOS,
                              textos.HORARIO_DE_HORA_BAJA, textos.LIMITE_DE_GASTO, 'Cerrar'])

            # Cancelar no cambia nada.
            self.cambiar_precios(programa, True, ('0,02', '0'), ('0,03', None))
            self.assertNotIn('sensitive', programa.command('Conectar').states)
            self.assertEqual(read_bytes(net_cfg), pasos.PRECIOS)

            # Desde el ícono, precios válidos: se guardan y "Conectar" vuelve, con su color de siempre.
            self.cambiar_precios(programa, True, ('0,02', '0'), ('0,02', '0,015'))
            wait_for(lambda: 'sensitive' in programa.command('Conectar').states, 10, 'que "Conectar" vuelva a responder')
            self.assertEqual(read_bytes(net_cfg), b'0.02,0.015\r\n')
            colores = pasos.colores_de_comandos(programa)
            self.assertGreater(colores['Conectar'][0], 0, colores)

            # Conectado no se cambian, ni desde la ventana ni desde el ícono.
            pasos.conectar(programa)
            self.assertEqual(programa.menu_items(self.menu_de_la_ventana(programa)),
                             [(textos.GRAFICO_DE_GASTOS, True), (textos.CAMBIAR_PRECIOS, False),
                              (textos.HORARIO_DE_HORA_BAJA, False), (textos.LIMITE_DE_GASTO, False)])
            escritorio.key('Escape')
            self.assertNotIn(textos.CAMBIAR_PRECIOS, responden(menu(programa)))
            programa.click_label('Cortar')
            wait_for(lambda: pasos.desconectado(programa), 10, 'el aspecto de desconectado')
            self.assertIn(textos.CAMBIAR_PRECIOS, responden(menu(programa)))
            self.assertEqual(read_bytes(net_cfg), b'0.02,0.015\r\n')

            # Lo guardado es lo que se lee al volver a empezar: sin preguntas, y se proponen los nuevos.
            programa.click_label('Cerrar')
            self.assertEqual(programa.wait_exit(), 0)
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            self.assertFalse([w for w in programa.windows() if w.name == 'Configurando'])
            self.cambiar_precios(programa, True, ('0,02', '0,015'), (None,))
            self.assertEqual(read_bytes(net_cfg), b'0.02,0.015\r\n')

    def test_sin_area_pide_atencion(self):
        carpeta = self.preparar()
        with Desktop(self.path('escritorio'), tray=False, window_manager=True, events=EVENTOS) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            [ventana] = wait_for(lambda: programa.x_windows('Cronotasa'), 10, 'la ventana principal en el servidor X')
            pasos.conectar(programa)
            pasos.esperar_medido(programa, 2, 10)
            # Sin área, "_" la minimiza a la barra de tareas, y así lo nombra para un lector de pantalla.
            programa.click_label(pasos.MINIMIZAR)
            wait_for(lambda: '_NET_WM_STATE_HIDDEN' in escritorio.window_state(ventana), 10, 'la ventana minimizada')
            self.assertNotIn('_NET_WM_STATE_DEMANDS_ATTENTION', escritorio.window_state(ventana))
            eventos = escritorio.events()
            desde = eventos.mark()
            self.assertEqual(escritorio.drop_line(), 'cortadas=1')
            wait_for(lambda: '_NET_WM_STATE_DEMANDS_ATTENTION' in escritorio.window_state(ventana), 10,
                     'que la ventana pida atención')
            self.assertEqual(dichos_de_corte(eventos, desde), [])
            self.assertEqual(escritorio.nm_state(), (20, []))


if __name__ == '__main__':
    desktop.main()
