#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''El dibujo del programa en sus ventanas, visto desde afuera como lo ve el gestor de ventanas
(_NET_WM_ICON): la ventana principal lo tiene en sus cuatro tamaños y con los píxeles de sus
archivos, con área de notificación (ventana de herramienta) y sin ella (en la barra de tareas); y
una pregunta del arranque, que aparece antes que la ventana principal, ya cuando se la ve.'''

import os
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
import pasos
import desktop
from desktop import Desktop, EndToEndTest, Program, copy_program, wait_for
import textos  # noqa: E402  (desktop pone tests/support en la ruta)
import png_rgba  # noqa: E402

ICONOS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'ui', 'recursos', 'iconos')
LADOS = (16, 32, 48, 256)


def leer_png_argb(ruta):
    '''Ancho, alto y los píxeles ARGB (un entero cada uno) del PNG.'''
    ancho, alto, filas = png_rgba.leer_png(ruta)
    pixeles = [(linea[x + 3] << 24) | (linea[x] << 16) | (linea[x + 1] << 8) | linea[x + 2]
               for linea in filas for x in range(0, ancho * 4, 4)]
    return ancho, alto, pixeles


def icono_esperado():
    '''_NET_WM_ICON como lo arma Qt con los cuatro tamaños del programa: ancho, alto y píxeles de cada uno.'''
    valores = []
    for lado in LADOS:
        ancho, alto, pixeles = leer_png_argb(os.path.join(ICONOS, f'cronotasa-{lado}.png'))
        valores += [ancho, alto] + pixeles
    return valores


def icono_de_la_ventana(escritorio, ventana):
    '''Los números de _NET_WM_ICON de una ventana de X, o None si no lo tiene.'''
    salida = subprocess.run(['xprop', '-id', str(ventana), '-len', '100000000', '-f', '_NET_WM_ICON', '32c',
                             '_NET_WM_ICON'], env=escritorio.base_env(), capture_output=True, text=True, timeout=20,
                            check=False).stdout
    if '=' not in salida:
        return None
    return [int(v) for v in salida.split('=', 1)[1].replace(',', ' ').split()]


def tamanos(valores):
    '''Los tamaños que trae un _NET_WM_ICON, para que un fallo diga cuáles faltan.'''
    lados, i = [], 0
    while valores and i + 1 < len(valores):
        lados.append((valores[i], valores[i + 1]))
        i += 2 + valores[i] * valores[i + 1]
    return lados


def diferencias(icono, esperado):
    '''Los píxeles en que el icono no es el de los archivos. Qt guarda el dibujo premultiplicado por
    su transparencia, así que un píxel translúcido puede volver con una unidad de menos en cada color;
    la transparencia y los píxeles opacos vuelven exactos.'''
    if len(icono) != len(esperado):
        return [('largo', len(icono), len(esperado))]
    malos = []
    for i, (uno, otro) in enumerate(zip(icono, esperado)):
        if uno == otro:
            continue
        alfa = otro >> 24
        if (uno >> 24) != alfa or alfa == 255 or any(abs(((uno >> k) & 0xFF) - ((otro >> k) & 0xFF)) > 1
                                                     for k in (0, 8, 16)):
            malos.append((i, hex(uno), hex(otro)))
    return malos


def ventana_principal(escritorio, programa):
    '''La ventana de X de la principal: la del título "Cronotasa" de su tamaño (el icono del área de
    notificación se llama igual).'''
    def buscar():
        for ventana in programa.x_windows('Cronotasa'):
            info = subprocess.run(['xwininfo', '-id', str(ventana)], env=escritorio.base_env(), capture_output=True,
                                  text=True, timeout=10, check=False).stdout
            if 'Width: 312\n' in info and 'Height: 229\n' in info:
                return ventana
        return None
    return wait_for(buscar, 10, 'la ventana principal en el servidor X')


class IconoTest(EndToEndTest):

    def test_la_ventana_principal_recibe_el_icono(self):
        esperado = icono_esperado()
        for con_area in (True, False):
            with self.subTest(area_de_notificacion=con_area):
                carpeta = copy_program(self.program, self.path(f'programa-{con_area}'))
                pasos.escribir(os.path.join(carpeta, 'net.cfg'), pasos.PRECIOS)
                with Desktop(self.path(f'escritorio-{con_area}'), tray=con_area, window_manager=True) as escritorio:
                    programa = Program(escritorio, carpeta).start()
                    programa.main_window()
                    ventana = ventana_principal(escritorio, programa)
                    wait_for(lambda: icono_de_la_ventana(escritorio, ventana) is not None, 10,
                             'el icono de la ventana principal')
                    icono = icono_de_la_ventana(escritorio, ventana)
                    self.assertEqual(tamanos(icono), [(lado, lado) for lado in LADOS])
                    self.assertEqual(diferencias(icono, esperado), [])
                    programa.click_label('Cerrar')
                    self.assertEqual(programa.wait_exit(), 0)

    def test_la_pregunta_del_arranque_aparece_con_el_icono(self):
        esperado = icono_esperado()
        carpeta = copy_program(self.program, self.path('programa'))
        with Desktop(self.path('escritorio'), window_manager=True) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.application()
            pasos.pregunta_de_precio(programa, textos.PREGUNTA_ALTA)
            [cuadro] = wait_for(lambda: programa.x_windows('Configurando'), 10, 'la pregunta en el servidor X')
            # Sin esperar: lo tiene desde que aparece.
            icono = icono_de_la_ventana(escritorio, cuadro)
            self.assertIsNotNone(icono, 'la pregunta apareció sin el icono del programa')
            self.assertEqual(tamanos(icono), [(lado, lado) for lado in LADOS])
            self.assertEqual(diferencias(icono, esperado), [])
            programa.stop()


if __name__ == '__main__':
    desktop.main()
