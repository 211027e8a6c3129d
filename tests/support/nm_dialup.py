# SPDX-License-Identifier: GPL-3.0-or-later
'''NetworkManager mock that behaves like the real service when dialing.

Loaded by dbusmock with `--template path/to/nm_dialup.py`. It is dbusmock's own
networkmanager template (all of its mock methods stay available) with these changes:

- the global State starts at DISCONNECTED (20) unless the "State" parameter says otherwise;
- ActivateConnection creates the active connection in ACTIVATING and, after a delay, moves it
  to ACTIVATED (and the global State to CONNECTED_GLOBAL), or to DEACTIVATED with a reason,
  or leaves it hanging — as chosen with SetDialOutcome;
- DeactivateConnection ends only the given active connection, through DEACTIVATING and
  DEACTIVATED, with the StateChanged signals NetworkManager sends;
- StateChanged of the manager comes from the manager's own object path.

Extra methods on org.freedesktop.DBus.Mock (call them on /org/freedesktop):
  AddSavedConnection(s name, s type, t timestamp, i priority) -> o
  AddActivatedConnection(o connection) -> o
  SetDialOutcome(s outcome, u delay_ms, u reason)      outcome: activate | fail | hang
  DropLine() -> u                                      drops every dial-up line, as a failing modem
  SetAnswerDelay(u delay_ms, b create_at_answer)       ActivateConnection contesta tanto más tarde;
      la conexión activa se crea enseguida (como en NetworkManager) o recién con la respuesta
  SetAnnounceActive(b announce)                        false: las conexiones activas nuevas no se
      anuncian con ObjectManager.InterfacesAdded, como en un NetworkManager más viejo
  AnswerWrongly(s target, s method, s kind)            esa llamada contesta con otros tipos
      target: manager | settings | connection (todas las guardadas) | active (cada activa que se
      cree desde ahora) | la ruta de un objeto; method: el método D-Bus (Get y GetAll son los de
      Properties); kind: una de WRONG_ANSWERS (la firma de la respuesta y, con «v:…», qué lleva)
  SetDeviceReason(u reason)                            un marcado que falla hace fallar antes a un
      dispositivo con este motivo (0: ninguno)
  EmitWrongSignals(o active)                           cada señal que escucha el adaptador, una vez y
      con otros tipos, desde el gestor, esa conexión activa y el ObjectManager
'''

import time
import uuid

import dbus
from gi.repository import GLib

import dbusmock
from dbusmock import MOCK_IFACE
from dbusmock.templates import networkmanager as base
from dbusmock.templates.networkmanager import *  # noqa: F401,F403 pylint: disable=wildcard-import,unused-wildcard-import

DIALUP_TYPES = ('gsm', 'cdma', 'pppoe', 'adsl', 'bluetooth')

AC_ACTIVATING = 1
AC_ACTIVATED = 2
AC_DEACTIVATING = 3
AC_DEACTIVATED = 4

REASON_NONE = 1
REASON_USER_DISCONNECTED = 2
REASON_DEVICE_DISCONNECTED = 3

# Sections NetworkManager expects next to "connection" for each kind.
TYPE_SECTIONS = {
    'gsm': {'apn': 'internet.prueba', 'number': '*99#'},
    'cdma': {'number': '#777'},
    'pppoe': {'username': 'prueba'},
    'adsl': {'protocol': 'pppoe', 'username': 'prueba'},
    'bluetooth': {'type': 'dun'},
}


def _manager():
    return dbusmock.get_object(base.MANAGER_OBJ)


def _main():
    return dbusmock.get_object(base.MAIN_OBJ)


def _active_paths():
    return [str(p) for p in _manager().Get(base.MANAGER_IFACE, 'ActiveConnections')]


def _is_dialup(path):
    return str(dbusmock.get_object(path).Get(base.ACTIVE_CONNECTION_IFACE, 'Type')) in DIALUP_TYPES


def _set_global(state):
    _main().SetProperty(base.MANAGER_OBJ, base.MANAGER_IFACE, 'State', dbus.UInt32(state, variant_level=1))
    _manager().EmitSignal(base.MANAGER_IFACE, 'StateChanged', 'u', [dbus.UInt32(state)])


def _global():
    return int(_manager().Get(base.MANAGER_IFACE, 'State'))


def _set_ac_state(path, state, reason):
    obj = dbusmock.get_object(path)
    obj.Set(base.ACTIVE_CONNECTION_IFACE, 'State', dbus.UInt32(state))
    obj.EmitSignal(base.ACTIVE_CONNECTION_IFACE, 'StateChanged', 'uu', [dbus.UInt32(state), dbus.UInt32(reason)])


