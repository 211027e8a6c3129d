# SPDX-License-Identifier: GPL-3.0-or-later
'''Un NetworkManager simulado que marca como el servicio de verdad.

Lo carga dbusmock con `--template ruta/a/nm_marcado.py`. Es la plantilla networkmanager del propio
dbusmock (todos sus métodos de simulación siguen a mano) con estos cambios:

- el State global empieza en DISCONNECTED (20), salvo que el parámetro «State» diga otra cosa;
- ActivateConnection crea la conexión activa en ACTIVATING y, tras una demora, la lleva a
  ACTIVATED (y el State global a CONNECTED_GLOBAL), o a DEACTIVATED con un motivo, o la deja
  trabada, según se eligió con FijarResultadoDelMarcado;
- DeactivateConnection termina solo la conexión activa dada, pasando por DEACTIVATING y
  DEACTIVATED, con las señales StateChanged que manda NetworkManager;
- el StateChanged del gestor sale de la ruta del propio gestor.

Métodos agregados a org.freedesktop.DBus.Mock (se llaman en /org/freedesktop):
  AgregarConexionGuardada(s nombre, s tipo, t usada, i prioridad) -> o
  AgregarConexionActivada(o conexion) -> o
  FijarResultadoDelMarcado(s resultado, u demora_ms, u motivo)   resultado: activar | fallar | trabarse
  CortarLinea() -> u                                   corta cada línea de marcado, como un módem que falla
  DemorarRespuesta(u demora_ms, b crear_al_responder)  ActivateConnection contesta tanto más tarde;
      la conexión activa se crea enseguida (como en NetworkManager) o recién con la respuesta
  AnunciarActivas(b anunciar)                          false: las conexiones activas nuevas no se
      anuncian con ObjectManager.InterfacesAdded, como en un NetworkManager más viejo
  ResponderMal(s destino, s metodo, s clase)           esa llamada contesta con otros tipos
      destino: gestor | ajustes | conexion (todas las guardadas) | activa (cada activa que se
      cree desde ahora) | la ruta de un objeto; metodo: el método D-Bus (Get y GetAll son los de
      Properties); clase: una de RESPUESTAS_EQUIVOCADAS (la firma de la respuesta y, con «v:…», qué lleva)
  FijarMotivoDelDispositivo(u motivo)                  un marcado que falla hace fallar antes a un
      dispositivo con este motivo (0: ninguno)
  EmitirSenalesDeOtrosTipos(o activa)                  cada señal que escucha el adaptador, una vez y
      con otros tipos, desde el gestor, esa conexión activa y el ObjectManager
Parámetro propio (-p): «DemoraMarcadoMs», lo que tarda un marcado que sale bien (200 si falta).
'''

import time
import uuid

import dbus
from gi.repository import GLib

import dbusmock
from dbusmock import MOCK_IFACE
from dbusmock.templates import networkmanager as base
from dbusmock.templates.networkmanager import *  # noqa: F401,F403 pylint: disable=wildcard-import,unused-wildcard-import

TIPOS_DE_MARCADO = ('gsm', 'cdma', 'pppoe', 'adsl', 'bluetooth')

ACTIVA_ACTIVANDOSE = 1
ACTIVA_ACTIVADA = 2
ACTIVA_DESACTIVANDOSE = 3
ACTIVA_DESACTIVADA = 4

MOTIVO_NINGUNO = 1
MOTIVO_EL_USUARIO_DESCONECTO = 2
MOTIVO_EL_DISPOSITIVO_SE_DESCONECTO = 3

RESULTADOS = ('activar', 'fallar', 'trabarse')

# Las secciones que NetworkManager espera junto a «connection» para cada clase.
SECCIONES_POR_TIPO = {
    'gsm': {'apn': 'internet.prueba', 'number': '*99#'},
    'cdma': {'number': '#777'},
    'pppoe': {'username': 'prueba'},
    'adsl': {'protocol': 'pppoe', 'username': 'prueba'},
    'bluetooth': {'type': 'dun'},
}


def _gestor():
    return dbusmock.get_object(base.MANAGER_OBJ)


