#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''Un bus D-Bus privado con un NetworkManager simulado, para las pruebas y la demostración.

Se ejecuta con /usr/bin/python3 (usa los módulos dbus, gi y dbusmock de Debian).

  nm_simulado.py servir [--sin-servicio] [--estado N] [--conexion NOMBRE [--tipo gsm]]
                        [--demora-marcado-ms MS]
      Arranca un dbus-daemon privado y en él el NetworkManager de dbusmock (con la plantilla
      nm_marcado.py, junto a este archivo); después escribe, una por línea:
          direccion=<dirección del bus>   (para un programa, como DBUS_SYSTEM_BUS_ADDRESS)
          pid_bus=<pid>
          pid_servicio=<pid>              (0 con --sin-servicio)
          listo
      y se queda leyendo órdenes de su entrada, y contesta cada una con una línea que empieza con
      «hecho» o «error»:
          parar-servicio     el NetworkManager simulado deja el bus (su proceso termina)
          arrancar-servicio  uno nuevo toma el nombre otra vez (contesta «hecho pid_servicio=<pid>»)
          salir              lo mismo que cerrar la entrada
      Al cerrarse la entrada, con «salir», SIGTERM, SIGINT o SIGHUP termina los dos procesos y borra
      su carpeta temporal. Los dos terminan también si matan a este.

  nm_simulado.py [--direccion DIR] agregar-conexion NOMBRE [--tipo gsm] [--usada T] [--prioridad P]
  nm_simulado.py [--direccion DIR] cortar-linea     la línea de marcado se corta, como con un módem que falla
  nm_simulado.py [--direccion DIR] fijar-marcado RESULTADO [--demora-ms MS] [--motivo M]
      lo que harán los marcados siguientes: activar, fallar o trabarse
  nm_simulado.py [--direccion DIR] demorar-respuesta MS [--crear-al-responder]
      ActivateConnection contesta MS milisegundos tarde; la conexión activa se crea enseguida,
      como en NetworkManager, o con --crear-al-responder recién al contestar
  nm_simulado.py [--direccion DIR] estado           el estado global y las conexiones activas
      Hablan con una simulación en marcha; DIR es $DBUS_SYSTEM_BUS_ADDRESS si falta.

Lo que hace cualquier lanzador de estos (el bus privado, los procesos que mueren con él, las órdenes
por la entrada) está aquí, y nm_real.py lo importa.
'''

import argparse
import ctypes
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import dbus

SERVICIO = 'org.freedesktop.NetworkManager'
RUTA_RAIZ = '/org/freedesktop'
RUTA_GESTOR = '/org/freedesktop/NetworkManager'
INTERFAZ_MOCK = 'org.freedesktop.DBus.Mock'
PLANTILLA = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'nm_marcado.py')
PYTHON = '/usr/bin/python3'

# Un bus privado de la clase dada ({tipo}: system o session) que cualquiera en él puede usar del todo.
CONFIGURACION_BUS = '''<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>{tipo}</type>
  <listen>unix:path={enchufe}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