def _remove_ac(path):
    nm = _manager()
    pending = nm.dial_pending.pop(path, None)
    if pending is not None:
        GLib.source_remove(pending)
    obj = dbusmock.get_object(path)
    for dev in obj.Get(base.ACTIVE_CONNECTION_IFACE, 'Devices'):
        _main().SetDeviceDisconnected(str(dev))
    remaining = [dbus.ObjectPath(p) for p in _active_paths() if p != path]
    _main().SetProperty(base.MANAGER_OBJ, base.MANAGER_IFACE, 'ActiveConnections',
                        dbus.Array(remaining, signature='o', variant_level=1))
    nm.object_manager_emit_removed(path)
    nm.RemoveObject(path)


def _after_dialup_change():
    '''The global state follows the dial-up lines; with none left it returns to what it was.'''
    nm = _manager()
    states = [int(dbusmock.get_object(p).Get(base.ACTIVE_CONNECTION_IFACE, 'State'))
              for p in _active_paths() if _is_dialup(p)]
    if AC_ACTIVATED in states:
        _set_global(base.NMState.NM_STATE_CONNECTED_GLOBAL)
    elif AC_ACTIVATING in states:
        if _global() < base.NMState.NM_STATE_CONNECTING:
            _set_global(base.NMState.NM_STATE_CONNECTING)
    elif nm.state_before_dial is not None:
        before, nm.state_before_dial = nm.state_before_dial, None
        _set_global(before)


def activate_connection(self, conn, dev, specific):
    nm = _manager()
    conn = str(conn)
    settings = dbusmock.get_object(base.SETTINGS_OBJ)
    if conn not in [str(c) for c in settings.Get(base.SETTINGS_IFACE, 'Connections')]:
        raise dbus.exceptions.DBusException(f'Connection {conn} does not exist',
                                            name='org.freedesktop.NetworkManager.UnknownConnection')
    if not any(_is_dialup(p) for p in _active_paths()):
        nm.state_before_dial = _global()
    nm.ac_counter += 1
    devices = [str(dev)] if str(dev) != '/' else []
    object_manager = self.object_manager
    if not nm.announce_active:
        self.object_manager = None
    try:
        path = base.AddActiveConnection(self, devices, conn, str(specific), str(nm.ac_counter),
                                        dbus.UInt32(AC_ACTIVATING))
    finally:
        self.object_manager = object_manager
    _apply_wrong_answers('active', dbusmock.get_object(path))
    _after_dialup_change()

    outcome, delay, reason = nm.dial_outcome
    if outcome != 'hang':
        def finish():
            nm.dial_pending.pop(path, None)
            if path not in _active_paths():
                return False
            if outcome == 'activate':
                _set_ac_state(path, AC_ACTIVATED, REASON_NONE)
            else:
                if nm.device_reason:
                    # Como NetworkManager: antes, el dispositivo falla con la causa de verdad.
                    _main().EmitSignalDetailed('org.freedesktop.NetworkManager.Device', 'StateChanged', 'uuu',
                                               [dbus.UInt32(120), dbus.UInt32(50), dbus.UInt32(nm.device_reason)],
                                               {'path': '/org/freedesktop/NetworkManager/Devices/9'})
                _set_ac_state(path, AC_DEACTIVATED, reason)
                _remove_ac(path)
            _after_dialup_change()
            return False
        nm.dial_pending[path] = GLib.timeout_add(max(int(delay), 1), finish)
    return dbus.ObjectPath(path)


def deactivate_connection(_self, active):
    active = str(active)
    if active not in _active_paths():
        raise dbus.exceptions.DBusException(f'{active} is not active',
                                            name='org.freedesktop.NetworkManager.ConnectionNotActive')
    _set_ac_state(active, AC_DEACTIVATING, REASON_USER_DISCONNECTED)
    _set_ac_state(active, AC_DEACTIVATED, REASON_USER_DISCONNECTED)
    _remove_ac(active)
    _after_dialup_change()


# Respuestas de otro tipo, por clase: la firma de la respuesta y, en una variante, lo que lleva.
WRONG_ANSWERS = {
    '': lambda: None,
    's': lambda: dbus.String('nada'),
    'u': lambda: dbus.UInt32(7),
    'o': lambda: dbus.ObjectPath('/nada'),
    'ao': lambda: dbus.Array([dbus.ObjectPath('/org/freedesktop/NetworkManager/Settings/999')], signature='o'),
    'as': lambda: dbus.Array(['nada'], signature='s'),
    'a{sv}': lambda: dbus.Dictionary({'connection': dbus.String('nada', variant_level=1)}, signature='sv'),
    'a{sai}': lambda: dbus.Dictionary({'connection': dbus.Array([1, 2], signature='i')}, signature='sai'),
    # La firma correcta, con campos de otros tipos adentro.
    'a{sa{sv}}': lambda: dbus.Dictionary({'connection': dbus.Dictionary({
        'id': dbus.Array([dbus.Int32(1)], signature='i', variant_level=1),
        'type': dbus.UInt32(5, variant_level=1),
        'uuid': dbus.Int32(3, variant_level=1),
        'timestamp': dbus.String('ayer', variant_level=1)}, signature='sv')}, signature='sa{sv}'),
    'v:s': lambda: dbus.String('nada'),
    'v:as': lambda: dbus.Array(['nada'], signature='s'),
    'v:a{sv}': lambda: dbus.Dictionary({'State': dbus.String('nada', variant_level=1)}, signature='sv'),
}

