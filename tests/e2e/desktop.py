# SPDX-License-Identifier: GPL-3.0-or-later
'''A private desktop for driving the real program from outside its process.

Run with /usr/bin/python3 (Debian's, with python3-dbus). Per desktop:

- its own Xvfb (display chosen by the server through -displayfd) with trayer as notification area;
- a private session bus (nothing is activated on it), so the program never meets a real one;
- the accessibility bus (at-spi-bus-launcher, with at-spi2-registryd activated on it), through
  which the program's widgets are read: Qt exposes a label's text as its accessible name, a line
  edit's text through the Text interface and a tree view through the Table interface;
- a private system bus with the simulated NetworkManager of tests/support/nm_mock.py, or, given a
  RealNetworkManager, Debian's NetworkManager daemon on a private bus of its own, in network and
  mount namespaces of its own (tests/support/nm_real.py).

The program is a copy of the real executable in a temporary directory (it keeps net.cfg and
activity.log next to itself), started with a temporary HOME and XDG directories and
LANG=es_AR.UTF-8. It is driven only through X input (xdotool) and the simulated line.

Every process started here gets a session of its own, is registered for clean-up (at exit and on
SIGTERM/SIGINT/SIGHUP, with everything below it), and receives SIGTERM if the harness dies, even
by SIGKILL; this process is made a child subreaper so that daemons which detach are still found
and ended. Every wait has a deadline.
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
import nm_mock  # noqa: E402  pylint: disable=wrong-import-position

PYTHON = '/usr/bin/python3'
HERE = os.path.dirname(os.path.abspath(__file__))
NM_MOCK = os.path.join(HERE, '..', 'support', 'nm_mock.py')
NM_REAL = os.path.join(HERE, '..', 'support', 'nm_real.py')
SCREEN = (1024, 768)
PROGRAM_NAME = 'cronotasa'
IMPORT = '/usr/bin/import'  # ImageMagick's, from the imagemagick package

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1
_PR_SET_CHILD_SUBREAPER = 36
_libc.prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)

# Everything started here, newest last; ended in reverse order.
_started = []


class HarnessError(AssertionError):
    '''A wait that ran out of time or a helper that failed; it fails the test that hit it.'''


def wait_for(predicate, timeout, what, interval=0.05):
    '''Polls predicate() until it returns something true; returns that, or raises HarnessError.'''
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except (dbus.exceptions.DBusException, LookupError) as e:
            last_error = e  # the widget tree changes under our feet; try again
        if time.monotonic() > deadline:
            detail = f' (last error: {last_error})' if last_error else ''
            raise HarnessError(f'timed out after {timeout} s waiting for {what}{detail}')
        time.sleep(interval)


def _die_with_parent():
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def spawn(cmd, env=None, log=None, stdin=subprocess.DEVNULL, stdout=None, pass_fds=(), cwd=None):
    '''Starts a process in a session of its own, registered for clean-up.'''
    log_file = open(log, 'ab') if log else subprocess.DEVNULL  # pylint: disable=consider-using-with
    try:
        proc = subprocess.Popen(cmd, env=env, cwd=cwd, stdin=stdin,
                                stdout=stdout if stdout is not None else log_file,
                                stderr=log_file, pass_fds=pass_fds, start_new_session=True,
                                preexec_fn=_die_with_parent)
    finally:
        if log:
            log_file.close()
    _started.append(proc)
    return proc


def _children_of(pids):
    '''Every live descendant of pids (found through /proc; orphans come back to us as subreaper).'''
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
    '''Collects those of pids that were orphaned to us and have ended. Only these: a wait for any
    child would also take the exit status of a program a test is still going to look at.'''
    for pid in pids:
        try:
            os.waitpid(pid, os.WNOHANG)
        except ChildProcessError:
            pass


def stop(proc, grace=3.0):
    '''Ends a started process and everything below it: SIGTERM, then SIGKILL after grace.'''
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
        if proc.poll() is not None and not any(os.path.exists(f'/proc/{v}') and not _zombie(v) for v in victims):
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


def _zombie(pid):
    try:
        with open(f'/proc/{pid}/stat', encoding='ascii', errors='replace') as f:
            return f.read().rsplit(')', 1)[1].split()[0] in 'ZX'
    except OSError:
        return True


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
    '''Window that owns an X selection (trayer owns _NET_SYSTEM_TRAY_S0), or 0.'''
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




# ---------------------------------------------------------------------------------------- AT-SPI

ACCESSIBLE = 'org.a11y.atspi.Accessible'
REGISTRY = 'org.a11y.atspi.Registry'
ROOT = '/org/a11y/atspi/accessible/root'
PROPERTIES = 'org.freedesktop.DBus.Properties'
STATE_BITS = {'active': 1, 'editable': 7, 'enabled': 8, 'focusable': 11, 'focused': 12, 'modal': 16,
              'sensitive': 24, 'showing': 25, 'visible': 30}
CALL_TIMEOUT = 3.0


class Node:
    '''One accessible object of the program, read live on every call.'''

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
        '''(x, y, width, height) on the screen.'''
        return tuple(int(v) for v in self._call('org.a11y.atspi.Component', 'GetExtents', 'u', (0,)))

    def press(self):
        '''Its first action (a push button's "Press"), as a screen reader would do it.'''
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
        '''Descendants (self included) with that role and accessible name.'''
        return [n for n in self.walk() if (role is None or n.role == role) and (name is None or n.name == name)]

    def one(self, role=None, name=None):
        hits = self.find(role, name)
        if len(hits) != 1:
            raise LookupError(f'{len(hits)} accessibles with role {role!r} and name {name!r}')
        return hits[0]

    def table(self):
        '''(headers, rows) of a node with the Table interface, every cell as text.'''
        iface = 'org.a11y.atspi.Table'
        rows, columns = int(self._prop(iface, 'NRows')), int(self._prop(iface, 'NColumns'))
        headers = []
        for c in range(columns):
            name, path = self._call(iface, 'GetColumnHeader', 'i', (c,))
            headers.append(_cell_text(Node(self.bus, name, path)) if name else None)
        if None in headers:
            # Qt gives the header cells only while there are rows; they are also the table's
            # first children.
            headers = [n.name for n in self.children if n.role == 'column header']
        cells = [[_cell_text(Node(self.bus, *self._call(iface, 'GetAccessibleAt', 'ii', (r, c))))
                  for c in range(columns)] for r in range(rows)]
        return headers, cells

    def __repr__(self):
        try:
            return f'<{self.role} {self.name!r}>'
        except dbus.exceptions.DBusException:
            return f'<gone {self.path}>'


def _cell_text(node):
    if 'org.a11y.atspi.Text' in node.interfaces:
        text = node.text
        if text:
            return text
    return node.name


class Events:
    '''AT-SPI events of one desktop, collected as the programs send them. Qt sends only the kinds
    someone has registered with the registry, so they are registered first; each event is
    (kind, detail, node, detail1, any_data), e.g. ('object:property-change', 'accessible-name',
    <label>, 0, 'Conectado durante:00:00:03').'''

    INTERFACES = {'org.a11y.atspi.Event.Object': 'object', 'org.a11y.atspi.Event.Window': 'window',
                  'org.a11y.atspi.Event.Focus': 'focus'}

    def __init__(self, address, kinds):
        from dbus.mainloop.glib import DBusGMainLoop  # pylint: disable=import-outside-toplevel
        with warnings.catch_warnings():
            warnings.simplefilter('ignore', ImportWarning)  # gi's importer, on every Python 3.11 import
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
        '''Takes in what has arrived; returns everything seen so far.'''
        while self._context.iteration(False):
            pass
        return self.seen

    def mark(self):
        '''Where the events seen so far end: wait(..., since=mark()) looks only at later ones.'''
        return len(self.pump())

    def wait(self, predicate, timeout, what, since=0):
        '''Waits for an event for which predicate(kind, detail, node, detail1, any_data) holds; returns it.'''
        def holds(event):
            try:
                return predicate(*event)
            except dbus.exceptions.DBusException:
                return False  # its object is gone already (a closed box, a finished dial)

        def found():
            return next((e for e in self.pump()[since:] if holds(e)), None)
        return wait_for(found, timeout, what, 0.02)

    def close(self):
        self.bus.close()


class Accessibility:
    '''Client of one desktop's accessibility bus.'''

    def __init__(self, address):
        self.bus = dbus.bus.BusConnection(address)

    def application(self, pid):
        '''The root accessible of the program with that pid, or None while it is not registered.'''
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
        '''The pid of the process behind a bus name, or None.'''
        try:
            return int(self.bus.call_blocking('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                                              'GetConnectionUnixProcessID', 's', (bus_name,), timeout=CALL_TIMEOUT))
        except dbus.exceptions.DBusException:
            return None

    def close(self):
        self.bus.close()


# ------------------------------------------------------------------------------------- the desktop

class RealNetworkManager:
    '''El NetworkManager real de un escritorio, por tests/support/nm_real.py serve: sus perfiles
    (diccionarios como los de --perfil), la conexión cableada y el pppd que usa.'''

    def __init__(self, perfiles, cableada='ninguna', pppd='sustituto'):
        self.perfiles, self.cableada, self.pppd = perfiles, cableada, pppd
        self.proc = None
        self.address = None
        self.carpeta = None
        self.pid = None  # el de NetworkManager

    def start(self, desktop):
        '''Lo arranca en la carpeta del escritorio; donde no se puede, salta la prueba con el motivo.'''
        cmd = [PYTHON, NM_REAL, 'serve', '--cableada', self.cableada, '--pppd', self.pppd,
               '--carpeta', os.path.join(desktop.dir, 'nm-real')]
        for perfil in self.perfiles:
            cmd += ['--perfil', json.dumps(perfil)]
        self.proc = desktop._spawn('nm-real', cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE)  # pylint: disable=protected-access
        texto = _read_until(self.proc, rb'^(ready|skip .*|error.*)$', 60, 'the real NetworkManager')
        saltar = re.search(rb'^skip (.*)$', texto, re.M)
        if saltar:
            raise unittest.SkipTest('no se puede correr el NetworkManager real aquí: ' + saltar.group(1).decode())
        if not re.search(rb'^ready$', texto, re.M):
            raise HarnessError('the real NetworkManager did not start: ' + texto.decode(errors='replace'))
        self.address = re.search(rb'^address=(.+)$', texto, re.M).group(1).decode().strip()
        self.carpeta = re.search(rb'^carpeta=(.+)$', texto, re.M).group(1).decode().strip()
        self.pid = int(re.search(rb'^nm_pid=(\d+)$', texto, re.M).group(1))
        return self.address

    def state(self):
        '''{"estado": n, "activas": [{"nombre", "tipo", "estado", …}], "dispositivos": […]}.'''
        result = subprocess.run([PYTHON, NM_REAL, '--address', self.address, 'estado'], capture_output=True,
                                text=True, timeout=20, check=False)
        if result.returncode != 0:
            raise HarnessError(f'nm_real.py estado failed: {result.stderr.strip()}')
        return json.loads(result.stdout)

    def active(self):
        '''{nombre: estado} de las conexiones activas, sin la del lazo local.'''
        return {a['nombre']: a['estado'] for a in self.state()['activas'] if a['tipo'] != 'loopback'}

    def device_state(self, interfaz):
        return next((d['estado'] for d in self.state()['dispositivos'] if d['interfaz'] == interfaz), None)

    def restart(self):
        '''NetworkManager termina (solo su proceso, como «systemctl restart») y arranca otro.'''
        self.proc.stdin.write(b'restart\n')
        self.proc.stdin.flush()
        texto = _read_until(self.proc, rb'^(ok|error).*$', 60, 'the restart of NetworkManager')
        if not re.search(rb'^ok', texto, re.M):
            raise HarnessError('NetworkManager did not restart: ' + texto.decode(errors='replace'))
        self.pid = int(re.search(rb'nm_pid=(\d+)', texto).group(1))

    def pppd_log(self):
        return _read(os.path.join(self.carpeta, 'pppd.log'))

    def stop(self):
        if self.proc:
            # Al cerrarse su entrada termina todo lo que arrancó, con su propia limpieza.
            for pipe in (self.proc.stdin, self.proc.stdout):
                try:
                    pipe.close()
                except OSError:
                    pass
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                pass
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
            raise HarnessError(f'{what} gave no answer: {text.decode(errors="replace")}')
        text += chunk
    return text


class Desktop:
    '''Xvfb, trayer, a private session bus with the accessibility bus, and a private system bus
    with a simulated NetworkManager holding one dial-up connection (or, with real_nm, Debian's
    NetworkManager with the profiles it was given).'''

    def __init__(self, directory, connection='Proveedor de prueba', dial_delay_ms=1200, session_manager=False,
                 tray=True, window_manager=False, events=(), real_nm=None):
        self.dir = directory
        self.want_session_manager = session_manager
        self.session_manager = None  # SESSION_MANAGER of the programs, with session_manager=True
        self.sm_proc = None
        self._sm_text = b''
        os.makedirs(self.dir, exist_ok=True)
        self.connection = connection
        self.dial_delay_ms = dial_delay_ms
        self.with_tray = tray
        self.with_window_manager = window_manager
        # Registered before any program starts, so that Qt sends them from its first window on.
        self.event_kinds = tuple(events)
        self.listener = None
        self.real_nm = real_nm
        self.display = None
        self.session_bus = None
        self.system_bus = None
        self.a11y = None
        self.a11y_address = None
        self.nm_proc = None
        self.mock_pid = None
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
            self.system_bus = self.real_nm.start(self)  # primero: si no se puede, nada más arranca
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
            raise HarnessError('Xvfb did not start: ' + _read(self.log('xvfb')))
        self.display = ':' + number.decode().strip()

    def _start_session_bus(self):
        socket = os.path.join(self.dir, 'session.sock')
        config = os.path.join(self.dir, 'session.conf')
        with open(config, 'w', encoding='utf-8') as f:
            f.write(nm_mock.BUS_CONFIG.format(type='session', socket=socket))
        self._spawn('session-bus', ['dbus-daemon', '--config-file=' + config, '--nofork', '--nopidfile'])
        wait_for(lambda: os.path.exists(socket), 10, 'the private session bus')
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
        self.a11y_address = wait_for(address, 20, 'the accessibility bus', 0.1)
        self.a11y = Accessibility(self.a11y_address)
        if self.event_kinds:
            self.listener = Events(self.a11y_address, self.event_kinds)

    def _start_tray(self):
        self._spawn('trayer', ['trayer', '--edge', 'top', '--align', 'right', '--widthtype', 'request',
                               '--height', '24', '--SetDockType', 'true', '--transparent', 'false',
                               '--expand', 'true'])
        wait_for(lambda: _x_selection_owner(self.display, '_NET_SYSTEM_TRAY_S0'), 20,
                 'trayer to take the notification area')

    def _start_window_manager(self):
        '''openbox, which draws frames, minimises, and marks a window that asks for attention.'''
        self._spawn('openbox', ['openbox', '--sm-disable'])
        wait_for(lambda: self._wm_running(), 20, 'openbox to manage the screen')

    def _wm_running(self):
        result = subprocess.run(['xprop', '-root', '_NET_SUPPORTING_WM_CHECK'], env=self.base_env(),
                                capture_output=True, text=True, timeout=10, check=False)
        return 'window id' in result.stdout

    def _start_network_manager(self):
        self.nm_proc = self._spawn('nm-mock', [PYTHON, NM_MOCK, 'serve', '--connection', self.connection,
                                               '--dial-delay-ms', str(self.dial_delay_ms)],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            text = _read_until(self.nm_proc, rb'^ready$', 30, 'the simulated NetworkManager')
        except HarnessError as e:
            raise HarnessError(f'{e} {_read(self.log("nm-mock"))}') from e
        address = re.search(rb'^address=(.+)$', text, re.M)
        if not address:
            raise HarnessError('the simulated NetworkManager gave no bus address: ' + text.decode(errors='replace'))
        self.system_bus = address.group(1).decode().strip()
        self.mock_pid = int(re.search(rb'^mock_pid=(\d+)$', text, re.M).group(1))

    def _start_session_manager(self):
        '''The X session manager of tests/support (its path in CRONOTASA_GESTOR_SESION), listening on
        an abstract local socket only.'''
        path = os.environ.get('CRONOTASA_GESTOR_SESION', '')
        if not os.access(path, os.X_OK):
            raise HarnessError(f'CRONOTASA_GESTOR_SESION does not name the session manager: {path!r}')
        self.sm_proc = self._spawn('session-manager', [path], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.session_manager = self.session_event(r'^SESSION_MANAGER=(.+)$', 10).group(1)
        self.session_event(r'^listo$', 10)

    def session_event(self, pattern, timeout):
        '''Waits for the next line of the session manager that matches pattern (the lines before it
        are passed over); returns the match.'''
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
                raise HarnessError(f'the session manager said no {pattern!r}: ' + _read(self.log('session-manager')))
            self._sm_text += chunk

    def end_session(self, save_first=True):
        '''What logging out does: every client is asked to save for a shutdown, then told to die
        (or, with save_first=False, told to die at once, as a forced shutdown does).'''
        self.sm_proc.stdin.write(b'fin\n' if save_first else b'morir\n')
        self.sm_proc.stdin.flush()

    def base_env(self):
        '''Environment of everything on this desktop: nothing of the real session leaks in.'''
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
        # Qt finds the accessibility bus through org.a11y.Bus on the session bus; with
        # AT_SPI_BUS_ADDRESS set, Qt 6.4 connects but never registers its windows.
        env.update(LANG='es_AR.UTF-8', QT_QPA_PLATFORM='xcb', QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1',
                   DBUS_SYSTEM_BUS_ADDRESS=self.system_bus)
        if self.session_manager:
            env['SESSION_MANAGER'] = self.session_manager
        return env

    def events(self):
        '''The listener of the AT-SPI events this desktop was started with.'''
        if self.listener is None:
            raise HarnessError('this desktop was started without events=(...)')
        return self.listener

    # -- X input and pixels
    def xdotool(self, *args):
        result = subprocess.run(['xdotool', *map(str, args)], env=self.base_env(), capture_output=True,
                                text=True, timeout=15, check=False)
        if result.returncode != 0:
            raise HarnessError(f'xdotool {args} failed: {result.stderr.strip()}')
        return result.stdout

    def move(self, x, y):
        self.xdotool('mousemove', int(x), int(y))

    def click(self, x, y, button=1):
        self.xdotool('mousemove', int(x), int(y), 'click', button)

    def drag(self, start, end, steps=6):
        '''Presses the left button at start, moves to end in steps as a hand would, releases there.'''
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
        self.xdotool('type', '--delay', 40, '--', text)

    def screenshot(self, path):
        subprocess.run([IMPORT, '-display', self.display, '-window', 'root', path], env=self.base_env(),
                       check=True, capture_output=True, timeout=20)
        return path

    def count_colour(self, rect, colour):
        '''How many pixels of the screen rectangle (x, y, w, h) have exactly that (r, g, b).'''
        x, y, w, h = rect
        raw = subprocess.run([IMPORT, '-display', self.display, '-window', 'root', '-crop', f'{w}x{h}+{x}+{y}',
                              '-depth', '8', 'rgb:-'], env=self.base_env(), check=True, capture_output=True,
                             timeout=20).stdout
        wanted = bytes(colour)
        return sum(1 for i in range(0, len(raw) - 2, 3) if raw[i:i + 3] == wanted)

    def count_near(self, rect, colour, tolerance):
        '''How many pixels of the screen rectangle are within tolerance of (r, g, b) in each channel.'''
        x, y, w, h = rect
        raw = subprocess.run([IMPORT, '-display', self.display, '-window', 'root', '-crop', f'{w}x{h}+{x}+{y}',
                              '-depth', '8', 'rgb:-'], env=self.base_env(), check=True, capture_output=True,
                             timeout=20).stdout
        return sum(1 for i in range(0, len(raw) - 2, 3)
                   if all(abs(raw[i + k] - colour[k]) <= tolerance for k in range(3)))

    def window_state(self, window):
        '''The _NET_WM_STATE atoms of an X window, as xprop names them.'''
        out = subprocess.run(['xprop', '-id', str(window), '_NET_WM_STATE'], env=self.base_env(),
                             capture_output=True, text=True, timeout=10, check=False).stdout
        return set(re.findall(r'_NET_WM_STATE_[A-Z_]+', out))

    def tray_icons(self, pid):
        '''X windows of that process docked in the notification area (trayer reparents them).'''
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

    # -- the simulated NetworkManager
    def nm(self, *args):
        result = subprocess.run([PYTHON, NM_MOCK, '--address', self.system_bus, *args], capture_output=True,
                                text=True, timeout=20, check=False, env=self.base_env())
        if result.returncode != 0:
            raise HarnessError(f'nm_mock.py {args} failed: {result.stderr.strip()}')
        return result.stdout

    def nm_state(self):
        '''(global state, [(id, state) of each active connection]).'''
        out = self.nm('state')
        state = int(re.search(r'^state=(\d+)$', out, re.M).group(1))
        active = [(m.group(1), int(m.group(2))) for m in re.finditer(r'^active=\S+ id=(.*) type=\S+ state=(\d+)$',
                                                                     out, re.M)]
        return state, active

    def drop_line(self):
        return self.nm('drop-line').strip()

    def stop(self):
        if self.listener:
            self.listener.close()
            self.listener = None
        if self.a11y:
            self.a11y.close()
            self.a11y = None
        if self.real_nm:
            self.real_nm.stop()
        if self.sm_proc:
            for pipe in (self.sm_proc.stdin, self.sm_proc.stdout):  # its standard input closing ends it
                try:
                    pipe.close()
                except OSError:
                    pass
        if self.nm_proc:
            # Its standard input closing is what ends the simulation, with its own clean-up;
            # stop() then makes sure.
            for pipe in (self.nm_proc.stdin, self.nm_proc.stdout):
                try:
                    pipe.close()
                except OSError:
                    pass
            try:
                self.nm_proc.wait(10)
            except subprocess.TimeoutExpired:
                pass
        while self._procs:
            stop(self._procs.pop())


def _read(path):
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            return f.read()[-4000:]
    except OSError:
        return ''


# ------------------------------------------------------------------------------------ the program

class Program:
    '''One run of the program's copy in app_dir, on a desktop.'''

    def __init__(self, desktop, app_dir, log_name='programa', lang=None, wrapper=()):
        self.desktop = desktop
        self.app_dir = app_dir
        self.lang = lang          # LANG of the program, instead of es_AR.UTF-8
        self.wrapper = list(wrapper)  # a command the program runs under, such as timeout
        self.exe = os.path.join(app_dir, PROGRAM_NAME)
        self.log = desktop.log(log_name)
        self.proc = None
        self._app = None

    @property
    def pid(self):
        '''The program's own process (under a wrapper, the wrapper's child).'''
        if not self.wrapper:
            return self.proc.pid
        children = _children_of([self.proc.pid])
        return children[0] if children else self.proc.pid


    def start(self):
        # Started from elsewhere: the program must find its files next to itself, not in the cwd.
        env = self.desktop.program_env()
        if self.lang:
            env['LANG'] = self.lang
        self.proc = spawn(self.wrapper + [self.exe], env=env, log=self.log, cwd=self.desktop.base_env()['HOME'])
        return self

    def application(self, timeout=30):
        def registered():
            if self.proc.poll() is not None:
                raise HarnessError(f'the program ended ({self.proc.returncode}) before showing up: '
                                   + _read(self.log))
            return self.desktop.a11y.application(self.pid)
        return wait_for(registered, timeout, 'the program on the accessibility bus', 0.1)

    def windows(self):
        '''The program's top-level windows that are showing.'''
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
                self._app = None  # it went away (or never answered): look it up again
        showing = []
        for window in tops:
            try:
                if 'showing' in window.states:
                    showing.append(window)
            except dbus.exceptions.DBusException:
                pass  # closed while we looked
        return showing

    def window(self, name=None, role=None, timeout=15):
        '''Waits for a showing top-level window with that accessible name (its title) and role.'''
        def found():
            hits = [w for w in self.windows() if (name is None or w.name == name) and (role is None or w.role == role)]
            return hits[0] if len(hits) == 1 else None
        return wait_for(found, timeout, f'a window {name!r} ({role})')

    def no_window(self, name, timeout=10):
        wait_for(lambda: all(w.name != name for w in self.windows()), timeout, f'window {name!r} to close')

    def main_window(self):
        return self.window(name='Cronotasa', role='filler')

    def label(self, name):
        '''A text or a command of the main window (the commands are push buttons) with that name.'''
        hits = [n for n in self.main_window().find(name=name) if n.role in ('label', 'push button')]
        if len(hits) != 1:
            raise LookupError(f'{len(hits)} labels or commands named {name!r}')
        return hits[0]

    def command(self, name):
        '''One of the main window's commands, as a screen reader finds it: a push button.'''
        return self.main_window().one('push button', name)

    def focused(self):
        '''Names of the main window's nodes that have the keyboard focus.'''
        return [n.name for n in self.main_window().walk() if 'focused' in n.states]

    def label_starting(self, prefix):
        hits = [n for n in self.main_window().find('label') if n.name.startswith(prefix)]
        if len(hits) != 1:
            raise LookupError(f'{len(hits)} labels start with {prefix!r}')
        return hits[0]

    def click_label(self, name):
        self.desktop.click_node(self.label(name))

    def tray_icon(self, timeout=15):
        icons = wait_for(lambda: self.desktop.tray_icons(self.pid), timeout, 'the icon in the notification area')
        if len(icons) != 1:
            raise HarnessError(f'{len(icons)} icons of the program in the notification area')
        return icons[0]

    def popup(self, action, roles=('popup menu',), timeout=10):
        '''Runs action() and returns the popup it opens. Qt leaves popups (menus, tooltips) out of
        the application's children: they are found by the event that says they are showing (the
        desktop must listen to 'object:state-changed:showing').'''
        events = self.desktop.events()
        since = events.mark()
        action()
        _, _, node, _, _ = events.wait(
            lambda kind, detail, node, shown, _: (detail == 'showing' and shown == 1
                                                  and self.desktop.a11y.owner(node.bus_name) == self.pid
                                                  and node.role in roles),
            timeout, f'a {"/".join(roles)} to show', since)
        # Read it from then on through the harness's own connection.
        return Node(self.desktop.a11y.bus, node.bus_name, node.path)

    def tray_menu(self, attempts=3):
        '''Opens the icon's menu with the right button, as a person would; returns the menu. Like a
        person, it clicks again when nothing opened: right after a menu closed, Qt can take the next
        press as the one that closed it.'''
        x, y, w, h = self.tray_icon()
        for attempt in range(attempts):
            try:
                return self.popup(lambda: self.desktop.click(x + w // 2, y + h // 2, button=3), timeout=3)
            except HarnessError:
                if attempt == attempts - 1:
                    raise
                time.sleep(0.3)
        raise HarnessError('unreachable')

    def menu_items(self, menu):
        '''(name, responds) of each item of an open menu, in order.'''
        return [(n.name, 'sensitive' in n.states) for n in menu.children if n.role == 'menu item']

    def pick(self, name, timeout=10):
        '''Opens the icon's menu and clicks the item with that name.'''
        menu = self.tray_menu()
        self.desktop.click_node(menu.one('menu item', name))

        def closed():
            try:
                return 'showing' not in menu.states
            except dbus.exceptions.DBusException:
                return True  # the program ended, menu and all
        wait_for(closed, timeout, "the icon's menu to close")

    def x_windows(self, name):
        '''X ids of the program's visible top-level windows with that title.'''
        try:
            out = self.desktop.xdotool('search', '--onlyvisible', '--pid', self.pid, '--name', f'^{name}$')
        except HarnessError:
            return []
        return [int(w) for w in out.split()]

    def tooltips(self):
        return [t for t in self.windows() if t.role == 'tool tip']

    def hover_tray(self, timeout=10):
        '''Rests the pointer on the notification-area icon until its tooltip shows; returns it.

        Like a hand on a mouse, the pointer arrives at a spot of the icon other than last time's
        and is nudged while no tooltip shows: Qt ignores a motion that ends where its previous one
        did, and a change of window focus cancels a tooltip that was about to open.'''
        x, y, w, h = self.tray_icon()
        deadline = time.monotonic() + timeout
        while True:
            self._spot = (getattr(self, '_spot', 0) + 1) % 5
            spot_x, spot_y = x + min(w - 3, 4 + 3 * self._spot), y + h // 2
            self.desktop.move(spot_x - 2, spot_y)
            self.desktop.move(spot_x, spot_y)
            try:
                return wait_for(lambda: self.tooltips(), 1.5, 'the tooltip')[0]
            except HarnessError:
                if time.monotonic() > deadline:
                    raise

    def leave_tray(self, timeout=10):
        '''Moves the pointer to an empty spot of the screen and waits for the tooltip to close.'''
        self.desktop.move(SCREEN[0] // 2, SCREEN[1] - 5)
        wait_for(lambda: not self.tooltips(), timeout, 'the tooltip to close')

    def tooltip(self):
        '''The text of a freshly opened tooltip of the notification-area icon.'''
        text = self.hover_tray().name
        self.leave_tray()
        return text

    def wait_exit(self, timeout=15):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired as e:
            raise HarnessError(f'the program did not end within {timeout} s') from e

    def running(self):
        return self.proc.poll() is None

    def signal(self, sig):
        os.kill(self.pid, sig)

    def stop(self):
        if self.proc is not None:
            stop(self.proc)


def copy_program(source, directory):
    '''A copy of the executable in its own directory, as a user would have it.'''
    os.makedirs(directory, exist_ok=True)
    target = os.path.join(directory, PROGRAM_NAME)
    shutil.copy2(source, target)
    return directory


def program_under_test():
    path = os.environ.get('CRONOTASA_PROGRAM', '')
    if not os.access(path, os.X_OK):
        raise HarnessError(f'CRONOTASA_PROGRAM does not name the built program: {path!r}')
    return path


def work_dir(test_name):
    '''A fresh temporary directory for one test; kept (and named on stderr) if the test fails,
    or always with CRONOTASA_E2E_KEEP=1.'''
    # Cortado: las rutas de los enchufes de los buses que van adentro no pueden pasar de 107 bytes.
    return tempfile.mkdtemp(prefix=f'cronotasa-e2e-{test_name[:40]}-')


def remove_work_dir(path, failed):
    if failed or os.environ.get('CRONOTASA_E2E_KEEP') == '1':
        print(f'kept: {path}', file=sys.stderr)
        return
    shutil.rmtree(path, ignore_errors=True)


def read_bytes(path):
    with open(path, 'rb') as f:
        return f.read()


# ------------------------------------------------------------------------------ the test case base

class EndToEndTest(unittest.TestCase):
    '''One temporary directory per test, everything started ended afterwards; on failure the
    directory is kept and the logs of what ran are shown.'''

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
