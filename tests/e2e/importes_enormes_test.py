#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''Dos registros de hoy editados a mano con 3e38 cada uno, con el programa real: el informe y la
tabla del gráfico muestran la suma entera, con los miles, y nunca «inf» ni «nan»; una caja donde la
cifra no entra se ve desde el "$".'''

import datetime
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
import pasos
import desktop
from desktop import Desktop, EndToEndTest, Program, copy_program
import textos  # noqa: E402  (desktop pone tests/support en la ruta)

FILA = '$ 300.000.000.549.775.575.777.803.994.281.145.270.272,00'
SUMA = '$ 600.000.001.099.551.151.555.607.988.562.290.540.544,00'


class ImportesEnormesTest(EndToEndTest):

    def test_la_suma_entera_y_nunca_inf(self):
        carpeta = copy_program(self.program, self.path('programa'))
        pasos.escribir(os.path.join(carpeta, 'net.cfg'), pasos.PRECIOS)
        hoy = datetime.date.today()
        pasos.escribir(os.path.join(carpeta, 'activity.log'), (
            f'#{hoy} 07:00:00#,#{hoy} 07:12:00#,12,3e38\r\n'
            f'#{hoy} 08:00:00#,#{hoy} 08:12:00#,12,3e38\r\n').encode())
        with Desktop(self.path('escritorio'), events=('object:state-changed:showing',)) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            programa.click_label('Informe')
            informe = programa.window(textos.TITULO_INFORME)
            if datetime.date.today() != hoy:
                self.skipTest('pasó la medianoche mientras se abría el informe')
            [lista] = [n for n in informe.walk() if 'org.a11y.atspi.Table' in n.interfaces]
            _, filas = lista.table()
            self.assertEqual([fila[3] for fila in filas], [FILA, FILA])
            cajas = {c.name: c for c in informe.find('text')}
            self.assertEqual({nombre: caja.text for nombre, caja in cajas.items()},
                             {'Gasto de hoy:': SUMA, 'Gasto semanal:': '$ 0,00', 'Gasto mensual:': '$ 0,00',
                              'Gasto total:': SUMA})
            escritorio.screenshot(self.path('informe.png'))
            escritorio.key('Escape')
            programa.no_window(textos.TITULO_INFORME)

            programa.pick(textos.GRAFICO_DE_GASTOS)
            grafico = programa.window('Cronotasa: Gráfico de gastos')
            escritorio.screenshot(self.path('grafico.png'))
            escritorio.click_node(grafico.one('page tab', 'Tabla'))
            tablas = pasos.tablas_del_grafico(grafico)
            self.assertEqual(tablas['Gastos por día'][1][-1][1:], [SUMA, '2'])
            self.assertEqual(tablas['Gastos por mes'][1][-1][1:], [SUMA, '2'])
            for _, celdas in tablas.values():
                for fila in celdas:
                    self.assertNotRegex(fila[1], 'inf|nan')
            escritorio.key('Escape')
            programa.click_label('Cerrar')
            self.assertEqual(programa.wait_exit(), 0)


if __name__ == '__main__':
    desktop.main()