IN_SIGNATURES = {'Get': 'ss', 'GetAll': 's', 'ActivateConnection': 'ooo', 'DeactivateConnection': 'o',
                 'ListConnections': '', 'GetSettings': ''}


def _answer_wrongly(obj, method, kind):
    iface = dbus.PROPERTIES_IFACE if method in ('Get', 'GetAll') else obj.interface
    out_sig = kind.split(':', 1)[0]
    value = WRONG_ANSWERS[kind]

    def code(_self, *_args):
        return value()
    obj.AddMethod(iface, method, IN_SIGNATURES[method], out_sig, code)


def _apply_wrong_answers(target, obj):
    for (t, method), kind in _manager().wrong_answers.items():
        if t == target:
            _answer_wrongly(obj, method, kind)


@dbus.service.method(base.MANAGER_IFACE, in_signature='ooo', out_signature='o', async_callbacks=('answer', 'fail'))
def _activate_later(self, conn, dev, specific, answer, fail):
    '''ActivateConnection con una respuesta que puede llegar tarde (los métodos de dbusmock contestan
    siempre enseguida).'''
    self.call_log.append((int(time.time()), 'ActivateConnection', [conn, dev, specific]))
    self.MethodCalled('ActivateConnection', [conn, dev, specific])
    nm = _manager()
    delay, create_at_answer = nm.answer_delay

    def activate():
        try:
            return activate_connection(self, conn, dev, specific), None
        except dbus.exceptions.DBusException as e:
            return None, e

    def reply(path, error):
        if error is not None:
            fail(error)
        else:
            answer(path)
        return False

    if delay == 0:
        reply(*activate())
    elif create_at_answer:
        GLib.timeout_add(delay, lambda: reply(*activate()))
    else:
        path, error = activate()
        GLib.timeout_add(delay, lambda: reply(path, error))


def load(mock, parameters):
    parameters = dict(parameters or {})
    parameters['State'] = dbus.UInt32(parameters.get('State', base.NMState.NM_STATE_DISCONNECTED))
    base.load(mock, parameters)
    nm = _manager()
    nm.activate_connection = activate_connection
    nm.deactivate_connection = deactivate_connection
    nm.dial_outcome = ('activate', int(parameters.get('DialDelayMs', 200)), REASON_DEVICE_DISCONNECTED)
    nm.dial_pending = {}
    nm.state_before_dial = None
    nm.ac_counter = 0
    nm.answer_delay = (0, False)
    nm.device_reason = 0
    nm.announce_active = True
    nm.wrong_answers = {}
    nm.methods[base.MANAGER_IFACE]['ActivateConnection'] = ('ooo', 'o', None, _activate_later)


@dbus.service.method(MOCK_IFACE, in_signature='u', out_signature='')
def SetGlobalConnectionState(_self, state):
    _set_global(state)


@dbus.service.method(MOCK_IFACE, in_signature='ssti', out_signature='o')
def AddSavedConnection(self, name, conn_type, timestamp, priority):
    '''A saved connection; its uuid depends only on the name, so a restarted service
    that loads the same name gives the same uuid.'''
    settings = {
        'connection': {
            'id': dbus.String(name),
            'type': dbus.String(conn_type),
            'uuid': dbus.String(str(uuid.uuid5(uuid.NAMESPACE_URL, 'cronotasa-prueba:' + name))),
            'timestamp': dbus.UInt64(timestamp),
            'autoconnect': dbus.Boolean(False),
            'autoconnect-priority': dbus.Int32(priority),
        },
    }
    section = TYPE_SECTIONS.get(str(conn_type))
    if section:
        settings[str(conn_type)] = dict(section)
    path = base.SettingsAddConnection(self, settings)
    _apply_wrong_answers('connection', dbusmock.get_object(path))
    return dbus.ObjectPath(path)


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='o')
def AddActivatedConnection(self, connection):
    '''An active connection already up, as one made before the test or kept across a restart.'''
    nm = _manager()
    nm.ac_counter += 1
    return dbus.ObjectPath(base.AddActiveConnection(self, [], str(connection), '/', str(nm.ac_counter),
                                                    dbus.UInt32(AC_ACTIVATED)))


