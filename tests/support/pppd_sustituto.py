#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''Un pppd de prueba para el NetworkManager real de tests/support/nm_real.py.

El núcleo de esta máquina no tiene PPP (/dev/ppp no abre), así que el pppd de verdad siempre
falla. nm_real.py monta este archivo sobre /usr/sbin/pppd, solo dentro del espacio de montajes
de NetworkManager. NetworkManager lo arranca como a pppd, con sus argumentos de siempre, y este
habla con él por la interfaz del complemento nm-pppd-plugin: org.freedesktop.NetworkManager.PPP
en la ruta que NetworkManager pasa como «ipparam» (SetState con las fases de pppd, NeedSecrets,
SetIfindex de un dispositivo tun que crea en el espacio de red de NetworkManager, SetIp4Config).

Lo que hace lo decide la contraseña de la conexión, que recibe de NeedSecrets:
  «clave-mala»   el proveedor rechaza la autenticación: termina la negociación y sale con 19
                 (lo mismo que sin contraseña, cuando NeedSecrets falla)
  «muda»         se autentica pero nunca configura la red: espera a que NetworkManager se canse
  «corta-N»      conecta y, N segundos después, el proveedor corta la línea: sale con 16
  «lenta-N»      conecta recién N segundos después de autenticarse
  cualquier otra conecta enseguida
Se pueden juntar con «+»: «lenta-2+corta-60» tarda dos segundos en conectar y corta un minuto después.
Ante SIGTERM, SIGINT o SIGHUP (NetworkManager lo termina así al desconectar) cierra la línea y
sale con 5, como pppd. Anota cada paso en $CRONOTASA_PPPD_LOG, si está definido.
'''

import fcntl
import os
import signal
import socket
import struct
import subprocess
import sys
import time

import dbus

INTERFAZ = 'org.freedesktop.NetworkManager.PPP'
SERVICIO = 'org.freedesktop.NetworkManager'

# Las fases de pppd, que el complemento pasa tal cual a SetState (NMPPPStatus).
MUERTA, INICIO, ESTABLECIENDO, AUTENTICANDO, RED, EN_MARCHA, TERMINANDO, DESCONECTANDO = 1, 2, 5, 6, 8, 9, 10, 11

# Códigos de salida de pppd.
SALIDA_PEDIDA, SALIDA_CORTE, SALIDA_AUTENTICACION = 5, 16, 19

TUNSETIFF = 0x400454CA
IFF_TUN, IFF_NO_PI = 0x0001, 0x1000

# Direcciones de documentación (TEST-NET-2): nunca salen del espacio de red de la prueba.
LOCAL, PUERTA, DNS = '198.51.100.2', '198.51.100.1', '198.51.100.53'


def anotar(*partes):
    ruta = os.environ.get('CRONOTASA_PPPD_LOG')
    if ruta:
        with open(ruta, 'a', encoding='utf-8') as f:
            print(f'{time.monotonic():.3f} [{os.getpid()}]', *partes, file=f, flush=True)


def direccion(texto):
    return dbus.UInt32(struct.unpack('=I', socket.inet_aton(texto))[0])


class Linea:
    def __init__(self, ruta):
        bus = dbus.bus.BusConnection(os.environ['DBUS_SYSTEM_BUS_ADDRESS'])
        self.ppp = dbus.Interface(bus.get_object(SERVICIO, ruta, introspect=False), INTERFAZ)
        self.tun = None

    def fase(self, fase):
        try:
            self.ppp.SetState(dbus.UInt32(fase))
        except dbus.exceptions.DBusException as e:
            # Al terminar, NetworkManager puede haber quitado ya el objeto: da igual.
            anotar('SetState', fase, 'falló:', e.get_dbus_name())

    def claves(self):
        '''La contraseña, o None si NetworkManager no la tiene (una que no se guardó).'''
        try:
            usuario, clave = self.ppp.NeedSecrets()
        except dbus.exceptions.DBusException as e:
            anotar('NeedSecrets falló:', e.get_dbus_name())
            return None
        anotar('NeedSecrets', str(usuario))
        return str(clave)

    def conectar(self):
        self.fase(RED)
        self.tun = os.open('/dev/net/tun', os.O_RDWR)
        pedido = fcntl.ioctl(self.tun, TUNSETIFF, struct.pack('16sH', b'ppp%d', IFF_TUN | IFF_NO_PI))
        nombre = pedido[:16].rstrip(b'\0').decode()
        subprocess.run(['ip', 'link', 'set', 'dev', nombre, 'up'], check=True)
        indice = socket.if_nametoindex(nombre)
        anotar('interfaz', nombre, indice)
        self.ppp.SetIfindex(dbus.Int32(indice))
        self.ppp.SetIp4Config(dbus.Dictionary({'address': direccion(LOCAL), 'prefix': dbus.UInt32(32),
                                               'gateway': direccion(PUERTA),
                                               'dns': dbus.Array([direccion(DNS)], signature='u')},
                                              signature='sv'))
        self.fase(EN_MARCHA)
        anotar('conectada')

    def terminar(self, codigo):
        '''Como pppd: termina la negociación, suelta la línea y sale.'''
        self.fase(TERMINANDO)
        self.fase(DESCONECTANDO)
        if self.tun is not None:
            os.close(self.tun)
            self.tun = None
        self.fase(MUERTA)
        anotar('sale con', codigo)
        sys.exit(codigo)


def esperar(segundos=None):
    '''Duerme hasta que pasen los segundos o llegue una señal (que termina el proceso).'''
    limite = None if segundos is None else time.monotonic() + segundos
    while limite is None or time.monotonic() < limite:
        time.sleep(0.5 if limite is None else max(0.0, min(0.5, limite - time.monotonic())))


def main():
    argumentos = sys.argv[1:]
    anotar('argumentos', ' '.join(argumentos))
    if 'ipparam' not in argumentos:
        print('pppd_sustituto: falta ipparam', file=sys.stderr)
        return 2
    linea = Linea(argumentos[argumentos.index('ipparam') + 1])

    def al_terminar(senal, _marco):
        anotar('señal', senal)
        linea.terminar(SALIDA_PEDIDA)

    for senal in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(senal, al_terminar)

    linea.fase(INICIO)
    linea.fase(ESTABLECIENDO)
    linea.fase(AUTENTICANDO)
    clave = linea.claves()
    partes = {}
    for parte in (clave or '').split('+'):
        nombre, _, valor = parte.partition('-')
        partes[nombre] = valor
    if clave is None or 'clave' in partes:
        linea.terminar(SALIDA_AUTENTICACION)
    if 'muda' in partes:
        linea.fase(RED)
        esperar()
    if 'lenta' in partes:
        esperar(float(partes['lenta']))
    linea.conectar()
    if 'corta' in partes:
        esperar(float(partes['corta']))
        anotar('el proveedor corta la línea')
        linea.terminar(SALIDA_CORTE)
    esperar()
    return 0


if __name__ == '__main__':
    sys.exit(main())
