#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''A private D-Bus bus with a simulated NetworkManager on it, for tests and the demo.

Run it with /usr/bin/python3 (it needs Debian's dbus, gi and dbusmock modules).

  nm_mock.py serve [--no-service] [--state N] [--connection NAME [--type gsm]] [--dial-delay-ms MS]
      Starts a private dbus-daemon and dbusmock's NetworkManager (template nm_dialup.py beside this
      file) on it, then prints, one per line:
          address=<bus address>      (give it to a program as DBUS_SYSTEM_BUS_ADDRESS)
          bus_pid=<pid>
          mock_pid=<pid>             (0 with --no-service)
          ready
      and stays in the foreground reading commands from its standard input, answering each with
      one line starting with "ok" or "error":
          stop-service     the simulated NetworkManager leaves the bus (its process ends)
          start-service    a fresh one takes the name again (answer: "ok mock_pid=<pid>")
          quit             same as closing standard input
      On end of input, "quit", SIGTERM, SIGINT or SIGHUP it stops both processes and removes its
      temporary directory. Both processes also end if this one is killed.

  nm_mock.py [--address ADDR] add-connection NAME [--type gsm] [--timestamp T] [--priority P]
  nm_mock.py [--address ADDR] drop-line            the dial-up line drops, as with a failing modem
  nm_mock.py [--address ADDR] set-dial OUTCOME [--delay-ms MS] [--reason R]   activate|fail|hang
  nm_mock.py [--address ADDR] set-answer-delay MS [--create-at-answer]
      ActivateConnection contesta MS milisegundos tarde; la conexión activa se crea enseguida,
      como en NetworkManager, o con --create-at-answer recién al contestar
  nm_mock.py [--address ADDR] state                global state and active connections
      Talk to a running simulation; ADDR defaults to $DBUS_SYSTEM_BUS_ADDRESS.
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

NM_NAME = 'org.freedesktop.NetworkManager'
MAIN_OBJ = '/org/freedesktop'
MANAGER_OBJ = '/org/freedesktop/NetworkManager'
MOCK_IFACE = 'org.freedesktop.DBus.Mock'
TEMPLATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'nm_dialup.py')
PYTHON = '/usr/bin/python3'

# A private bus of the given type ({type}: system or session) that anyone on it may use fully.
BUS_CONFIG = '''<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>{type}</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
'''


def die_with_parent():
    '''Runs in the child before exec: it gets SIGTERM when this launcher ends, however it ends.'''
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGTERM)


def stop(proc, grace=2.0):
    '''Ends a process started in a session of its own: SIGTERM to its group, SIGKILL after grace.'''
    if proc is None or proc.poll() is not None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()


class Simulation:
    def __init__(self, args):
        self.args = args
        self.dir = tempfile.mkdtemp(prefix='cronotasa-bus-')
        self.bus_proc = None
        self.mock_proc = None
        self.address = None
        self.bus = None

    def start_bus(self):
        config = os.path.join(self.dir, 'bus.conf')
        with open(config, 'w', encoding='utf-8') as f:
            f.write(BUS_CONFIG.format(type='system', socket=os.path.join(self.dir, 'bus')))
        self.bus_proc = subprocess.Popen(
            ['dbus-daemon', '--config-file=' + config, '--nofork', '--print-address=1'],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            start_new_session=True, preexec_fn=die_with_parent)
        ready, _, _ = select.select([self.bus_proc.stdout], [], [], 10)
        line = self.bus_proc.stdout.readline().decode().strip() if ready else ''
        if not line:
            raise RuntimeError('dbus-daemon did not start')
        self.address = line
        self.bus = dbus.bus.BusConnection(self.address)

    def start_service(self):
        parameters = {'State': self.args.state, 'DialDelayMs': self.args.dial_delay_ms}
        env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.address)
        env.pop('DBUS_SESSION_BUS_ADDRESS', None)
        log = open(os.path.join(self.dir, 'mock.log'), 'ab')  # pylint: disable=consider-using-with
        self.mock_proc = subprocess.Popen(
            [PYTHON, '-m', 'dbusmock', '--system', '--template', TEMPLATE, '-p', json.dumps(parameters)],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log, env=env,
            start_new_session=True, preexec_fn=die_with_parent)
        log.close()
        deadline = time.monotonic() + 15
        while not self.bus.name_has_owner(NM_NAME):
            if self.mock_proc.poll() is not None or time.monotonic() > deadline:
                with open(os.path.join(self.dir, 'mock.log'), encoding='utf-8', errors='replace') as f:
                    raise RuntimeError('dbusmock did not start:\n' + f.read())
            time.sleep(0.02)

    def stop_service(self):
        stop(self.mock_proc)
        self.mock_proc = None
        deadline = time.monotonic() + 5
        while self.bus.name_has_owner(NM_NAME) and time.monotonic() < deadline:
            time.sleep(0.02)

    def stop(self):
        stop(self.mock_proc)
        stop(self.bus_proc)
        shutil.rmtree(self.dir, ignore_errors=True)