def _raiz():
    return dbusmock.get_object(base.MAIN_OBJ)


def _rutas_activas():
    return [str(p) for p in _gestor().Get(base.MANAGER_IFACE, 'ActiveConnections')]


def _es_de_marcado(ruta):
    return str(dbusmock.get_object(ruta).Get(base.ACTIVE_CONNECTION_IFACE, 'Type')) in TIPOS_DE_MARCADO


def _fijar_global(estado):
    _raiz().SetProperty(base.MANAGER_OBJ, base.MANAGER_IFACE, 'State', dbus.UInt32(estado, variant_level=1))
    _gestor().EmitSignal(base.MANAGER_IFACE, 'StateChanged', 'u', [dbus.UInt32(estado)])


def _global():
    return int(_gestor().Get(base.MANAGER_IFACE, 'State'))


def _fijar_estado_activa(ruta, estado, motivo):
    objeto = dbusmock.get_object(ruta)
    objeto.Set(base.ACTIVE_CONNECTION_IFACE, 'State', dbus.UInt32(estado))
    objeto.EmitSignal(base.ACTIVE_CONNECTION_IFACE, 'StateChanged', 'uu', [dbus.UInt32(estado), dbus.UInt32(motivo)])


def _quitar_activa(ruta):
    nm = _gestor()
    pendiente = nm.marcados_pendientes.pop(ruta, None)
    if pendiente is not None:
        GLib.source_remove(pendiente)
    objeto = dbusmock.get_object(ruta)
    for dispositivo in objeto.Get(base.ACTIVE_CONNECTION_IFACE, 'Devices'):
        _raiz().SetDeviceDisconnected(str(dispositivo))
    restantes = [dbus.ObjectPath(p) for p in _rutas_activas() if p != ruta]
    _raiz().SetProperty(base.MANAGER_OBJ, base.MANAGER_IFACE, 'ActiveConnections',
                        dbus.Array(restantes, signature='o', variant_level=1))
    nm.object_manager_emit_removed(ruta)
    nm.RemoveObject(ruta)


def _tras_cambiar_el_marcado():
    '''El estado global sigue a las líneas de marcado; sin ninguna, vuelve al que tenía.'''
    nm = _gestor()
    estados = [int(dbusmock.get_object(p).Get(base.ACTIVE_CONNECTION_IFACE, 'State'))
               for p in _rutas_activas() if _es_de_marcado(p)]
    if ACTIVA_ACTIVADA in estados:
        _fijar_global(base.NMState.NM_STATE_CONNECTED_GLOBAL)
    elif ACTIVA_ACTIVANDOSE in estados:
        if _global() < base.NMState.NM_STATE_CONNECTING:
            _fijar_global(base.NMState.NM_STATE_CONNECTING)
    elif nm.estado_antes_del_marcado is not None:
        antes, nm.estado_antes_del_marcado = nm.estado_antes_del_marcado, None
        _fijar_global(antes)


