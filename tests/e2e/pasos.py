# SPDX-License-Identifier: GPL-3.0-or-later
'''Lo que una persona hace con el programa, y lo que las pruebas comprueban en sus archivos,
compartido por las pruebas de punta a punta. Todo pasa por las ventanas del programa (leídas por el
bus de accesibilidad, manejadas con el puntero y el teclado de X) y por la línea simulada.'''

import datetime
import os
import re
import shutil
import subprocess
import unittest

import dbus

from desktop import HarnessError, Program, copy_program, spawn, wait_for
import textos  # noqa: E402  (desktop pone tests/support en la ruta)

PRECIOS = b'0.0125,0.0118\r\n'


# "_" y "X" dicen eso en pantalla; para un lector de pantalla, lo que hacen.
OCULTAR = 'Ocultar en el área de notificación'
MINIMIZAR = 'Minimizar a la barra de tareas'  # "_" donde no hay área de notificación
CERRAR_X = 'Cerrar Cronotasa'

PERVINCA = (0x80, 0x80, 0xFF)  # el texto de un comando que responde
GRIS = (0x80, 0x80, 0x80)      # el de uno que no

TIEMPO = re.compile(r'^Conectado durante:(\d+):(\d\d):(\d\d)$')

# Una línea de activity.log: dos fechas con hora (a medianoche, la fecha sola), minutos y gasto.
LINEA = re.compile(rb'#(\d{4}-\d\d-\d\d)(?: (\d\d:\d\d:\d\d))?#,#(\d{4}-\d\d-\d\d)(?: (\d\d:\d\d:\d\d))?#,'
                   rb'(-?\d+),([0-9.]+)\r\n')


def arrancar_instalado(escritorio, carpeta, entorno=None, cwd=None, hogar_de_solo_lectura=False):
    '''La copia del programa de carpeta, corriendo desde la carpeta de instalación configurada (en un
    espacio de montajes propio, con la copia montada encima) como root, que podría escribir allí: así
    sus archivos van a la carpeta de datos. Con hogar_de_solo_lectura, en ese espacio el HOME del
    escritorio es de solo lectura. Salta la prueba donde no se puede.'''
    instalada = os.environ.get('CRONOTASA_CARPETA_INSTALADA', '')
    if os.geteuid() != 0:
        raise unittest.SkipTest('hace falta root, para un espacio de montajes y para ser quien puede escribir '
                                'en todas partes')
    if not os.path.isdir(instalada) or not shutil.which('unshare'):
        raise unittest.SkipTest(f'no existe la carpeta de instalación {instalada!r} o falta unshare')
    # Lo que hace falta, probado en un espacio de montajes que se descarta: donde unshare no puede
    # cambiar la propagación o montar (un chroot común), se lo dice en vez de fallar.
    prueba = subprocess.run(['unshare', '--mount', '--propagation', 'private', 'mount', '--bind', carpeta, instalada],
                            capture_output=True, text=True, check=False)
    if prueba.returncode != 0:
        raise unittest.SkipTest('aquí no se puede montar una copia sobre la carpeta de instalación en un espacio '
                                f'de montajes propio: {prueba.stderr.strip()}')
    env = escritorio.program_env()
    env.update(entorno or {})
    hogar = env['HOME'] if hogar_de_solo_lectura else ''
    programa = Program(escritorio, carpeta)
    programa.proc = spawn(['unshare', '--mount', '--propagation', 'private', 'sh', '-c',
                           'mount --bind "$1" "$2" && '
                           '{ [ -z "$3" ] || { mount --bind "$3" "$3" && mount -o remount,bind,ro "$3"; }; } && '
                           'exec "$2/cronotasa"', 'sh', carpeta, instalada, hogar],
                          env=env, log=programa.log, cwd=cwd or env['HOME'])
    return programa


def programa_con_precios(prueba, registro=None):
    '''Una copia del programa con los precios de siempre y, si se da, ese activity.log.'''
    carpeta = copy_program(prueba.program, prueba.path('programa'))
    escribir(os.path.join(carpeta, 'net.cfg'), PRECIOS)
    if registro is not None:
        escribir(os.path.join(carpeta, 'activity.log'), registro)
    return carpeta


def lista_del_informe(informe):
    '''La lista del informe, la única tabla que un lector de pantalla encuentra en él.'''
    [lista] = [n for n in informe.walk() if 'org.a11y.atspi.Table' in n.interfaces]
    return lista


def tablas_del_grafico(grafico):
    '''Las dos tablas de la pestaña "Tabla" del gráfico, por nombre, cuando ya se ven.'''
    tablas = {}

    def leidas():
        tablas.update((n.name, n.table()) for n in grafico.walk()
                      if 'org.a11y.atspi.Table' in n.interfaces and 'showing' in n.states)
        return len(tablas) == 2
    wait_for(leidas, 10, 'las dos tablas a la vista')
    return tablas


