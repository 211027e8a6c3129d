#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''El NetworkManager real de Debian, encerrado para una prueba.

Se ejecuta con /usr/bin/python3 (usa los módulos dbus de Debian) y como root.

  nm_real.py puede
      Sale con 0 si aquí se puede (root, espacios de nombres, NetworkManager, ip, /dev/net/tun);
      si no, escribe el motivo y sale con 77, el código con que ctest da una prueba por saltada.

  nm_real.py servir [--perfil JSON]... [--cableada ninguna|local|internet] [--pppd sustituto|real|ausente]
                    [--carpeta DIR]
      Arma todo y escribe, una por línea:
          direccion=<bus>        (DBUS_SYSTEM_BUS_ADDRESS para el programa)
          pid_nm=<pid>
          carpeta=<carpeta de la prueba>
          listo
      o «saltar <motivo>» y sale con 77. Después lee órdenes de su entrada, una por línea, y
      contesta cada una con una línea que empieza con «hecho» o «error»:
          reiniciar        NetworkManager termina y arranca otro en los mismos espacios («hecho pid_nm=N»)
          parar / arrancar solo una de las dos mitades
          salir            lo mismo que cerrar la entrada
      Al cerrarse su entrada, con «salir», SIGTERM, SIGINT o SIGHUP termina todo lo que arrancó y
      borra la carpeta (salvo con CRONOTASA_NM_REAL_KEEP=1). Si lo matan, todo lo que arrancó
      recibe SIGTERM igual.

  nm_real.py --direccion DIR estado
      El estado global, las conexiones activas y los dispositivos, en JSON.

Qué arma, todo dentro de la carpeta de la prueba y de espacios de nombres propios:
- un dbus-daemon privado que hace de bus del sistema (el de la máquina no se toca);
- un espacio de red y de montajes para NetworkManager, con /sys montado de nuevo y de solo
  lectura (así NetworkManager no espera a udev), un /dev propio con lo justo (null, urandom,
  net/tun…), un tmpfs en /run y, montados encima, la carpeta
  de la prueba en /run/NetworkManager, /var/lib/NetworkManager y /etc/NetworkManager y un
  archivo en /etc/resolv.conf; con --pppd sustituto, tests/support/pppd_sustituto.py sobre
  /usr/sbin/pppd, y con --pppd ausente un archivo vacío que no se puede ejecutar;
- un segundo espacio de red, el del otro extremo, unido al de NetworkManager por dos pares veth:
  «lan0» (para la conexión cableada, 192.0.2.1/24) y «dsl0» (para PPPoE); solo direcciones
  TEST-NET: nada sale de estos espacios;
- los perfiles como archivos de claves, y su última vez de uso en el archivo «timestamps» de la
  carpeta de estado (NetworkManager no deja cambiarla por D-Bus mientras funciona).

Cada --perfil es un objeto JSON: {"nombre": "Proveedor", "tipo": "pppoe"|"gsm"|"cdma"|"adsl"|
"bluetooth"|"ethernet", "clave": "...", "usada": segundos desde 1970, "prioridad": n,
"guardar_clave": true|false, "interfaz": "dsl0"}. --cableada local agrega la conexión «Cableada»
en lan0 sin puerta de enlace (el estado global queda en 60 o menos), internet con puerta de
enlace (70, con la comprobación de conectividad apagada); se activa sola al arrancar.
'''

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

import dbus

# El bus privado, los procesos que mueren con el lanzador y las órdenes por la entrada: lo mismo que
# en el lanzador del NetworkManager simulado.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# pylint: disable=wrong-import-position
from nm_simulado import (anunciar, arrancar_bus, atender_ordenes, detener, esperar_que_deje_el_bus,  # noqa: E402
                         ignorar_las_senales, lanzar, salir_con_las_senales, zombi)

AQUI = os.path.dirname(os.path.abspath(__file__))
PPPD_SUSTITUTO = os.path.join(AQUI, 'pppd_sustituto.py')
NETWORK_MANAGER = '/usr/sbin/NetworkManager'
PPPD = '/usr/sbin/pppd'
SERVICIO = 'org.freedesktop.NetworkManager'
GESTOR = '/org/freedesktop/NetworkManager'
INTERFAZ_ACTIVA = 'org.freedesktop.NetworkManager.Connection.Active'
INTERFAZ_DISPOSITIVO = 'org.freedesktop.NetworkManager.Device'

# Los dos pares veth: el extremo de NetworkManager, el del otro lado y su dirección.
LAN, LAN_OTRO, LAN_DIRECCION, LAN_PUERTA = 'lan0', 'lan0-otro', '192.0.2.1/24', '192.0.2.254'
DSL, DSL_OTRO = 'dsl0', 'dsl0-otro'

CONFIGURACION = '''[main]
plugins=keyfile
no-auto-default=*
dns=none
rc-manager=unmanaged
systemd-resolved=false
hostname-mode=none
auth-polkit=false
dhcp=internal

