#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''El programa real sin ratón y con un lector de pantalla: los comandos son botones con su texto
por nombre; Tab y Mayúsculas+Tab los recorren en el orden en que se leen, con la marca del foco
solo desde que se usa el teclado; Espacio y Enter los pulsan; el lector oye cambiar el tiempo y
lo que deja de responder; el informe largo se lee como tabla desde lo último. Y la ventana, sin
barra de título, se mueve arrastrando su fondo.'''

import datetime
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
import pasos
import desktop
from desktop import SCREEN, Desktop, EndToEndTest, Program, copy_program, wait_for
import textos  # noqa: E402  (desktop pone tests/support en la ruta)

COMANDOS = ['Conectar', 'Cortar', 'Informe', 'Cerrar', pasos.OCULTAR, pasos.CERRAR_X]
BLANCO = (0xFF, 0xFF, 0xFF)
EVENTOS = ('object:property-change:accessible-name', 'object:state-changed:sensitive', 'focus:')
FILAS = 300


def registro_largo():
    '''FILAS registros, uno por día, cada uno un minuto más largo que el anterior.'''
    lineas = []
    comienzo = datetime.datetime(2023, 1, 1, 20, 0, 0)
    for i in range(FILAS):
        inicio = comienzo + datetime.timedelta(days=i)
        minutos = i % 90 + 1
        fin = inicio + datetime.timedelta(minutes=minutos, seconds=5)
        lineas.append(f'#{inicio:%Y-%m-%d %H:%M:%S}#,#{fin:%Y-%m-%d %H:%M:%S}#,{minutos},{0.0125 * minutos:.4f}\r\n')
    return ''.join(lineas).encode()


class TecladoTest(EndToEndTest):

    def preparar(self):
        carpeta = copy_program(self.program, self.path('programa'))
        pasos.escribir(os.path.join(carpeta, 'net.cfg'), pasos.PRECIOS)
        pasos.escribir(os.path.join(carpeta, 'activity.log'), registro_largo())
        return carpeta

    def blancos(self, programa, nombre):
        return programa.desktop.count_colour(programa.command(nombre).extents, BLANCO)

    def tab(self, programa, tecla, esperado):
        programa.desktop.key(tecla)
        wait_for(lambda: programa.focused() == [esperado], 10, f'que {tecla} lleve a {esperado!r}')

    def test_comandos_con_el_teclado_y_un_lector(self):
        carpeta = self.preparar()
        with Desktop(self.path('escritorio'), events=EVENTOS) as escritorio:
            programa = Program(escritorio, carpeta).start()
            ventana = programa.main_window()

            # Para un lector de pantalla, seis botones con sus textos ("_" y "X", con lo que hacen), y los dos
            # textos del medidor.
            botones = ventana.find('push button')
            self.assertEqual([b.name for b in botones], COMANDOS)
            for boton in botones:
                self.assertIn("focusable", boton.states, (boton.name, boton.states))
                self.assertIn('sensitive', boton.states)
                self.assertEqual(boton.actions[0], 'Press')
            self.assertEqual([n.name for n in ventana.find('label')],
                             [textos.CONECTADO_DURANTE, textos.GASTADO_HASTA_EL_MOMENTO])

            # Quien usa el ratón no ve nada nuevo: ninguna marca, ni al hacer clic en la ventana.
            for nombre in COMANDOS[:4]:
                self.assertEqual(self.blancos(programa, nombre), 0, nombre)
            x, y, _, _ = ventana.extents
            escritorio.click(x + 150, y + 30)
            wait_for(lambda: 'active' in ventana.states, 10, 'que la ventana tome el teclado')
            self.assertEqual(programa.focused(), ['Conectar'])
            for nombre in COMANDOS[:4]:
                self.assertEqual(self.blancos(programa, nombre), 0, nombre)

            # Tab: la marca aparece en el comando con el foco, y en ningún otro.
            self.tab(programa, 'Tab', 'Cortar')
            wait_for(lambda: self.blancos(programa, 'Cortar') > 40, 10, 'la marca del foco en "Cortar"')
            for nombre in ('Conectar', 'Informe', 'Cerrar'):
                self.assertEqual(self.blancos(programa, nombre), 0, nombre)
            # En el orden en que se leen, y de vuelta.
            for siguiente in ['Informe', 'Cerrar', pasos.OCULTAR, pasos.CERRAR_X, 'Conectar']:
                self.tab(programa, 'Tab', siguiente)
            for anterior in [pasos.CERRAR_X, pasos.OCULTAR, 'Cerrar']:
                self.tab(programa, 'shift+Tab', anterior)
            for siguiente in [pasos.OCULTAR, pasos.CERRAR_X, 'Conectar']:
                self.tab(programa, 'Tab', siguiente)
            wait_for(lambda: self.blancos(programa, 'Conectar') > 40, 10, 'la marca del foco en "Conectar"')
            self.assertEqual(self.blancos(programa, 'Cortar'), 0)

            # Espacio pulsa "Conectar"; el lector oye que dejó de responder y adónde fue el foco.
            eventos = escritorio.events()
            desde = eventos.mark()
            escritorio.key('space')
            wait_for(lambda: pasos.conectado(programa), 20, 'el aspecto de conectado')
            self.assertEqual(escritorio.nm_state(), (70, [('Proveedor de prueba', 2)]))
            eventos.wait(lambda kind, detail, node, valor, _: (detail == 'sensitive' and valor == 0
                                                               and node.name == 'Conectar'),
                         10, 'que se anuncie que "Conectar" no responde', desde)
            wait_for(lambda: programa.focused() == ['Cortar'], 10, 'que el foco pase a "Cortar"')
            eventos.wait(lambda kind, detail, node, *_: kind == 'focus:focus' and node.name == 'Cortar', 10,
                         'que se anuncie el foco en "Cortar"', desde)

            # El tiempo se anuncia segundo a segundo, con el texto que muestra la ventana.
            pasos.esperar_medido(programa, 4, 15)
            tiempo = programa.label_starting(textos.CONECTADO_DURANTE)
            anuncios = [e for e in eventos.pump()[desde:]
                        if e[1] == 'accessible-name' and (e[2].bus_name, e[2].path) == (tiempo.bus_name, tiempo.path)]
            self.assertGreaterEqual(len(anuncios), 3, anuncios)
            self.assertRegex(tiempo.name, r'^Conectado durante:00:00:0\d$')

            # Enter pulsa "Cortar".
            escritorio.key('Return')
            wait_for(lambda: pasos.desconectado(programa), 10, 'el aspecto de desconectado')
            self.assertEqual(escritorio.nm_state(), (20, []))

            # La acción del lector es un clic, para cada comando.
            self.assertTrue(programa.command('Conectar').press())
            wait_for(lambda: pasos.conectado(programa), 20, 'el aspecto de conectado tras "Press"')
            self.assertTrue(programa.command('Cortar').press())
            wait_for(lambda: pasos.desconectado(programa), 10, 'el aspecto de desconectado tras "Press"')

            # "Informe" con Enter: la lista como tabla, que se abre mostrando lo último.
            for _ in COMANDOS:
                if programa.focused() == ['Informe']:
                    break
                escritorio.key('Tab')
            wait_for(lambda: programa.focused() == ['Informe'], 10, 'el foco en "Informe"')
            escritorio.key('Return')
            informe = programa.window(textos.TITULO_INFORME)
            self.comprobar_informe(escritorio, informe)
            escritorio.key('Escape')
            programa.no_window(textos.TITULO_INFORME)

    def comprobar_informe(self, escritorio, informe):
        lista = pasos.lista_del_informe(informe)
        tabla = 'org.a11y.atspi.Table'
        self.assertEqual(int(lista._prop(tabla, 'NRows')), FILAS)  # pylint: disable=protected-access
        self.assertEqual(int(lista._prop(tabla, 'NColumns')), 4)  # pylint: disable=protected-access
        encabezados = [n.name for n in lista.children if n.role == 'column header']
        self.assertEqual(encabezados, ['Comienzo', 'Fin', 'Minutos', 'Gasto total'])
        cx, cy, cw, ch = lista.extents

        def celda(fila, columna):
            name, path = lista._call(tabla, 'GetAccessibleAt', 'ii', (fila, columna))  # pylint: disable=protected-access
            return type(lista)(lista.bus, name, path)

        # La última fila está a la vista, dentro de la lista; la primera, no. En el orden del archivo.
        ultima = celda(FILAS - 1, 3)
        ux, uy, uw, uh = ultima.extents
        self.assertTrue(cx <= ux and ux + uw <= cx + cw and cy <= uy and uy + uh <= cy + ch,
                        (ultima.extents, lista.extents))
        self.assertIn('showing', ultima.states)
        self.assertNotIn('showing', celda(0, 0).states)
        self.assertEqual(celda(0, 0).name, '1/1/23 20:00:00')
        self.assertEqual(celda(FILAS - 1, 3).name, f'$ {0.0125 * ((FILAS - 1) % 90 + 1):.2f}'.replace('.', ','))
        # La barra vertical no trae una horizontal: la última fila llega al pie de la lista y
        # "Gasto total" conserva su ancho entero, a la vista.
        debajo = (cx + 2, uy + uh + 1, cw - 24, cy + ch - (uy + uh) - 3)
        if debajo[3] > 0:
            # Lo que queda bajo la última fila es fondo blanco, no una barra.
            self.assertEqual(escritorio.count_near(debajo, BLANCO, 8), debajo[2] * debajo[3], debajo)
        encabezado = [n for n in lista.children if n.role == 'column header'][3]
        self.assertEqual(uw, encabezado.extents[2])
        self.assertEqual(uw, 67)
        self.assertLessEqual(ux + uw, cx + cw - 10)  # a su derecha, la barra vertical
        # Las cuatro cifras llevan por nombre su etiqueta.
        cajas = sorted(informe.find('text'), key=lambda n: n.extents[1])
        self.assertEqual([c.name for c in cajas], ['Gasto de hoy:', 'Gasto semanal:', 'Gasto mensual:', 'Gasto total:'])
        self.assertTrue(all(c.text.startswith('$ ') for c in cajas), [c.text for c in cajas])

    def test_el_menu_de_la_ventana_con_el_teclado(self):
        '''Mayúsculas+F10 y la tecla de menú abren el menú de la ventana junto al comando que tiene el
        foco, con sus órdenes en el orden del menú del ícono; se elige con las flechas y Enter.'''
        carpeta = self.preparar()
        with Desktop(self.path('escritorio'), events=('object:state-changed:showing',)) as escritorio:
            programa = Program(escritorio, carpeta).start()
            ventana = programa.main_window()
            x, y, _, _ = ventana.extents
            escritorio.click(x + 150, y + 30)
            wait_for(lambda: 'active' in ventana.states, 10, 'que la ventana tome el teclado')
            self.tab(programa, 'Tab', 'Cortar')
            self.tab(programa, 'Tab', 'Informe')
            ordenes = [(textos.GRAFICO_DE_GASTOS, True), (textos.CAMBIAR_PRECIOS, True),
                       (textos.HORARIO_DE_HORA_BAJA, True), (textos.LIMITE_DE_GASTO, True)]
            for tecla in ('shift+F10', 'Menu'):
                menu = programa.popup(lambda t=tecla: escritorio.key(t))
                self.assertEqual(programa.menu_items(menu), ordenes, tecla)
                # Junto al comando con el foco.
                ix, iy, iw, ih = programa.command('Informe').extents
                mx, my, _, _ = menu.extents
                self.assertTrue(ix <= mx <= ix + iw and iy <= my <= iy + ih, (tecla, menu.extents))
                escritorio.key('Escape')
                wait_for(lambda m=menu: 'showing' not in m.states, 10, 'que se cierre el menú')
                self.assertEqual(programa.focused(), ['Informe'])

            # El mismo orden en el menú del ícono.
            del_icono = programa.menu_items(programa.tray_menu())
            escritorio.key('Escape')
            self.assertEqual([o for o in del_icono if o[0] in dict(ordenes)], ordenes)

            # Con las flechas y Enter, "Gráfico de gastos…".
            menu = programa.popup(lambda: escritorio.key('shift+F10'))
            escritorio.key('Down', 'Return')
            programa.window('Cronotasa: Gráfico de gastos')
            escritorio.key('Escape')
            programa.no_window('Cronotasa: Gráfico de gastos')

    def test_la_ventana_se_mueve_arrastrando_el_fondo(self):
        carpeta = self.preparar()
        with Desktop(self.path('escritorio')) as escritorio:
            programa = Program(escritorio, carpeta).start()
            ventana = programa.main_window()
            x, y, ancho, alto = ventana.extents
            # Empieza centrada, como siempre.
            self.assertEqual((x, y), (SCREEN[0] // 2 - ancho // 2, SCREEN[1] // 2 - alto // 2))

            escritorio.drag((x + 150, y + 30), (x + 250, y + 90))
            wait_for(lambda: ventana.extents[:2] == (x + 100, y + 60), 10, 'que la ventana siga al puntero')
            # Desde el texto del tiempo también.
            tiempo = programa.label_starting(textos.CONECTADO_DURANTE)
            tx, ty = tiempo.centre()
            escritorio.drag((tx, ty), (tx - 40, ty + 20))
            wait_for(lambda: ventana.extents[:2] == (x + 60, y + 80), 10, 'que la ventana vuelva a seguir al puntero')

            # Arrastrar desde un comando no mueve nada, ni lo pulsa.
            ix, iy = programa.command('Informe').centre()
            escritorio.drag((ix, iy), (ix + 60, iy + 50))
            self.assertEqual(ventana.extents[:2], (x + 60, y + 80))
            self.assertEqual([w.name for w in programa.windows()], ['Cronotasa'])

            # Oculta y vuelta desde el ícono, aparece donde se la dejó.
            programa.click_label(pasos.OCULTAR)
            wait_for(lambda: not programa.windows(), 10, 'que se oculte la ventana')
            ix, iy, iw, ih = programa.tray_icon()
            escritorio.click(ix + iw // 2, iy + ih // 2)
            ventana = programa.main_window()
            self.assertEqual(ventana.extents[:2], (x + 60, y + 80))


if __name__ == '__main__':
    desktop.main()
