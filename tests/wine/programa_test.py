# SPDX-License-Identifier: GPL-3.0-or-later
'''El programa de Windows, cronotasa.exe (hecho con el Qt estático de scripts/qt-mingw), bajo wine como
lo usaría alguien: un usuario común, un prefijo de wine propio, un Xvfb propio con trayer como área de
notificación, y toda la sesión de wine dentro de un espacio de red propio (el estado de conexión de
wininet sale de los servicios del prefijo, no del proceso del programa). Se lo maneja solo con
entrada de X (xdotool) y con las rutas del espacio de red; se mira lo que escribe junto a sí y lo que
se ve (capturas, colores).

  /usr/bin/python3 tests/wine/programa_test.py DIR_DE_LA_COMPILACION_CRUZADA

Sale con 77 (saltada) si falta algo que no es del programa (wine, Xvfb, trayer, espacios de nombres) o
si la compilación cruzada se hizo sin Qt (en CI, CI=true, esto último es una falla).
CRONOTASA_E2E_KEEP=1 deja la carpeta de la prueba (capturas, archivos, registros de wine).
'''

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

WINE = '/usr/lib/wine/wine64'
WINESERVER = '/usr/lib/wine/wineserver'
PANTALLA = (1024, 768)
NADIE = 65534
# Las medidas de la ventana principal y del informe, en píxeles a 96 puntos por pulgada (15 unidades
# de 1/1440 pulgada por píxel).
VENTANA = (4680 // 15, 3435 // 15)
INFORME = (6300 // 15, 6435 // 15)


def px(twips):
    return twips // 15


# Los controles de la ventana principal: (izquierda, arriba, ancho, alto) en píxeles.
CONTROLES = {
    'lblTiempo': (px(120), px(1200), px(4335), px(255)),
    'lblConectar': (px(240), px(600), px(1215), px(375)),
    'lblCortar': (px(1560), px(600), px(1215), px(375)),
    'lblInforme': (px(120), px(2160), px(4455), px(495)),
    'lblCerrar': (px(120), px(2760), px(4455), px(495)),
    'lblControlMin': (px(3960), 0, px(375), px(375)),
}
FONDO = (255, 192, 128)
AMARILLO = (255, 255, 192)
MARINO = (0, 0, 128)
AZUL = (0, 0, 255)
PERVINCA = (128, 128, 255)
GRIS = (128, 128, 128)


def saltar(motivo):
    print(f'SALTADA: {motivo}', file=sys.stderr)
    sys.exit(77)


class Falla(AssertionError):
    '''Una espera que se quedó sin tiempo; hace fallar la prueba que la encontró.'''


def esperar(condicion, plazo, que, intervalo=0.1):
    limite = time.monotonic() + plazo
    while True:
        valor = condicion()
        if valor:
            return valor
        if time.monotonic() > limite:
            raise Falla(f'pasaron {plazo} s esperando {que}')
        time.sleep(intervalo)


def ruta_windows(ruta):
    return 'Z:' + ruta.replace('/', '\\')


class Sesion:
    '''Xvfb, trayer y el servidor de wine con su prefijo, dentro del espacio de red de esta prueba.'''

    def __init__(self, carpeta):
        self.carpeta = carpeta
        self.procesos = []
        self.pantalla = None

    def lanzar(self, orden, registro, **opciones):
        '''Arranca un proceso con la salida en su archivo de registro de la carpeta de la prueba.'''
        with open(os.path.join(self.carpeta, registro + '.log'), 'ab') as salida:
            return subprocess.Popen(orden, stdin=subprocess.DEVNULL, stdout=salida, stderr=subprocess.STDOUT,
                                    **opciones)

    def arrancar(self):
        subprocess.run(['ip', 'link', 'set', 'lo', 'up'], check=True)
        lectura, escritura = os.pipe()
        xvfb = self.lanzar(['Xvfb', '-displayfd', str(escritura), '-screen', '0', f'{PANTALLA[0]}x{PANTALLA[1]}x24',
                            '-nolisten', 'tcp', '-noreset'], 'xvfb', pass_fds=(escritura,))
        self.procesos.append(xvfb)
        os.close(escritura)
        with os.fdopen(lectura, 'rb') as tubo:
            numero = tubo.readline().strip()
        if not numero:
            raise Falla('Xvfb no arrancó')
        self.pantalla = ':' + numero.decode()
        self.procesos.append(self.lanzar(
            ['trayer', '--edge', 'top', '--align', 'right', '--widthtype', 'request', '--height', '24',
             '--SetDockType', 'true', '--transparent', 'false', '--expand', 'true'], 'trayer', env=self.entorno_x()))
        esperar(lambda: self.xdotool('search', '--onlyvisible', '--class', 'trayer', ok=True), 20, 'trayer')
        self.como_usuario([WINESERVER, '-p300']).wait(30)
        inicio = time.monotonic()
        self.como_usuario([WINE, 'wineboot', '-i']).wait(180)
        print(f'prefijo de wine creado en {time.monotonic() - inicio:.0f} s', file=sys.stderr)

    def parar(self):
        try:
            self.como_usuario([WINESERVER, '-k']).wait(30)
        except (subprocess.TimeoutExpired, OSError):
            pass
        for proceso in reversed(self.procesos):
            proceso.terminate()
            try:
                proceso.wait(10)
            except subprocess.TimeoutExpired:
                proceso.kill()

    def entorno_x(self):
        return {'PATH': '/usr/bin:/bin', 'DISPLAY': self.pantalla, 'HOME': os.path.join(self.carpeta, 'casa')}

    def como_usuario(self, orden, entorno=None, registro='wine', carpeta=None):
        usuario = os.environ['CRONOTASA_WINE_USUARIO'].split()
        base = dict(self.entorno_x(), LANG='es_AR.UTF-8', WINEPREFIX=os.path.join(self.carpeta, 'prefijo'),
                    WINEDEBUG=os.environ.get('CRONOTASA_WINEDEBUG', '-all'))
        base.update(entorno or {})
        return self.lanzar(usuario + ['env', '-i'] + [f'{k}={v}' for k, v in base.items()] + orden, registro,
                           start_new_session=True, cwd=carpeta or os.path.join(self.carpeta, 'casa'))

    def xdotool(self, *argumentos, ok=False):
        r = subprocess.run(['xdotool', *map(str, argumentos)], env=self.entorno_x(), capture_output=True, text=True,
                           timeout=20, check=False)
        if r.returncode != 0:
            if ok:
                return ''
            raise Falla(f'falló xdotool {argumentos}: {r.stderr.strip()}')
        return r.stdout.strip()

    def ventanas(self, nombre):
        '''Las ventanas visibles cuyo título es exactamente ese.'''
        encontradas = self.xdotool('search', '--onlyvisible', '--name', f'^{re.escape(nombre)}$', ok=True).split()
        return [int(v) for v in encontradas]

    def ventana(self, nombre, plazo=30):
        return esperar(lambda: self.ventanas(nombre), plazo, f'la ventana «{nombre}»')[0]

    def geometria(self, ventana):
        salida = self.xdotool('getwindowgeometry', '--shell', ventana)
        valores = dict(linea.split('=', 1) for linea in salida.splitlines())
        return int(valores['X']), int(valores['Y']), int(valores['WIDTH']), int(valores['HEIGHT'])

    def clic(self, x, y):
        self.xdotool('mousemove', int(x), int(y), 'click', 1)

    def clic_en(self, ventana, control):
        x, y, _, _ = self.geometria(ventana)
        izquierda, arriba, ancho, alto = CONTROLES[control]
        self.clic(x + izquierda + ancho // 2, y + arriba + alto // 2)

    def teclas(self, ventana, *teclas):
        self.xdotool('windowfocus', '--sync', ventana)
        self.xdotool('key', '--delay', 60, *teclas)

    def captura(self, nombre):
        ruta = os.path.join(self.carpeta, nombre + '.png')
        subprocess.run(['import', '-display', self.pantalla, '-window', 'root', ruta], check=True, capture_output=True,
                       timeout=20)
        return ruta

    def pixeles(self, rect):
        '''Los (r, g, b) de un rectángulo (x, y, ancho, alto) de la pantalla, fila por fila.'''
        x, y, w, h = rect
        crudo = subprocess.run(['import', '-display', self.pantalla, '-window', 'root', '-crop', f'{w}x{h}+{x}+{y}',
                                '-depth', '8', 'rgb:-'], check=True, capture_output=True, timeout=20).stdout
        return [tuple(crudo[i:i + 3]) for i in range(0, len(crudo) - 2, 3)]

    def color(self, x, y):
        return self.pixeles((x, y, 1, 1))[0]

    def globo(self):
        '''Los renglones de letra del globo blanco de un aviso bajo el área de notificación, como
        [(primera fila, alto)], o None si no hay globo.'''
        x0, ancho, alto = PANTALLA[0] - 420, 420, 260
        pixeles = self.pixeles((x0, 0, ancho, alto))
        filas = [pixeles[f * ancho:(f + 1) * ancho] for f in range(alto)]
        blancas = [f for f, fila in enumerate(filas) if sum(1 for p in fila if p == (255, 255, 255)) > 100]
        if not blancas:
            return None
        columnas = [c for c in range(ancho) if filas[blancas[len(blancas) // 2]][c] == (255, 255, 255)]
        izquierda, derecha = min(columnas) + 8, max(columnas) - 8
        con = [f for f in range(blancas[0], blancas[-1] + 1) if any(sum(p) < 300 for p in filas[f][izquierda:derecha])]
        if not con:
            return None
        # Un renglón empieza tras más de tres filas sin letra (el acento de «línea» va con su renglón).
        renglones = [[con[0], con[0]]]
        for fila in con[1:]:
            if fila - renglones[-1][1] > 3:
                renglones.append([fila, fila])
            else:
                renglones[-1][1] = fila
        return [(arriba, abajo - arriba + 1) for arriba, abajo in renglones]

    def iconos_en_la_bandeja(self):
        '''Las ventanas que trayer adoptó como íconos: (x, y, ancho, alto).'''
        iconos = []
        for ventana in self.xdotool('search', '--onlyvisible', '--name', '', ok=True).split():
            arbol = subprocess.run(['xwininfo', '-id', ventana, '-tree'], env=self.entorno_x(), capture_output=True,
                                   text=True, timeout=10, check=False).stdout
            raiz = re.search(r'Root window id: (0x[0-9a-f]+)', arbol)
            padre = re.search(r'Parent window id: (0x[0-9a-f]+)', arbol)
            if not raiz or not padre or raiz.group(1) == padre.group(1):
                continue
            x, y, w, h = self.geometria(ventana)
            if 8 <= w <= 48 and 8 <= h <= 48 and y < 30 and x > PANTALLA[0] // 2:
                iconos.append((x, y, w, h))
        return iconos


class Programa:
    '''Una copia de cronotasa.exe en una carpeta propia, donde deja net.cfg y activity.log.'''

    def __init__(self, sesion, nombre, archivos=None):
        self.sesion = sesion
        self.carpeta = os.path.join(sesion.carpeta, nombre)
        os.mkdir(self.carpeta)
        shutil.copy(os.environ['CRONOTASA_PROGRAMA'], os.path.join(self.carpeta, 'cronotasa.exe'))
        for archivo, contenido in (archivos or {}).items():
            with open(os.path.join(self.carpeta, archivo), 'wb') as f:
                f.write(contenido)
        os.chown(self.carpeta, *sesion.duenio)
        for archivo in os.listdir(self.carpeta):
            os.chown(os.path.join(self.carpeta, archivo), *sesion.duenio)
        # Desde su carpeta, como lo abre el Explorador.
        self.proceso = sesion.como_usuario([WINE, os.path.join(self.carpeta, 'cronotasa.exe')],
                                           registro=nombre, carpeta=self.carpeta)

    def archivo(self, nombre):
        ruta = os.path.join(self.carpeta, nombre)
        if not os.path.exists(ruta):
            return None
        with open(ruta, 'rb') as f:
            return f.read()

    def sigue(self):
        return self.proceso.poll() is None

    def terminar(self):
        if self.sigue():
            os.killpg(self.proceso.pid, signal.SIGKILL)
            self.proceso.wait(10)


class ProgramaBajoWine(unittest.TestCase):
    sesion = None

    @classmethod
    def setUpClass(cls):
        cls.sesion = Sesion(os.environ['CRONOTASA_WINE_CARPETA'])
        cls.sesion.duenio = tuple(int(n) for n in os.environ['CRONOTASA_WINE_DUENIO'].split())
        cls.sesion.arrancar()

    @classmethod
    def tearDownClass(cls):
        cls.sesion.parar()

    def setUp(self):
        self.programas = []
        self.ruta_predeterminada(False)

    def tearDown(self):
        # Lo último que se vio, para quien mira una falla (con CRONOTASA_E2E_KEEP=1).
        self.sesion.captura('fin-' + self.id().rsplit('.', 1)[-1])
        for programa in self.programas:
            programa.terminar()
        # Que nada del programa anterior quede en la pantalla de la prueba siguiente.
        esperar(lambda: not self.sesion.ventanas('Cronotasa'), 20, 'que se vaya la ventana anterior')

    def arrancar(self, nombre, archivos=None):
        programa = Programa(self.sesion, nombre, archivos)
        self.programas.append(programa)
        return programa

    def ruta_predeterminada(self, con_ruta):
        '''Una ruta predeterminada por una veth del espacio de red, que no lleva a ninguna parte.'''
        hay = 'default' in subprocess.run(['ip', 'route'], capture_output=True, text=True, check=True).stdout
        if con_ruta and not hay:
            if 'cronotasa0' not in subprocess.run(['ip', 'link'], capture_output=True, text=True, check=True).stdout:
                subprocess.run(['ip', 'link', 'add', 'cronotasa0', 'type', 'veth', 'peer', 'name', 'cronotasa1'],
                               check=True)
                subprocess.run(['ip', 'addr', 'add', '192.0.2.1/24', 'dev', 'cronotasa0'], check=True)
            subprocess.run(['ip', 'link', 'set', 'cronotasa0', 'up'], check=True)
            subprocess.run(['ip', 'link', 'set', 'cronotasa1', 'up'], check=True)
            subprocess.run(['ip', 'route', 'add', 'default', 'via', '192.0.2.2', 'dev', 'cronotasa0'], check=True)
        elif not con_ruta and hay:
            subprocess.run(['ip', 'route', 'del', 'default'], check=True)

    def ventana_principal(self, programa):
        ventana = self.sesion.ventana('Cronotasa', 60)
        # La carga terminó cuando se pinta el fondo.
        esperar(lambda: self.color(ventana, 4, 100) == FONDO, 20, 'el fondo de la ventana')
        return ventana

    def color(self, ventana, x, y):
        vx, vy, _, _ = self.sesion.geometria(ventana)
        return self.sesion.color(vx + x, vy + y)

    def color_de(self, ventana, control, dx=2, dy=2):
        izquierda, arriba, _, _ = CONTROLES[control]
        return self.color(ventana, izquierda + dx, arriba + dy)

    def letra_de(self, ventana, control):
        '''Los colores del control que no son su fondo: los de la letra.'''
        vx, vy, _, _ = self.sesion.geometria(ventana)
        izquierda, arriba, ancho, alto = CONTROLES[control]
        pixeles = self.sesion.pixeles((vx + izquierda + 2, vy + arriba + 2, ancho - 4, alto - 4))
        return set(pixeles) - {MARINO}

    def test_1_primer_uso(self):
        '''Primer uso: las dos preguntas con sus textos y propuestas, Enter en las dos escribe net.cfg
        junto al programa, y aparecen la ventana con su lugar y sus colores y el ícono.'''
        programa = self.arrancar('primer-uso')
        pregunta = self.sesion.ventana('Configurando', 60)
        self.sesion.captura('pregunta-alta')
        self.sesion.teclas(pregunta, 'Return')
        primera = pregunta
        pregunta = esperar(lambda: [v for v in self.sesion.ventanas('Configurando') if v != primera], 20,
                           'la segunda pregunta')[0]
        self.sesion.captura('pregunta-baja')
        self.sesion.teclas(pregunta, 'Return')
        ventana = self.ventana_principal(programa)
        self.assertEqual(programa.archivo('net.cfg'), b'0.0125,0.0118\r\n')
        x, y, ancho, alto = self.sesion.geometria(ventana)
        self.assertEqual((ancho, alto), VENTANA)
        self.assertEqual((x, y), (PANTALLA[0] // 2 - ancho // 2, PANTALLA[1] // 2 - alto // 2))
        self.assertEqual(self.color(ventana, 4, 100), FONDO)
        self.assertEqual(self.color_de(ventana, 'lblTiempo', 200), AMARILLO)
        self.assertEqual(self.color_de(ventana, 'lblConectar'), MARINO)
        self.assertEqual(self.color_de(ventana, 'lblControlMin', 4, 4), AZUL)
        self.assertIn(PERVINCA, self.letra_de(ventana, 'lblConectar'))
        self.assertIn(GRIS, self.letra_de(ventana, 'lblCortar'))
        esperar(self.sesion.iconos_en_la_bandeja, 20, 'el ícono en el área de notificación')
        self.sesion.captura('ventana')

    def test_2_un_minuto_medido(self):
        '''Con ruta predeterminada: Conectar, un minuto medido, Cortar, y el registro con CR LF.'''
        self.ruta_predeterminada(True)
        programa = self.arrancar('un-minuto', {'net.cfg': b'0.0125,0.0118\r\n'})
        ventana = self.ventana_principal(programa)
        self.sesion.clic_en(ventana, 'lblConectar')
        esperar(lambda: PERVINCA in self.letra_de(ventana, 'lblCortar'), 20, 'el aspecto conectado')
        self.assertIn(GRIS, self.letra_de(ventana, 'lblConectar'))
        time.sleep(62)
        self.sesion.captura('conectado')
        self.assertTrue(programa.sigue())
        self.assertIsNone(programa.archivo('activity.log'))
        self.sesion.clic_en(ventana, 'lblCortar')
        registro = esperar(lambda: programa.archivo('activity.log'), 10, 'el registro en activity.log')
        self.assertRegex(registro.decode(),
                         r'^#\d{4}-\d\d-\d\d \d\d:\d\d:\d\d#,#\d{4}-\d\d-\d\d \d\d:\d\d:\d\d#,1,0?\.0125\r\n$')
        esperar(lambda: PERVINCA in self.letra_de(ventana, 'lblConectar'), 10, 'el aspecto desconectado')

    def test_3_linea_caida(self):
        '''Sin ruta predeterminada la línea se ve caída en el primer pulso: el aviso entero, nada anotado.'''
        programa = self.arrancar('linea-caida', {'net.cfg': b'0.0125,0.0118\r\n'})
        ventana = self.ventana_principal(programa)
        self.sesion.clic_en(ventana, 'lblConectar')
        # Conecta (el marcado de wine siempre responde que sí) y en el primer pulso la ve caída.
        esperar(lambda: PERVINCA in self.letra_de(ventana, 'lblConectar'), 10, 'que vuelva al aspecto desconectado')
        # El globo del aviso sale junto al ícono un par de segundos después, entero: la línea del gasto
        # (con «$» y «,», que bajan) no es más baja que la del tiempo; cortada, le faltaban dos filas.
        renglones = esperar(self.sesion.globo, 15, 'el aviso «Se cortó la línea» junto al ícono')
        self.sesion.captura('linea-caida')
        self.assertEqual(len(renglones), 3, f'el título y las dos líneas del tiempo y el gasto: {renglones}')
        self.assertGreaterEqual(renglones[2][1], renglones[1][1], f'la última línea del aviso, cortada: {renglones}')
        self.assertTrue(programa.sigue())
        self.assertIsNone(programa.archivo('activity.log'))

    def test_4_informe(self):
        '''Informe abre el informe, del tamaño dicho, con una fila por registro y las cuatro cifras.'''
        registros = (b'#2024-05-03 10:00:00#,#2024-05-03 10:12:30#,12,0.15\r\n'
                     b'#2024-05-04 21:00:00#,#2024-05-04 21:05:10#,5,0.0625\r\n'
                     b'#2024-05-05 08:00:00#,#2024-05-05 08:01:05#,1,0.0125\r\n')
        programa = self.arrancar('informe', {'net.cfg': b'0.0125,0.0118\r\n', 'activity.log': registros})
        ventana = self.ventana_principal(programa)
        self.sesion.clic_en(ventana, 'lblInforme')
        informe = self.sesion.ventana('Cronotasa: Informes', 20)
        time.sleep(1)
        x, y, ancho, alto = self.sesion.geometria(informe)
        self.assertEqual((ancho, alto), INFORME)
        self.sesion.captura('informe')
        # Los renglones de letra de la primera columna: el encabezado y una fila por registro (las
        # líneas de un píxel, de la grilla o del foco, no cuentan).
        ancho_lista = 60
        lista = self.sesion.pixeles((x + px(120) + 4, y + px(120) + 2, ancho_lista, px(4335) - 4))
        con_letra = [any(sum(p) < 300 for p in lista[f * ancho_lista:(f + 1) * ancho_lista])
                     for f in range(px(4335) - 4)]
        tramos, largo = [], 0
        for letra in con_letra + [False]:
            if letra:
                largo += 1
            elif largo:
                tramos.append(largo)
                largo = 0
        self.assertEqual(len([t for t in tramos if t >= 4]), 1 + 3, f'el encabezado y tres filas (tramos {tramos})')
        for arriba in (4680, 5040, 5400, 5760):
            caja = self.sesion.pixeles((x + px(1440) + 2, y + px(arriba) + 2, px(1215) - 4, px(285) - 4))
            self.assertTrue(any(sum(p) < 200 for p in caja), f'la cifra de la caja en {arriba} está vacía')
        self.sesion.teclas(informe, 'Escape')
        esperar(lambda: not self.sesion.ventanas('Cronotasa: Informes'), 10, 'que el informe se cierre')

    def test_5_cerrar_conectado(self):
        '''Cerrar mientras se mide advierte y sigue; después de Cortar, Cerrar termina el programa.'''
        self.ruta_predeterminada(True)
        programa = self.arrancar('cerrar', {'net.cfg': b'0.0125,0.0118\r\n'})
        ventana = self.ventana_principal(programa)
        self.sesion.clic_en(ventana, 'lblConectar')
        esperar(lambda: PERVINCA in self.letra_de(ventana, 'lblCortar'), 20, 'el aspecto conectado')
        self.sesion.clic_en(ventana, 'lblCerrar')
        aviso = self.sesion.ventana('¡Atención!', 20)
        self.sesion.captura('cerrar-conectado')
        self.sesion.teclas(aviso, 'Return')
        esperar(lambda: not self.sesion.ventanas('¡Atención!'), 10, 'que se cierre la advertencia')
        self.assertTrue(programa.sigue())
        self.assertIn(PERVINCA, self.letra_de(ventana, 'lblCortar'))
        self.sesion.clic_en(ventana, 'lblCortar')
        esperar(lambda: PERVINCA in self.letra_de(ventana, 'lblConectar'), 10, 'el aspecto desconectado')
        self.sesion.clic_en(ventana, 'lblCerrar')
        esperar(lambda: not programa.sigue(), 20, 'que el programa termine')
        self.assertIsNone(programa.archivo('activity.log'))

    def test_6_ocultar_y_volver(self):
        '''"_" oculta la ventana; un clic en el ícono la trae de vuelta al mismo lugar.'''
        programa = self.arrancar('ocultar', {'net.cfg': b'0.0125,0.0118\r\n'})
        ventana = self.ventana_principal(programa)
        lugar = self.sesion.geometria(ventana)
        icono = esperar(self.sesion.iconos_en_la_bandeja, 20, 'el ícono en el área de notificación')[0]
        self.sesion.clic_en(ventana, 'lblControlMin')
        esperar(lambda: not self.sesion.ventanas('Cronotasa'), 10, 'que la ventana se oculte')
        self.assertTrue(programa.sigue())
        self.sesion.clic(icono[0] + icono[2] // 2, icono[1] + icono[3] // 2)
        vuelta = self.sesion.ventana('Cronotasa', 10)
        self.assertEqual(self.sesion.geometria(vuelta), lugar)


def dentro():
    '''En el espacio de red propio, como su root.'''
    resultado = unittest.main(argv=[sys.argv[0]] + sys.argv[3:], exit=False, verbosity=2).result
    sys.exit(0 if resultado.wasSuccessful() else 1)


def fuera():
    cruzada = os.path.abspath(sys.argv[1])
    sin_qt = os.path.join(cruzada, 'sin-qt.txt')
    if os.path.exists(sin_qt):
        with open(sin_qt, encoding='utf-8') as f:
            motivo = 'la compilación cruzada se hizo sin Qt: ' + f.read().strip()
        if os.environ.get('CI') == 'true':
            print('FALLA: ' + motivo, file=sys.stderr)
            sys.exit(1)
        saltar(motivo)
    exe = os.path.join(cruzada, 'cronotasa.exe')
    if not os.path.exists(exe):
        saltar(f'no está {exe}: no se hizo la compilación cruzada (wine_build)')
    for programa, paquete in ((WINE, 'wine64'), ('/usr/bin/Xvfb', 'xvfb'), ('/usr/bin/trayer', 'trayer'),
                              ('/usr/bin/xdotool', 'xdotool'), ('/usr/bin/import', 'imagemagick'),
                              ('/usr/bin/xwininfo', 'x11-utils'), ('/usr/bin/unshare', 'util-linux')):
        if not os.path.exists(programa):
            saltar(f'falta {programa} (paquete {paquete})')
    carpeta = tempfile.mkdtemp(prefix='cronotasa-wine-programa-')
    os.chmod(carpeta, 0o755)
    os.mkdir(os.path.join(carpeta, 'casa'))
    os.mkdir(os.path.join(carpeta, 'prefijo'))
    shutil.copy(exe, os.path.join(carpeta, 'cronotasa.exe'))
    if os.getuid() == 0:
        # Como root, los archivos de solo lectura se pueden escribir igual: wine corre como nobody.
        duenio = (NADIE, NADIE)
        usuario = f'setpriv --reuid={NADIE} --regid={NADIE} --clear-groups --'
        espacio = ['unshare', '--net', '--pid', '--fork', '--kill-child', '--mount-proc', '--']
    else:
        duenio = (os.getuid(), os.getgid())
        usuario = f'unshare --user --map-user={os.getuid()} --map-group={os.getgid()} --'
        espacio = ['unshare', '--user', '--map-root-user', '--net', '--pid', '--fork', '--kill-child', '--mount-proc',
                   '--']
    for raiz, carpetas, archivos in os.walk(carpeta):
        for nombre in carpetas + archivos:
            os.lchown(os.path.join(raiz, nombre), *duenio)
    os.chown(carpeta, *duenio)
    if subprocess.run(espacio + ['true'], capture_output=True, check=False).returncode != 0:
        shutil.rmtree(carpeta, ignore_errors=True)
        saltar('no se puede crear un espacio de red propio (unshare --net)')
    entorno = dict(os.environ, CRONOTASA_WINE_CARPETA=carpeta, CRONOTASA_WINE_USUARIO=usuario,
                   CRONOTASA_WINE_DUENIO=f'{duenio[0]} {duenio[1]}',
                   CRONOTASA_PROGRAMA=os.path.join(carpeta, 'cronotasa.exe'))
    inicio = time.monotonic()
    estado = subprocess.run(espacio + [sys.executable, os.path.abspath(__file__), '--dentro', cruzada] + sys.argv[2:],
                            env=entorno, check=False).returncode
    print(f'bajo wine: {time.monotonic() - inicio:.0f} s', file=sys.stderr)
    if os.environ.get('CRONOTASA_E2E_KEEP') == '1':
        print(f'la carpeta de la prueba queda en {carpeta}', file=sys.stderr)
    else:
        shutil.rmtree(carpeta, ignore_errors=True)
    sys.exit(estado)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--dentro':
        dentro()
    else:
        fuera()