[keyfile]
path={conexiones}
# El tun del pppd sustituto: NetworkManager lo usa por su índice, no debe armarle una conexión propia.
unmanaged-devices=interface-name:ppp*

[connectivity]
enabled=false

[logging]
level={nivel}
'''

# Lo que tiene cada proceso de la prueba para terminar solo tras SIGTERM, antes de SIGKILL.
GRACIA = 3.0


class NoSePuede(Exception):
    '''Lo que falta en esta máquina para correr el NetworkManager real.'''


def motivo_para_no_poder():
    '''Por qué no se puede aquí, o None si se puede.'''
    if os.geteuid() != 0:
        return 'hace falta ser root para crear los espacios de nombres de NetworkManager'
    for programa in (NETWORK_MANAGER, '/usr/bin/unshare', '/usr/bin/nsenter', '/usr/sbin/ip', '/usr/bin/mount'):
        if not os.access(programa, os.X_OK):
            return f'falta {programa} (paquetes network-manager, util-linux, mount, iproute2)'
    if not os.path.exists('/dev/net/tun'):
        return 'falta /dev/net/tun, que usa el pppd sustituto'
    prueba = subprocess.run(['/usr/bin/unshare', '--net', '--mount', '--propagation', 'private', '/bin/true'],
                            capture_output=True, text=True, timeout=20, check=False)
    if prueba.returncode != 0:
        return 'no se pueden crear espacios de red y de montajes: ' + prueba.stderr.strip()
    return None


def archivo_de_claves(perfil, conexiones):
    nombre, tipo = perfil['nombre'], perfil.get('tipo', 'pppoe')
    identificador = perfil.setdefault('uuid', str(uuid.uuid5(uuid.NAMESPACE_URL, 'cronotasa-real:' + nombre)))
    clave = perfil.get('clave', 'bien')
    marca_clave = '' if perfil.get('guardar_clave', True) else 'password-flags=2\n'
    secciones = {
        'pppoe': f'[pppoe]\nusername=cliente\npassword={clave}\n{marca_clave}',
        'gsm': '[gsm]\napn=internet.prueba\nnumber=*99#\n',
        'cdma': '[cdma]\nnumber=#777\n',
        'adsl': f'[adsl]\nusername=cliente\npassword={clave}\nprotocol=pppoa\nencapsulation=vcmux\n',
        'bluetooth': '[bluetooth]\nbdaddr=00:1A:7D:DA:71:13\ntype=dun\n\n[gsm]\napn=internet.prueba\n',
        'ethernet': '',
    }
    tipo_nm = {'ethernet': '802-3-ethernet'}.get(tipo, tipo)
    interfaz = perfil.get('interfaz', DSL if tipo == 'pppoe' else None)
    texto = (f'[connection]\nid={nombre}\nuuid={identificador}\ntype={tipo_nm}\nautoconnect=false\n'
             + (f'interface-name={interfaz}\n' if interfaz else '')
             + (f'autoconnect-priority={perfil["prioridad"]}\n' if perfil.get('prioridad') else '')
             + '\n' + secciones[tipo]
             + ('\n[ipv4]\nmethod=auto\n\n[ipv6]\nmethod=ignore\n' if tipo != 'ethernet' else
                '\n[ipv4]\nmethod=disabled\n\n[ipv6]\nmethod=ignore\n'))
    ruta = os.path.join(conexiones, identificador + '.nmconnection')
    with open(ruta, 'w', encoding='utf-8') as f:
        f.write(texto)
    os.chmod(ruta, 0o600)


def cableada(modo, conexiones):
    if modo == 'ninguna':
        return None
    puerta = f'gateway={LAN_PUERTA}\n' if modo == 'internet' else ''
    identificador = str(uuid.uuid5(uuid.NAMESPACE_URL, 'cronotasa-real:Cableada'))
    ruta = os.path.join(conexiones, 'cableada.nmconnection')
    with open(ruta, 'w', encoding='utf-8') as f:
        f.write(f'[connection]\nid=Cableada\nuuid={identificador}\ntype=802-3-ethernet\ninterface-name={LAN}\n'
                f'autoconnect=true\n\n[ipv4]\nmethod=manual\naddress1={LAN_DIRECCION}\n{puerta}'
                f'\n[ipv6]\nmethod=ignore\n')
    os.chmod(ruta, 0o600)
    return identificador


class Encierro:
    '''Los procesos y la carpeta de una prueba.'''

    def __init__(self, args):
        self.args = args
        self.dir = args.carpeta or tempfile.mkdtemp(prefix='cronotasa-nm-real-')
        os.makedirs(self.dir, exist_ok=True)
        self.procesos = []  # los que no son NetworkManager, en orden de arranque
        self.nm = None
        self.proc_bus = None
        self.direccion = None
        self.bus = None
        self.red = None      # el que mantiene los espacios de NetworkManager
        self.otro = None     # el que mantiene el espacio del otro extremo
        self.uuid_cableada = None
        self.dir_bus = None
        for sub in ('run', 'lib', 'etc', 'etc/conf.d', 'etc/conexiones', 'sistema'):
            os.makedirs(os.path.join(self.dir, sub), exist_ok=True)

    def ruta(self, *partes):
        return os.path.join(self.dir, *partes)

    def _lanzar(self, nombre, cmd, **kw):
        return lanzar(cmd, self.ruta(nombre + '.log'), **kw)

    def preparar_archivos(self):
        conexiones = self.ruta('etc', 'conexiones')
        with open(self.ruta('etc', 'NetworkManager.conf'), 'w', encoding='utf-8') as f:
            f.write(CONFIGURACION.format(conexiones=conexiones,
                                         nivel='TRACE' if os.environ.get('CRONOTASA_NM_REAL_TRACE') else 'DEBUG'))
        with open(self.ruta('resolv.conf'), 'w', encoding='utf-8') as f:
            f.write('# resolv.conf de la prueba: NetworkManager no lo toca (dns=none)\n')
        usadas = []
        for perfil in self.args.perfil:
            archivo_de_claves(perfil, conexiones)
            if perfil.get('usada') is not None:
                usadas.append((perfil['uuid'], int(perfil['usada'])))
        self.uuid_cableada = cableada(self.args.cableada, conexiones)
        with open(self.ruta('lib', 'timestamps'), 'w', encoding='utf-8') as f:
            f.write('[timestamps]\n' + ''.join(f'{u}={s}\n' for u, s in usadas))
        with open(self.ruta('pppd-ausente'), 'w', encoding='utf-8'):
            pass
        os.chmod(self.ruta('pppd-ausente'), 0o644)

    def arrancar_bus(self):
        # La ruta de un enchufe Unix no puede pasar de 107 bytes: el del bus va en una carpeta corta.
        self.dir_bus = tempfile.mkdtemp(prefix='cronotasa-nm-')
        self.proc_bus, self.direccion = arrancar_bus(self.ruta('bus.conf'), os.path.join(self.dir_bus, 'bus'),
                                                     self.ruta('bus.log'))
        self.bus = dbus.bus.BusConnection(self.direccion)

    def armar_espacios(self):
        maquina = self.ruta('dev-maquina')
        os.makedirs(maquina, exist_ok=True)
        montajes = [
            'mount -t sysfs -o ro sysfs /sys',
            'mount -t tmpfs -o mode=0755 tmpfs /run',
            # Un /dev propio con lo justo: pppd crea /dev/ppp cuando no está, y no debe hacerlo en
            # el de la máquina.
            f'mount --bind /dev {maquina}',
            'mount -t tmpfs -o mode=0755 tmpfs /dev',
            'mkdir /dev/net /dev/pts /dev/shm',
            'mount -t devpts -o newinstance,ptmxmode=0666 devpts /dev/pts',
            'ln -s pts/ptmx /dev/ptmx',
            'ln -s /proc/self/fd /dev/fd',
        ] + [f'touch /dev/{n} && mount --bind {maquina}/{n} /dev/{n}'
             for n in ('null', 'zero', 'full', 'random', 'urandom', 'tty', 'net/tun')] + [
            f'umount -l {maquina}',
            'mkdir -p /run/NetworkManager',
            f'mount --bind {self.ruta("run")} /run/NetworkManager',
            f'mount --bind {self.ruta("lib")} /var/lib/NetworkManager',
            f'mount --bind {self.ruta("etc")} /etc/NetworkManager',
            f'mount --bind {self.ruta("resolv.conf")} /etc/resolv.conf',
        ]
        # Nada de cargar módulos en el núcleo de la máquina: NetworkManager lo intenta para PPP.
        for modprobe in ('/usr/sbin/modprobe', '/usr/bin/modprobe'):
            if os.path.exists(modprobe) and not os.path.islink(modprobe):
                montajes.append(f'mount --bind /bin/true {modprobe}')
        if self.args.pppd == 'sustituto':
            montajes.append(f'mount --bind {PPPD_SUSTITUTO} {PPPD}')
        elif self.args.pppd == 'ausente':
            montajes.append(f'mount --bind {self.ruta("pppd-ausente")} {PPPD}')
        if self.args.pppd != 'real' and not os.path.exists(PPPD):
            raise NoSePuede(f'falta {PPPD} (paquete ppp), sobre el que se monta el sustituto')
        # Quien sostiene los espacios: monta y se queda esperando hasta que este proceso termine.
        guion = ' && '.join(montajes) + ' && exec sleep infinity'
        self.red = self._lanzar('espacio-nm', ['/usr/bin/unshare', '--net', '--mount', '--propagation', 'private',
                                               '/bin/sh', '-c', guion])
        self.otro = self._lanzar('espacio-otro', ['/usr/bin/unshare', '--net', '/bin/sh', '-c', 'exec sleep infinity'])
        self.procesos += [self.red, self.otro]
        # Cuando sleep corre en el espacio de montajes nuevo, todo está montado.
        self._esperar_espacio(self.red, 'espacio-nm', 'mnt', 'no se pudieron armar los espacios de NetworkManager',
                              'los espacios de NetworkManager no quedaron listos')
        # El otro extremo de los veth va al espacio de `otro`: hasta que unshare lo haya creado, su pid
        # todavía está en el de la máquina, y el veth iría a parar ahí.
        self._esperar_espacio(self.otro, 'espacio-otro', 'net', 'no se pudo armar espacio-otro',
                              'espacio-otro no quedó en un espacio de red propio')
        for nm_lado, otro_lado in ((LAN, LAN_OTRO), (DSL, DSL_OTRO)):
            self._ip(self.red, 'link', 'add', nm_lado, 'type', 'veth', 'peer', 'name', otro_lado,
                     'netns', str(self.otro.pid))
            self._ip(self.otro, 'link', 'set', otro_lado, 'up')
        self._ip(self.otro, 'addr', 'add', LAN_PUERTA + '/24', 'dev', LAN_OTRO)
        self._ip(self.otro, 'link', 'set', 'lo', 'up')

    def _esperar_espacio(self, proceso, nombre, espacio, al_terminar, al_vencer):
        '''Hasta que el proceso lanzado como `nombre` corre sleep en un espacio `espacio` (mnt, net)
        que no es el de este: unshare lo creó y su guion hizo todo lo que va antes de sleep.'''
        limite = time.monotonic() + 10
        propio = os.readlink(f'/proc/self/ns/{espacio}')
        while time.monotonic() < limite:
            if proceso.poll() is not None:
                raise RuntimeError(f'{al_terminar}: ' + _leer(self.ruta(nombre + '.log')))
            try:
                if (os.readlink(f'/proc/{proceso.pid}/ns/{espacio}') != propio
                        and os.readlink(f'/proc/{proceso.pid}/exe').endswith('sleep')):
                    return
            except OSError:
                pass
            time.sleep(0.01)
        raise RuntimeError(al_vencer)

    def _terminar_lo_que_quede(self):
        '''Lo que sigue en el espacio de red de NetworkManager (un pppd que quedó de un
        NetworkManager anterior: cada uno pone a los suyos en un grupo propio).'''
        if self.red is None or self.red.poll() is not None:
            return
        try:
            espacio = os.readlink(f'/proc/{self.red.pid}/ns/net')
        except OSError:
            return
        for intento in range(2):
            quedan = []
            for entrada in os.listdir('/proc'):
                if not entrada.isdigit() or int(entrada) in (os.getpid(), self.red.pid):
                    continue
                try:
                    if os.readlink(f'/proc/{entrada}/ns/net') == espacio:
                        quedan.append(int(entrada))
                except OSError:
                    continue
            for pid in quedan:
                try:
                    os.kill(pid, signal.SIGTERM if intento == 0 else signal.SIGKILL)
                except ProcessLookupError:
                    pass
            limite = time.monotonic() + 3
            while quedan and time.monotonic() < limite:
                quedan = [p for p in quedan if os.path.exists(f'/proc/{p}') and not zombi(p)]
                time.sleep(0.02)
            if not quedan:
                return

    @staticmethod
    def _ip(dueno, *argumentos):
        resultado = subprocess.run(['/usr/bin/nsenter', '--target', str(dueno.pid), '--net', '--',
                                    '/usr/sbin/ip', *argumentos], capture_output=True, text=True, timeout=20,
                                   check=False)
        if resultado.returncode != 0:
            raise RuntimeError(f'ip {" ".join(argumentos)}: {resultado.stderr.strip()}')

    def arrancar_nm(self):
        entorno = {'PATH': '/usr/sbin:/usr/bin:/sbin:/bin', 'LANG': 'C.UTF-8',
                   'DBUS_SYSTEM_BUS_ADDRESS': self.direccion,
                   'CRONOTASA_PPPD_LOG': self.ruta('pppd.log')}
        self.nm = self._lanzar('NetworkManager', [
            '/usr/bin/nsenter', '--target', str(self.red.pid), '--net', '--mount', '--',
            NETWORK_MANAGER, '--no-daemon', '--debug',
            '--config=' + self.ruta('etc', 'NetworkManager.conf'),
            '--config-dir=' + self.ruta('etc', 'conf.d'),
            '--system-config-dir=' + self.ruta('sistema'),
            '--intern-config=' + self.ruta('lib', 'NetworkManager-intern.conf'),
            '--state-file=' + self.ruta('lib', 'NetworkManager.state'),
            '--pid-file=' + self.ruta('run', 'NetworkManager.pid')], env=entorno)
        self._esperar_arranque()

    def _esperar_arranque(self):
        '''Hasta que NetworkManager terminó de arrancar, maneja los dos veth y activó la cableada.'''
        limite = time.monotonic() + 30
        while True:
            if self.nm.poll() is not None:
                raise RuntimeError('NetworkManager terminó al arrancar: ' + _leer(self.ruta('NetworkManager.log')))
            try:
                if self._arrancado():
                    return
            except dbus.exceptions.DBusException:
                pass
            if time.monotonic() > limite:
                raise RuntimeError('NetworkManager no terminó de arrancar: ' + json.dumps(estado(self.bus)))
            time.sleep(0.02)

    def _arrancado(self):
        if not self.bus.name_has_owner(SERVICIO):
            return False
        gestor = dbus.Interface(self.bus.get_object(SERVICIO, GESTOR), dbus.PROPERTIES_IFACE)
        if gestor.Get(SERVICIO, 'Startup'):
            return False
        e = estado(self.bus)
        listos = {d['interfaz'] for d in e['dispositivos'] if d['estado'] >= 30}
        if not {LAN, DSL} <= listos:
            return False
        if self.uuid_cableada:
            return any(a['uuid'] == self.uuid_cableada and a['estado'] == 2 for a in e['activas'])
        return True

    def parar_nm(self):
        '''Como «systemctl stop NetworkManager» (KillMode=process): la señal va solo a NetworkManager;
        lo que él arrancó, como pppd, sigue, y se termina con todo lo demás al final.'''
        if self.nm is None:
            return
        self.nm.terminate()
        try:
            self.nm.wait(5)
        except subprocess.TimeoutExpired:
            self.nm.kill()
            self.nm.wait()
        self.nm = None
        esperar_que_deje_el_bus(self.bus, SERVICIO)

    def terminar(self):
        self.parar_nm()
        self._terminar_lo_que_quede()
        for proc in reversed(self.procesos):
            detener(proc, GRACIA)
        if self.bus is not None:
            self.bus.close()
        detener(self.proc_bus, GRACIA)
        if self.dir_bus:
            shutil.rmtree(self.dir_bus, ignore_errors=True)
        if os.environ.get('CRONOTASA_NM_REAL_KEEP') == '1':
            print(f'carpeta conservada: {self.dir}', file=sys.stderr)
        else:
            shutil.rmtree(self.dir, ignore_errors=True)


def _leer(ruta):
    try:
        with open(ruta, encoding='utf-8', errors='replace') as f:
            return f.read()[-3000:]
    except OSError:
        return ''


def estado(bus):
    '''El estado global, las conexiones activas y los dispositivos de NetworkManager.'''
    def propiedades(ruta, interfaz):
        return dbus.Interface(bus.get_object(SERVICIO, ruta), dbus.PROPERTIES_IFACE).GetAll(interfaz)

    gestor = propiedades(GESTOR, SERVICIO)
    activas = []
    for ruta in gestor['ActiveConnections']:
        try:
            a = propiedades(ruta, INTERFAZ_ACTIVA)
        except dbus.exceptions.DBusException:
            continue  # terminó mientras se la leía
        activas.append({'ruta': str(ruta), 'nombre': str(a['Id']), 'tipo': str(a['Type']), 'uuid': str(a['Uuid']),
                        'estado': int(a['State'])})
    dispositivos = []
    for ruta in gestor['Devices']:
        try:
            d = propiedades(ruta, INTERFAZ_DISPOSITIVO)
        except dbus.exceptions.DBusException:
            continue
        dispositivos.append({'ruta': str(ruta), 'interfaz': str(d['Interface']), 'estado': int(d['State']),
                             'motivo': int(d['StateReason'][1])})
    return {'estado': int(gestor['State']), 'activas': activas, 'dispositivos': dispositivos}


def servir(args):
    try:
        motivo = motivo_para_no_poder()
        if motivo:
            raise NoSePuede(motivo)
    except NoSePuede as e:
        print(f'saltar {e}', flush=True)
        return 77
    encierro = Encierro(args)

    def hacer(orden):
        if orden not in ('reiniciar', 'parar', 'arrancar'):
            return None
        if orden in ('reiniciar', 'parar'):
            encierro.parar_nm()
        if orden in ('reiniciar', 'arrancar') and encierro.nm is None:
            encierro.arrancar_nm()
        return f'hecho pid_nm={encierro.nm.pid if encierro.nm else 0}'

    salir_con_las_senales()
    try:
        encierro.preparar_archivos()
        encierro.arrancar_bus()
        encierro.armar_espacios()
        encierro.arrancar_nm()
        anunciar(direccion=encierro.direccion, pid_nm=encierro.nm.pid, carpeta=encierro.dir)
        atender_ordenes(hacer)
    except BrokenPipeError:
        pass
    except NoSePuede as e:
        print(f'saltar {e}', flush=True)
        return 77
    except RuntimeError as e:
        print(f'error {e}'.replace('\n', ' '), flush=True)
        print(f'nm_real.py: {e}', file=sys.stderr, flush=True)
        return 1
    finally:
        ignorar_las_senales()
        encierro.terminar()
    return 0


def main():
    parser = argparse.ArgumentParser(description='El NetworkManager real en espacios de nombres propios.')
    parser.add_argument('--direccion', help='bus de un encierro en marcha (para «estado»)')
    sub = parser.add_subparsers(dest='orden', required=True)
    sub.add_parser('puede', help='sale con 0 si se puede aquí; si no, con 77 y el motivo')
    p = sub.add_parser('servir', help='arma todo y espera órdenes en la entrada')
    p.add_argument('--perfil', action='append', type=json.loads, default=[], help='un perfil, en JSON')
    p.add_argument('--cableada', choices=['ninguna', 'local', 'internet'], default='ninguna')
    p.add_argument('--pppd', choices=['sustituto', 'real', 'ausente'], default='sustituto')
    p.add_argument('--carpeta', help='carpeta de la prueba (por omisión, una temporal nueva)')
    sub.add_parser('estado', help='el estado de NetworkManager, en JSON')
    args = parser.parse_args()
    if args.orden == 'puede':
        motivo = motivo_para_no_poder()
        if motivo:
            print(motivo)
            return 77
        return 0
    if args.orden == 'servir':
        return servir(args)
    print(json.dumps(estado(dbus.bus.BusConnection(args.direccion or os.environ['DBUS_SYSTEM_BUS_ADDRESS']))))
    return 0


if __name__ == '__main__':
    sys.exit(main())
