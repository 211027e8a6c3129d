#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''El primer uso del programa real, de punta a punta, manejado desde afuera: los dos precios,
una conexión de un minuto por la línea simulada, el corte de la línea, el registro y el informe.'''

import datetime
import os
import re
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position
import pasos
import desktop
from desktop import SCREEN, Desktop, EndToEndTest, Program, copy_program, read_bytes, wait_for
import textos  # noqa: E402  (desktop pone tests/support en la ruta)



class PrimerUsoTest(EndToEndTest):

    def responder_precio(self, programa, pregunta, propuesto, respuesta):
        '''La pregunta muestra su texto y la respuesta propuesta; la respuesta se escribe encima.'''
        def caja():
            for ventana in programa.windows():
                if ventana.role == 'dialog' and ventana.name == 'Configurando':
                    campos = ventana.find('text')
                    if len(campos) == 1 and campos[0].name == pregunta:
                        return ventana, campos[0]
            return None
        ventana, campo = wait_for(caja, 20, f'la pregunta «{pregunta}»')
        self.assertEqual(campo.text, propuesto)
        self.assertEqual([b.name for b in ventana.find('push button')], ['Aceptar', 'Cancelar'])
        wait_for(lambda: 'focused' in campo.states, 10, 'que el campo de respuesta tome el teclado')
        self.assertTrue(ventana.find('label', pregunta))
        programa.desktop.key('ctrl+a', 'BackSpace')
        wait_for(lambda: campo.text == '', 10, 'que se borre la respuesta propuesta')
        programa.desktop.type(respuesta)
        wait_for(lambda: campo.text == respuesta, 10, f'que se escriba «{respuesta}»')
        programa.desktop.key('Return')
        wait_for(lambda: ventana not in programa.windows(), 10, 'que se cierre la pregunta')

    def test_primer_uso_de_punta_a_punta(self):
        carpeta = copy_program(self.program, self.path('programa'))
        net_cfg, registro = os.path.join(carpeta, 'net.cfg'), os.path.join(carpeta, 'activity.log')
        with Desktop(self.path('escritorio')) as escritorio:
            programa = Program(escritorio, carpeta).start()
            programa.application()

            # Sin net.cfg, las dos preguntas, en orden, antes de la ventana.
            self.responder_precio(programa, textos.PREGUNTA_ALTA, '0,0125', '0,0125')
            self.responder_precio(programa, textos.PREGUNTA_BAJA, '0,0118', '0,0118')
            self.assertEqual(read_bytes(net_cfg), b'0.0125,0.0118\r\n')

            # La ventana, centrada, con sus textos de diseño; sin activity.log, "Informe" no responde.
            ventana = programa.main_window()
            x, y, ancho, alto = ventana.extents
            self.assertEqual((ancho, alto), (312, 229))
            self.assertEqual((x, y), (SCREEN[0] // 2 - ancho // 2, SCREEN[1] // 2 - alto // 2))
            etiquetas = [e.name for e in ventana.walk() if e.role in ('label', 'push button')]
            for texto in (textos.CONECTADO_DURANTE, textos.GASTADO_HASTA_EL_MOMENTO, 'Conectar', 'Cortar', 'Informe',
                          'Cerrar', pasos.OCULTAR, pasos.CERRAR_X):
                self.assertIn(texto, etiquetas)
            self.assertNotIn('sensitive', programa.label('Informe').states)
            self.assertEqual(programa.tooltip(), textos.DESCONECTADO)
            self.assertEqual(escritorio.nm_state(), (20, []))

            # "Conectar": el marcado pasa por el NetworkManager simulado.
            clic, conectado = pasos.conectar(programa)
            self.assertEqual(escritorio.nm_state(), (70, [('Proveedor de prueba', 2)]))

            # Los textos avanzan segundo a segundo: cuatro pasos seguidos, desde el que se vea primero
            # (en una máquina cargada la conexión puede llevar ya unos segundos al empezar a mirar).
            vistos = []

            def cuatro_pasos():
                tiempo = programa.label_starting(textos.CONECTADO_DURANTE).name
                gasto = programa.label_starting('Gastado').name
                if tiempo != textos.CONECTADO_DURANTE and (not vistos or vistos[-1] != (tiempo, gasto)):
                    vistos.append((tiempo, gasto))
                return len(vistos) >= 4
            wait_for(cuatro_pasos, 15, 'cuatro segundos medidos seguidos', 0.05)
            segundos = []
            for tiempo, gasto in vistos:
                m = re.match(r'^Conectado durante:00:00:([0-5]\d)$', tiempo)
                self.assertTrue(m, vistos)
                segundos.append(int(m.group(1)))
                self.assertEqual(gasto, 'Gastado hasta el momento:$0,00', vistos)
            # Uno por segundo (un pulso que llega tarde puede contar dos de una vez), nunca atrás.
            self.assertTrue(all(1 <= b - a <= 2 for a, b in zip(segundos, segundos[1:])), vistos)

            # La apariencia conectada, tal como se dibuja.
            colores = pasos.colores_de_comandos(programa)
            self.assertEqual(colores['Conectar'][0], 0, colores)
            self.assertGreater(colores['Conectar'][1], 0, colores)
            self.assertGreater(colores['Cortar'][0], 0, colores)

            self.comprobar_tooltip(programa)

            # El minuto entero, y la línea que se corta.
            pasos.esperar_medido(programa, 61, 75)
            self.assertEqual(programa.label_starting('Gastado').name, 'Gastado hasta el momento:$0,01')
            corte = pasos.ahora()
            self.assertEqual(escritorio.drop_line(), 'cortadas=1')
            cortada = time.monotonic()
            wait_for(lambda: pasos.desconectado(programa), 5, 'el aspecto de desconectado', 0.02)
            # El pulso siguiente lo nota: a lo sumo un segundo, más lo que tarda en dibujarse y leerse.
            tardanza = time.monotonic() - cortada
            self.assertLess(tardanza, 2.0, f'el corte de la línea se notó a los {tardanza:.2f} s')
            visto_cortado = pasos.ahora() + datetime.timedelta(seconds=1)
            colores = pasos.colores_de_comandos(programa)
            self.assertGreater(colores['Conectar'][0], 0, colores)
            self.assertEqual(colores['Cortar'][0], 0, colores)
            self.assertGreater(colores['Cortar'][1], 0, colores)
            # Los textos de la conexión quedan a la vista hasta la próxima.
            self.assertRegex(programa.label_starting(textos.CONECTADO_DURANTE).name, r'^Conectado durante:00:01:0\d$')
            self.assertEqual(programa.tooltip(), textos.DESCONECTADO)
            self.assertEqual(escritorio.nm_state(), (20, []))

            contenido = read_bytes(registro)
            self.assertRegex(contenido, rb'^#\d{4}-\d\d-\d\d \d\d:\d\d:\d\d#,#\d{4}-\d\d-\d\d \d\d:\d\d:\d\d#,1,0\.0125\r\n$')
            [fila] = pasos.leer_registros(registro)
            pasos.comprobar_registro(self, fila, (clic, conectado), (corte, visto_cortado))
            self.assertGreaterEqual((fila[1] - fila[0]).total_seconds(), 61)

            # Desconectado, "Cerrar" termina el programa.
            programa.click_label('Cerrar')
            self.assertEqual(programa.wait_exit(), 0)
            self.assertEqual(read_bytes(registro), contenido)

            # Al volver a abrirlo hay registro: "Informe" responde y muestra la conexión.
            programa = Program(escritorio, carpeta).start()
            programa.main_window()
            self.assertFalse([w for w in programa.windows() if w.name == 'Configurando'])
            wait_for(lambda: 'sensitive' in programa.label('Informe').states, 10, 'que "Informe" responda')
            programa.click_label('Informe')
            informe = programa.window(textos.TITULO_INFORME)
            self.comprobar_informe(informe, fila)

            wait_for(lambda: 'active' in informe.states, 10, 'que el informe tome el teclado')
            escritorio.key('Escape')
            programa.no_window(textos.TITULO_INFORME)
            programa.click_label('Cerrar')
            self.assertEqual(programa.wait_exit(), 0)
            self.assertEqual(read_bytes(registro), contenido)
            self.assertEqual(read_bytes(net_cfg), b'0.0125,0.0118\r\n')
            self.assertEqual(sorted(os.listdir(carpeta)), ['activity.log', 'cronotasa', 'net.cfg'])

    def comprobar_tooltip(self, programa):
        '''El tooltip del ícono alterna entre el gasto y el tiempo transcurrido, uno en cada pulso, y
        uno abierto sigue al medidor mientras el puntero descansa sobre el ícono.'''
        gasto = re.compile(r'^Cronotasa - Gastado hasta el momento:\$0,00$')
        tiempo = re.compile(r'^Cronotasa - 00:00:(\d\d)$')
        abierto = programa.hover_tray()
        lecturas = []

        def ambas_formas():
            texto, medido = abierto.name, pasos.segundos_medidos(programa)
            if not lecturas or lecturas[-1][0] != texto:
                lecturas.append((texto, medido))
            return len(lecturas) >= 5
        wait_for(ambas_formas, 10, 'que el tooltip abierto cambie cuatro veces', 0.05)
        # Lo que una persona ve conectada, con el tooltip abierto (queda en el directorio de la prueba).
        captura = programa.desktop.screenshot(self.path('conectado.png'))
        self.assertGreater(os.path.getsize(captura), 0)
        programa.leave_tray()
        for texto, medido in lecturas:
            m = tiempo.match(texto)
            self.assertTrue(m or gasto.match(texto), texto)
            if m:
                # El tiempo del tooltip es el de la ventana (un pulso tardío cambia cuáles segundos
                # caen en esta forma: la alternancia sigue a lo que se muestra).
                self.assertLessEqual(abs(int(m.group(1)) - medido), 2, lecturas)
        for (texto, _), (siguiente, _) in zip(lecturas, lecturas[1:]):
            # A cada pulso la otra forma, aunque un pulso tardío haya contado dos segundos.
            self.assertNotEqual(bool(gasto.match(texto)), bool(gasto.match(siguiente)), lecturas)
        self.assertTrue(any(gasto.match(t) for t, _ in lecturas) and any(tiempo.match(t) for t, _ in lecturas),
                        lecturas)

        # Uno recién abierto también muestra el texto del último pulso.
        frescos = [(programa.tooltip(), pasos.segundos_medidos(programa)) for _ in range(2)]
        for texto, medido in frescos:
            m = tiempo.match(texto)
            self.assertTrue(m or gasto.match(texto), frescos)
            if m:
                self.assertLessEqual(abs(int(m.group(1)) - medido), 2, frescos)

    def comprobar_informe(self, informe, fila):
        inicio, final, _, _ = fila
        lista = pasos.lista_del_informe(informe)
        encabezados, filas = lista.table()
        self.assertEqual(encabezados, ['Comienzo', 'Fin', 'Minutos', 'Gasto total'])
        self.assertEqual(len(filas), 1, filas)
        comienzo, fin, minutos, gasto = filas[0]
        self.assertRegex(comienzo, fecha_regional(inicio))
        self.assertRegex(fin, fecha_regional(final))
        self.assertEqual((minutos, gasto), ('1', '$ 0,01'))

        # Las cuatro cifras, de arriba abajo junto a sus etiquetas.
        for texto in ('Gasto de hoy:', 'Gasto semanal:', 'Gasto mensual:', 'Gasto total:'):
            self.assertTrue(informe.find('label', texto), texto)
        cajas = sorted(informe.find('text'), key=lambda n: n.extents[1])
        cifras = [c.text for c in cajas]
        hoy = inicio.date() == datetime.date.today()
        self.assertEqual(cifras, ['$ 0,01' if hoy else '$ 0,00', '$ 0,00' if hoy else '$ 0,01', '$ 0,00', '$ 0,01'])


def fecha_regional(momento):
    '''La fecha y hora como la muestra el informe con es_AR: día/mes/año y la hora del día.'''
    return (rf'^0?{momento.day}/0?{momento.month}/(\d\d)?{momento.year % 100:02d} '
            rf'0?{momento.hour}:{momento.minute:02d}:{momento.second:02d}$')


if __name__ == '__main__':
    desktop.main()