# Los nombres activate_connection y deactivate_connection son los que llama la plantilla de dbusmock.
def activate_connection(self, conexion, dispositivo, especifico):
    nm = _gestor()
    conexion = str(conexion)
    ajustes = dbusmock.get_object(base.SETTINGS_OBJ)
    if conexion not in [str(c) for c in ajustes.Get(base.SETTINGS_IFACE, 'Connections')]:
        raise dbus.exceptions.DBusException(f'no existe la conexión {conexion}',
                                            name='org.freedesktop.NetworkManager.UnknownConnection')
    if not any(_es_de_marcado(p) for p in _rutas_activas()):
        nm.estado_antes_del_marcado = _global()
    nm.contador_de_activas += 1
    dispositivos = [str(dispositivo)] if str(dispositivo) != '/' else []
    object_manager = self.object_manager
    if not nm.anunciar_activas:
        self.object_manager = None
    try:
        ruta = base.AddActiveConnection(self, dispositivos, conexion, str(especifico), str(nm.contador_de_activas),
                                        dbus.UInt32(ACTIVA_ACTIVANDOSE))
    finally:
        self.object_manager = object_manager
    _aplicar_respuestas_equivocadas('activa', dbusmock.get_object(ruta))
    _tras_cambiar_el_marcado()

    resultado, demora, motivo = nm.resultado_del_marcado
    if resultado != 'trabarse':
        def terminar():
            nm.marcados_pendientes.pop(ruta, None)
            if ruta not in _rutas_activas():
                return False
            if resultado == 'activar':
                _fijar_estado_activa(ruta, ACTIVA_ACTIVADA, MOTIVO_NINGUNO)
            else:
                if nm.motivo_del_dispositivo:
                    # Como NetworkManager: antes, el dispositivo falla con la causa de verdad.
                    _raiz().EmitSignalDetailed('org.freedesktop.NetworkManager.Device', 'StateChanged', 'uuu',
                                               [dbus.UInt32(120), dbus.UInt32(50),
                                                dbus.UInt32(nm.motivo_del_dispositivo)],
                                               {'path': '/org/freedesktop/NetworkManager/Devices/9'})
                _fijar_estado_activa(ruta, ACTIVA_DESACTIVADA, motivo)
                _quitar_activa(ruta)
            _tras_cambiar_el_marcado()
            return False
        nm.marcados_pendientes[ruta] = GLib.timeout_add(max(int(demora), 1), terminar)
    return dbus.ObjectPath(ruta)


def deactivate_connection(_self, activa):
    activa = str(activa)
    if activa not in _rutas_activas():
        raise dbus.exceptions.DBusException(f'{activa} no está activa',
                                            name='org.freedesktop.NetworkManager.ConnectionNotActive')
    _fijar_estado_activa(activa, ACTIVA_DESACTIVANDOSE, MOTIVO_EL_USUARIO_DESCONECTO)
    _fijar_estado_activa(activa, ACTIVA_DESACTIVADA, MOTIVO_EL_USUARIO_DESCONECTO)
    _quitar_activa(activa)
    _tras_cambiar_el_marcado()


