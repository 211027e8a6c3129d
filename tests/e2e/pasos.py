# SPDX-License-Identifier: GPL-3.0-or-later
'''What a person does with the program, and what the tests check on its files, shared by the
end-to-end tests. Everything goes through the program's windows (read through the accessibility
bus, driven with the X pointer and keyboard) and through the simulated line.'''

import datetime
import re

from desktop import HarnessError, wait_for

PRECIOS = b'0.0125,0.0118\r\n'

ALTA = 'Ingrese el valor por minuto para la hora alta (IVA incluido):'
BAJA = 'Ingrese el valor por minuto para la hora baja (IVA incluido):'

PERVINCA = (0x80, 0x80, 0xFF)  # text of an active command
GRIS = (0x80, 0x80, 0x80)      # text of an inactive one

TIEMPO = re.compile(r'^Conectado durante:(\d+):(\d\d):(\d\d)$')

# One line of activity.log: two date-times (the date alone at midnight), minutes and cost.
LINEA = re.compile(rb'#(\d{4}-\d\d-\d\d)(?: (\d\d:\d\d:\d\d))?#,#(\d{4}-\d\d-\d\d)(?: (\d\d:\d\d:\d\d))?#,'
                   rb'(-?\d+),([0-9.]+)\r\n')


def escribir(ruta, contenido):
    with open(ruta, 'wb') as f:
        f.write(contenido)


def ahora():
    return datetime.datetime.now().replace(microsecond=0)


def segundos_medidos(programa):
    '''The elapsed time the window shows, in seconds, or None before the first tick.'''
    m = TIEMPO.match(programa.label_starting('Conectado durante:').name)
    if not m:
        return None
    horas, minutos, segundos = (int(g) for g in m.groups())
    return horas * 3600 + minutos * 60 + segundos


def esperar_medido(programa, segundos, timeout):
    '''Waits until the window shows at least that many metered seconds.'''
    return wait_for(lambda: (segundos_medidos(programa) or 0) >= segundos, timeout,
                    f'the window to show {segundos} s of metering', 0.1)


def conectado(programa):
    return ('sensitive' in programa.label('Cortar').states
            and 'sensitive' not in programa.label('Conectar').states)


def desconectado(programa):
    return ('sensitive' in programa.label('Conectar').states
            and 'sensitive' not in programa.label('Cortar').states)


def conectar(programa, proveedor='Proveedor de prueba', timeout=20):
    '''Clicks "Conectar", sees the dialing box of the simulated line, and waits for the connected
    look. Returns the moments (whole seconds) just before the click and just after the look.'''
    antes = ahora()
    programa.click_label('Conectar')
    texto = f'Conectando con {proveedor}…'
    wait_for(lambda: any(w.find('label', texto) for w in programa.windows() if w.role == 'dialog'),
             timeout, f'the dialing box «{texto}»')
    wait_for(lambda: conectado(programa), timeout, 'the connected look')
    return antes, ahora() + datetime.timedelta(seconds=1)


def colores_de_comandos(programa):
    '''(periwinkle, grey) pixel counts of "Conectar" and of "Cortar", as drawn on the screen.'''
    cuentas = {}
    for nombre in ('Conectar', 'Cortar'):
        rect = programa.label(nombre).extents
        cuentas[nombre] = (programa.desktop.count_colour(rect, PERVINCA), programa.desktop.count_colour(rect, GRIS))
    return cuentas


def mensaje(programa, texto, titulo, timeout=10):
    '''Waits for a message box with that title showing that text (or, with a text ending in «…»,
    a text that starts so); returns (box, its text).'''
    def buscar():
        for ventana in programa.windows():
            if ventana.name != titulo or ventana.role not in ('alert message', 'alert', 'dialog'):
                continue
            for etiqueta in ventana.find('label'):
                nombre = etiqueta.name
                if nombre == texto or (texto.endswith('…') and nombre.startswith(texto[:-1])):
                    return ventana, nombre
        return None
    return wait_for(buscar, timeout, f'a message box {titulo!r} saying {texto!r}')


