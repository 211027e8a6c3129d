#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''El arranque del programa real, manejado desde afuera: un pedido de terminar (SIGTERM, SIGINT,
SIGHUP, `timeout`, el fin de la sesión del escritorio) con una de las preguntas de precio o el
aviso de net.cfg dañado abierto lo termina enseguida sin guardar nada; y las preguntas de precio con la configuración regional de una
instalación nueva (C.UTF-8), la de en_US y la de es_AR: lo propuesto se acepta con Enter, y cada
respuesta rechazada se vuelve a preguntar diciendo por qué.'''

import os
import signal
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
import pasos
import desktop
from desktop import Desktop, EndToEndTest, Program, copy_program, read_bytes, wait_for
import textos  # noqa: E402  (desktop pone tests/support en la ruta)

DANADO = b'esto no es una tarifa\r\n'

# El menú de un campo de texto, con los textos de Qt en castellano bajo cualquier configuración regional.
MENU_DEL_CAMPO = ['Deshacer', 'Rehacer', 'Cortar', 'Copiar', 'Pegar', 'Borrar', 'Seleccionar todo']

# Cuánto puede tardar en irse, desde la señal: sin cortar nada, casi nada.
PRONTO = 5


class ArranqueTest(EndToEndTest):

    def preparar(self, nombre, net_cfg=None):
        carpeta = copy_program(self.program, self.path(nombre))
        if net_cfg is not None:
            pasos.escribir(os.path.join(carpeta, 'net.cfg'), net_cfg)
        return carpeta

    def terminar_en_cada_cuadro(self, pedir_fin, fin_de_sesion=False):
        '''El pedido de terminar con cada cuadro del arranque abierto: la pregunta de hora alta, la de
        hora baja (con la primera ya respondida) y el aviso de net.cfg dañado.'''
        with Desktop(self.path('escritorio'), session_manager=fin_de_sesion) as escritorio:
            for cuadro in ('alta', 'baja', 'dañado'):
                with self.subTest(cuadro=cuadro):
                    carpeta = self.preparar(f'programa-{cuadro}', DANADO if cuadro == 'dañado' else None)
                    programa = Program(escritorio, carpeta, log_name=f'programa-{cuadro}').start()
                    if fin_de_sesion:
                        escritorio.session_event(r'^registrado$', 20)
                    programa.application()
                    if cuadro == 'dañado':
                        pasos.mensaje(programa, 'El archivo de tarifas net.cfg está dañado…', 'Cronotasa')
                    else:
                        caja = pasos.pregunta_de_precio(programa, textos.PREGUNTA_ALTA)
                        if cuadro == 'baja':
                            pasos.aceptar_propuesta(programa, caja, '0,0125')
                            pasos.pregunta_de_precio(programa, textos.PREGUNTA_BAJA)
                    antes = time.monotonic()
                    pedir_fin(escritorio, programa)
                    self.assertEqual(programa.wait_exit(PRONTO), 0)
                    self.assertLess(time.monotonic() - antes, PRONTO)
                    if fin_de_sesion:
                        # Cerró su conexión con el gestor (tras responder al pedido de guardar, si lo hubo).
                        escritorio.session_event(r'^cerrado$', 5)
                    # Nada guardado: ni net.cfg nuevo, ni el dañado cambiado, ni un registro.
                    if cuadro == 'dañado':
                        self.assertEqual(sorted(os.listdir(carpeta)), ['cronotasa', 'net.cfg'])
                        self.assertEqual(read_bytes(os.path.join(carpeta, 'net.cfg')), DANADO)
                    else:
                        self.assertEqual(sorted(os.listdir(carpeta)), ['cronotasa'])

    def test_sigterm_en_los_cuadros_del_arranque(self):
        self.terminar_en_cada_cuadro(lambda _, programa: programa.signal(signal.SIGTERM))

    def test_sigint_en_los_cuadros_del_arranque(self):
        self.terminar_en_cada_cuadro(lambda _, programa: programa.signal(signal.SIGINT))

    def test_sighup_en_los_cuadros_del_arranque(self):
        self.terminar_en_cada_cuadro(lambda _, programa: programa.signal(signal.SIGHUP))

    def test_fin_de_sesion_en_los_cuadros_del_arranque(self):
        '''El escritorio cierra la sesión (el gestor de sesión pide guardar para apagar y luego
        ordena morir), como al salir del escritorio con el programa preguntando.'''
        self.terminar_en_cada_cuadro(lambda escritorio, _: escritorio.end_session(), fin_de_sesion=True)

    def test_orden_de_morir_en_los_cuadros_del_arranque(self):
        '''Un cierre forzado: el gestor de sesión ordena morir sin pedir antes que se guarde.'''
        self.terminar_en_cada_cuadro(lambda escritorio, _: escritorio.end_session(save_first=False),
                                     fin_de_sesion=True)

    def test_timeout_termina_el_programa_que_pregunta(self):
        '''`timeout 5 cronotasa` sin nadie que responda: a los cinco segundos termina.'''
        carpeta = self.preparar('programa')
        with Desktop(self.path('escritorio')) as escritorio:
            programa = Program(escritorio, carpeta, wrapper=['timeout', '5']).start()
            inicio = time.monotonic()
            programa.application()
            pasos.pregunta_de_precio(programa, textos.PREGUNTA_ALTA)
            # timeout sale con 124 cuando tuvo que mandar la señal, y solo cuando el programa terminó.
            self.assertEqual(programa.wait_exit(5 + PRONTO), 124)
            self.assertLess(time.monotonic() - inicio, 5 + PRONTO)
            self.assertEqual(sorted(os.listdir(carpeta)), ['cronotasa'])

    def preguntas_con(self, lang, propuestas, rechazos):
        '''Con LANG=lang: las preguntas proponen `propuestas`; cada respuesta de `rechazos` vuelve
        con su porqué y con lo escrito (o la propuesta, si quedó vacía); Enter sobre lo propuesto
        guarda los precios de siempre. El menú del campo, de Qt, está en castellano también.'''
        alta, baja = propuestas
        carpeta = self.preparar('programa')
        net_cfg = os.path.join(carpeta, 'net.cfg')
        with Desktop(self.path('escritorio'), events=('object:state-changed:showing',)) as escritorio:
            programa = Program(escritorio, carpeta, lang=lang).start()
            programa.application()
            caja = pasos.pregunta_de_precio(programa, textos.PREGUNTA_ALTA)
            self.assertEqual(caja.campo.text, alta)
            self.assertEqual(pasos.menu_del_campo(programa, caja.campo), MENU_DEL_CAMPO)
            wait_for(lambda: 'focused' in caja.campo.states, 10, 'que el campo vuelva a tener el teclado')
            for respuesta, motivo in rechazos:
                pasos.responder(programa, caja, respuesta)
                caja = pasos.pregunta_de_precio(programa, motivo + '\n\n' + textos.PREGUNTA_ALTA)
                self.assertEqual(caja.campo.text, respuesta or alta, motivo)
                self.assertFalse(os.path.exists(net_cfg))
            pasos.responder(programa, caja, alta)
            caja = pasos.pregunta_de_precio(programa, textos.PREGUNTA_BAJA)
            pasos.aceptar_propuesta(programa, caja, baja)
            programa.main_window()
            self.assertEqual(read_bytes(net_cfg), pasos.PRECIOS)
            # Precios aceptados: "Conectar" responde.
            self.assertIn('sensitive', programa.label('Conectar').states)
            programa.click_label('Cerrar')
            self.assertEqual(programa.wait_exit(), 0)

    def test_precios_en_c_utf8(self):
        self.preguntas_con('C.UTF-8', ('0.0125', '0.0118'), [
            ('0,0125', 'El precio se escribe con punto decimal y sin separador de miles, por ejemplo 0.0125.'),
            ('3.4e38', 'El precio es demasiado grande: no se podría calcular el costo de una conexión larga. '
                       'Escriba uno menor, por ejemplo 0.0125.'),
            ('1e-400', 'El precio es demasiado chico: se guardaría como cero. Escriba uno mayor, por ejemplo 0.0125.'),
        ])

    def test_precios_en_en_us(self):
        self.preguntas_con('en_US.UTF-8', ('0.0125', '0.0118'), [
            ('1,234', 'El precio se escribe con punto decimal y sin separador de miles, por ejemplo 0.0125.'),
            ('', 'No escribió ningún precio. Escríbalo con cifras, por ejemplo 0.0125.'),
        ])

    def test_precios_en_es_ar(self):
        self.preguntas_con('es_AR.UTF-8', ('0,0125', '0,0118'), [
            ('0.012', 'El precio se escribe con coma decimal y sin separador de miles, por ejemplo 0,0125.'),
            ('1.250', 'El precio se escribe con coma decimal y sin separador de miles, por ejemplo 0,0125.'),
            ('3,4e38', 'El precio es demasiado grande: no se podría calcular el costo de una conexión larga. '
                       'Escriba uno menor, por ejemplo 0,0125.'),
            ('-0,01', 'El precio no puede ser negativo. Escriba cero o más, por ejemplo 0,0125.'),
            ('1e-400', 'El precio es demasiado chico: se guardaría como cero. Escriba uno mayor, por ejemplo 0,0125.'),
            ('doce', 'Lo que escribió no es un número. Escriba el precio con cifras, por ejemplo 0,0125.'),
            ('', 'No escribió ningún precio. Escríbalo con cifras, por ejemplo 0,0125.'),
        ])


if __name__ == '__main__':
    desktop.main()
