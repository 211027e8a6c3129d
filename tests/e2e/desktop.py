# SPDX-License-Identifier: GPL-3.0-or-later
'''Un escritorio privado para manejar el programa real desde fuera de su proceso.

Se ejecuta con /usr/bin/python3 (el de Debian, con python3-dbus). Cada escritorio tiene:

- su propio Xvfb (el servidor elige la pantalla con -displayfd) con trayer como área de notificación;
- un bus de sesión privado (en él no se activa nada), así el programa nunca ve uno de verdad;
- el bus de accesibilidad (at-spi-bus-launcher, que activa at-spi2-registryd), por el que se leen
  los widgets del programa: Qt da el texto de una etiqueta como su nombre accesible, el de un
  campo de texto por la interfaz Text y una vista de árbol por la interfaz Table;
- un bus del sistema privado con el NetworkManager simulado de tests/support/nm_simulado.py o, con
  un NetworkManagerReal, el NetworkManager de Debian en un bus privado propio, en espacios de red y
  de montajes propios (tests/support/nm_real.py).

El programa es una copia del ejecutable de verdad en una carpeta temporal (guarda net.cfg y
activity.log junto a sí), arrancada con HOME y carpetas XDG temporales y LANG=es_AR.UTF-8. Se lo
maneja solo con entrada de X (xdotool) y con la línea simulada.

Cada proceso que se arranca aquí tiene una sesión propia, queda anotado para la limpieza (al salir
y ante SIGTERM/SIGINT/SIGHUP, con todo lo que cuelga de él) y recibe SIGTERM si el arnés muere,
aun por SIGKILL; este proceso se hace «subreaper» de sus hijos para encontrar y terminar también
a los demonios que se desprenden. Toda espera tiene un plazo.
'''

import atexit
import ctypes
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import nm_simulado  # noqa: E402  pylint: disable=wrong-import-position

PYTHON = '/usr/bin/python3'
HERE = os.path.dirname(os.path.abspath(__file__))
NM_SIMULADO = os.path.join(HERE, '..', 'support', 'nm_simulado.py')
NM_REAL = os.path.join(HERE, '..', 'support', 'nm_real.py')
SCREEN = (1024, 768)
PROGRAM_NAME = 'cronotasa'
CHART_LIBRARY = 'grafico.so'
# Donde el programa busca la biblioteca del gráfico si no está junto a él: donde la pone una
# instalación (ui/CMakeLists.txt), relativa a la carpeta del programa.
CHART_FROM_PROGRAM = os.path.join('..', 'lib', 'cronotasa', 'modulos', CHART_LIBRARY)
IMPORT = '/usr/bin/import'  # el de ImageMagick, del paquete imagemagick

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_CHILD_SUBREAPER = 36
_libc.prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)

# Todo lo que se arrancó aquí, lo último al final; se termina en el orden inverso.
_started = []


class HarnessError(AssertionError):
    '''Una espera que se quedó sin tiempo o un ayudante que falló; hace fallar la prueba que lo encontró.'''


def wait_for(predicate, timeout, what, interval=0.05):
    '''Pregunta predicate() hasta que devuelve algo verdadero y lo devuelve; si no, lanza HarnessError.'''
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except (dbus.exceptions.DBusException, LookupError) as e:
            last_error = e  # el árbol de widgets cambia mientras se lo mira; otra vez
        if time.monotonic() > deadline:
            detail = f' (último error: {last_error})' if last_error else ''
            raise HarnessError(f'pasaron {timeout} s esperando {what}{detail}')
        time.sleep(interval)


def spawn(cmd, env=None, log=None, stdin=subprocess.DEVNULL, stdout=None, pass_fds=(), cwd=None):
    '''Arranca un proceso en una sesión propia que muere con la prueba, como los de los lanzadores,
    anotado para la limpieza; su salida (si no se da otra) y su error van a log.'''
    salida = {} if stdout is None else {'stdout': stdout}
    proc = nm_simulado.lanzar(cmd, log, env=env, cwd=cwd, stdin=stdin, pass_fds=pass_fds, **salida)
    _started.append(proc)
    return proc


def _children_of(pids):
    '''Cada descendiente vivo de pids (buscado en /proc; los huérfanos vuelven a nosotros, el subreaper).'''
    parents = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/stat', encoding='ascii', errors='replace') as f:
                fields = f.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        parents.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], list(pids)
    while todo:
        for child in parents.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def _signal_all(pids, sig):
    for pid in pids:
        try:
            os.kill(pid, sig)
        except (ProcessLookupError, PermissionError):
            pass


def _reap(pids):
    '''Recoge los de pids que quedaron huérfanos con nosotros y ya terminaron. Solo esos: esperar a
    cualquier hijo se llevaría también la salida de un programa que una prueba todavía va a mirar.'''
    for pid in pids:
        try:
            os.waitpid(pid, os.WNOHANG)
        except ChildProcessError:
            pass


def close_input(proc, wait=None):
    '''Cierra la entrada (y la salida) de un proceso que termina solo al cerrarse su entrada, con su
    propia limpieza; con `wait`, le da hasta esos segundos para hacerlo. stop() se asegura después.'''
    for pipe in (proc.stdin, proc.stdout):
        try:
            pipe.close()
        except OSError:
            pass
    if wait is not None:
        try:
            proc.wait(wait)
        except subprocess.TimeoutExpired:
            pass


def stop(proc, grace=3.0):
    '''Termina un proceso arrancado y todo lo que cuelga de él: SIGTERM y, pasada la gracia, SIGKILL.'''
    if proc in _started:
        _started.remove(proc)
    victims = _children_of([proc.pid])
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    _signal_all(victims, signal.SIGTERM)
    deadline = time.monotonic() + grace
    while time.monotonic() < deadline:
        _reap(victims)
        if proc.poll() is not None and not any(os.path.exists(f'/proc/{v}') and not nm_simulado.zombi(v) for v in victims):
            break
        time.sleep(0.02)
    victims += _children_of([proc.pid] + victims)
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    _signal_all(victims, signal.SIGKILL)
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        pass
    _reap(victims)