# Respuestas de otro tipo, por clase: la firma de la respuesta y, en una variante, lo que lleva.
RESPUESTAS_EQUIVOCADAS = {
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

FIRMAS_DE_ENTRADA = {'Get': 'ss', 'GetAll': 's', 'ActivateConnection': 'ooo', 'DeactivateConnection': 'o',
                     'ListConnections': '', 'GetSettings': ''}


def _responder_mal(objeto, metodo, clase):
    interfaz = dbus.PROPERTIES_IFACE if metodo in ('Get', 'GetAll') else objeto.interface
    firma_de_salida = clase.split(':', 1)[0]
    valor = RESPUESTAS_EQUIVOCADAS[clase]

    def codigo(_self, *_argumentos):
        return valor()
    objeto.AddMethod(interfaz, metodo, FIRMAS_DE_ENTRADA[metodo], firma_de_salida, codigo)


def _aplicar_respuestas_equivocadas(destino, objeto):
    for (d, metodo), clase in _gestor().respuestas_equivocadas.items():
        if d == destino:
            _responder_mal(objeto, metodo, clase)


@dbus.service.method(base.MANAGER_IFACE, in_signature='ooo', out_signature='o', async_callbacks=('contestar', 'fallar'))
def _activar_mas_tarde(self, conexion, dispositivo, especifico, contestar, fallar):
    '''ActivateConnection con una respuesta que puede llegar tarde (los métodos de dbusmock contestan
    siempre enseguida).'''
    self.call_log.append((int(time.time()), 'ActivateConnection', [conexion, dispositivo, especifico]))
    self.MethodCalled('ActivateConnection', [conexion, dispositivo, especifico])
    nm = _gestor()
    demora, crear_al_responder = nm.demora_de_respuesta

    def activar():
        try:
            return activate_connection(self, conexion, dispositivo, especifico), None
        except dbus.exceptions.DBusException as e:
            return None, e

    def responder(ruta, error):
        if error is not None:
            fallar(error)
        else:
            contestar(ruta)
        return False

    if demora == 0:
        responder(*activar())
    elif crear_al_responder:
        GLib.timeout_add(demora, lambda: responder(*activar()))
    else:
        ruta, error = activar()
        GLib.timeout_add(demora, lambda: responder(ruta, error))


def load(mock, parameters):
    parametros = dict(parameters or {})
    parametros['State'] = dbus.UInt32(parametros.get('State', base.NMState.NM_STATE_DISCONNECTED))
    base.load(mock, parametros)
    nm = _gestor()
    nm.activate_connection = activate_connection
    nm.deactivate_connection = deactivate_connection
    nm.resultado_del_marcado = ('activar', int(parametros.get('DemoraMarcadoMs', 200)),
                                MOTIVO_EL_DISPOSITIVO_SE_DESCONECTO)
    nm.marcados_pendientes = {}
    nm.estado_antes_del_marcado = None
    nm.contador_de_activas = 0
    nm.demora_de_respuesta = (0, False)
    nm.motivo_del_dispositivo = 0
    nm.anunciar_activas = True
    nm.respuestas_equivocadas = {}
    nm.methods[base.MANAGER_IFACE]['ActivateConnection'] = ('ooo', 'o', None, _activar_mas_tarde)


# El de dbusmock, que además avisa con StateChanged como NetworkManager.
@dbus.service.method(MOCK_IFACE, in_signature='u', out_signature='')
def SetGlobalConnectionState(_self, state):
    _fijar_global(state)


@dbus.service.method(MOCK_IFACE, in_signature='ssti', out_signature='o')
def AgregarConexionGuardada(self, nombre, tipo, usada, prioridad):
    '''Una conexión guardada; su uuid depende solo del nombre, así un servicio reiniciado que carga
    el mismo nombre da el mismo uuid.'''
    ajustes = {
        'connection': {
            'id': dbus.String(nombre),
            'type': dbus.String(tipo),
            'uuid': dbus.String(str(uuid.uuid5(uuid.NAMESPACE_URL, 'cronotasa-prueba:' + nombre))),
            'timestamp': dbus.UInt64(usada),
            'autoconnect': dbus.Boolean(False),
            'autoconnect-priority': dbus.Int32(prioridad),
        },
    }
    seccion = SECCIONES_POR_TIPO.get(str(tipo))
    if seccion:
        ajustes[str(tipo)] = dict(seccion)
    ruta = base.SettingsAddConnection(self, ajustes)
    _aplicar_respuestas_equivocadas('conexion', dbusmock.get_object(ruta))
    return dbus.ObjectPath(ruta)


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='o')
def AgregarConexionActivada(self, conexion):
    '''Una conexión activa ya conectada, como una hecha antes de la prueba o que sigue tras un reinicio.'''
    nm = _gestor()
    nm.contador_de_activas += 1
    return dbus.ObjectPath(base.AddActiveConnection(self, [], str(conexion), '/', str(nm.contador_de_activas),
                                                    dbus.UInt32(ACTIVA_ACTIVADA)))


@dbus.service.method(MOCK_IFACE, in_signature='suu', out_signature='')
def FijarResultadoDelMarcado(_self, resultado, demora_ms, motivo):
    if resultado not in RESULTADOS:
        raise dbus.exceptions.DBusException(f'resultado desconocido {resultado}',
                                            name='org.freedesktop.DBus.Error.InvalidArgs')
    _gestor().resultado_del_marcado = (str(resultado), int(demora_ms), int(motivo))


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='u')
def CortarLinea(_self):
    cortadas = 0
    for ruta in _rutas_activas():
        if _es_de_marcado(ruta):
            _fijar_estado_activa(ruta, ACTIVA_DESACTIVADA, MOTIVO_EL_DISPOSITIVO_SE_DESCONECTO)
            _quitar_activa(ruta)
            cortadas += 1
    if cortadas:
        _tras_cambiar_el_marcado()
    return dbus.UInt32(cortadas)


@dbus.service.method(MOCK_IFACE, in_signature='ub', out_signature='')
def DemorarRespuesta(_self, demora_ms, crear_al_responder):
    _gestor().demora_de_respuesta = (int(demora_ms), bool(crear_al_responder))


