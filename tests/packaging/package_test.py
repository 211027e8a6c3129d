#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''What `cmake --install` and the Debian package put on a machine, and the installed program at work.

Every mode takes --build-dir B --source-dir S --version V --deb-version D --app-id I --screenshots-url U.

  package_test.py tree
      `cmake --install` into a temporary prefix: exactly the expected files, a valid desktop entry
      whose command and icon exist, the theme icons the same pictures as the window's, and the
      AppStream metadata valid against that tree.
  package_test.py deb
      CPack builds the .deb in a temporary directory: its paths, owners and modes, its control
      fields, and a Depends that names exactly the packages of the libraries the program links.
  package_test.py lintian
      Debian's lintian on the .deb: no error, no warning, and every override in the package used.
  package_test.py metainfo
      The AppStream metadata of the .deb: `appstreamcli validate-tree` (no network) on the extracted
      package, and what a software centre shows: names, summaries and descriptions in English and
      Spanish, licence, categories of the desktop entry, the screenshots of docs/, this release.
  package_test.py manual
      The manual page of the .deb: no warnings from man, a whatis line lexgrog reads, found by
      `man cronotasa`, and the version, files, signals and logging categories of the program.
  package_test.py copyright
      /usr/share/doc/cronotasa/copyright of the .deb in machine-readable form, naming the
      maintainer, and LICENSE the licence's full text.
  package_test.py licence
      Every text file of the checkout carries the SPDX identifier that the copyright file gives it
      (exits 77, skipped, outside a git checkout).
  package_test.py installed
      Only with CI=true (a disposable machine; otherwise it exits 77, skipped): installs the .deb
      system-wide, finds its manual page with `man -w` and its metadata under /usr/share/metainfo,
      starts /usr/bin/cronotasa under a private Xvfb with a private session bus and a simulated
      NetworkManager, answers the two first-run price prompts, checks that net.cfg landed in the
      user's data directory, ends the program and removes the package again.