def stop_everything():
    while _started:
        stop(_started[-1])
    leftovers = _children_of([os.getpid()])
    _signal_all(leftovers, signal.SIGKILL)
    time.sleep(0.05 if leftovers else 0)
    _reap(leftovers)


def _on_signal(signum, _frame):
    stop_everything()
    os._exit(128 + signum)


atexit.register(stop_everything)
for _s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(_s, _on_signal)


def _x_selection_owner(display, selection):
    '''La ventana dueña de una selección de X (trayer es dueño de _NET_SYSTEM_TRAY_S0), o 0.'''
    x11 = ctypes.CDLL('libX11.so.6')
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        return 0
    try:
        return x11.XGetSelectionOwner(connection, x11.XInternAtom(connection, selection.encode(), 0))
    finally:
        x11.XCloseDisplay(connection)


ACCESSIBLE = 'org.a11y.atspi.Accessible'
REGISTRY = 'org.a11y.atspi.Registry'
ROOT = '/org/a11y/atspi/accessible/root'
PROPERTIES = 'org.freedesktop.DBus.Properties'
STATE_BITS = {'active': 1, 'editable': 7, 'enabled': 8, 'focusable': 11, 'focused': 12, 'modal': 16,
              'sensitive': 24, 'showing': 25, 'visible': 30}
CALL_TIMEOUT = 3.0


class Node:
    '''Un objeto accesible del programa, leído de nuevo en cada llamada.'''

    def __init__(self, bus, name, path):
        self.bus, self.bus_name, self.path = bus, str(name), str(path)

    def _call(self, iface, method, signature='', args=()):
        return self.bus.call_blocking(self.bus_name, self.path, iface, method, signature, args,
                                      timeout=CALL_TIMEOUT)

    def _prop(self, iface, name):
        return self._call(PROPERTIES, 'Get', 'ss', (iface, name))

    def __eq__(self, other):
        return isinstance(other, Node) and (self.bus_name, self.path) == (other.bus_name, other.path)

    def __hash__(self):
        return hash((self.bus_name, self.path))

    @property
    def name(self):
        return str(self._prop(ACCESSIBLE, 'Name'))

    @property
    def description(self):
        return str(self._prop(ACCESSIBLE, 'Description'))

    @property
    def role(self):
        return str(self._call(ACCESSIBLE, 'GetRoleName'))

    @property
    def states(self):
        words = [int(w) for w in self._call(ACCESSIBLE, 'GetState')]
        bits = sum(w << (32 * i) for i, w in enumerate(words))
        return {nick for nick, bit in STATE_BITS.items() if bits & (1 << bit)}

    @property
    def interfaces(self):
        return [str(i) for i in self._call(ACCESSIBLE, 'GetInterfaces')]

    @property
    def parent(self):
        name, path = self._prop(ACCESSIBLE, 'Parent')
        return Node(self.bus, name, path)

    @property
    def children(self):
        return [Node(self.bus, n, p) for n, p in self._call(ACCESSIBLE, 'GetChildren')]

    @property
    def extents(self):
        '''(x, y, ancho, alto) en la pantalla.'''
        return tuple(int(v) for v in self._call('org.a11y.atspi.Component', 'GetExtents', 'u', (0,)))

    def press(self):
        '''Su primera acción (el "Press" de un botón), como la haría un lector de pantalla.'''
        return bool(self._call('org.a11y.atspi.Action', 'DoAction', 'i', (0,)))

    @property
    def actions(self):
        count = int(self._prop('org.a11y.atspi.Action', 'NActions'))
        return [str(self._call('org.a11y.atspi.Action', 'GetName', 'i', (i,))) for i in range(count)]

    @property
    def text(self):
        return str(self._call('org.a11y.atspi.Text', 'GetText', 'ii', (0, -1)))

    def centre(self):
        x, y, w, h = self.extents
        return x + w // 2, y + h // 2

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def find(self, role=None, name=None):
        '''Los descendientes (él incluido) con ese rol y ese nombre accesible.'''
        return [n for n in self.walk() if (role is None or n.role == role) and (name is None or n.name == name)]

    def one(self, role=None, name=None):
        hits = self.find(role, name)
        if len(hits) != 1:
            raise LookupError(f'{len(hits)} accesibles con el rol {role!r} y el nombre {name!r}')
        return hits[0]

    def table(self):
        '''(encabezados, filas) de un nodo con la interfaz Table, cada celda como texto.'''
        iface = 'org.a11y.atspi.Table'
        rows, columns = int(self._prop(iface, 'NRows')), int(self._prop(iface, 'NColumns'))
        headers = []
        for c in range(columns):
            name, path = self._call(iface, 'GetColumnHeader', 'i', (c,))
            headers.append(_cell_text(Node(self.bus, name, path)) if name else None)
        if None in headers:
            # Qt da las celdas de encabezado solo mientras hay filas; son también los primeros
            # hijos de la tabla.
            headers = [n.name for n in self.children if n.role == 'column header']
        cells = [[_cell_text(Node(self.bus, *self._call(iface, 'GetAccessibleAt', 'ii', (r, c))))
                  for c in range(columns)] for r in range(rows)]
        return headers, cells

    def __repr__(self):
        try:
            return f'<{self.role} {self.name!r}>'
        except dbus.exceptions.DBusException:
            return f'<ya no está {self.path}>'


def _cell_text(node):
    if 'org.a11y.atspi.Text' in node.interfaces:
        text = node.text
        if text:
            return text
    return node.name


