#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''La carpeta de datos del programa instalado cuando no se la puede crear o el entorno la nombra mal:
XDG_DATA_HOME es un archivo, el HOME es de solo lectura, XDG_DATA_HOME es relativa. Cada causa se
dice una vez, en castellano y con la carpeta; net.cfg no se da por dañado ni se repite después que no
se pudo guardar; una ruta relativa se ignora, como piden las reglas de XDG.'''

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
import pasos
import desktop
from desktop import Desktop, EndToEndTest, copy_program, read_bytes
import textos  # noqa: E402  (desktop pone tests/support en la ruta)


def sin_carpeta(carpeta, motivo):
    return (f'No se pudo crear la carpeta de datos {carpeta}: {motivo}. Los precios que ingrese valdrán solo '
            'mientras el programa siga abierto, y las conexiones no se podrán guardar.')


class CarpetaDeDatosTest(EndToEndTest):

    def contestar_y_cerrar(self, programa):
        '''Las dos preguntas con lo propuesto, sin otro aviso entre ellas ni después; luego "Cerrar".'''
        for texto, propuesta in ((textos.PREGUNTA_ALTA, '0,0125'), (textos.PREGUNTA_BAJA, '0,0118')):
            caja = pasos.pregunta_de_precio(programa, texto)
            self.assertEqual([w.name for w in programa.windows()], ['Configurando'])
            pasos.aceptar_propuesta(programa, caja, propuesta)
        programa.main_window()
        self.assertEqual([w.name for w in programa.windows()], ['Cronotasa'])
        programa.click_label('Cerrar')
        self.assertEqual(programa.wait_exit(), 0)

    def una_vez_la_causa(self, entorno, motivo, hogar_de_solo_lectura=False):
        carpeta = copy_program(self.program, self.path('instalada'))
        with Desktop(self.path('escritorio')) as escritorio:
            datos = os.path.join(escritorio.program_env().get('XDG_DATA_HOME', ''), 'cronotasa')
            if 'XDG_DATA_HOME' in entorno:
                datos = os.path.join(entorno['XDG_DATA_HOME'], 'cronotasa')
            programa = pasos.arrancar_instalado(escritorio, carpeta, entorno,
                                                hogar_de_solo_lectura=hogar_de_solo_lectura)
            caja, _ = pasos.mensaje(programa, sin_carpeta(datos, motivo), 'Cronotasa', timeout=30)
            pasos.aceptar(programa, caja)
            self.contestar_y_cerrar(programa)
            self.assertEqual(sorted(os.listdir(carpeta)), ['cronotasa'])
            return escritorio

    def test_xdg_data_home_es_un_archivo(self):
        archivo = self.path('no-es-carpeta')
        pasos.escribir(archivo, b'hola\n')
        self.una_vez_la_causa({'XDG_DATA_HOME': archivo}, 'una parte de la ruta no es una carpeta')
        self.assertEqual(read_bytes(archivo), b'hola\n')

    def test_hogar_de_solo_lectura(self):
        # XDG_DATA_HOME dentro del HOME, como lo deja el escritorio: ~/.local/share.
        self.una_vez_la_causa({}, 'el sistema de archivos es de solo lectura', hogar_de_solo_lectura=True)

    def test_xdg_data_home_relativa_se_ignora(self):
        carpeta = copy_program(self.program, self.path('instalada'))
        actual = self.path('actual')
        os.makedirs(actual)
        with Desktop(self.path('escritorio')) as escritorio:
            hogar = escritorio.program_env()['HOME']
            programa = pasos.arrancar_instalado(escritorio, carpeta, {'XDG_DATA_HOME': 'relativo/datos'}, cwd=actual)
            self.contestar_y_cerrar(programa)
            self.assertEqual(read_bytes(os.path.join(hogar, '.local', 'share', 'cronotasa', 'net.cfg')), pasos.PRECIOS)
            self.assertEqual(os.listdir(actual), [])
            self.assertEqual(sorted(os.listdir(carpeta)), ['cronotasa'])


if __name__ == '__main__':
    desktop.main()