def aceptar(programa, caja, timeout=10):
    '''Clicks the box's "Aceptar" button and waits for the box to close.'''
    programa.desktop.click_node(caja.one('push button', 'Aceptar'))
    wait_for(lambda: caja not in programa.windows(), timeout, 'the message box to close')


class CajaDePrecio:
    '''One open price prompt: its window and its answer box.'''

    def __init__(self, ventana, campo):
        self.ventana, self.campo = ventana, campo


def pregunta_de_precio(programa, texto, timeout=20):
    '''Waits for the price prompt ("Configurando") that says exactly texto, with "Aceptar" and
    "Cancelar" and its answer box holding the keyboard.'''
    def buscar():
        for ventana in programa.windows():
            if ventana.role != 'dialog' or ventana.name != 'Configurando':
                continue
            campos = ventana.find('text')
            if len(campos) == 1 and (campos[0].name == texto or ventana.find('label', texto)):
                return CajaDePrecio(ventana, campos[0])
        return None
    caja = wait_for(buscar, timeout, f'the price prompt «{texto}»')
    botones = [b.name for b in caja.ventana.find('push button')]
    if botones != ['Aceptar', 'Cancelar']:
        raise HarnessError(f'the price prompt has the buttons {botones}')
    wait_for(lambda: 'focused' in caja.campo.states, 10, 'the answer box to take the keyboard')
    return caja


def responder(programa, caja, respuesta):
    '''Types respuesta over what the box holds and presses Enter; waits for the prompt to close.'''
    programa.desktop.key('ctrl+a', 'BackSpace')
    wait_for(lambda: caja.campo.text == '', 10, 'the answer box to be emptied')
    if respuesta:
        programa.desktop.type(respuesta)
        wait_for(lambda: caja.campo.text == respuesta, 10, f'«{respuesta}» to be typed')
    programa.desktop.key('Return')
    wait_for(lambda: caja.ventana not in programa.windows(), 10, 'the prompt to close')


def aceptar_propuesta(programa, caja, propuesta):
    '''Enter on the proposed answer, untouched.'''
    if caja.campo.text != propuesta:
        raise HarnessError(f'the prompt proposes «{caja.campo.text}», not «{propuesta}»')
    programa.desktop.key('Return')
    wait_for(lambda: caja.ventana not in programa.windows(), 10, 'the prompt to close')


def leer_registros(ruta):
    '''The records of activity.log as (start, end, minutes, cost) tuples of datetimes and the
    numbers' texts; fails on any line that is not whole and in the writer's form.'''
    with open(ruta, 'rb') as f:
        contenido = f.read()
    registros, pos = [], 0
    while pos < len(contenido):
        m = LINEA.match(contenido, pos)
        if not m:
            raise HarnessError(f'activity.log is not made of whole records at byte {pos}: {contenido[pos:pos + 80]!r}')
        registros.append((_fecha(m.group(1), m.group(2)), _fecha(m.group(3), m.group(4)),
                          m.group(5).decode(), m.group(6).decode()))
        pos = m.end()
    return registros


def _fecha(dia, hora):
    texto = dia.decode() + ' ' + (hora.decode() if hora else '00:00:00')
    valor = datetime.datetime.strptime(texto, '%Y-%m-%d %H:%M:%S')
    if hora is None and valor.time() != datetime.time(0):
        raise HarnessError('a date without time of day')
    if hora is not None and valor.time() == datetime.time(0):
        raise HarnessError('midnight must be written as the date alone')
    return valor


def comprobar_registro(prueba, registro, comienzo, fin, minutos='1', gasto='0.0125'):
    '''One record: its start within comienzo = (earliest, latest), its end within fin, and the
    minutes and cost as written.'''
    inicio, final, escritos, costo = registro
    prueba.assertTrue(comienzo[0] <= inicio <= comienzo[1], f'start {inicio} outside {comienzo}')
    prueba.assertTrue(fin[0] <= final <= fin[1], f'end {final} outside {fin}')
    prueba.assertEqual((escritos, costo), (minutos, gasto))