Run it with /usr/bin/python3.
'''

import argparse
import ctypes
import fnmatch
import glob
import gzip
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
import xml.etree.ElementTree as ET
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

MANUAL = 'share/man/man1/cronotasa.1.gz'
COPYRIGHT = 'share/doc/cronotasa/copyright'
CHANGELOG = 'share/doc/cronotasa/changelog.Debian.gz'
OVERRIDES = 'share/lintian/overrides/cronotasa'
EXPECTED_TARIFF = b'0.0125,0.0118\r\n'
XML_LANG = '{http://www.w3.org/XML/1998/namespace}lang'
DEP5_FORMAT = 'https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'
# DEP-5 short names and the SPDX identifiers of the source files they stand for.
SPDX_OF_DEP5 = {'GPL-3+': 'GPL-3.0-or-later', 'FSFAP': 'FSFAP'}


def desktop_entry_path(args):
    return f'share/applications/{args.app_id}.desktop'


def metainfo_path(args):
    return f'share/metainfo/{args.app_id}.metainfo.xml'


def expected_files(args):
    '''Relative to the install prefix.'''
    return {
        'bin/cronotasa',
        desktop_entry_path(args),
        metainfo_path(args),
        MANUAL,
        COPYRIGHT,
        CHANGELOG,
        OVERRIDES,
        'share/icons/hicolor/scalable/apps/cronotasa.svg',
        *(f'share/icons/hicolor/{s}x{s}/apps/cronotasa.png' for s in SIZES),
    }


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


def check_installed_tree(fails, prefix, args):
    '''What a prefix holds after installing: shared by `cmake --install` and the extracted .deb.'''
    source_dir = args.source_dir
    want = expected_files(args)
    files, dirs = listing(prefix)
    fails.check(files == want,
                f'installed files differ: missing {sorted(want - files)}, unexpected {sorted(files - want)}')
    fails.check(dirs == ancestors(want), f'unexpected directories: {sorted(dirs - ancestors(want))}')

    program = os.path.join(prefix, 'bin', PACKAGE)
    fails.check(os.access(program, os.X_OK), f'{program} is not executable')

    desktop = os.path.join(prefix, desktop_entry_path(args))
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
        check_installed_tree(fails, prefix, args)
        check_pngs_render_the_svg(fails, args.source_dir, scratch)
        check_appstream_tree(fails, scratch)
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
        fails.check(os.path.basename(path) == f'{PACKAGE}_{args.deb_version}_{arch}.deb', f'file name {path}')

        entries = {}
        for line in run(['dpkg-deb', '-c', path]).splitlines():
            mode, owner, _size, _date, _time, name = line.split(None, 5)
            entries[name] = (mode, owner)
        entries.pop('./', None)
        want = expected_files(args)
        expected = {f'./usr/{f}' for f in want} | {f'./usr/{d}/' for d in ancestors(want)} | {'./usr/'}
        fails.check(set(entries) == expected,
                    f'package contents differ: missing {sorted(expected - set(entries))}, '
                    f'unexpected {sorted(set(entries) - expected)}')
        for name, (mode, owner) in sorted(entries.items()):
            want = 'drwxr-xr-x' if name.endswith('/') else '-rwxr-xr-x' if name == './usr/bin/cronotasa' else '-rw-r--r--'
            fails.check((mode, owner) == (want, 'root/root'), f'{name} is {mode} {owner}, not {want} root/root')

        fields = {f: run(['dpkg-deb', '-f', path, f]).strip()
                  for f in ('Package', 'Version', 'Architecture', 'Section', 'Maintainer', 'Description', 'Depends')}
        fails.check(fields['Package'] == PACKAGE, f'Package: {fields["Package"]}')
        # The project's version with the revision of the package.
        fails.check(re.fullmatch(re.escape(args.version) + r'-[0-9]+', args.deb_version) is not None,
                    f'package version {args.deb_version} is not {args.version} with a revision')
        fails.check(fields['Version'] == args.deb_version, f'Version {fields["Version"]} is not {args.deb_version}')
        fails.check(fields['Architecture'] == arch, f'Architecture: {fields["Architecture"]}')
        fails.check(fields['Section'] == 'net', f'Section: {fields["Section"]}')
        fails.check(re.fullmatch(r'.+ <[^<>@\s]+@[^<>@\s]+>', fields['Maintainer']) is not None,
                    f'Maintainer: {fields["Maintainer"]!r}')
        fails.check('\n' in fields['Description'], 'Description has no long text')

        root = os.path.join(scratch, 'root')
        run(['dpkg-deb', '-x', path, root])
        prefix = os.path.join(root, 'usr')
        check_installed_tree(fails, prefix, args)
        program = os.path.join(prefix, 'bin', PACKAGE)

        # dpkg-parsechangelog reads the newest entry as a packager's tools do: the package's own
        # version and maintainer.
        changelog = os.path.join(prefix, CHANGELOG)
        if os.path.isfile(changelog):
            with gzip.open(changelog, 'rb') as f, open(os.path.join(scratch, 'changelog'), 'wb') as plain:
                plain.write(f.read())
            newest = run(['dpkg-parsechangelog', '-l', os.path.join(scratch, 'changelog'), '-S', 'Version']).strip()
            fails.check(newest == fields['Version'], f'the changelog\'s newest entry is {newest}, the package {fields["Version"]}')
            signed = run(['dpkg-parsechangelog', '-l', os.path.join(scratch, 'changelog'), '-S', 'Maintainer']).strip()
            fails.check(signed == fields['Maintainer'], f'the changelog is signed by {signed}, the package by {fields["Maintainer"]}')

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


def extracted_deb(args, scratch):
    '''The .deb built and unpacked as dpkg would place it: its path and the root it was unpacked into.'''
    path = build_deb(args, os.path.join(scratch, 'deb'))
    root = os.path.join(scratch, 'root')
    run(['dpkg-deb', '-x', path, root])
    return path, root


def overrides_in(args):
    with open(os.path.join(args.source_dir, 'packaging/cronotasa.lintian-overrides'), encoding='utf-8') as f:
        return [line for line in f if line.strip() and not line.startswith('#')]


def lintian(args):
    fails = Failures()
    if shutil.which('lintian') is None:
        raise RuntimeError('lintian is not installed (scripts/setup installs it)')
    with tempfile.TemporaryDirectory(prefix='cronotasa-lintian-') as scratch:
        path = build_deb(args, scratch)
        # Info tags are shown too, so that an override nothing matches any more (unused-override) is
        # seen. With --show-overrides, --fail-on would count the overridden tags: the tags are read here.
        result = subprocess.run(['lintian', '--no-cfg', '--profile', 'debian', '--display-level', '>=info',
                                 '--show-overrides', path], stdin=subprocess.DEVNULL, capture_output=True, text=True)
        print(result.stdout + result.stderr, end='')
        tags = re.findall(r'^([EWIPXO]): \S+: (\S+)', result.stdout, re.M)
        fails.check(result.returncode == 0, f'lintian exited with {result.returncode}')
        serious = sorted(tag for kind, tag in tags if kind in 'EW')
        fails.check(not serious, f'lintian errors or warnings: {serious}')
        fails.check(not [tag for _, tag in tags if tag in ('unused-override', 'mismatched-override')],
                    'an override in packaging/cronotasa.lintian-overrides no longer matches its tag')
        used = [tag for kind, tag in tags if kind == 'O']
        fails.check(len(used) == len(overrides_in(args)), f'lintian used the overrides {used}')
    return fails.report()


def texts_by_language(parent, tag):
    texts = {}
    for element in parent.findall(tag):
        texts.setdefault(element.get(XML_LANG, 'C'), []).append(' '.join(''.join(element.itertext()).split()))
    return texts


def check_appstream_tree(fails, root):
    '''`appstreamcli validate-tree`: the metadata itself, and the desktop entry it names in the same tree.'''
    # --no-net: the screenshots' addresses are not fetched; tests never reach the network.
    result = subprocess.run(['appstreamcli', 'validate-tree', '--no-net', '--pedantic', '--explain', root],
                            stdin=subprocess.DEVNULL, capture_output=True, text=True)
    print(result.stdout + result.stderr, end='')
    fails.check(result.returncode == 0, f'appstreamcli validate-tree exited with {result.returncode}')
    fails.check('metainfo.xml' in result.stdout, 'appstreamcli found no metadata to validate')


def metainfo(args):
    fails = Failures()
    with tempfile.TemporaryDirectory(prefix='cronotasa-metainfo-') as scratch:
        path, root = extracted_deb(args, scratch)
        check_appstream_tree(fails, root)
        prefix = os.path.join(root, 'usr')
        component = ET.parse(os.path.join(prefix, metainfo_path(args))).getroot()
        fails.check(component.tag == 'component' and component.get('type') == 'desktop-application',
                    f'<{component.tag} type={component.get("type")!r}>')
        fails.check(component.findtext('id') == args.app_id, f'id {component.findtext("id")!r}')
        launchable = component.findtext('launchable[@type="desktop-id"]')
        fails.check(launchable == os.path.basename(desktop_entry_path(args)),
                    f'launchable {launchable!r} is not the installed desktop entry')
        fails.check(component.findtext('project_license') == 'GPL-3.0-or-later',
                    f'project_license {component.findtext("project_license")!r}')

        # What a software centre shows, in English (the untranslated text) and in Spanish.
        for tag in ('name', 'summary', 'description/p', 'screenshots/screenshot/caption'):
            texts = texts_by_language(component, tag)
            fails.check(set(texts) == {'C', 'es'}, f'<{tag}> languages: {sorted(texts)}')
            fails.check(len(texts.get('C', [])) == len(texts.get('es', [])),
                        f'<{tag}>: {len(texts.get("C", []))} in English, {len(texts.get("es", []))} in Spanish')

        entry = read_desktop_entry(os.path.join(prefix, desktop_entry_path(args)))
        categories = [c.text for c in component.findall('categories/category')]
        fails.check(set(categories) == set(filter(None, entry.get('Categories', '').split(';'))),
                    f'categories {categories} differ from the desktop entry\'s {entry.get("Categories")!r}')
        homepage = component.findtext('url[@type="homepage"]')
        control_homepage = run(['dpkg-deb', '-f', path, 'Homepage']).strip()
        fails.check(homepage == control_homepage, f'homepage {homepage!r}, the package\'s {control_homepage!r}')

        # Every picture of docs/, at its published address, with its real size; one shown first.
        docs = os.path.join(args.source_dir, 'docs')
        shown = set()
        screenshots = component.findall('screenshots/screenshot')
        fails.check([s.get('type') for s in screenshots].count('default') == 1, 'not exactly one default screenshot')
        for image in component.findall('screenshots/screenshot/image'):
            url = image.text or ''
            name = url[len(args.screenshots_url):]
            if not fails.check(url.startswith(args.screenshots_url) and '/' not in name,
                               f'screenshot {url} is not under {args.screenshots_url}'):
                continue
            shown.add(name)
            picture = os.path.join(docs, name)
            if fails.check(os.path.isfile(picture), f'screenshot {url}: docs/{name} does not exist'):
                width, height, _ = read_png(picture)
                fails.check((image.get('width'), image.get('height')) == (str(width), str(height)),
                            f'docs/{name} is {width}x{height}, the metadata says '
                            f'{image.get("width")}x{image.get("height")}')
        pictures = {n for n in os.listdir(docs) if n.endswith('.png')}
        fails.check(shown == pictures, f'screenshots {sorted(shown)}, docs/ holds {sorted(pictures)}')

        releases = [r.get('version') for r in component.findall('releases/release')]
        fails.check(releases[:1] == [args.version], f'newest release {releases[:1]}, the project is {args.version}')
        binaries = [b.text for b in component.findall('provides/binary')]
        fails.check(binaries == [PACKAGE] and os.path.isfile(os.path.join(prefix, 'bin', PACKAGE)),
                    f'provides {binaries}')
    return fails.report()


def man_env(**extra):
    return dict(os.environ, LC_ALL='C.UTF-8', MANWIDTH='80', MANPAGER='cat', PAGER='cat', **extra)


def logging_categories(source_dir):
    '''The logging categories the program defines: a person can only turn on those the page names.'''
    found = set()
    for folder in ('core', 'platform', 'ui'):
        for current, _, names in os.walk(os.path.join(source_dir, folder)):
            for name in names:
                if name.endswith(('.cpp', '.h')):
                    with open(os.path.join(current, name), encoding='utf-8', errors='replace') as f:
                        found.update(re.findall(r'Q_LOGGING_CATEGORY\s*\(\s*\w+\s*,\s*"([^"]+)"', f.read()))
    return found


def manual(args):
    fails = Failures()
    with tempfile.TemporaryDirectory(prefix='cronotasa-manual-') as scratch:
        _, root = extracted_deb(args, scratch)
        page = os.path.join(root, 'usr', MANUAL)
        with open(page, 'rb') as f:
            fails.check(f.read(2) == b'\x1f\x8b', f'{MANUAL} is not gzip-compressed')

        result = subprocess.run(['man', '--warnings', '-E', 'UTF-8', '-l', '-Tutf8', '-Z', page],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, env=man_env())
        fails.check(result.returncode == 0 and not result.stderr.strip(),
                    f'man --warnings exited with {result.returncode}: {result.stderr}')
        whatis = run(['lexgrog', page], env=man_env())
        fails.check(re.search(r': "cronotasa - \S.{20,}"$', whatis.strip()) is not None, f'lexgrog: {whatis!r}')
        # What `man cronotasa` finds once the package is in place.
        found = run(['man', '-w', PACKAGE], env=man_env(MANPATH=os.path.join(root, 'usr/share/man'))).strip()
        fails.check(found == page, f'man -w cronotasa finds {found!r}')

        text = re.sub(r'.\x08', '', run(['man', '-l', page], env=man_env()))
        fails.check(f'Cronotasa {args.version}' in text, f'the page is not that of version {args.version}')
        for needed in ('NOMBRE', 'SINOPSIS', 'DESCRIPCIÓN', 'ÁREA DE NOTIFICACIÓN', 'ARCHIVOS', 'FIN DEL PROGRAMA',
                       'DIAGNÓSTICO', 'ENTORNO', 'net.cfg', 'activity.log', '~/.local/share/cronotasa/',
                       'SIGTERM', 'SIGINT', 'SIGHUP', 'DBUS_SYSTEM_BUS_ADDRESS'):
            fails.check(needed in text, f'the page never says {needed!r}')
        categories = logging_categories(args.source_dir)
        for category in sorted(categories):
            fails.check(category in text, f'the page does not name the logging category {category}')
        if categories:
            fails.check('QT_LOGGING_RULES' in text, 'the page does not say how to turn the diagnostics on')
    return fails.report()


def deb822_paragraphs(text):
    '''The paragraphs of a deb822 file, each a dict of field to value (continuation lines kept).'''
    paragraphs = []
    for block in re.split(r'\n[ \t]*\n', text.strip('\n')):
        fields, last = {}, None
        for line in block.split('\n'):
            if line[:1] in (' ', '\t') and last:
                fields[last] += '\n' + line[1:]
            else:
                key, sep, value = line.partition(':')
                if not sep or not key or ' ' in key:
                    raise ValueError(f'not a deb822 field: {line!r}')
                last = key
                fields[key] = value.strip()
        paragraphs.append(fields)
    return paragraphs


def licence_of(paragraphs, path):
    '''The short licence name the copyright file gives a source path: the last Files paragraph that matches.'''
    chosen = None
    for paragraph in paragraphs[1:]:
        if 'Files' in paragraph and any(fnmatch.fnmatchcase(path, pattern) for pattern in paragraph['Files'].split()):
            chosen = paragraph['License'].split('\n')[0].strip()
    return chosen


def read_copyright(fails, text):
    '''The paragraphs of a machine-readable copyright file, after checking its form.'''
    try:
        paragraphs = deb822_paragraphs(text)
    except ValueError as e:
        fails.check(False, f'copyright: {e}')
        return None
    header = paragraphs[0]
    fails.check(header.get('Format') == DEP5_FORMAT, f'copyright Format: {header.get("Format")!r}')
    fails.check(header.get('Upstream-Name') == 'Cronotasa', f'Upstream-Name: {header.get("Upstream-Name")!r}')
    texts = {p['License'].split('\n')[0]: p['License'] for p in paragraphs[1:] if 'Files' not in p and 'License' in p}
    files = [p for p in paragraphs[1:] if 'Files' in p]
    fails.check(bool(files) and files[0]['Files'] == '*', 'the first Files paragraph does not cover every file')
    for paragraph in files:
        fails.check(paragraph.get('Copyright', '').strip() != '', f'Files {paragraph["Files"]}: no Copyright')
        name = paragraph.get('License', '').split('\n')[0]
        fails.check(name in SPDX_OF_DEP5, f'Files {paragraph["Files"]}: unknown licence {name!r}')
        fails.check(name in texts or '\n' in paragraph.get('License', ''),
                    f'Files {paragraph["Files"]}: licence {name} has no text')
    fails.check('/usr/share/common-licenses/GPL-3' in texts.get('GPL-3+', ''),
                'the GPL-3+ text does not point to /usr/share/common-licenses/GPL-3')
    return paragraphs


def copyright_file(args):
    fails = Failures()
    with tempfile.TemporaryDirectory(prefix='cronotasa-copyright-') as scratch:
        path, root = extracted_deb(args, scratch)
        with open(os.path.join(root, 'usr', COPYRIGHT), encoding='utf-8') as f:
            paragraphs = read_copyright(fails, f.read())
        if paragraphs:
            maintainer = run(['dpkg-deb', '-f', path, 'Maintainer']).strip()
            fails.check(paragraphs[0].get('Upstream-Contact') == maintainer,
                        f'Upstream-Contact {paragraphs[0].get("Upstream-Contact")!r}, Maintainer {maintainer!r}')
            fails.check(licence_of(paragraphs, 'core/medidor.cpp') == 'GPL-3+', 'the program is not under GPL-3+')
    # The full text that the SPDX lines and the copyright file name.
    common = '/usr/share/common-licenses/GPL-3'
    with open(os.path.join(args.source_dir, 'LICENSE'), 'rb') as a, open(common, 'rb') as b:
        fails.check(a.read() == b.read(), f'LICENSE is not the text of {common}')
    return fails.report()


# Without an SPDX line: the licence itself, the documentation, git's ignore list, and formats that have
# no comments (JSON, the deb822 copyright file, the Debian changelog).
WITHOUT_SPDX = ('LICENSE', '*.md', '*.json', '.gitignore', 'packaging/copyright.in', 'packaging/changelog.in')


def licence(args):
    fails = Failures()
    git = ['git', '-C', args.source_dir]
    inside = subprocess.run(git + ['rev-parse', '--is-inside-work-tree'], capture_output=True, text=True)
    if inside.returncode != 0 or inside.stdout.strip() != 'true':
        print('skipped: the source tree is not a git checkout, so its files cannot be listed')
        return SKIPPED
    with open(os.path.join(args.source_dir, 'packaging/copyright.in'), encoding='utf-8') as f:
        paragraphs = read_copyright(fails, f.read())
    if not paragraphs:
        return fails.report()
    tracked = [name for name in run(git + ['ls-files', '-z']).split('\0') if name]
    # Pictures and byte-exact fixtures are not text to git: they carry no comment.
    attributes = run(git + ['check-attr', '-z', 'text', 'binary', '--', *tracked]).split('\0')
    not_text = {attributes[i] for i in range(0, len(attributes) - 2, 3)
                if (attributes[i + 1], attributes[i + 2]) in (('text', 'unset'), ('binary', 'set'))}
    for name in tracked:
        if name in not_text or any(fnmatch.fnmatchcase(name, p) for p in WITHOUT_SPDX):
            continue
        if not os.path.isfile(os.path.join(args.source_dir, name)):
            continue  # removed in the work tree, not yet committed
        with open(os.path.join(args.source_dir, name), 'rb') as f:
            head = f.read(1024).decode('utf-8', 'replace').split('\n')[:4]
        identifiers = [m.group(1) for line in head for m in [re.search(r'SPDX-License-Identifier: (\S+)', line)] if m]
        wanted = SPDX_OF_DEP5.get(licence_of(paragraphs, name))
        fails.check(identifiers == [wanted], f'{name}: SPDX identifier {identifiers or "missing"} in its first '
                                             f'lines; the copyright file gives {wanted}')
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
        desktop = os.path.join('/usr', desktop_entry_path(args))
        result = subprocess.run(['desktop-file-validate', desktop], capture_output=True, text=True)
        fails.check(result.returncode == 0, f'installed desktop entry: {result.stdout}{result.stderr}')
        # `man cronotasa` finds the page in the system's own manual path.
        result = subprocess.run(['man', '-w', PACKAGE], capture_output=True, text=True, env=man_env())
        fails.check(result.stdout.strip() == os.path.join('/usr', MANUAL),
                    f'man -w cronotasa: {result.stdout}{result.stderr}')
        # Where software centres look for it.
        metadata = os.path.join('/usr', metainfo_path(args))
        result = subprocess.run(['appstreamcli', 'validate', '--no-net', metadata], capture_output=True, text=True)
        fails.check(result.returncode == 0, f'{metadata}: {result.stdout}{result.stderr}')
        fails.check(os.path.isfile(os.path.join('/usr', COPYRIGHT)), 'no copyright file installed')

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
            as_user + [PYTHON, os.path.join(tools, os.path.basename(__file__)), 'run-installed', '--home', home,
                       '--app-id', args.app_id],
            stdin=subprocess.DEVNULL, start_new_session=True, env={'PATH': '/usr/bin:/bin'})
        try:
            fails.check(child.wait(90) == 0, 'the installed program did not behave (see above)')
        finally:
            stop(child)
    finally:
        if placed:
            try:
                apt(sudo, 'remove', PACKAGE)
                for left in ('bin/cronotasa', MANUAL, metainfo_path(args)):
                    fails.check(not os.path.exists(os.path.join('/usr', left)), f'removing the package left /usr/{left}')
            except RuntimeError as e:
                fails.check(False, str(e))
        shutil.rmtree(scratch, ignore_errors=True)
    return fails.report()


def visible_windows(display_env, title):
    result = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', f'^{title}$'],
                            capture_output=True, text=True, env=display_env)
    return result.stdout.split() if result.returncode == 0 else []


def window_classes(display_env, window):
    '''The two names of a window's WM_CLASS (instance and class).'''
    result = subprocess.run(['xprop', '-id', window, 'WM_CLASS'], capture_output=True, text=True, env=display_env)
    return re.findall(r'"([^"]*)"', result.stdout)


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
        main_window = wait_for_window(display_env, 'Cronotasa', deadline, program)
        # The desktop joins the window to its menu entry (name, icon) through StartupWMClass.
        entry = read_desktop_entry(os.path.join('/usr', desktop_entry_path(args)))
        classes = window_classes(display_env, main_window)
        fails.check(entry.get('StartupWMClass') in classes,
                    f'StartupWMClass {entry.get("StartupWMClass")!r} is not the window\'s WM_CLASS {classes}')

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
    modes = {'tree': tree, 'deb': deb, 'lintian': lintian, 'metainfo': metainfo, 'manual': manual,
             'copyright': copyright_file, 'licence': licence, 'installed': installed, 'run-installed': run_installed}
    parser.add_argument('mode', choices=sorted(modes))
    parser.add_argument('--build-dir')
    parser.add_argument('--source-dir')
    parser.add_argument('--version')
    parser.add_argument('--deb-version')
    parser.add_argument('--app-id')
    parser.add_argument('--screenshots-url')
    parser.add_argument('--home')
    args = parser.parse_args()

    # A timeout or Ctrl+C still runs the cleanups (the package is removed, every process ends).
    def on_signal(_signum, _frame):
        raise SystemExit(1)

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, on_signal)
    try:
        return modes[args.mode](args)
    except RuntimeError as e:
        print(f'FAIL: {e}', file=sys.stderr)
        return 1


if __name__ == '__main__':
    sys.exit(main())