def serve(args):
    sim = Simulation(args)

    def on_signal(_signum, _frame):
        raise SystemExit(0)

    for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(s, on_signal)
    try:
        sim.start_bus()
        if not args.no_service:
            sim.start_service()
            if args.connection:
                mock(sim.bus).AddSavedConnection(args.connection, args.type, dbus.UInt64(int(time.time())),
                                                 dbus.Int32(0))
        print(f'address={sim.address}')
        print(f'bus_pid={sim.bus_proc.pid}')
        print(f'mock_pid={sim.mock_proc.pid if sim.mock_proc else 0}')
        print('ready', flush=True)
        for line in sys.stdin:
            command = line.strip()
            try:
                if command == 'quit':
                    break
                if command == 'stop-service':
                    sim.stop_service()
                    print('ok', flush=True)
                elif command == 'start-service':
                    if sim.mock_proc is None:
                        sim.start_service()
                    print(f'ok mock_pid={sim.mock_proc.pid}', flush=True)
                elif command:
                    print(f'error unknown command {command}', flush=True)
            except Exception as e:  # pylint: disable=broad-except
                print(f'error {e}'.replace('\n', ' '), flush=True)
    except BrokenPipeError:
        pass
    except RuntimeError as e:
        print(f'error {e}', file=sys.stderr, flush=True)
        return 1
    finally:
        # A signal during the clean-up must not cut it short and leave the daemons' directory behind.
        for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(s, signal.SIG_IGN)
        sim.stop()
    return 0


def connect(args):
    address = args.address or os.environ.get('DBUS_SYSTEM_BUS_ADDRESS')
    if not address:
        sys.exit('nm_mock.py: no bus address (use --address or DBUS_SYSTEM_BUS_ADDRESS)')
    return dbus.bus.BusConnection(address)


def mock(bus):
    return dbus.Interface(bus.get_object(NM_NAME, MAIN_OBJ), MOCK_IFACE)


def show_state(bus):
    props = dbus.Interface(bus.get_object(NM_NAME, MANAGER_OBJ), dbus.PROPERTIES_IFACE)
    print(f'state={int(props.Get(NM_NAME, "State"))}')
    for path in props.Get(NM_NAME, 'ActiveConnections'):
        ac = dbus.Interface(bus.get_object(NM_NAME, path), dbus.PROPERTIES_IFACE)
        iface = 'org.freedesktop.NetworkManager.Connection.Active'
        print(f'active={path} id={ac.Get(iface, "Id")} type={ac.Get(iface, "Type")} '
              f'state={int(ac.Get(iface, "State"))}')


def main():
    parser = argparse.ArgumentParser(description='Private D-Bus bus with a simulated NetworkManager.')
    parser.add_argument('--address', help='bus of a running simulation (default: $DBUS_SYSTEM_BUS_ADDRESS)')
    sub = parser.add_subparsers(dest='command', required=True)

    p = sub.add_parser('serve', help='start the bus and the service, stay until standard input ends')
    p.add_argument('--no-service', action='store_true', help='only the bus, no NetworkManager on it')
    p.add_argument('--state', type=int, default=20, help='initial global State (default 20, disconnected)')
    p.add_argument('--connection', help='add one saved dial-up connection with this name')
    p.add_argument('--type', default='gsm', help='type of that connection (default gsm)')
    p.add_argument('--dial-delay-ms', type=int, default=200, help='how long dialing takes (default 200)')

    p = sub.add_parser('add-connection', help='add a saved connection')
    p.add_argument('name')
    p.add_argument('--type', default='gsm')
    p.add_argument('--timestamp', type=int, default=None, help='last use, seconds since 1970 (default now)')
    p.add_argument('--priority', type=int, default=0, help='autoconnect-priority')

    sub.add_parser('drop-line', help='drop every dial-up line')

    p = sub.add_parser('set-dial', help='what the next dials do')
    p.add_argument('outcome', choices=['activate', 'fail', 'hang'])
    p.add_argument('--delay-ms', type=int, default=200)
    p.add_argument('--reason', type=int, default=3, help='NetworkManager reason when failing')

    p = sub.add_parser('set-answer-delay', help='ActivateConnection contesta tarde')
    p.add_argument('delay_ms', type=int)
    p.add_argument('--create-at-answer', action='store_true', help='la conexión activa aparece al contestar')

    sub.add_parser('state', help='print the global state and the active connections')

    args = parser.parse_args()
    if args.command == 'serve':
        return serve(args)

    bus = connect(args)
    try:
        if args.command == 'add-connection':
            stamp = int(time.time()) if args.timestamp is None else args.timestamp
            print(mock(bus).AddSavedConnection(args.name, args.type, dbus.UInt64(stamp), dbus.Int32(args.priority)))
        elif args.command == 'drop-line':
            print(f'dropped={int(mock(bus).DropLine())}')
        elif args.command == 'set-dial':
            mock(bus).SetDialOutcome(args.outcome, dbus.UInt32(args.delay_ms), dbus.UInt32(args.reason))
        elif args.command == 'set-answer-delay':
            mock(bus).SetAnswerDelay(dbus.UInt32(args.delay_ms), dbus.Boolean(args.create_at_answer))
        elif args.command == 'state':
            show_state(bus)
    except dbus.exceptions.DBusException as e:
        print(f'nm_mock.py: {e.get_dbus_message()}', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
