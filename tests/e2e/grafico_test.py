#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''El gráfico de gastos del programa real, como lo encuentra una persona en su pantalla: el detalle
de una barra queda mientras el puntero está en ella y la sigue a la siguiente; un lector de pantalla
oye el nombre y la descripción de cada gráfico y recorre sus barras una por una; antes de la primera
conexión se abre vacío, con un renglón que lo dice y sin ningún aviso.'''

import datetime
import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
import pasos
import desktop
from desktop import SCREEN, Desktop, EndToEndTest, Program, wait_for
import textos  # noqa: E402  (desktop pone tests/support en la ruta)

TITULO = 'Cronotasa: Gráfico de gastos'
TODAVIA = 'Todavía no hay conexiones registradas: cada conexión que cueste algo aparecerá aquí.'
DIAS = ['domingo', 'lunes', 'martes', 'miércoles', 'jueves', 'viernes', 'sábado']
MESES = ['enero', 'febrero', 'marzo', 'abril', 'mayo', 'junio', 'julio', 'agosto', 'septiembre', 'octubre',
         'noviembre', 'diciembre']
EVENTOS = ('object:state-changed:showing',)


def dia_largo(fecha):
    '''«domingo, 20 de diciembre de 2026», como lo escribe el programa.'''
    return f'{DIAS[(fecha.weekday() + 1) % 7]}, {fecha.day} de {MESES[fecha.month - 1]} de {fecha.year}'


class GraficoTest(EndToEndTest):

    def preparar(self, registro=None):
        return pasos.programa_con_precios(self, registro)

    def abrir(self, programa):
        '''"Gráfico de gastos…" del menú del ícono; la ventana del gráfico, en "Gastos por día".'''
        programa.pick(textos.GRAFICO_DE_GASTOS)
        grafico = programa.window(TITULO)
        programa.desktop.click_node(grafico.one('page tab', 'Gastos por día'))
        lista = wait_for(lambda: [n for n in grafico.find('list', 'Gastos por día') if 'showing' in n.states],
                         10, 'el gráfico de los días a la vista')[0]
        return grafico, lista

    def detalle(self, programa):
        '''El texto del tooltip a la vista, o None.'''
        tips = programa.tooltips()
        return tips[0].name if tips else None

    def test_el_detalle_queda_y_los_lectores_oyen_cada_barra(self):
        hoy = datetime.date.today()
        antes = hoy - datetime.timedelta(days=3)
        registro = (f'#{antes} 10:00:00#,#{antes} 10:12:00#,12,0.15\r\n'
                    f'#{hoy}#,#{hoy} 00:11:00#,11,0.1575\r\n'
                    f'#{hoy} 00:20:00#,#{hoy} 00:31:00#,11,0.1575\r\n').encode()
        carpeta = self.preparar(registro)
        with Desktop(self.path('escritorio'), events=EVENTOS) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            grafico, lista = self.abrir(programa)
            if datetime.date.today() != hoy:
                self.skipTest('pasó la medianoche mientras se abría el gráfico')
            # A su tamaño de apertura, para mirarlo después.
            self.assertEqual(grafico.extents[2:], (600, 420))
            escritorio.screenshot(self.path('grafico-dias.png'))

            # Para un lector: una lista con nombre y descripción, un elemento por día.
            self.assertEqual(lista.description,
                             f'Los últimos 30 días, del {dia_largo(hoy - datetime.timedelta(days=29))} al '
                             f'{dia_largo(hoy)}. El día más alto: {dia_largo(hoy)}, con $ 0,32. '
                             'En total: $ 0,47 en 3 conexiones. Las mismas cifras están en la pestaña "Tabla".')
            barras = [n for n in lista.children if n.role == 'list item']
            self.assertEqual(len(barras), 30)
            self.assertEqual(barras[-1].name, f'{dia_largo(hoy)}: $ 0,32, 2 conexiones')
            self.assertEqual(barras[-4].name, f'{dia_largo(antes)}: $ 0,15, 1 conexión')
            self.assertEqual(barras[-2].name, f'{dia_largo(hoy - datetime.timedelta(days=1))}: $ 0,00, sin conexiones')
            meses = [n for n in grafico.find('list', 'Gastos por mes')]
            self.assertEqual(len(meses), 1)
            self.assertTrue(meses[0].description.startswith('Los últimos 12 meses, de '), meses[0].description)

            # El puntero en la barra de hoy: el detalle aparece y sigue ahí 2 s después, y también
            # tras moverse dentro de la barra.
            x, y, ancho, alto = barras[-1].extents
            escritorio.move(x + ancho // 2, y + alto * 3 // 4)
            de_hoy = f'{dia_largo(hoy)}\n$ 0,32, 2 conexiones'
            wait_for(lambda: self.detalle(programa) == de_hoy, 10, 'el detalle de la barra de hoy')
            time.sleep(2)
            self.assertEqual(self.detalle(programa), de_hoy)
            escritorio.move(x + ancho // 2 + 1, y + alto * 3 // 4 - 4)
            time.sleep(2)
            self.assertEqual(self.detalle(programa), de_hoy)

            # A la barra de al lado: el detalle la sigue, y se queda.
            x, y, ancho, alto = barras[-4].extents
            escritorio.move(x + ancho // 2, y + alto * 3 // 4)
            del_otro = f'{dia_largo(antes)}\n$ 0,15, 1 conexión'
            wait_for(lambda: self.detalle(programa) == del_otro, 10, 'el detalle de la otra barra')
            time.sleep(2)
            self.assertEqual(self.detalle(programa), del_otro)

            # Fuera del gráfico (en un lugar vacío: no sobre el ícono, que tiene su propio tooltip) se va.
            escritorio.move(SCREEN[0] // 2, SCREEN[1] - 5)
            wait_for(lambda: self.detalle(programa) is None, 10, 'que se vaya el detalle')

            # Con el teclado: el foco en el gráfico y las flechas, de barra en barra.
            gx, gy, gw, gh = lista.extents
            escritorio.click(gx + 5, gy + 5)
            wait_for(lambda: 'focused' in lista.states, 10, 'el foco en el gráfico')
            escritorio.key('Left')
            wait_for(lambda: 'focused' in barras[-1].states, 10, 'el foco en la barra de hoy')
            escritorio.key('Left', 'Left', 'Left')
            wait_for(lambda: 'focused' in barras[-4].states, 10, 'el foco tres barras antes')
            wait_for(lambda: self.detalle(programa) == del_otro, 10, 'el detalle de la barra elegida')
            escritorio.screenshot(self.path('grafico-teclado.png'))

            escritorio.key('Escape')
            programa.no_window(TITULO)

    def test_vacio_antes_de_la_primera_conexion(self):
        carpeta = self.preparar()
        with Desktop(self.path('escritorio'), events=EVENTOS) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            grafico, lista = self.abrir(programa)
            # Ningún cuadro que avise: solo la ventana principal y el gráfico.
            time.sleep(1)
            self.assertEqual(sorted((w.name, w.role) for w in programa.windows()),
                             [('Cronotasa', 'filler'), (TITULO, 'filler')])
            self.assertEqual([n.name for n in grafico.find('label') if n.name.startswith('Todavía')], [TODAVIA])
            barras = [n for n in lista.children if n.role == 'list item']
            self.assertEqual(len(barras), 30)
            self.assertTrue(all(b.name.endswith(': $ 0,00, sin conexiones') for b in barras), barras[0].name)
            self.assertTrue(lista.description.endswith('Sin conexiones en ese período. Las mismas cifras están en la '
                                                       'pestaña "Tabla".'), lista.description)
            escritorio.screenshot(self.path('grafico-vacio.png'))
            self.assertFalse(os.path.exists(os.path.join(carpeta, 'activity.log')))
            escritorio.key('Escape')
            programa.no_window(TITULO)


if __name__ == '__main__':
    desktop.main()
