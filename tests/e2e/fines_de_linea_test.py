#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''Un activity.log editado a mano en sistemas distintos mezcla CR LF, LF y un CR suelto entre dos
registros: el informe del programa real muestra los cuatro, en el orden del archivo, con sus cifras y
sin avisar de ninguna línea ilegible.'''

import os
import shutil
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
import pasos
import desktop
from desktop import Desktop, EndToEndTest, Program, copy_program, wait_for

MEZCLADOS = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fixtures', 'fines_de_linea_mezclados.log')


class FinesDeLineaTest(EndToEndTest):

    def test_cr_suelto_entre_dos_registros_muestra_los_cuatro(self):
        carpeta = copy_program(self.program, self.path('programa'))
        pasos.escribir(os.path.join(carpeta, 'net.cfg'), pasos.PRECIOS)
        shutil.copyfile(MEZCLADOS, os.path.join(carpeta, 'activity.log'))
        with open(MEZCLADOS, 'rb') as f:
            self.assertIn(b'0.15\r#2024', f.read(), 'la muestra debe tener el CR suelto entre dos registros')
        with Desktop(self.path('escritorio')) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            programa.click_label('Informe')
            informe = programa.window('Cronotasa: Informes')
            lista = pasos.lista_del_informe(informe)
            encabezados, filas = lista.table()
            self.assertEqual(encabezados, ['Comienzo', 'Fin', 'Minutos', 'Gasto total'])
            self.assertEqual([(f[2], f[3]) for f in filas],
                             [('4', '$ 0,05'), ('8', '$ 0,10'), ('12', '$ 0,15'), ('16', '$ 0,20')], filas)
            for fila, dia in zip(filas, (1, 2, 3, 4)):
                self.assertRegex(fila[0], rf'^0?{dia}/0?3/(20)?24 ', fila)
            cajas = sorted(informe.find('text'), key=lambda n: n.extents[1])
            self.assertEqual([c.text for c in cajas], ['$ 0,00', '$ 0,00', '$ 0,00', '$ 0,50'])
            # Ningún cuadro avisa de líneas ilegibles: solo están la ventana y el informe.
            self.assertEqual(sorted(w.name for w in programa.windows()), ['Cronotasa', 'Cronotasa: Informes'])
            escritorio.screenshot(self.path('informe.png'))
            wait_for(lambda: 'active' in informe.states, 10, 'que el informe tome el teclado')
            programa.desktop.key('Escape')
            programa.no_window('Cronotasa: Informes')


if __name__ == '__main__':
    desktop.main()