def escribir(ruta, contenido):
    with open(ruta, 'wb') as f:
        f.write(contenido)


def ahora():
    return datetime.datetime.now().replace(microsecond=0)


def segundos_medidos(programa):
    '''El tiempo transcurrido que muestra la ventana, en segundos, o None antes del primer pulso.'''
    m = TIEMPO.match(programa.label_starting(textos.CONECTADO_DURANTE).name)
    if not m:
        return None
    horas, minutos, segundos = (int(g) for g in m.groups())
    return horas * 3600 + minutos * 60 + segundos


def esperar_medido(programa, segundos, timeout):
    '''Espera hasta que la ventana muestre por lo menos esos segundos medidos.'''
    return wait_for(lambda: (segundos_medidos(programa) or 0) >= segundos, timeout,
                    f'que la ventana muestre {segundos} s medidos', 0.1)


def conectado(programa):
    return ('sensitive' in programa.label('Cortar').states
            and 'sensitive' not in programa.label('Conectar').states)


def desconectado(programa):
    return ('sensitive' in programa.label('Conectar').states
            and 'sensitive' not in programa.label('Cortar').states)


def conectar(programa, proveedor='Proveedor de prueba', timeout=20):
    '''Hace clic en "Conectar", ve el cuadro del marcado de la línea simulada y espera el aspecto de
    conectado. Devuelve los momentos (en segundos enteros) justo antes del clic y justo después del
    aspecto.'''
    antes = ahora()
    programa.click_label('Conectar')
    texto = f'Conectando con {proveedor}…'
    wait_for(lambda: any(w.find('label', texto) for w in programa.windows() if w.role == 'dialog'),
             timeout, f'el cuadro del marcado «{texto}»')
    wait_for(lambda: conectado(programa), timeout, 'el aspecto de conectado')
    return antes, ahora() + datetime.timedelta(seconds=1)


def colores_de_comandos(programa):
    '''Cuántos píxeles (pervinca, gris) tienen "Conectar" y "Cortar", como se dibujan en la pantalla.'''
    cuentas = {}
    for nombre in ('Conectar', 'Cortar'):
        rect = programa.label(nombre).extents
        cuentas[nombre] = (programa.desktop.count_colour(rect, PERVINCA), programa.desktop.count_colour(rect, GRIS))
    return cuentas


def mensaje(programa, texto, titulo, timeout=10):
    '''Espera un cuadro de mensaje con ese título que muestre ese texto (o, con un texto que termina
    en «…», uno que empiece así); devuelve (el cuadro, su texto).'''
    def buscar():
        for ventana in programa.windows():
            if ventana.name != titulo or ventana.role not in ('alert message', 'alert', 'dialog'):
                continue
            for etiqueta in ventana.find('label'):
                nombre = etiqueta.name
                if nombre == texto or (texto.endswith('…') and nombre.startswith(texto[:-1])):
                    return ventana, nombre
        return None
    return wait_for(buscar, timeout, f'un cuadro de mensaje {titulo!r} que diga {texto!r}')


def aceptar(programa, caja, timeout=10):
    '''Hace clic en el botón "Aceptar" del cuadro y espera que se cierre.'''
    programa.desktop.click_node(caja.one('push button', 'Aceptar'))
    wait_for(lambda: caja not in programa.windows(), timeout, 'que se cierre el cuadro de mensaje')


def abrir_informe_con_aviso(prueba, programa, aviso, con_el_aviso=None):
    '''"Informe" abre el informe, vacío, y encima un cuadro de mensaje que dice aviso (como en
    mensaje()); con_el_aviso(), si se da, corre mientras el cuadro está abierto. Acepta el cuadro,
    comprueba que el informe está vacío y lo cierra con Escape; devuelve el texto del mensaje.'''
    programa.click_label('Informe')
    caja, texto = mensaje(programa, aviso, 'Cronotasa')
    informe = programa.window(textos.TITULO_INFORME)
    if con_el_aviso:
        con_el_aviso()
    aceptar(programa, caja)
    prueba.assertEqual(lista_del_informe(informe).table(), (['Comienzo', 'Fin', 'Minutos', 'Gasto total'], []))
    prueba.assertEqual([c.text for c in informe.find('text')], ['$ 0,00'] * 4)
    # Cerrado el aviso, el teclado vuelve al informe: Escape lo cierra sin tocarlo antes.
    wait_for(lambda: 'active' in informe.states, 10, 'que el informe tome el teclado')
    programa.desktop.key('Escape')
    programa.no_window(textos.TITULO_INFORME)
    return texto