'''


def morir_con_el_padre():
    '''Corre en el hijo antes de exec: recibe SIGTERM cuando termina este lanzador, termine como termine.'''
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGTERM)


def lanzar(cmd, registro=None, **kw):
    '''Arranca cmd en una sesión propia (encabeza su grupo de procesos) que muere con este lanzador;
    su salida y su error van al archivo `registro`, o a ninguna parte. La entrada, si no se da otra, es
    /dev/null.'''
    salida = open(registro, 'ab') if registro else subprocess.DEVNULL  # pylint: disable=consider-using-with
    try:
        return subprocess.Popen(cmd, stdin=kw.pop('stdin', subprocess.DEVNULL), stdout=kw.pop('stdout', salida),
                                stderr=salida, start_new_session=True, preexec_fn=morir_con_el_padre, **kw)
    finally:
        if registro:
            salida.close()


def detener(proc, gracia=2.0):
    '''Termina un proceso arrancado en una sesión propia: SIGTERM a su grupo, SIGKILL pasada la gracia.'''
    if proc is None or proc.poll() is not None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        proc.wait(gracia)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()


def arrancar_bus(config, enchufe, registro=None):
    '''Un dbus-daemon privado que hace de bus del sistema, escuchando en `enchufe`, con su configuración
    escrita en `config`. Devuelve el proceso y la dirección que anunció.'''
    with open(config, 'w', encoding='utf-8') as f:
        f.write(CONFIGURACION_BUS.format(tipo='system', enchufe=enchufe))
    proc = lanzar(['dbus-daemon', '--config-file=' + config, '--nofork', '--print-address=1'], registro,
                  stdout=subprocess.PIPE)
    listo, _, _ = select.select([proc.stdout], [], [], 10)
    linea = proc.stdout.readline().decode().strip() if listo else ''
    if not linea:
        detener(proc)
        raise RuntimeError('dbus-daemon no arrancó')
    return proc, linea


def zombi(pid):
    '''Si el proceso ya terminó (zombi o muerto, o ya no está) aunque nadie lo haya recogido.'''
    try:
        with open(f'/proc/{pid}/stat', encoding='ascii', errors='replace') as f:
            return f.read().rsplit(')', 1)[1].split()[0] in 'ZX'
    except OSError:
        return True


def esperar_que_deje_el_bus(bus, nombre, plazo=5):
    '''Hasta que nadie tiene `nombre` en el bus (el servicio que se paró lo soltó), o pasado el plazo.'''
    limite = time.monotonic() + plazo
    while bus.name_has_owner(nombre) and time.monotonic() < limite:
        time.sleep(0.02)


SENALES = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)


def salir_con_las_senales():
    '''SIGTERM, SIGINT y SIGHUP salen por SystemExit, así corre la limpieza de los `finally`.'''
    def al_recibir(_senal, _marco):
        raise SystemExit(0)

    for s in SENALES:
        signal.signal(s, al_recibir)


def ignorar_las_senales():
    '''Una señal durante la limpieza no debe cortarla y dejar atrás la carpeta de los demonios.'''
    for s in SENALES:
        signal.signal(s, signal.SIG_IGN)


def anunciar(**valores):
    '''Cada «clave=valor» en su línea y después «listo»: lo que leen de un lanzador los ayudantes de las
    pruebas antes de usar lo que arrancó.'''
    for clave, valor in valores.items():
        print(f'{clave}={valor}')
    print('listo', flush=True)


def atender_ordenes(hacer):
    '''Lee órdenes de la entrada, una por línea, hasta «salir» o hasta que se cierre. `hacer(orden)`
    devuelve la línea de respuesta, o None para una orden que no conoce; lo que falle se contesta con
    «error» y el motivo, en una sola línea.'''
    for linea in sys.stdin:
        orden = linea.strip()
        if orden == 'salir':
            break
        if not orden:
            continue
        try:
            respuesta = hacer(orden)
            print(f'error orden desconocida {orden}' if respuesta is None else respuesta, flush=True)
        except Exception as e:  # pylint: disable=broad-except
            print(f'error {e}'.replace('\n', ' '), flush=True)


class Simulacion:
    def __init__(self, args):
        self.args = args
        self.dir = tempfile.mkdtemp(prefix='cronotasa-bus-')
        self.proc_bus = None
        self.proc_servicio = None
        self.direccion = None
        self.bus = None

    def arrancar_bus(self):
        self.proc_bus, self.direccion = arrancar_bus(os.path.join(self.dir, 'bus.conf'), os.path.join(self.dir, 'bus'))
        self.bus = dbus.bus.BusConnection(self.direccion)

    def arrancar_servicio(self):
        parametros = {'State': self.args.estado, 'DemoraMarcadoMs': self.args.demora_marcado_ms}
        entorno = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.direccion)
        entorno.pop('DBUS_SESSION_BUS_ADDRESS', None)
        self.proc_servicio = lanzar(
            [PYTHON, '-m', 'dbusmock', '--system', '--template', PLANTILLA, '-p', json.dumps(parametros)],
            os.path.join(self.dir, 'mock.log'), env=entorno)
        limite = time.monotonic() + 15
        while not self.bus.name_has_owner(SERVICIO):
            if self.proc_servicio.poll() is not None or time.monotonic() > limite:
                with open(os.path.join(self.dir, 'mock.log'), encoding='utf-8', errors='replace') as f:
                    raise RuntimeError('dbusmock no arrancó:\n' + f.read())
            time.sleep(0.02)

    def parar_servicio(self):
        detener(self.proc_servicio)
        self.proc_servicio = None
        esperar_que_deje_el_bus(self.bus, SERVICIO)

    def terminar(self):
        detener(self.proc_servicio)
        detener(self.proc_bus)
        shutil.rmtree(self.dir, ignore_errors=True)


def servir(args):
    sim = Simulacion(args)

    def hacer(orden):
        if orden == 'parar-servicio':
            sim.parar_servicio()
            return 'hecho'
        if orden == 'arrancar-servicio':
            if sim.proc_servicio is None:
                sim.arrancar_servicio()
            return f'hecho pid_servicio={sim.proc_servicio.pid}'
        return None

    salir_con_las_senales()
    try:
        sim.arrancar_bus()
        if not args.sin_servicio:
            sim.arrancar_servicio()
            if args.conexion:
                simulacion(sim.bus).AgregarConexionGuardada(args.conexion, args.tipo, dbus.UInt64(int(time.time())),
                                                            dbus.Int32(0))
        anunciar(direccion=sim.direccion, pid_bus=sim.proc_bus.pid,
                 pid_servicio=sim.proc_servicio.pid if sim.proc_servicio else 0)
        atender_ordenes(hacer)
    except BrokenPipeError:
        pass
    except RuntimeError as e:
        print(f'error {e}', file=sys.stderr, flush=True)
        return 1
    finally:
        ignorar_las_senales()
        sim.terminar()
    return 0


def conectar(args):
    direccion = args.direccion or os.environ.get('DBUS_SYSTEM_BUS_ADDRESS')
    if not direccion:
        sys.exit('nm_simulado.py: falta la dirección del bus (--direccion o DBUS_SYSTEM_BUS_ADDRESS)')
    return dbus.bus.BusConnection(direccion)


def simulacion(bus):
    return dbus.Interface(bus.get_object(SERVICIO, RUTA_RAIZ), INTERFAZ_MOCK)


def mostrar_estado(bus):
    propiedades = dbus.Interface(bus.get_object(SERVICIO, RUTA_GESTOR), dbus.PROPERTIES_IFACE)
    print(f'estado={int(propiedades.Get(SERVICIO, "State"))}')
    for ruta in propiedades.Get(SERVICIO, 'ActiveConnections'):
        activa = dbus.Interface(bus.get_object(SERVICIO, ruta), dbus.PROPERTIES_IFACE)
        interfaz = 'org.freedesktop.NetworkManager.Connection.Active'
        print(f'activa={ruta} nombre={activa.Get(interfaz, "Id")} tipo={activa.Get(interfaz, "Type")} '
              f'estado={int(activa.Get(interfaz, "State"))}')


def main():
    parser = argparse.ArgumentParser(description='Un bus D-Bus privado con un NetworkManager simulado.')
    parser.add_argument('--direccion', help='el bus de una simulación en marcha (si falta: $DBUS_SYSTEM_BUS_ADDRESS)')
    sub = parser.add_subparsers(dest='orden', required=True)

    p = sub.add_parser('servir', help='arranca el bus y el servicio, y sigue hasta que se cierre la entrada')
    p.add_argument('--sin-servicio', action='store_true', help='solo el bus, sin NetworkManager')
    p.add_argument('--estado', type=int, default=20, help='el State global del comienzo (20, desconectado, si falta)')
    p.add_argument('--conexion', help='agrega una conexión de marcado guardada con este nombre')
    p.add_argument('--tipo', default='gsm', help='el tipo de esa conexión (gsm si falta)')
    p.add_argument('--demora-marcado-ms', type=int, default=200, help='lo que tarda un marcado (200 si falta)')

    p = sub.add_parser('agregar-conexion', help='agrega una conexión guardada')
    p.add_argument('nombre')
    p.add_argument('--tipo', default='gsm')
    p.add_argument('--usada', type=int, default=None, help='el último uso, en segundos desde 1970 (ahora si falta)')
    p.add_argument('--prioridad', type=int, default=0, help='autoconnect-priority')

    sub.add_parser('cortar-linea', help='corta cada línea de marcado')

    p = sub.add_parser('fijar-marcado', help='lo que harán los marcados siguientes')
    p.add_argument('resultado', choices=['activar', 'fallar', 'trabarse'])
    p.add_argument('--demora-ms', type=int, default=200)
    p.add_argument('--motivo', type=int, default=3, help='el motivo de NetworkManager al fallar')

    p = sub.add_parser('demorar-respuesta', help='ActivateConnection contesta tarde')
    p.add_argument('demora_ms', type=int)
    p.add_argument('--crear-al-responder', action='store_true', help='la conexión activa aparece al contestar')

    sub.add_parser('estado', help='escribe el estado global y las conexiones activas')

    args = parser.parse_args()
    if args.orden == 'servir':
        return servir(args)

    bus = conectar(args)
    try:
        if args.orden == 'agregar-conexion':
            usada = int(time.time()) if args.usada is None else args.usada
            print(simulacion(bus).AgregarConexionGuardada(args.nombre, args.tipo, dbus.UInt64(usada),
                                                          dbus.Int32(args.prioridad)))
        elif args.orden == 'cortar-linea':
            print(f'cortadas={int(simulacion(bus).CortarLinea())}')
        elif args.orden == 'fijar-marcado':
            simulacion(bus).FijarResultadoDelMarcado(args.resultado, dbus.UInt32(args.demora_ms),
                                                     dbus.UInt32(args.motivo))
        elif args.orden == 'demorar-respuesta':
            simulacion(bus).DemorarRespuesta(dbus.UInt32(args.demora_ms), dbus.Boolean(args.crear_al_responder))
        elif args.orden == 'estado':
            mostrar_estado(bus)
    except dbus.exceptions.DBusException as e:
        print(f'nm_simulado.py: {e.get_dbus_message()}', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