class Events:
    '''Los eventos AT-SPI de un escritorio, juntados a medida que los mandan los programas. Qt manda
    solo las clases que alguien anotó en el registro, así que primero se anotan; cada evento es
    (clase, detalle, nodo, detail1, any_data), por ejemplo ('object:property-change',
    'accessible-name', <etiqueta>, 0, 'Conectado durante:00:00:03').'''

    INTERFACES = {'org.a11y.atspi.Event.Object': 'object', 'org.a11y.atspi.Event.Window': 'window',
                  'org.a11y.atspi.Event.Focus': 'focus'}

    def __init__(self, address, kinds):
        from dbus.mainloop.glib import DBusGMainLoop  # pylint: disable=import-outside-toplevel
        with warnings.catch_warnings():
            warnings.simplefilter('ignore', ImportWarning)  # el importador de gi, en cada import de Python 3.11
            from gi.repository import GLib  # pylint: disable=import-outside-toplevel
        self._context = GLib.MainContext.default()
        self.bus = dbus.bus.BusConnection(address, mainloop=DBusGMainLoop())
        self.seen = []
        for interface in self.INTERFACES:
            self.bus.add_signal_receiver(self._received, dbus_interface=interface, member_keyword='member',
                                         interface_keyword='interface', sender_keyword='sender', path_keyword='path')
        for kind in kinds:
            self.bus.call_blocking(REGISTRY, '/org/a11y/atspi/registry', REGISTRY, 'RegisterEvent', 'sass',
                                   (kind, [], ''), timeout=CALL_TIMEOUT)

    def _received(self, detail, detail1, _detail2, any_data, *_rest, member=None, interface=None, sender=None,
                  path=None):
        words = re.sub(r'(?<!^)([A-Z])', r'-\1', str(member)).lower()
        kind = f'{self.INTERFACES[str(interface)]}:{words}'
        self.seen.append((kind, str(detail), Node(self.bus, sender, path), int(detail1),
                          any_data if not isinstance(any_data, dbus.String) else str(any_data)))

    def pump(self):
        '''Recibe lo que llegó; devuelve todo lo visto hasta ahora.'''
        while self._context.iteration(False):
            pass
        return self.seen

    def mark(self):
        '''Dónde terminan los eventos vistos hasta ahora: wait(..., since=mark()) mira solo los posteriores.'''
        return len(self.pump())

    def wait(self, predicate, timeout, what, since=0):
        '''Espera un evento para el que valga predicate(clase, detalle, nodo, detail1, any_data); lo devuelve.'''
        def holds(event):
            try:
                return predicate(*event)
            except dbus.exceptions.DBusException:
                return False  # su objeto ya no está (un cuadro cerrado, un marcado terminado)

        def found():
            return next((e for e in self.pump()[since:] if holds(e)), None)
        return wait_for(found, timeout, what, 0.02)

    def close(self):
        self.bus.close()