class CajaDePrecio:
    '''Una pregunta de precio abierta: su ventana y su campo de respuesta.'''

    def __init__(self, ventana, campo):
        self.ventana, self.campo = ventana, campo


def pregunta_de_precio(programa, texto, timeout=20):
    '''Espera la pregunta de precio ("Configurando") que dice exactamente texto, con "Aceptar" y
    "Cancelar", y con el teclado en su campo de respuesta.'''
    def buscar():
        for ventana in programa.windows():
            if ventana.role != 'dialog' or ventana.name != 'Configurando':
                continue
            campos = ventana.find('text')
            if len(campos) == 1 and (campos[0].name == texto or ventana.find('label', texto)):
                return CajaDePrecio(ventana, campos[0])
        return None
    caja = wait_for(buscar, timeout, f'la pregunta de precio «{texto}»')
    botones = [b.name for b in caja.ventana.find('push button')]
    if botones != ['Aceptar', 'Cancelar']:
        raise HarnessError(f'la pregunta de precio tiene los botones {botones}')
    wait_for(lambda: 'focused' in caja.campo.states, 10, 'que el campo de respuesta tome el teclado')
    return caja


def menu_del_campo(programa, campo):
    '''Abre con el botón derecho el menú propio de Qt de un campo de texto, como una persona, y lo
    cierra con Escape; devuelve los nombres de sus elementos, sin el atajo que Qt les agrega.'''
    x, y = campo.centre()
    menu = programa.popup(lambda: programa.desktop.click(x, y, button=3))
    nombres = [nombre.split('\t')[0] for nombre, _ in programa.menu_items(menu)]
    programa.desktop.key('Escape')

    def cerrado():
        try:
            return 'showing' not in menu.states
        except dbus.exceptions.DBusException:
            return True  # Qt ya lo quitó del bus
    wait_for(cerrado, 10, 'que se cierre el menú del campo')
    return nombres


def responder(programa, caja, respuesta):
    '''Escribe respuesta sobre lo que tiene el campo y aprieta Enter; espera que se cierre la pregunta.'''
    programa.desktop.key('ctrl+a', 'BackSpace')
    wait_for(lambda: caja.campo.text == '', 10, 'que se vacíe el campo de respuesta')
    if respuesta:
        programa.desktop.type(respuesta)
        wait_for(lambda: caja.campo.text == respuesta, 10, f'que se escriba «{respuesta}»')
    programa.desktop.key('Return')
    wait_for(lambda: caja.ventana not in programa.windows(), 10, 'que se cierre la pregunta')


def aceptar_propuesta(programa, caja, propuesta):
    '''Enter sobre la respuesta propuesta, sin tocarla.'''
    if caja.campo.text != propuesta:
        raise HarnessError(f'la pregunta propone «{caja.campo.text}», no «{propuesta}»')
    programa.desktop.key('Return')
    wait_for(lambda: caja.ventana not in programa.windows(), 10, 'que se cierre la pregunta')


def leer_registros(ruta):
    '''Los registros de activity.log como tuplas (comienzo, fin, minutos, gasto): fechas con hora y
    los textos de los números; falla ante cualquier línea que no esté entera y en la forma del escritor.'''
    with open(ruta, 'rb') as f:
        contenido = f.read()
    registros, pos = [], 0
    while pos < len(contenido):
        m = LINEA.match(contenido, pos)
        if not m:
            raise HarnessError(f'activity.log no está hecho de registros enteros en el byte {pos}: '
                               f'{contenido[pos:pos + 80]!r}')
        registros.append((_fecha(m.group(1), m.group(2)), _fecha(m.group(3), m.group(4)),
                          m.group(5).decode(), m.group(6).decode()))
        pos = m.end()
    return registros


def _fecha(dia, hora):
    texto = dia.decode() + ' ' + (hora.decode() if hora else '00:00:00')
    valor = datetime.datetime.strptime(texto, '%Y-%m-%d %H:%M:%S')
    if hora is None and valor.time() != datetime.time(0):
        raise HarnessError('una fecha sin la hora del día')
    if hora is not None and valor.time() == datetime.time(0):
        raise HarnessError('la medianoche se escribe con la fecha sola')
    return valor


def comprobar_registro(prueba, registro, comienzo, fin, minutos='1', gasto='0.0125'):
    '''Un registro: su comienzo dentro de comienzo = (el más temprano, el más tarde), su fin dentro de
    fin, y los minutos y el gasto tal como se escribieron.'''
    inicio, final, escritos, costo = registro
    prueba.assertTrue(comienzo[0] <= inicio <= comienzo[1], f'comienzo {inicio} fuera de {comienzo}')
    prueba.assertTrue(fin[0] <= final <= fin[1], f'fin {final} fuera de {fin}')
    prueba.assertEqual((escritos, costo), (minutos, gasto))