@dbus.service.method(MOCK_IFACE, in_signature='suu', out_signature='')
def SetDialOutcome(_self, outcome, delay_ms, reason):
    if outcome not in ('activate', 'fail', 'hang'):
        raise dbus.exceptions.DBusException(f'unknown outcome {outcome}', name='org.freedesktop.DBus.Error.InvalidArgs')
    _manager().dial_outcome = (str(outcome), int(delay_ms), int(reason))


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='u')
def DropLine(_self):
    dropped = 0
    for path in _active_paths():
        if _is_dialup(path):
            _set_ac_state(path, AC_DEACTIVATED, REASON_DEVICE_DISCONNECTED)
            _remove_ac(path)
            dropped += 1
    if dropped:
        _after_dialup_change()
    return dbus.UInt32(dropped)


@dbus.service.method(MOCK_IFACE, in_signature='ub', out_signature='')
def SetAnswerDelay(_self, delay_ms, create_at_answer):
    _manager().answer_delay = (int(delay_ms), bool(create_at_answer))


@dbus.service.method(MOCK_IFACE, in_signature='b', out_signature='')
def SetAnnounceActive(_self, announce):
    _manager().announce_active = bool(announce)


@dbus.service.method(MOCK_IFACE, in_signature='sss', out_signature='')
def AnswerWrongly(_self, target, method, kind):
    target, method, kind = str(target), str(method), str(kind)
    if kind not in WRONG_ANSWERS or method not in IN_SIGNATURES:
        raise dbus.exceptions.DBusException(f'unknown wrong answer {target} {method} {kind}',
                                            name='org.freedesktop.DBus.Error.InvalidArgs')
    _manager().wrong_answers[(target, method)] = kind
    if target == 'manager':
        _answer_wrongly(_manager(), method, kind)
    elif target == 'settings':
        _answer_wrongly(dbusmock.get_object(base.SETTINGS_OBJ), method, kind)
    elif target == 'connection':
        settings = dbusmock.get_object(base.SETTINGS_OBJ)
        for path in settings.Get(base.SETTINGS_IFACE, 'Connections'):
            _answer_wrongly(dbusmock.get_object(str(path)), method, kind)
    elif target.startswith('/'):
        _answer_wrongly(dbusmock.get_object(target), method, kind)
    elif target != 'active':
        raise dbus.exceptions.DBusException(f'unknown target {target}', name='org.freedesktop.DBus.Error.InvalidArgs')


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='')
def EmitWrongSignals(_self, active):
    nm = _manager()
    ac = dbusmock.get_object(str(active))
    text = dbus.String('nada')
    nm.EmitSignal(base.MANAGER_IFACE, 'StateChanged', 's', [text])
    nm.EmitSignal(base.MANAGER_IFACE, 'PropertiesChanged', 's', [text])
    nm.EmitSignal(dbus.PROPERTIES_IFACE, 'PropertiesChanged', 'sa{sv}as',
                  [base.MANAGER_IFACE, dbus.Dictionary({'State': text, 'ActiveConnections': text}, signature='sv'),
                   dbus.Array([], signature='s')])
    nm.EmitSignal(dbus.PROPERTIES_IFACE, 'PropertiesChanged', 'sas', [base.MANAGER_IFACE, dbus.Array([text])])
    ac.EmitSignal(base.ACTIVE_CONNECTION_IFACE, 'StateChanged', 'ss', [text, text])
    ac.EmitSignal(base.ACTIVE_CONNECTION_IFACE, 'PropertiesChanged', 'as', [dbus.Array([text])])
    ac.EmitSignal(dbus.PROPERTIES_IFACE, 'PropertiesChanged', 'sa{sv}as',
                  [base.ACTIVE_CONNECTION_IFACE, dbus.Dictionary({'State': text, 'Devices': text}, signature='sv'),
                   dbus.Array([], signature='s')])
    ac.EmitSignal('org.freedesktop.NetworkManager.Device', 'StateChanged', 'sss', [text, text, text])
    main = _main()
    main.EmitSignal('org.freedesktop.DBus.ObjectManager', 'InterfacesRemoved', 'oa{sv}',
                    [dbus.ObjectPath(str(active)), dbus.Dictionary({base.ACTIVE_CONNECTION_IFACE: text}, signature='sv')])
    main.EmitSignal('org.freedesktop.DBus.ObjectManager', 'InterfacesRemoved', 'os', [dbus.ObjectPath(str(active)), text])
    main.EmitSignal('org.freedesktop.DBus.ObjectManager', 'InterfacesAdded', 'oa{sv}',
                    [dbus.ObjectPath(str(active)), dbus.Dictionary({'Connection': text}, signature='sv')])


@dbus.service.method(MOCK_IFACE, in_signature='u', out_signature='')
def SetDeviceReason(_self, reason):
    _manager().device_reason = int(reason)
