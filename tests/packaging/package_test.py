#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''What `cmake --install` and the Debian package put on a machine, and the installed program at work.

  package_test.py tree      --build-dir B --source-dir S
      `cmake --install` into a temporary prefix: exactly the expected files, a valid desktop entry
      whose command and icon exist, the theme icons the same pictures as the window's.
  package_test.py deb       --build-dir B --source-dir S --version V
      CPack builds the .deb in a temporary directory: its paths, owners and modes, its control
      fields, and a Depends that names exactly the packages of the libraries the program links.
  package_test.py installed --build-dir B --source-dir S --version V
      Only with CI=true (a disposable machine; otherwise it exits 77, skipped): installs the .deb
      system-wide, starts /usr/bin/cronotasa under a private Xvfb with a private session bus and a
      simulated NetworkManager, answers the two first-run price prompts, checks that net.cfg landed
      in the user's data directory, ends the program and removes the package again.

Run it with /usr/bin/python3.
'''

import argparse
import ctypes
import glob
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# The process helpers of the simulated NetworkManager: from the source tree in tests/support, and
# side by side with this script in the unprivileged user's copies.
sys.path[:0] = [os.path.dirname(os.path.abspath(__file__)),
                os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support')]
from nm_mock import die_with_parent, stop  # noqa: E402  pylint: disable=wrong-import-position

SKIPPED = 77
PACKAGE = 'cronotasa'
SIZES = (16, 32, 48, 256)
UNPRIVILEGED = 65534  # nobody/nogroup: root could write next to /usr/bin/cronotasa
PYTHON = '/usr/bin/python3'

# Relative to the install prefix.
EXPECTED_FILES = {
    'bin/cronotasa',
    'share/applications/cronotasa.desktop',
    'share/icons/hicolor/scalable/apps/cronotasa.svg',
    *(f'share/icons/hicolor/{s}x{s}/apps/cronotasa.png' for s in SIZES),
}
EXPECTED_TARIFF = b'0.0125,0.0118\r\n'


class Failures:
    def __init__(self):
        self.items = []

    def check(self, condition, message):
        if not condition:
            self.items.append(message)
        return condition

    def report(self):
        for item in self.items:
            print(f'FAIL: {item}', file=sys.stderr)
        return 1 if self.items else 0


def run(cmd, **kwargs):
    '''Runs a command to its end; its output goes into the exception when it fails.'''
    result = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise RuntimeError(f'{" ".join(cmd)} exited with {result.returncode}:\n{result.stdout}{result.stderr}')
    return result.stdout


def ancestors(paths):
    dirs = set()
    for p in paths:
        parent = os.path.dirname(p)
        while parent:
            dirs.add(parent)
            parent = os.path.dirname(parent)
    return dirs


def listing(root):
    files, dirs = set(), set()
    for current, subdirs, names in os.walk(root):
        rel = os.path.relpath(current, root)
        for d in subdirs:
            dirs.add(os.path.normpath(os.path.join(rel, d)))
        for n in names:
            files.add(os.path.normpath(os.path.join(rel, n)))
    return files, dirs


def read_desktop_entry(path):
    entry, group = {}, None
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if line.startswith('['):
                group = line
            elif group == '[Desktop Entry]' and '=' in line and not line.startswith('#'):
                key, value = line.split('=', 1)
                entry[key.strip()] = value.strip()
    return entry


def read_png(path):
    '''Width, height and RGBA rows of an 8-bit, non-interlaced RGB or RGBA PNG.'''
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(f'{path}: not a PNG')
    pos, idat, header = 8, b'', None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f'{path}: only 8-bit non-interlaced RGB/RGBA is read here')
    channels = 4 if colour == 6 else 3
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line) if channels == 4 else
                    b''.join(bytes(line[i:i + 3]) + b'\xff' for i in range(0, stride, 3)))
        previous = line
    return width, height, rows


def mean_difference(rows_a, rows_b):
    total = count = 0
    for ra, rb in zip(rows_a, rows_b):
        total += sum(abs(x - y) for x, y in zip(ra, rb))
        count += len(ra)
    return total / count


def check_installed_tree(fails, prefix, source_dir):
    '''What a prefix holds after installing: shared by `cmake --install` and the extracted .deb.'''
    files, dirs = listing(prefix)
    fails.check(files == EXPECTED_FILES,
                f'installed files differ: missing {sorted(EXPECTED_FILES - files)}, '
                f'unexpected {sorted(files - EXPECTED_FILES)}')
    fails.check(dirs == ancestors(EXPECTED_FILES), f'unexpected directories: {sorted(dirs - ancestors(EXPECTED_FILES))}')

    program = os.path.join(prefix, 'bin', PACKAGE)
    fails.check(os.access(program, os.X_OK), f'{program} is not executable')

    desktop = os.path.join(prefix, 'share/applications/cronotasa.desktop')
    if not fails.check(os.path.isfile(desktop), 'no desktop entry installed'):
        return
    result = subprocess.run(['desktop-file-validate', desktop], capture_output=True, text=True)
    fails.check(result.returncode == 0 and not (result.stdout + result.stderr).strip(),
                f'desktop-file-validate: {result.stdout}{result.stderr}')
    entry = read_desktop_entry(desktop)
    fails.check(entry.get('Name') == 'Cronotasa', f'Name is {entry.get("Name")!r}')
    fails.check({'Network', 'Dialup'} <= set(entry.get('Categories', '').split(';')),
                f'Categories is {entry.get("Categories")!r}')
    fails.check(entry.get('Exec', '').split(' ')[0] == PACKAGE and os.path.isfile(program),
                f'Exec {entry.get("Exec")!r} does not start the installed program')
    icon = entry.get('Icon', '')
    themed = glob.glob(os.path.join(prefix, 'share/icons/hicolor/*/apps', icon + '.*'))
    fails.check(len(themed) == len(SIZES) + 1, f'Icon {icon!r} is not the installed theme icon')

    # The theme icon must be the picture the window and the notification area carry.
    icons = os.path.join(source_dir, 'ui/recursos/iconos')
    for size in SIZES:
        installed = os.path.join(prefix, f'share/icons/hicolor/{size}x{size}/apps/cronotasa.png')
        if not os.path.isfile(installed):
            continue
        width, height, _ = read_png(installed)
        fails.check((width, height) == (size, size), f'{size}x{size} icon is {width}x{height}')
        with open(installed, 'rb') as a, open(os.path.join(icons, f'cronotasa-{size}.png'), 'rb') as b:
            fails.check(a.read() == b.read(), f'{size}x{size} icon is not the program\'s own')
    svg = os.path.join(prefix, 'share/icons/hicolor/scalable/apps/cronotasa.svg')
    if os.path.isfile(svg):
        with open(svg, 'rb') as a, open(os.path.join(icons, 'cronotasa.svg'), 'rb') as b:
            fails.check(a.read() == b.read(), 'scalable icon is not the program\'s own')


def check_pngs_render_the_svg(fails, source_dir, scratch):
    '''The PNGs must be renderings of the SVG, or the menu and the window show different pictures.'''
    icons = os.path.join(source_dir, 'ui/recursos/iconos')
    for size in SIZES:
        rendered = os.path.join(scratch, f'rendered-{size}.png')
        run(['rsvg-convert', '-w', str(size), '-h', str(size), os.path.join(icons, 'cronotasa.svg'), '-o', rendered])
        _, _, want = read_png(rendered)
        _, _, have = read_png(os.path.join(icons, f'cronotasa-{size}.png'))
        difference = mean_difference(want, have)
        fails.check(difference < 1.0,
                    f'cronotasa-{size}.png is not the SVG rendered (mean difference {difference:.1f}; run scripts/icons)')


def tree(args):
    fails = Failures()
    with tempfile.TemporaryDirectory(prefix='cronotasa-install-') as scratch:
        prefix = os.path.join(scratch, 'usr')
        run(['cmake', '--install', args.build_dir, '--prefix', prefix])
        check_installed_tree(fails, prefix, args.source_dir)
        check_pngs_render_the_svg(fails, args.source_dir, scratch)
    return fails.report()


def build_deb(args, directory):
    run(['cpack', '--config', os.path.join(args.build_dir, 'CPackConfig.cmake'), '-B', directory])
    debs = glob.glob(os.path.join(directory, '*.deb'))
    if len(debs) != 1:
        raise RuntimeError(f'cpack made {debs}, not one .deb')
    return debs[0]


def owning_package(path):
    '''The installed package that holds a library; the same file may be listed under /lib or /usr/lib.'''
    candidates = [path]
    if path.startswith('/usr/'):
        candidates.append(path[len('/usr'):])
    else:
        candidates.append('/usr' + path)
    for candidate in candidates:
        result = subprocess.run(['dpkg-query', '-S', candidate], capture_output=True, text=True)
        if result.returncode == 0:
            return result.stdout.split(':')[0].strip()
    raise RuntimeError(f'no installed package holds {path}')


def linked_packages(program):
    needed = re.findall(r'\(NEEDED\)\s+Shared library: \[([^\]]+)\]', run(['readelf', '-d', program]))
    resolved = dict(re.findall(r'^\s*(\S+) => (/\S+)', run(['ldd', program]), re.M))
    return {owning_package(resolved[name]) for name in needed}


def deb(args):
    fails = Failures()
    arch = run(['dpkg', '--print-architecture']).strip()
    with tempfile.TemporaryDirectory(prefix='cronotasa-deb-') as scratch:
        path = build_deb(args, scratch)
        fails.check(os.path.basename(path) == f'{PACKAGE}_{args.version}_{arch}.deb', f'file name {path}')

        entries = {}
        for line in run(['dpkg-deb', '-c', path]).splitlines():
            mode, owner, _size, _date, _time, name = line.split(None, 5)
            entries[name] = (mode, owner)
        entries.pop('./', None)
        expected = {f'./usr/{f}' for f in EXPECTED_FILES} | {f'./usr/{d}/' for d in ancestors(EXPECTED_FILES)} | {'./usr/'}
        fails.check(set(entries) == expected,
                    f'package contents differ: missing {sorted(expected - set(entries))}, '
                    f'unexpected {sorted(set(entries) - expected)}')
        for name, (mode, owner) in sorted(entries.items()):
            want = 'drwxr-xr-x' if name.endswith('/') else '-rwxr-xr-x' if name == './usr/bin/cronotasa' else '-rw-r--r--'
            fails.check((mode, owner) == (want, 'root/root'), f'{name} is {mode} {owner}, not {want} root/root')

        fields = {f: run(['dpkg-deb', '-f', path, f]).strip()
                  for f in ('Package', 'Version', 'Architecture', 'Section', 'Maintainer', 'Description', 'Depends')}
        fails.check(fields['Package'] == PACKAGE, f'Package: {fields["Package"]}')
        fails.check(fields['Version'] == args.version, f'Version {fields["Version"]} is not the project\'s {args.version}')
        fails.check(fields['Architecture'] == arch, f'Architecture: {fields["Architecture"]}')
        fails.check(fields['Section'] == 'net', f'Section: {fields["Section"]}')
        fails.check(re.fullmatch(r'.+ <[^<>@\s]+@[^<>@\s]+>', fields['Maintainer']) is not None,
                    f'Maintainer: {fields["Maintainer"]!r}')
        fails.check('\n' in fields['Description'], 'Description has no long text')

        root = os.path.join(scratch, 'root')
        run(['dpkg-deb', '-x', path, root])
        prefix = os.path.join(root, 'usr')
        check_installed_tree(fails, prefix, args.source_dir)
        program = os.path.join(prefix, 'bin', PACKAGE)

        # Depends: exactly the packages of the libraries the program links, each with a minimum version.
        depends = {}
        for item in fields['Depends'].split(','):
            m = re.fullmatch(r'\s*([a-z0-9][a-z0-9+.-]+)\s*(\(.*\))?\s*', item)
            if fails.check(m is not None, f'unreadable Depends item {item!r}'):
                depends[m.group(1)] = m.group(2) or ''
        linked = linked_packages(program)
        fails.check(set(depends) == linked, f'Depends names {sorted(depends)}, the program links {sorted(linked)}')
        for qt in ('libqt6core6', 'libqt6gui6', 'libqt6widgets6', 'libqt6dbus6'):
            fails.check(depends.get(qt, '').startswith('(>= 6.'), f'Depends lacks {qt} (>= 6.x): {fields["Depends"]}')

        # Nothing of the build tree rides along: no run path, no debug sections, no build paths.
        dynamic = run(['readelf', '-d', program])
        fails.check('RPATH' not in dynamic and 'RUNPATH' not in dynamic, 'the program carries a run path')
        fails.check('.debug_' not in run(['readelf', '-S', '-W', program]), 'the program is not stripped')
        with open(program, 'rb') as f:
            content = f.read()
        for tree_dir in {os.path.realpath(args.build_dir), os.path.realpath(args.source_dir)}:
            fails.check(tree_dir.encode() not in content, f'the program mentions {tree_dir}')
    return fails.report()


# --- The installed program, on a disposable machine only. ---

class LineReader:
    '''Lines from a pipe, each awaited until a deadline (a buffered reader would hide lines from select).'''

    def __init__(self, fd):
        self.fd = fd
        self.pending = b''

    def line(self, deadline, what):
        while b'\n' not in self.pending:
            ready, _, _ = select.select([self.fd], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(self.fd, 4096) if ready else b''
            if not chunk:
                raise RuntimeError(f'{what} did not start')
            self.pending += chunk
        line, self.pending = self.pending.split(b'\n', 1)
        return line.decode().strip()


def apt(sudo, *arguments, cwd=None):
    env = dict(os.environ, DEBIAN_FRONTEND='noninteractive')
    # Waits for a dpkg lock held by someone else instead of failing at once.
    return run(sudo + ['apt-get', '-y', '-q', '-o', 'DPkg::Lock::Timeout=30', *arguments], cwd=cwd, env=env)


def is_installed():
    result = subprocess.run(['dpkg-query', '-W', '-f=${Status}', PACKAGE], capture_output=True, text=True)
    return result.returncode == 0 and result.stdout.strip() == 'install ok installed'


def installed(args):
    if os.environ.get('CI') != 'true':
        print('skipped: installs system-wide, so it runs only with CI=true on a disposable machine')
        return SKIPPED
    fails = Failures()
    sudo = [] if os.geteuid() == 0 else ['sudo', '-n']
    if sudo and shutil.which('sudo') is None:
        raise RuntimeError('installing the package needs root or sudo')
    for leftover in ('/usr/bin/net.cfg', '/usr/bin/activity.log'):
        if os.path.exists(leftover):
            raise RuntimeError(f'{leftover} exists: the installed program would keep its files there')

    scratch = tempfile.mkdtemp(prefix='cronotasa-installed-')
    placed = False
    try:
        os.chmod(scratch, 0o755)  # apt's download user reads the .deb from here
        path = build_deb(args, os.path.join(scratch, 'deb'))
        if is_installed():  # a run killed before its cleanup
            apt(sudo, 'remove', PACKAGE)
        placed = True
        apt(sudo, 'install', './' + os.path.basename(path), cwd=os.path.dirname(path))
        fails.check(os.access('/usr/bin/cronotasa', os.X_OK), '/usr/bin/cronotasa is not installed')
        desktop = '/usr/share/applications/cronotasa.desktop'
        result = subprocess.run(['desktop-file-validate', desktop], capture_output=True, text=True)
        fails.check(result.returncode == 0, f'installed desktop entry: {result.stdout}{result.stderr}')

        # The unprivileged user may not reach the source tree (a clone under /root): it gets copies.
        tools = os.path.join(scratch, 'tools')
        os.mkdir(tools, 0o755)
        for tool in (os.path.abspath(__file__), *(os.path.join(args.source_dir, 'tests/support', name)
                                                 for name in ('nm_mock.py', 'nm_dialup.py'))):
            shutil.copy(tool, tools)
            os.chmod(os.path.join(tools, os.path.basename(tool)), 0o644)
        home = os.path.join(scratch, 'home')
        os.mkdir(home, 0o700)
        as_user = []
        if os.geteuid() == 0:
            os.chown(home, UNPRIVILEGED, UNPRIVILEGED)
            as_user = ['setpriv', f'--reuid={UNPRIVILEGED}', f'--regid={UNPRIVILEGED}', '--clear-groups', '--']
        child = subprocess.Popen(
            as_user + [PYTHON, os.path.join(tools, os.path.basename(__file__)), 'run-installed', '--home', home],
            stdin=subprocess.DEVNULL, start_new_session=True, env={'PATH': '/usr/bin:/bin'})
        try:
            fails.check(child.wait(90) == 0, 'the installed program did not behave (see above)')
        finally:
            stop(child)
    finally:
        if placed:
            try:
                apt(sudo, 'remove', PACKAGE)
                fails.check(not os.path.exists('/usr/bin/cronotasa'), 'removing the package left the program')
            except RuntimeError as e:
                fails.check(False, str(e))
        shutil.rmtree(scratch, ignore_errors=True)
    return fails.report()


def visible_windows(display_env, title):
    result = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', f'^{title}$'],
                            capture_output=True, text=True, env=display_env)
    return result.stdout.split() if result.returncode == 0 else []


def wait_for_window(display_env, title, deadline, program):
    while time.monotonic() < deadline:
        if program.poll() is not None:
            raise RuntimeError(f'the program ended with {program.returncode}')
        windows = visible_windows(display_env, title)
        if windows:
            return windows[0]
        time.sleep(0.1)
    raise RuntimeError(f'no window "{title}" appeared')


def run_installed(args):
    '''The installed program as its user: runs as that user, under its own X server and buses.'''
    parent = os.getppid()
    die_with_parent()
    if os.getppid() != parent:
        return 1

    fails = Failures()
    home = args.home
    runtime = os.path.join(home, 'run')
    os.mkdir(runtime, 0o700)
    logs = os.path.join(home, 'logs')
    os.mkdir(logs)
    started = []

    def spawn(cmd, log, **kwargs):
        out = open(os.path.join(logs, log), 'wb')  # pylint: disable=consider-using-with
        proc = subprocess.Popen(cmd, stdout=kwargs.pop('stdout', out), stderr=out, start_new_session=True,
                                preexec_fn=die_with_parent, **kwargs)
        out.close()
        started.append(proc)
        return proc

    deadline = time.monotonic() + 60
    try:
        r, w = os.pipe()
        spawn(['Xvfb', '-displayfd', str(w), '-nolisten', 'tcp', '-screen', '0', '1024x768x24'], 'xvfb.log',
              pass_fds=(w,), stdin=subprocess.DEVNULL)
        os.close(w)
        try:
            display = ':' + LineReader(r).line(time.monotonic() + 15, 'Xvfb')
        finally:
            os.close(r)

        session = spawn(['dbus-daemon', '--session', '--nofork', '--print-address=1',
                         f'--address=unix:path={runtime}/bus'], 'session-bus.log',
                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        session_address = LineReader(session.stdout.fileno()).line(time.monotonic() + 10, 'the session bus')

        nm = spawn([PYTHON, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'nm_mock.py'), 'serve'], 'nm.log',
                   stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        nm_lines = LineReader(nm.stdout.fileno())
        system_address = None
        while True:
            line = nm_lines.line(time.monotonic() + 20, 'the simulated NetworkManager')
            if line.startswith('address='):
                system_address = line[len('address='):]
            elif line == 'ready':
                break

        env = {
            'PATH': '/usr/bin:/bin',
            'HOME': home,
            'XDG_CONFIG_HOME': os.path.join(home, '.config'),
            'XDG_CACHE_HOME': os.path.join(home, '.cache'),
            'XDG_RUNTIME_DIR': runtime,
            'DISPLAY': display,
            'DBUS_SESSION_BUS_ADDRESS': session_address,
            'DBUS_SYSTEM_BUS_ADDRESS': system_address,
            # Spanish regional settings, as the program's user has them: the proposed prices are "0,0125".
            'LANG': 'es_AR.UTF-8',
            'LC_CTYPE': 'C.UTF-8',
        }
        display_env = {'PATH': env['PATH'], 'DISPLAY': display, 'HOME': home}
        program = spawn(['/usr/bin/cronotasa'], 'cronotasa.log', stdin=subprocess.DEVNULL, env=env, cwd='/')

        for _ in range(2):  # the peak and the off-peak price: the proposed ones are accepted
            window = wait_for_window(display_env, 'Configurando', deadline, program)
            subprocess.run(['xdotool', 'windowfocus', '--sync', window], env=display_env, check=True)
            subprocess.run(['xdotool', 'key', '--clearmodifiers', 'Return'], env=display_env, check=True)
            while window in visible_windows(display_env, 'Configurando') and time.monotonic() < deadline:
                time.sleep(0.05)
        wait_for_window(display_env, 'Cronotasa', deadline, program)

        # The prices are saved before the main window shows.
        data = os.path.join(home, '.local/share/cronotasa')
        tariff = os.path.join(data, 'net.cfg')
        content = None
        if os.path.isfile(tariff):
            with open(tariff, 'rb') as f:
                content = f.read()
        fails.check(content == EXPECTED_TARIFF, f'{tariff} holds {content!r}, not {EXPECTED_TARIFF!r}')
        if os.path.isdir(data):
            fails.check(os.listdir(data) == ['net.cfg'], f'{data} holds {os.listdir(data)}')
        for beside in ('/usr/bin/net.cfg', '/usr/bin/activity.log'):
            fails.check(not os.path.exists(beside), f'the program wrote {beside}')

        # Disconnected, SIGTERM ends it cleanly.
        program.send_signal(signal.SIGTERM)
        try:
            fails.check(program.wait(10) == 0, f'the program ended with {program.returncode} on SIGTERM')
        except subprocess.TimeoutExpired:
            fails.check(False, 'the program did not end on SIGTERM')
    except (RuntimeError, subprocess.CalledProcessError) as e:
        fails.check(False, str(e))
    finally:
        for proc in reversed(started):
            stop(proc)
        if fails.items:
            for log in sorted(os.listdir(logs)):
                with open(os.path.join(logs, log), encoding='utf-8', errors='replace') as f:
                    text = f.read().strip()
                if text:
                    print(f'--- {log}\n{text[-3000:]}', file=sys.stderr)
    return fails.report()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('mode', choices=['tree', 'deb', 'installed', 'run-installed'])
    parser.add_argument('--build-dir')
    parser.add_argument('--source-dir')
    parser.add_argument('--version')
    parser.add_argument('--home')
    args = parser.parse_args()

    # A timeout or Ctrl+C still runs the cleanups (the package is removed, every process ends).
    def on_signal(_signum, _frame):
        raise SystemExit(1)

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, on_signal)
    try:
        return {'tree': tree, 'deb': deb, 'installed': installed, 'run-installed': run_installed}[args.mode](args)
    except RuntimeError as e:
        print(f'FAIL: {e}', file=sys.stderr)
        return 1


if __name__ == '__main__':
    sys.exit(main())