@dbus.service.method(MOCK_IFACE, in_signature='b', out_signature='')
def AnunciarActivas(_self, anunciar):
    _gestor().anunciar_activas = bool(anunciar)


@dbus.service.method(MOCK_IFACE, in_signature='sss', out_signature='')
def ResponderMal(_self, destino, metodo, clase):
    destino, metodo, clase = str(destino), str(metodo), str(clase)
    if clase not in RESPUESTAS_EQUIVOCADAS or metodo not in FIRMAS_DE_ENTRADA:
        raise dbus.exceptions.DBusException(f'respuesta equivocada desconocida {destino} {metodo} {clase}',
                                            name='org.freedesktop.DBus.Error.InvalidArgs')
    _gestor().respuestas_equivocadas[(destino, metodo)] = clase
    if destino == 'gestor':
        _responder_mal(_gestor(), metodo, clase)
    elif destino == 'ajustes':
        _responder_mal(dbusmock.get_object(base.SETTINGS_OBJ), metodo, clase)
    elif destino == 'conexion':
        ajustes = dbusmock.get_object(base.SETTINGS_OBJ)
        for ruta in ajustes.Get(base.SETTINGS_IFACE, 'Connections'):
            _responder_mal(dbusmock.get_object(str(ruta)), metodo, clase)
    elif destino.startswith('/'):
        _responder_mal(dbusmock.get_object(destino), metodo, clase)
    elif destino != 'activa':
        raise dbus.exceptions.DBusException(f'destino desconocido {destino}',
                                            name='org.freedesktop.DBus.Error.InvalidArgs')


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='')
def EmitirSenalesDeOtrosTipos(_self, activa):
    nm = _gestor()
    ac = dbusmock.get_object(str(activa))
    texto = dbus.String('nada')
    nm.EmitSignal(base.MANAGER_IFACE, 'StateChanged', 's', [texto])
    nm.EmitSignal(base.MANAGER_IFACE, 'PropertiesChanged', 's', [texto])
    nm.EmitSignal(dbus.PROPERTIES_IFACE, 'PropertiesChanged', 'sa{sv}as',
                  [base.MANAGER_IFACE, dbus.Dictionary({'State': texto, 'ActiveConnections': texto}, signature='sv'),
                   dbus.Array([], signature='s')])
    nm.EmitSignal(dbus.PROPERTIES_IFACE, 'PropertiesChanged', 'sas', [base.MANAGER_IFACE, dbus.Array([texto])])
    ac.EmitSignal(base.ACTIVE_CONNECTION_IFACE, 'StateChanged', 'ss', [texto, texto])
    ac.EmitSignal(base.ACTIVE_CONNECTION_IFACE, 'PropertiesChanged', 'as', [dbus.Array([texto])])
    ac.EmitSignal(dbus.PROPERTIES_IFACE, 'PropertiesChanged', 'sa{sv}as',
                  [base.ACTIVE_CONNECTION_IFACE, dbus.Dictionary({'State': texto, 'Devices': texto}, signature='sv'),
                   dbus.Array([], signature='s')])
    ac.EmitSignal('org.freedesktop.NetworkManager.Device', 'StateChanged', 'sss', [texto, texto, texto])
    raiz = _raiz()
    raiz.EmitSignal('org.freedesktop.DBus.ObjectManager', 'InterfacesRemoved', 'oa{sv}',
                    [dbus.ObjectPath(str(activa)),
                     dbus.Dictionary({base.ACTIVE_CONNECTION_IFACE: texto}, signature='sv')])
    raiz.EmitSignal('org.freedesktop.DBus.ObjectManager', 'InterfacesRemoved', 'os',
                    [dbus.ObjectPath(str(activa)), texto])
    raiz.EmitSignal('org.freedesktop.DBus.ObjectManager', 'InterfacesAdded', 'oa{sv}',
                    [dbus.ObjectPath(str(activa)), dbus.Dictionary({'Connection': texto}, signature='sv')])


@dbus.service.method(MOCK_IFACE, in_signature='u', out_signature='')
def FijarMotivoDelDispositivo(_self, motivo):
    _gestor().motivo_del_dispositivo = int(motivo)