class Accessibility:
    '''Cliente del bus de accesibilidad de un escritorio.'''

    def __init__(self, address):
        self.bus = dbus.bus.BusConnection(address)

    def application(self, pid):
        '''La raíz accesible del programa con ese pid, o None mientras no se anotó.'''
        registry = Node(self.bus, REGISTRY, ROOT)
        for app in registry.children:
            try:
                owner = self.bus.call_blocking('org.freedesktop.DBus', '/org/freedesktop/DBus',
                                               'org.freedesktop.DBus', 'GetConnectionUnixProcessID', 's',
                                               (app.bus_name,), timeout=CALL_TIMEOUT)
            except dbus.exceptions.DBusException:
                continue
            if int(owner) == pid:
                return app
        return None

    def owner(self, bus_name):
        '''El pid del proceso detrás de un nombre del bus, o None.'''
        try:
            return int(self.bus.call_blocking('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                                              'GetConnectionUnixProcessID', 's', (bus_name,), timeout=CALL_TIMEOUT))
        except dbus.exceptions.DBusException:
            return None

    def close(self):
        self.bus.close()


class NetworkManagerReal:
    '''El NetworkManager real de un escritorio, por tests/support/nm_real.py servir: sus perfiles
    (diccionarios como los de --perfil), la conexión cableada y el pppd que usa.'''

    def __init__(self, perfiles, cableada='ninguna', pppd='sustituto'):
        self.perfiles, self.cableada, self.pppd = perfiles, cableada, pppd
        self.proc = None
        self.direccion = None
        self.carpeta = None
        self.pid = None  # el de NetworkManager

    def arrancar(self, escritorio):
        '''Lo arranca en la carpeta del escritorio; donde no se puede, salta la prueba con el motivo.'''
        orden = [PYTHON, NM_REAL, 'servir', '--cableada', self.cableada, '--pppd', self.pppd,
                 '--carpeta', os.path.join(escritorio.dir, 'nm-real')]
        for perfil in self.perfiles:
            orden += ['--perfil', json.dumps(perfil)]
        self.proc = escritorio._spawn('nm-real', orden, stdin=subprocess.PIPE, stdout=subprocess.PIPE)  # pylint: disable=protected-access
        texto = _read_until(self.proc, rb'^(listo|saltar .*|error.*)$', 60, 'el NetworkManager real')
        saltar = re.search(rb'^saltar (.*)$', texto, re.M)
        if saltar:
            raise unittest.SkipTest('no se puede correr el NetworkManager real aquí: ' + saltar.group(1).decode())
        if not re.search(rb'^listo$', texto, re.M):
            raise HarnessError('el NetworkManager real no arrancó: ' + texto.decode(errors='replace'))
        self.direccion = re.search(rb'^direccion=(.+)$', texto, re.M).group(1).decode().strip()
        self.carpeta = re.search(rb'^carpeta=(.+)$', texto, re.M).group(1).decode().strip()
        self.pid = int(re.search(rb'^pid_nm=(\d+)$', texto, re.M).group(1))
        return self.direccion

    def estado(self):
        '''{"estado": n, "activas": [{"nombre", "tipo", "estado", …}], "dispositivos": […]}.'''
        resultado = subprocess.run([PYTHON, NM_REAL, '--direccion', self.direccion, 'estado'], capture_output=True,
                                   text=True, timeout=20, check=False)
        if resultado.returncode != 0:
            raise HarnessError(f'falló nm_real.py estado: {resultado.stderr.strip()}')
        return json.loads(resultado.stdout)

    def activas(self):
        '''{nombre: estado} de las conexiones activas, sin la del lazo local.'''
        return {a['nombre']: a['estado'] for a in self.estado()['activas'] if a['tipo'] != 'loopback'}

    def estado_del_dispositivo(self, interfaz):
        return next((d['estado'] for d in self.estado()['dispositivos'] if d['interfaz'] == interfaz), None)

    def reiniciar(self):
        '''NetworkManager termina (solo su proceso, como «systemctl restart») y arranca otro.'''
        self.proc.stdin.write(b'reiniciar\n')
        self.proc.stdin.flush()
        texto = _read_until(self.proc, rb'^(hecho|error).*$', 60, 'el reinicio de NetworkManager')
        if not re.search(rb'^hecho', texto, re.M):
            raise HarnessError('NetworkManager no se reinició: ' + texto.decode(errors='replace'))
        self.pid = int(re.search(rb'pid_nm=(\d+)', texto).group(1))

    def registro_pppd(self):
        return _read(os.path.join(self.carpeta, 'pppd.log'))

    def parar(self):
        if self.proc:
            # Al cerrarse su entrada termina todo lo que arrancó.
            close_input(self.proc, 20)
            self.proc = None


def _read_until(proc, pattern, timeout, what):
    '''Lee la salida de un lanzador directo de su descriptor (un readline con búfer le escondería
    líneas a select()) hasta una línea que cumpla el patrón; devuelve todo lo leído.'''
    out = proc.stdout.fileno()
    deadline = time.monotonic() + timeout
    text = b''
    while not re.search(pattern, text, re.M):
        ready, _, _ = select.select([out], [], [], max(0.0, deadline - time.monotonic()))
        chunk = os.read(out, 4096) if ready else b''
        if not chunk:
            raise HarnessError(f'{what} no contestó: {text.decode(errors="replace")}')
        text += chunk
    return text


class Desktop:
    '''Xvfb, trayer, un bus de sesión privado con el bus de accesibilidad, y un bus del sistema
    privado con un NetworkManager simulado que tiene una conexión de marcado (o, con real_nm, el
    NetworkManager de Debian con los perfiles que se le dieron).'''

    def __init__(self, directory, connection='Proveedor de prueba', dial_delay_ms=1200, session_manager=False,
                 tray=True, window_manager=False, events=(), real_nm=None):
        self.dir = directory
        self.want_session_manager = session_manager
        self.session_manager = None  # el SESSION_MANAGER de los programas, con session_manager=True
        self.sm_proc = None
        self._sm_text = b''
        os.makedirs(self.dir, exist_ok=True)
        self.connection = connection
        self.dial_delay_ms = dial_delay_ms
        self.with_tray = tray
        self.with_window_manager = window_manager
        # Se anotan antes de que arranque un programa, así Qt los manda desde su primera ventana.
        self.event_kinds = tuple(events)
        self.listener = None
        self.real_nm = real_nm
        self.display = None
        self.session_bus = None
        self.system_bus = None
        self.a11y = None
        self.a11y_address = None
        self.nm_proc = None
        self.nm_pid = None
        self._procs = []

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def log(self, name):
        return os.path.join(self.dir, name + '.log')

    def start(self):
        if self.real_nm:
            self.system_bus = self.real_nm.arrancar(self)  # primero: si no se puede, nada más arranca
        self._start_xvfb()
        self._start_session_bus()
        self._start_accessibility()
        if self.with_tray:
            self._start_tray()
        if self.with_window_manager:
            self._start_window_manager()
        if not self.real_nm:
            self._start_network_manager()
        if self.want_session_manager:
            self._start_session_manager()

    def _spawn(self, name, cmd, **kw):
        kw.setdefault('env', self.base_env())
        proc = spawn(cmd, log=self.log(name), **kw)
        self._procs.append(proc)
        return proc

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        try:
            self._spawn('xvfb', ['Xvfb', '-displayfd', str(write_end), '-screen', '0',
                                 f'{SCREEN[0]}x{SCREEN[1]}x24', '-nolisten', 'tcp', '-noreset'],
                        env=dict(os.environ), pass_fds=(write_end,))
        finally:
            os.close(write_end)
        number = b''
        deadline = time.monotonic() + 20
        with os.fdopen(read_end, 'rb') as pipe:
            while not number.endswith(b'\n') and time.monotonic() < deadline:
                ready, _, _ = select.select([pipe], [], [], max(0.0, deadline - time.monotonic()))
                if not ready:
                    break
                chunk = os.read(pipe.fileno(), 16)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            raise HarnessError('Xvfb no arrancó: ' + _read(self.log('xvfb')))
        self.display = ':' + number.decode().strip()

    def _start_session_bus(self):
        socket = os.path.join(self.dir, 'session.sock')
        config = os.path.join(self.dir, 'session.conf')
        with open(config, 'w', encoding='utf-8') as f:
            f.write(nm_simulado.CONFIGURACION_BUS.format(tipo='session', enchufe=socket))
        self._spawn('session-bus', ['dbus-daemon', '--config-file=' + config, '--nofork', '--nopidfile'])
        wait_for(lambda: os.path.exists(socket), 10, 'el bus de sesión privado')
        self.session_bus = 'unix:path=' + socket

    def _start_accessibility(self):
        self._spawn('at-spi-bus', ['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])

        def address():
            bus = dbus.bus.BusConnection(self.session_bus)
            try:
                return str(bus.call_blocking('org.a11y.Bus', '/org/a11y/bus', 'org.a11y.Bus', 'GetAddress',
                                             '', (), timeout=2))
            except dbus.exceptions.DBusException:
                return None
            finally:
                bus.close()
        self.a11y_address = wait_for(address, 20, 'el bus de accesibilidad', 0.1)
        self.a11y = Accessibility(self.a11y_address)
        if self.event_kinds:
            self.listener = Events(self.a11y_address, self.event_kinds)

    def _start_tray(self):
        self._spawn('trayer', ['trayer', '--edge', 'top', '--align', 'right', '--widthtype', 'request',
                               '--height', '24', '--SetDockType', 'true', '--transparent', 'false',
                               '--expand', 'true'])
        wait_for(lambda: _x_selection_owner(self.display, '_NET_SYSTEM_TRAY_S0'), 20,
                 'que trayer tome el área de notificación')

    def _start_window_manager(self):
        '''openbox, que dibuja marcos, minimiza y marca una ventana que pide atención.'''
        self._spawn('openbox', ['openbox', '--sm-disable'])
        wait_for(lambda: self._wm_running(), 20, 'que openbox maneje la pantalla')

    def _wm_running(self):
        result = subprocess.run(['xprop', '-root', '_NET_SUPPORTING_WM_CHECK'], env=self.base_env(),
                                capture_output=True, text=True, timeout=10, check=False)
        return 'window id' in result.stdout

    def _start_network_manager(self):
        self.nm_proc = self._spawn('nm-simulado', [PYTHON, NM_SIMULADO, 'servir', '--conexion', self.connection,
                                                   '--demora-marcado-ms', str(self.dial_delay_ms)],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            text = _read_until(self.nm_proc, rb'^listo$', 30, 'el NetworkManager simulado')
        except HarnessError as e:
            raise HarnessError(f'{e} {_read(self.log("nm-simulado"))}') from e
        address = re.search(rb'^direccion=(.+)$', text, re.M)
        if not address:
            raise HarnessError('el NetworkManager simulado no dio la dirección del bus: '
                               + text.decode(errors='replace'))
        self.system_bus = address.group(1).decode().strip()
        self.nm_pid = int(re.search(rb'^pid_servicio=(\d+)$', text, re.M).group(1))

    def _start_session_manager(self):
        '''El gestor de sesiones de X de tests/support (su ruta en CRONOTASA_GESTOR_SESION), que
        escucha solo en un enchufe local abstracto.'''
        path = os.environ.get('CRONOTASA_GESTOR_SESION', '')
        if not os.access(path, os.X_OK):
            raise HarnessError(f'CRONOTASA_GESTOR_SESION no nombra al gestor de sesiones: {path!r}')
        self.sm_proc = self._spawn('session-manager', [path], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.session_manager = self.session_event(r'^SESSION_MANAGER=(.+)$', 10).group(1)
        self.session_event(r'^listo$', 10)

    def session_event(self, pattern, timeout):
        '''Espera la próxima línea del gestor de sesiones que cumpla el patrón (las anteriores se
        saltan); devuelve la coincidencia.'''
        out = self.sm_proc.stdout.fileno()
        deadline = time.monotonic() + timeout
        while True:
            while b'\n' in self._sm_text:
                line, self._sm_text = self._sm_text.split(b'\n', 1)
                m = re.match(pattern, line.decode(errors='replace'))
                if m:
                    return m
            ready, _, _ = select.select([out], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(out, 4096) if ready else b''
            if not chunk:
                raise HarnessError(f'el gestor de sesiones no dijo {pattern!r}: ' + _read(self.log('session-manager')))
            self._sm_text += chunk

    def end_session(self, save_first=True):
        '''Lo que hace cerrar la sesión: a cada cliente se le pide que guarde para un apagado y
        después que muera (o, con save_first=False, que muera enseguida, como en un apagado forzado).'''
        self.sm_proc.stdin.write(b'fin\n' if save_first else b'morir\n')
        self.sm_proc.stdin.flush()

    def base_env(self):
        '''El entorno de todo lo de este escritorio: no se filtra nada de la sesión de verdad.'''
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(('DBUS_', 'XDG_', 'LC_', 'QT_', 'AT_SPI', 'WAYLAND', 'GTK_', 'GNOME_', 'KDE_'))
               and k not in ('DISPLAY', 'XAUTHORITY', 'LANGUAGE', 'LANG', 'SESSION_MANAGER', 'HOME',
                             'DESKTOP_SESSION')}
        home = os.path.join(self.dir, 'home')
        runtime = os.path.join(self.dir, 'run')
        for d in (home, runtime, os.path.join(home, '.config'), os.path.join(home, '.local', 'share'),
                  os.path.join(home, '.cache')):
            os.makedirs(d, mode=0o700, exist_ok=True)
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, '.config'),
                   XDG_DATA_HOME=os.path.join(home, '.local', 'share'), XDG_CACHE_HOME=os.path.join(home, '.cache'),
                   XDG_CONFIG_DIRS=os.path.join(self.dir, 'etc-xdg'), XDG_DATA_DIRS='/usr/share',
                   LANG='C.UTF-8')
        if self.display:
            env['DISPLAY'] = self.display
        if self.session_bus:
            env['DBUS_SESSION_BUS_ADDRESS'] = self.session_bus
        return env

    def program_env(self):
        env = self.base_env()
        # Qt encuentra el bus de accesibilidad por org.a11y.Bus en el bus de sesión; con
        # AT_SPI_BUS_ADDRESS, Qt 6.4 se conecta pero nunca anota sus ventanas.
        env.update(LANG='es_AR.UTF-8', QT_QPA_PLATFORM='xcb', QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1',
                   DBUS_SYSTEM_BUS_ADDRESS=self.system_bus)
        if self.session_manager:
            env['SESSION_MANAGER'] = self.session_manager
        return env

    def events(self):
        '''El oyente de los eventos AT-SPI con que se arrancó este escritorio.'''
        if self.listener is None:
            raise HarnessError('este escritorio se arrancó sin events=(...)')
        return self.listener

    def xdotool(self, *args):
        result = subprocess.run(['xdotool', *map(str, args)], env=self.base_env(), capture_output=True,
                                text=True, timeout=15, check=False)
        if result.returncode != 0:
            raise HarnessError(f'falló xdotool {args}: {result.stderr.strip()}')
        return result.stdout

    def move(self, x, y):
        self.xdotool('mousemove', int(x), int(y))

    def click(self, x, y, button=1):
        self.xdotool('mousemove', int(x), int(y), 'click', button)

    def drag(self, start, end, steps=6):
        '''Aprieta el botón izquierdo en start, va hasta end en pasos como una mano y lo suelta allí.'''
        (x0, y0), (x1, y1) = start, end
        self.xdotool('mousemove', int(x0), int(y0), 'mousedown', 1)
        for i in range(1, steps + 1):
            self.xdotool('mousemove', int(x0 + (x1 - x0) * i / steps), int(y0 + (y1 - y0) * i / steps))
            time.sleep(0.03)
        self.xdotool('mouseup', 1)

    def click_node(self, node):
        self.click(*node.centre())

    def key(self, *keys):
        self.xdotool('key', '--delay', 40, *keys)

    def type(self, text):
        self._keep_keys_for(text)
        self.xdotool('type', '--delay', 40, '--', text)

    def _keep_keys_for(self, text):
        '''Da una tecla propia, mientras dure el escritorio, a cada carácter que el teclado no tiene.
        Sin esto xdotool asigna una tecla de paso y la quita enseguida: un programa que va atrasado
        lee el teclado ya sin ella y el carácter se pierde («sáb» queda «sb»).'''
        missing = {c for c in text if ord(c) > 0x7e}
        if not missing:
            return
        x11 = ctypes.CDLL('libX11.so.6')
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
        x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                            ctypes.POINTER(ctypes.c_int)]
        x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                               ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
        dpy = x11.XOpenDisplay(self.display.encode())
        if not dpy:
            raise HarnessError(f'no se pudo abrir la pantalla {self.display} para el teclado')
        try:
            low, high, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
            x11.XDisplayKeycodes(ctypes.c_void_p(dpy), ctypes.byref(low), ctypes.byref(high))
            count = high.value - low.value + 1
            syms = x11.XGetKeyboardMapping(dpy, low.value, count, ctypes.byref(per))
            rows = [[syms[k * per.value + j] for j in range(per.value)] for k in range(count)]
            x11.XFree(ctypes.c_void_p(ctypes.addressof(syms.contents)))
            present = {sym for row in rows for sym in row}
            # La última tecla libre queda para xdotool, que la busca así.
            free = [low.value + k for k, row in enumerate(rows) if not any(row)][:-1]
            for char in sorted(missing):
                sym = ord(char) if ord(char) <= 0xff else 0x1000000 + ord(char)
                if sym in present:
                    continue
                if not free:
                    raise HarnessError(f'no queda una tecla libre para «{char}»')
                x11.XChangeKeyboardMapping(dpy, free.pop(0), 1, (ctypes.c_ulong * 1)(sym), 1)
            x11.XSync(ctypes.c_void_p(dpy), 0)
        finally:
            x11.XCloseDisplay(ctypes.c_void_p(dpy))

    def screenshot(self, path):
        subprocess.run([IMPORT, '-display', self.display, '-window', 'root', path], env=self.base_env(),
                       check=True, capture_output=True, timeout=20)
        return path

    def count_colour(self, rect, colour):
        '''Cuántos píxeles del rectángulo (x, y, w, h) de la pantalla tienen exactamente ese (r, g, b).'''
        x, y, w, h = rect
        raw = subprocess.run([IMPORT, '-display', self.display, '-window', 'root', '-crop', f'{w}x{h}+{x}+{y}',
                              '-depth', '8', 'rgb:-'], env=self.base_env(), check=True, capture_output=True,
                             timeout=20).stdout
        wanted = bytes(colour)
        return sum(1 for i in range(0, len(raw) - 2, 3) if raw[i:i + 3] == wanted)

    def count_near(self, rect, colour, tolerance):
        '''Cuántos píxeles del rectángulo de la pantalla están a tolerance o menos de (r, g, b) en cada canal.'''
        x, y, w, h = rect
        raw = subprocess.run([IMPORT, '-display', self.display, '-window', 'root', '-crop', f'{w}x{h}+{x}+{y}',
                              '-depth', '8', 'rgb:-'], env=self.base_env(), check=True, capture_output=True,
                             timeout=20).stdout
        return sum(1 for i in range(0, len(raw) - 2, 3)
                   if all(abs(raw[i + k] - colour[k]) <= tolerance for k in range(3)))

    def window_state(self, window):
        '''Los átomos _NET_WM_STATE de una ventana de X, como los nombra xprop.'''
        out = subprocess.run(['xprop', '-id', str(window), '_NET_WM_STATE'], env=self.base_env(),
                             capture_output=True, text=True, timeout=10, check=False).stdout
        return set(re.findall(r'_NET_WM_STATE_[A-Z_]+', out))

    def tray_icons(self, pid):
        '''Las ventanas de X de ese proceso metidas en el área de notificación (trayer les cambia el padre).'''
        try:
            windows = self.xdotool('search', '--onlyvisible', '--pid', pid).split()
        except HarnessError:
            return []
        icons = []
        for window in windows:
            info = subprocess.run(['xwininfo', '-id', window], env=self.base_env(), capture_output=True,
                                  text=True, timeout=10, check=False).stdout
            tree = subprocess.run(['xwininfo', '-id', window, '-tree'], env=self.base_env(), capture_output=True,
                                  text=True, timeout=10, check=False).stdout
            root = re.search(r'Root window id: (0x[0-9a-f]+)', tree)
            parent = re.search(r'Parent window id: (0x[0-9a-f]+)', tree)
            geometry = {k: int(v) for k, v in re.findall(r'Absolute upper-left ([XY]):\s+(-?\d+)', info)}
            size = {k: int(v) for k, v in re.findall(r'(Width|Height):\s+(\d+)', info)}
            if root and parent and root.group(1) != parent.group(1) and geometry and size:
                icons.append((geometry['X'], geometry['Y'], size['Width'], size['Height']))
        return icons

    def nm(self, *args):
        '''Una orden de nm_simulado.py a la simulación de este escritorio; devuelve lo que escribió.'''
        result = subprocess.run([PYTHON, NM_SIMULADO, '--direccion', self.system_bus, *args], capture_output=True,
                                text=True, timeout=20, check=False, env=self.base_env())
        if result.returncode != 0:
            raise HarnessError(f'falló nm_simulado.py {args}: {result.stderr.strip()}')
        return result.stdout

    def nm_state(self):
        '''(estado global, [(nombre, estado) de cada conexión activa]).'''
        out = self.nm('estado')
        state = int(re.search(r'^estado=(\d+)$', out, re.M).group(1))
        active = [(m.group(1), int(m.group(2)))
                  for m in re.finditer(r'^activa=\S+ nombre=(.*) tipo=\S+ estado=(\d+)$', out, re.M)]
        return state, active

    def drop_line(self):
        return self.nm('cortar-linea').strip()

    def stop(self):
        if self.listener:
            self.listener.close()
            self.listener = None
        if self.a11y:
            self.a11y.close()
            self.a11y = None
        if self.real_nm:
            self.real_nm.parar()
        if self.sm_proc:
            close_input(self.sm_proc)
        if self.nm_proc:
            close_input(self.nm_proc, 10)
        while self._procs:
            stop(self._procs.pop())


def _read(path):
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            return f.read()[-4000:]
    except OSError:
        return ''


class Program:
    '''Una ejecución de la copia del programa de app_dir, en un escritorio.'''

    def __init__(self, desktop, app_dir, log_name='programa', lang=None, wrapper=()):
        self.desktop = desktop
        self.app_dir = app_dir
        self.lang = lang          # el LANG del programa, en lugar de es_AR.UTF-8
        self.wrapper = list(wrapper)  # una orden bajo la que corre el programa, como timeout
        self.exe = os.path.join(app_dir, PROGRAM_NAME)
        self.log = desktop.log(log_name)
        self.proc = None
        self._app = None

    @property
    def pid(self):
        '''El proceso del programa mismo (con un wrapper, el hijo del wrapper).'''
        if not self.wrapper:
            return self.proc.pid
        children = _children_of([self.proc.pid])
        return children[0] if children else self.proc.pid


    def start(self):
        # Arrancado desde otro lado: el programa debe encontrar sus archivos junto a sí, no en la carpeta actual.
        env = self.desktop.program_env()
        if self.lang:
            env['LANG'] = self.lang
        self.proc = spawn(self.wrapper + [self.exe], env=env, log=self.log, cwd=self.desktop.base_env()['HOME'])
        return self

    def application(self, timeout=30):
        def registered():
            if self.proc.poll() is not None:
                raise HarnessError(f'el programa terminó ({self.proc.returncode}) antes de aparecer: '
                                   + _read(self.log))
            return self.desktop.a11y.application(self.pid)
        return wait_for(registered, timeout, 'el programa en el bus de accesibilidad', 0.1)

    def windows(self):
        '''Las ventanas de primer nivel del programa que están a la vista.'''
        tops = []
        for _ in range(2):
            if self._app is None:
                self._app = self.desktop.a11y.application(self.pid)
                if self._app is None:
                    return []
            try:
                tops = self._app.children
                break
            except dbus.exceptions.DBusException:
                self._app = None  # se fue (o nunca contestó): se lo busca otra vez
        showing = []
        for window in tops:
            try:
                if 'showing' in window.states:
                    showing.append(window)
            except dbus.exceptions.DBusException:
                pass  # se cerró mientras se la miraba
        return showing

    def window(self, name=None, role=None, timeout=15):
        '''Espera una ventana de primer nivel a la vista con ese nombre accesible (su título) y ese rol.'''
        def found():
            hits = [w for w in self.windows() if (name is None or w.name == name) and (role is None or w.role == role)]
            return hits[0] if len(hits) == 1 else None
        return wait_for(found, timeout, f'una ventana {name!r} ({role})')

    def no_window(self, name, timeout=10):
        wait_for(lambda: all(w.name != name for w in self.windows()), timeout, f'que se cierre la ventana {name!r}')

    def main_window(self):
        return self.window(name='Cronotasa', role='filler')

    def label(self, name):
        '''Un texto o un comando de la ventana principal (los comandos son botones) con ese nombre.'''
        hits = [n for n in self.main_window().find(name=name) if n.role in ('label', 'push button')]
        if len(hits) != 1:
            raise LookupError(f'{len(hits)} etiquetas o comandos con el nombre {name!r}')
        return hits[0]

    def command(self, name):
        '''Uno de los comandos de la ventana principal, como lo encuentra un lector de pantalla: un botón.'''
        return self.main_window().one('push button', name)

    def focused(self):
        '''Los nombres de los nodos de la ventana principal que tienen el foco del teclado.'''
        return [n.name for n in self.main_window().walk() if 'focused' in n.states]

    def label_starting(self, prefix):
        hits = [n for n in self.main_window().find('label') if n.name.startswith(prefix)]
        if len(hits) != 1:
            raise LookupError(f'{len(hits)} etiquetas empiezan con {prefix!r}')
        return hits[0]

    def click_label(self, name):
        self.desktop.click_node(self.label(name))

    def tray_icon(self, timeout=15):
        icons = wait_for(lambda: self.desktop.tray_icons(self.pid), timeout, 'el icono en el área de notificación')
        if len(icons) != 1:
            raise HarnessError(f'{len(icons)} iconos del programa en el área de notificación')
        return icons[0]

    def popup(self, action, roles=('popup menu',), timeout=10):
        '''Corre action() y devuelve el menú emergente que abre. Qt deja los emergentes (menús,
        tooltips) fuera de los hijos de la aplicación: se los encuentra por el evento que dice que se
        muestran (el escritorio debe escuchar 'object:state-changed:showing').'''
        events = self.desktop.events()
        since = events.mark()
        action()
        _, _, node, _, _ = events.wait(
            lambda kind, detail, node, shown, _: (detail == 'showing' and shown == 1
                                                  and self.desktop.a11y.owner(node.bus_name) == self.pid
                                                  and node.role in roles),
            timeout, f'que se muestre un {"/".join(roles)}', since)
        # Desde ahí se lo lee por la conexión propia del arnés.
        return Node(self.desktop.a11y.bus, node.bus_name, node.path)

    def tray_menu(self, attempts=3):
        '''Abre el menú del icono con el botón derecho, como una persona; devuelve el menú. Como una
        persona, vuelve a hacer clic si no se abrió nada: justo después de cerrarse un menú, Qt puede
        tomar el clic siguiente por el que lo cerró.'''
        x, y, w, h = self.tray_icon()
        for attempt in range(attempts):
            try:
                return self.popup(lambda: self.desktop.click(x + w // 2, y + h // 2, button=3), timeout=3)
            except HarnessError:
                if attempt == attempts - 1:
                    raise
                time.sleep(0.3)
        raise HarnessError('inalcanzable')

    def menu_items(self, menu):
        '''(nombre, responde) de cada elemento de un menú abierto, en orden.'''
        return [(n.name, 'sensitive' in n.states) for n in menu.children if n.role == 'menu item']

    def pick(self, name, timeout=10):
        '''Abre el menú del icono y hace clic en el elemento con ese nombre.'''
        menu = self.tray_menu()
        self.desktop.click_node(menu.one('menu item', name))

        def closed():
            try:
                return 'showing' not in menu.states
            except dbus.exceptions.DBusException:
                return True  # el programa terminó, con menú y todo
        wait_for(closed, timeout, 'que se cierre el menú del icono')

    def x_windows(self, name):
        '''Los identificadores de X de las ventanas de primer nivel visibles del programa con ese título.'''
        try:
            out = self.desktop.xdotool('search', '--onlyvisible', '--pid', self.pid, '--name', f'^{name}$')
        except HarnessError:
            return []
        return [int(w) for w in out.split()]

    def tooltips(self):
        return [t for t in self.windows() if t.role == 'tool tip']

    def hover_tray(self, timeout=10):
        '''Deja el puntero sobre el icono del área de notificación hasta que se muestra su tooltip; lo devuelve.

        Como una mano en el ratón, el puntero llega a un punto del icono distinto del de la vez
        anterior y se lo empuja un poco mientras no aparece el tooltip: Qt no hace caso de un
        movimiento que termina donde terminó el anterior, y un cambio del foco de ventana cancela un
        tooltip que estaba por abrirse.'''
        x, y, w, h = self.tray_icon()
        deadline = time.monotonic() + timeout
        while True:
            self._spot = (getattr(self, '_spot', 0) + 1) % 5
            spot_x, spot_y = x + min(w - 3, 4 + 3 * self._spot), y + h // 2
            self.desktop.move(spot_x - 2, spot_y)
            self.desktop.move(spot_x, spot_y)
            try:
                return wait_for(lambda: self.tooltips(), 1.5, 'el tooltip')[0]
            except HarnessError:
                if time.monotonic() > deadline:
                    raise

    def leave_tray(self, timeout=10):
        '''Lleva el puntero a un lugar vacío de la pantalla y espera que se cierre el tooltip.'''
        self.desktop.move(SCREEN[0] // 2, SCREEN[1] - 5)
        wait_for(lambda: not self.tooltips(), timeout, 'que se cierre el tooltip')

    def tooltip(self):
        '''El texto de un tooltip recién abierto del icono del área de notificación.'''
        text = self.hover_tray().name
        self.leave_tray()
        return text

    def wait_exit(self, timeout=15):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired as e:
            raise HarnessError(f'el programa no terminó en {timeout} s') from e

    def running(self):
        return self.proc.poll() is None

    def signal(self, sig):
        os.kill(self.pid, sig)

    def stop(self):
        if self.proc is not None:
            stop(self.proc)


def copy_program(source, directory):
    '''Una copia del ejecutable en su propia carpeta, como la tendría un usuario. La biblioteca del
    gráfico que se construyó junto a él (el programa la carga al abrir el gráfico) va donde la
    pondría una instalación, fuera de esa carpeta, que así guarda solo el programa y sus archivos.'''
    os.makedirs(directory, exist_ok=True)
    target = os.path.join(directory, PROGRAM_NAME)
    shutil.copy2(source, target)
    chart = os.path.join(os.path.dirname(source), CHART_LIBRARY)
    if os.path.exists(chart):
        place = os.path.normpath(os.path.join(directory, CHART_FROM_PROGRAM))
        os.makedirs(os.path.dirname(place), exist_ok=True)
        shutil.copy2(chart, place)
    return directory


def program_under_test():
    path = os.environ.get('CRONOTASA_PROGRAM', '')
    if not os.access(path, os.X_OK):
        raise HarnessError(f'CRONOTASA_PROGRAM no nombra al programa construido: {path!r}')
    return path


def work_dir(test_name):
    '''Una carpeta temporal nueva para una prueba; se conserva (y se nombra en stderr) si la prueba
    falla, o siempre con CRONOTASA_E2E_KEEP=1.'''
    # Cortado: las rutas de los enchufes de los buses que van adentro no pueden pasar de 107 bytes.
    return tempfile.mkdtemp(prefix=f'cronotasa-e2e-{test_name[:40]}-')


def remove_work_dir(path, failed):
    if failed or os.environ.get('CRONOTASA_E2E_KEEP') == '1':
        print(f'conservada: {path}', file=sys.stderr)
        return
    shutil.rmtree(path, ignore_errors=True)


def read_bytes(path):
    with open(path, 'rb') as f:
        return f.read()


class EndToEndTest(unittest.TestCase):
    '''Una carpeta temporal por prueba, y todo lo arrancado terminado después; si falla, la carpeta
    se conserva y se muestran los registros de lo que corrió.'''

    def setUp(self):
        self.program = program_under_test()
        self.work = work_dir(self.id().rsplit('.', 1)[-1])
        self.addCleanup(self._finish)

    def _finish(self):
        stop_everything()
        failed = not getattr(self._outcome, 'success', False)
        if failed:
            for root, _, files in os.walk(self.work):
                for name in sorted(files):
                    if name.endswith('.log') and name != 'activity.log':
                        print(f'--- {os.path.join(root, name)}\n{_read(os.path.join(root, name))}', file=sys.stderr)
        remove_work_dir(self.work, failed)

    def path(self, *parts):
        return os.path.join(self.work, *parts)


def main():
    '''unittest.main, y una prueba que aquí no pudo correr se lo dice a ctest (SKIP_RETURN_CODE 77)
    en vez de pasar.'''
    resultado = unittest.main(exit=False).result
    if resultado.wasSuccessful() and resultado.testsRun and len(resultado.skipped) == resultado.testsRun:
        sys.exit(77)
    sys.exit(0 if resultado.wasSuccessful() else 1)
