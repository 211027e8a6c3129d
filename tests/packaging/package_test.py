#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''Lo que `cmake --install` y el paquete de Debian ponen en una máquina, y el programa instalado en marcha.

Cada prueba recibe --build-dir B --source-dir S --version V --deb-version D --app-id I --screenshots-url U.

  package_test.py arbol
      `cmake --install` en un prefijo temporal: exactamente los archivos esperados, una entrada de
      escritorio válida cuya orden e ícono existen, los íconos del tema con los mismos dibujos que
      los de la ventana, y los metadatos de AppStream válidos en ese árbol.
  package_test.py deb
      CPack arma el .deb en una carpeta temporal: sus rutas, dueños y modos, sus campos de control,
      y un Depends que nombra exactamente los paquetes de las bibliotecas que enlaza el programa
      y las traducciones de Qt.
  package_test.py lintian
      El lintian de Debian sobre el .deb: ningún error, ninguna advertencia, y cada excepción del
      paquete usada.
  package_test.py metadatos
      Los metadatos de AppStream del .deb: `appstreamcli validate-tree` (sin red) sobre el paquete
      extraído, y lo que muestra un centro de software: nombres, resúmenes y descripciones en inglés
      y en castellano, licencia, las categorías de la entrada de escritorio, las capturas de docs/ y
      esta versión.
  package_test.py manual
      La página de manual del .deb: sin advertencias de man, una línea de whatis que lexgrog lee,
      encontrada por `man cronotasa`, y la versión, los archivos, las señales y las categorías de
      diagnóstico del programa.
  package_test.py copyright
      /usr/share/doc/cronotasa/copyright del .deb en la forma legible por máquina, con el nombre
      del responsable, y LICENSE con el texto completo de la licencia.
  package_test.py licencias
      Cada archivo de texto del repositorio lleva el identificador SPDX que le da el archivo de
      copyright (sale con 77, saltada, fuera de un repositorio de git).
  package_test.py instalado
      Solo con CI=true (una máquina descartable; si no, sale con 77, saltada): instala el .deb en el
      sistema, encuentra su página de manual con `man -w` y sus metadatos en /usr/share/metainfo,
      arranca /usr/bin/cronotasa bajo un Xvfb privado con un bus de sesión privado y un
      NetworkManager simulado, contesta las dos preguntas de precio del primer uso, comprueba que
      net.cfg quedó en la carpeta de datos del usuario, termina el programa y vuelve a quitar el paquete.

Se ejecuta con /usr/bin/python3.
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
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

# Los ayudantes de procesos del NetworkManager simulado: del árbol de fuentes, en tests/support, y
# junto a este guion en las copias del usuario sin privilegios.
sys.path[:0] = [os.path.dirname(os.path.abspath(__file__)),
                os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support')]
from nm_simulado import detener, morir_con_el_padre  # noqa: E402  pylint: disable=wrong-import-position
import png_rgba  # noqa: E402  pylint: disable=wrong-import-position

SKIPPED = 77
PACKAGE = 'cronotasa'
TRANSLATIONS = 'qt6-translations-l10n'  # los textos propios de Qt en castellano
SIZES = (16, 32, 48, 256)
# Los dos dibujos del área de notificación, que lleva solo el programa (no se instalan).
TRAY_SIZES = (16, 24, 32, 48)
UNPRIVILEGED = 65534  # nobody/nogroup: root podría escribir junto a /usr/bin/cronotasa
PYTHON = '/usr/bin/python3'

MANUAL = 'share/man/man1/cronotasa.1.gz'
COPYRIGHT = 'share/doc/cronotasa/copyright'
CHANGELOG = 'share/doc/cronotasa/changelog.Debian.gz'
OVERRIDES = 'share/lintian/overrides/cronotasa'
EXPECTED_TARIFF = b'0.0125,0.0118\r\n'
XML_LANG = '{http://www.w3.org/XML/1998/namespace}lang'
DEP5_FORMAT = 'https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'
# Los nombres cortos de DEP-5 y los identificadores SPDX de los archivos de fuentes que representan.
SPDX_OF_DEP5 = {'GPL-3+': 'GPL-3.0-or-later', 'FSFAP': 'FSFAP'}


def desktop_entry_path(args):
    return f'share/applications/{args.app_id}.desktop'


def metainfo_path(args):
    return f'share/metainfo/{args.app_id}.metainfo.xml'


# La biblioteca del gráfico, que el programa carga la primera vez que se lo abre; en una carpeta
# propia dentro de la suya, para que el paquete no llame a ldconfig por ella.
CHART = 'lib/cronotasa/modulos/grafico.so'

def expected_files(args):
    '''Relativos al prefijo de instalación.'''
    return {
        'bin/cronotasa',
        CHART,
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
            print(f'FALLA: {item}', file=sys.stderr)
        return 1 if self.items else 0


def run(cmd, **kwargs):
    '''Corre una orden hasta que termina; si falla, su salida va en la excepción.'''
    result = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise RuntimeError(f'{" ".join(cmd)} salió con {result.returncode}:\n{result.stdout}{result.stderr}')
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


def mean_difference(rows_a, rows_b):
    total = count = 0
    for ra, rb in zip(rows_a, rows_b):
        total += sum(abs(x - y) for x, y in zip(ra, rb))
        count += len(ra)
    return total / count


def check_installed_tree(fails, prefix, args):
    '''Lo que tiene un prefijo después de instalar: común a `cmake --install` y al .deb extraído.'''
    source_dir = args.source_dir
    want = expected_files(args)
    files, dirs = listing(prefix)
    fails.check(files == want,
                f'los archivos instalados son otros: faltan {sorted(want - files)}, sobran {sorted(files - want)}')
    fails.check(dirs == ancestors(want), f'carpetas de más: {sorted(dirs - ancestors(want))}')

    program = os.path.join(prefix, 'bin', PACKAGE)
    fails.check(os.access(program, os.X_OK), f'{program} no es ejecutable')

    desktop = os.path.join(prefix, desktop_entry_path(args))
    if not fails.check(os.path.isfile(desktop), 'no se instaló ninguna entrada de escritorio'):
        return
    result = subprocess.run(['desktop-file-validate', desktop], capture_output=True, text=True)
    fails.check(result.returncode == 0 and not (result.stdout + result.stderr).strip(),
                f'desktop-file-validate: {result.stdout}{result.stderr}')
    entry = read_desktop_entry(desktop)
    fails.check(entry.get('Name') == 'Cronotasa', f'Name es {entry.get("Name")!r}')
    fails.check({'Network', 'Dialup'} <= set(entry.get('Categories', '').split(';')),
                f'Categories es {entry.get("Categories")!r}')
    fails.check(entry.get('Exec', '').split(' ')[0] == PACKAGE and os.path.isfile(program),
                f'Exec {entry.get("Exec")!r} no arranca el programa instalado')
    icon = entry.get('Icon', '')
    themed = glob.glob(os.path.join(prefix, 'share/icons/hicolor/*/apps', icon + '.*'))
    fails.check(len(themed) == len(SIZES) + 1, f'Icon {icon!r} no es el ícono del tema instalado')

    # El ícono del tema debe ser el dibujo que llevan la ventana y el área de notificación.
    icons = os.path.join(source_dir, 'ui/recursos/iconos')
    for size in SIZES:
        installed = os.path.join(prefix, f'share/icons/hicolor/{size}x{size}/apps/cronotasa.png')
        if not os.path.isfile(installed):
            continue
        width, height, _ = png_rgba.leer_png(installed)
        fails.check((width, height) == (size, size), f'el ícono de {size}x{size} mide {width}x{height}')
        with open(installed, 'rb') as a, open(os.path.join(icons, f'cronotasa-{size}.png'), 'rb') as b:
            fails.check(a.read() == b.read(), f'el ícono de {size}x{size} no es el del programa')
    svg = os.path.join(prefix, 'share/icons/hicolor/scalable/apps/cronotasa.svg')
    if os.path.isfile(svg):
        with open(svg, 'rb') as a, open(os.path.join(icons, 'cronotasa.svg'), 'rb') as b:
            fails.check(a.read() == b.read(), 'el ícono escalable no es el del programa')


def check_pngs_render_the_svg(fails, source_dir, scratch):
    '''Los PNG deben ser su SVG dibujado, o el menú, la ventana y el área de notificación mostrarían
    dibujos distintos: el ícono del programa y sus variantes de conectado y desconectado.'''
    icons = os.path.join(source_dir, 'ui/recursos/iconos')
    for name, sizes in (('cronotasa', SIZES), ('cronotasa-conectado', TRAY_SIZES),
                        ('cronotasa-desconectado', TRAY_SIZES)):
        for size in sizes:
            rendered = os.path.join(scratch, f'rendered-{name}-{size}.png')
            run(['rsvg-convert', '-w', str(size), '-h', str(size), os.path.join(icons, f'{name}.svg'), '-o', rendered])
            _, _, want = png_rgba.leer_png(rendered)
            _, _, have = png_rgba.leer_png(os.path.join(icons, f'{name}-{size}.png'))
            difference = mean_difference(want, have)
            fails.check(difference < 1.0, f'{name}-{size}.png no es el SVG dibujado '
                                          f'(diferencia media {difference:.1f}; corra scripts/icons)')


def arbol(args):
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
        raise RuntimeError(f'cpack hizo {debs}, no un solo .deb')
    return debs[0]


def owning_package(path):
    '''El paquete instalado que tiene una biblioteca; el mismo archivo puede figurar en /lib o en /usr/lib.'''
    candidates = [path]
    if path.startswith('/usr/'):
        candidates.append(path[len('/usr'):])
    else:
        candidates.append('/usr' + path)
    for candidate in candidates:
        result = subprocess.run(['dpkg-query', '-S', candidate], capture_output=True, text=True)
        if result.returncode == 0:
            return result.stdout.split(':')[0].strip()
    raise RuntimeError(f'ningún paquete instalado tiene {path}')


def linked_packages(program):
    needed = re.findall(r'\(NEEDED\)\s+Shared library: \[([^\]]+)\]', run(['readelf', '-d', program]))
    resolved = dict(re.findall(r'^\s*(\S+) => (/\S+)', run(['ldd', program]), re.M))
    return {owning_package(resolved[name]) for name in needed}


def deb(args):
    fails = Failures()
    arch = run(['dpkg', '--print-architecture']).strip()
    with tempfile.TemporaryDirectory(prefix='cronotasa-deb-') as scratch:
        path = build_deb(args, scratch)
        fails.check(os.path.basename(path) == f'{PACKAGE}_{args.deb_version}_{arch}.deb', f'nombre de archivo {path}')

        entries = {}
        for line in run(['dpkg-deb', '-c', path]).splitlines():
            mode, owner, _size, _date, _time, name = line.split(None, 5)
            entries[name] = (mode, owner)
        entries.pop('./', None)
        want = expected_files(args)
        expected = {f'./usr/{f}' for f in want} | {f'./usr/{d}/' for d in ancestors(want)} | {'./usr/'}
        fails.check(set(entries) == expected,
                    f'el contenido del paquete es otro: faltan {sorted(expected - set(entries))}, '
                    f'sobran {sorted(set(entries) - expected)}')
        for name, (mode, owner) in sorted(entries.items()):
            want = 'drwxr-xr-x' if name.endswith('/') else '-rwxr-xr-x' if name == './usr/bin/cronotasa' else '-rw-r--r--'
            fails.check((mode, owner) == (want, 'root/root'), f'{name} es {mode} {owner}, no {want} root/root')

        fields = {f: run(['dpkg-deb', '-f', path, f]).strip()
                  for f in ('Package', 'Version', 'Architecture', 'Section', 'Maintainer', 'Description', 'Depends')}
        fails.check(fields['Package'] == PACKAGE, f'Package: {fields["Package"]}')
        # La versión del proyecto con la revisión del paquete.
        fails.check(re.fullmatch(re.escape(args.version) + r'-[0-9]+', args.deb_version) is not None,
                    f'la versión del paquete {args.deb_version} no es {args.version} con una revisión')
        fails.check(fields['Version'] == args.deb_version, f'Version {fields["Version"]} no es {args.deb_version}')
        fails.check(fields['Architecture'] == arch, f'Architecture: {fields["Architecture"]}')
        fails.check(fields['Section'] == 'net', f'Section: {fields["Section"]}')
        fails.check(re.fullmatch(r'.+ <[^<>@\s]+@[^<>@\s]+>', fields['Maintainer']) is not None,
                    f'Maintainer: {fields["Maintainer"]!r}')
        fails.check('\n' in fields['Description'], 'Description no tiene texto largo')

        root = os.path.join(scratch, 'root')
        run(['dpkg-deb', '-x', path, root])
        prefix = os.path.join(root, 'usr')
        check_installed_tree(fails, prefix, args)
        program = os.path.join(prefix, 'bin', PACKAGE)

        # dpkg-parsechangelog lee la entrada más nueva como las herramientas de un empaquetador: la
        # versión y el responsable del propio paquete.
        changelog = os.path.join(prefix, CHANGELOG)
        if os.path.isfile(changelog):
            with gzip.open(changelog, 'rb') as f, open(os.path.join(scratch, 'changelog'), 'wb') as plain:
                plain.write(f.read())
            newest = run(['dpkg-parsechangelog', '-l', os.path.join(scratch, 'changelog'), '-S', 'Version']).strip()
            fails.check(newest == fields['Version'],
                        f'la entrada más nueva del changelog es {newest}, el paquete {fields["Version"]}')
            signed = run(['dpkg-parsechangelog', '-l', os.path.join(scratch, 'changelog'), '-S', 'Maintainer']).strip()
            fails.check(signed == fields['Maintainer'],
                        f'el changelog lo firma {signed}, el paquete {fields["Maintainer"]}')

        # Depends: exactamente los paquetes de las bibliotecas que enlazan el programa y la biblioteca
        # del gráfico (que el programa carga al abrirlo), cada uno con una versión mínima, y las
        # traducciones de Qt, que el programa carga al arrancar.
        depends = {}
        for item in fields['Depends'].split(','):
            m = re.fullmatch(r'\s*([a-z0-9][a-z0-9+.-]+)\s*(\(.*\))?\s*', item)
            if fails.check(m is not None, f'elemento de Depends ilegible {item!r}'):
                depends[m.group(1)] = m.group(2) or ''
        linked = linked_packages(program) | linked_packages(os.path.join(prefix, CHART))
        fails.check(set(depends) == linked | {TRANSLATIONS},
                    f'Depends nombra {sorted(depends)}, el programa enlaza {sorted(linked)} y carga {TRANSLATIONS}')
        for qt in ('libqt6core6', 'libqt6gui6', 'libqt6widgets6', 'libqt6dbus6'):
            fails.check(depends.get(qt, '').startswith('(>= 6.'), f'a Depends le falta {qt} (>= 6.x): {fields["Depends"]}')

        # Nada del árbol de compilación viaja con él: ni ruta de ejecución, ni secciones de depuración,
        # ni rutas de la compilación.
        dynamic = run(['readelf', '-d', program])
        fails.check('RPATH' not in dynamic and 'RUNPATH' not in dynamic, 'el programa lleva una ruta de ejecución')
        fails.check('.debug_' not in run(['readelf', '-S', '-W', program]), 'al programa no se le quitaron los símbolos')
        with open(program, 'rb') as f:
            content = f.read()
        for tree_dir in {os.path.realpath(args.build_dir), os.path.realpath(args.source_dir)}:
            fails.check(tree_dir.encode() not in content, f'el programa menciona {tree_dir}')
    return fails.report()


def extracted_deb(args, scratch):
    '''El .deb armado y desempaquetado donde lo pondría dpkg: su ruta y la raíz donde se desempaquetó.'''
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
        raise RuntimeError('falta lintian (lo instala scripts/setup test)')
    with tempfile.TemporaryDirectory(prefix='cronotasa-lintian-') as scratch:
        path = build_deb(args, scratch)
        # También se muestran las etiquetas de información, para ver una excepción que ya no coincide
        # con nada (unused-override). Con --show-overrides, --fail-on contaría las etiquetas
        # exceptuadas: las etiquetas se leen aquí.
        result = subprocess.run(['lintian', '--no-cfg', '--profile', 'debian', '--display-level', '>=info',
                                 '--show-overrides', path], stdin=subprocess.DEVNULL, capture_output=True, text=True)
        print(result.stdout + result.stderr, end='')
        tags = re.findall(r'^([EWIPXO]): \S+: (\S+)', result.stdout, re.M)
        fails.check(result.returncode == 0, f'lintian salió con {result.returncode}')
        serious = sorted(tag for kind, tag in tags if kind in 'EW')
        fails.check(not serious, f'errores o advertencias de lintian: {serious}')
        fails.check(not [tag for _, tag in tags if tag in ('unused-override', 'mismatched-override')],
                    'una excepción de packaging/cronotasa.lintian-overrides ya no coincide con su etiqueta')
        used = [tag for kind, tag in tags if kind == 'O']
        fails.check(len(used) == len(overrides_in(args)), f'lintian usó las excepciones {used}')
    return fails.report()


def texts_by_language(parent, tag):
    texts = {}
    for element in parent.findall(tag):
        texts.setdefault(element.get(XML_LANG, 'C'), []).append(' '.join(''.join(element.itertext()).split()))
    return texts


def check_appstream_tree(fails, root):
    '''`appstreamcli validate-tree`: los metadatos mismos y la entrada de escritorio que nombran, en el mismo árbol.'''
    # --no-net: no se buscan las direcciones de las capturas; las pruebas nunca salen a la red.
    result = subprocess.run(['appstreamcli', 'validate-tree', '--no-net', '--pedantic', '--explain', root],
                            stdin=subprocess.DEVNULL, capture_output=True, text=True)
    print(result.stdout + result.stderr, end='')
    fails.check(result.returncode == 0, f'appstreamcli validate-tree salió con {result.returncode}')
    fails.check('metainfo.xml' in result.stdout, 'appstreamcli no encontró metadatos que validar')


def metadatos(args):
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
                    f'launchable {launchable!r} no es la entrada de escritorio instalada')
        fails.check(component.findtext('project_license') == 'GPL-3.0-or-later',
                    f'project_license {component.findtext("project_license")!r}')

        # Lo que muestra un centro de software, en inglés (el texto sin traducir) y en castellano.
        for tag in ('name', 'summary', 'description/p', 'screenshots/screenshot/caption'):
            texts = texts_by_language(component, tag)
            fails.check(set(texts) == {'C', 'es'}, f'idiomas de <{tag}>: {sorted(texts)}')
            fails.check(len(texts.get('C', [])) == len(texts.get('es', [])),
                        f'<{tag}>: {len(texts.get("C", []))} en inglés, {len(texts.get("es", []))} en castellano')

        entry = read_desktop_entry(os.path.join(prefix, desktop_entry_path(args)))
        categories = [c.text for c in component.findall('categories/category')]
        fails.check(set(categories) == set(filter(None, entry.get('Categories', '').split(';'))),
                    f'las categorías {categories} no son las de la entrada de escritorio, {entry.get("Categories")!r}')
        homepage = component.findtext('url[@type="homepage"]')
        control_homepage = run(['dpkg-deb', '-f', path, 'Homepage']).strip()
        fails.check(homepage == control_homepage, f'homepage {homepage!r}, la del paquete {control_homepage!r}')

        # Cada dibujo de docs/, en su dirección publicada, con su tamaño de verdad; uno se muestra primero.
        docs = os.path.join(args.source_dir, 'docs')
        shown = set()
        screenshots = component.findall('screenshots/screenshot')
        fails.check([s.get('type') for s in screenshots].count('default') == 1,
                    'no hay exactamente una captura predeterminada')
        for image in component.findall('screenshots/screenshot/image'):
            url = image.text or ''
            name = url[len(args.screenshots_url):]
            if not fails.check(url.startswith(args.screenshots_url) and '/' not in name,
                               f'la captura {url} no está bajo {args.screenshots_url}'):
                continue
            shown.add(name)
            picture = os.path.join(docs, name)
            if fails.check(os.path.isfile(picture), f'captura {url}: no existe docs/{name}'):
                width, height, _ = png_rgba.leer_png(picture)
                fails.check((image.get('width'), image.get('height')) == (str(width), str(height)),
                            f'docs/{name} mide {width}x{height}, los metadatos dicen '
                            f'{image.get("width")}x{image.get("height")}')
        pictures = {n for n in os.listdir(docs) if n.endswith('.png')}
        fails.check(shown == pictures, f'capturas {sorted(shown)}, docs/ tiene {sorted(pictures)}')

        releases = [r.get('version') for r in component.findall('releases/release')]
        fails.check(releases[:1] == [args.version], f'versión más nueva {releases[:1]}, el proyecto es {args.version}')
        binaries = [b.text for b in component.findall('provides/binary')]
        fails.check(binaries == [PACKAGE] and os.path.isfile(os.path.join(prefix, 'bin', PACKAGE)),
                    f'provides {binaries}')
    return fails.report()


def man_env(**extra):
    return dict(os.environ, LC_ALL='C.UTF-8', MANWIDTH='80', MANPAGER='cat', PAGER='cat', **extra)


def logging_categories(source_dir):
    '''Las categorías de diagnóstico que define el programa: una persona solo puede encender las que nombra la página.'''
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
            fails.check(f.read(2) == b'\x1f\x8b', f'{MANUAL} no está comprimido con gzip')

        result = subprocess.run(['man', '--warnings', '-E', 'UTF-8', '-l', '-Tutf8', '-Z', page],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, env=man_env())
        fails.check(result.returncode == 0 and not result.stderr.strip(),
                    f'man --warnings salió con {result.returncode}: {result.stderr}')
        whatis = run(['lexgrog', page], env=man_env())
        fails.check(re.search(r': "cronotasa - \S.{20,}"$', whatis.strip()) is not None, f'lexgrog: {whatis!r}')
        # Lo que encuentra `man cronotasa` una vez instalado el paquete.
        found = run(['man', '-w', PACKAGE], env=man_env(MANPATH=os.path.join(root, 'usr/share/man'))).strip()
        fails.check(found == page, f'man -w cronotasa encuentra {found!r}')

        text = re.sub(r'.\x08', '', run(['man', '-l', page], env=man_env()))
        fails.check(f'Cronotasa {args.version}' in text, f'la página no es la de la versión {args.version}')
        for needed in ('NOMBRE', 'SINOPSIS', 'DESCRIPCIÓN', 'ÁREA DE NOTIFICACIÓN', 'ARCHIVOS', 'FIN DEL PROGRAMA',
                       'DIAGNÓSTICO', 'ENTORNO', 'net.cfg', 'activity.log', '~/.local/share/cronotasa/',
                       'SIGTERM', 'SIGINT', 'SIGHUP', 'DBUS_SYSTEM_BUS_ADDRESS'):
            fails.check(needed in text, f'la página nunca dice {needed!r}')
        categories = logging_categories(args.source_dir)
        for category in sorted(categories):
            fails.check(category in text, f'la página no nombra la categoría de diagnóstico {category}')
        if categories:
            fails.check('QT_LOGGING_RULES' in text, 'la página no dice cómo encender el diagnóstico')
    return fails.report()


def deb822_paragraphs(text):
    '''Los párrafos de un archivo deb822, cada uno un diccionario de campo a valor (con las líneas de continuación).'''
    paragraphs = []
    for block in re.split(r'\n[ \t]*\n', text.strip('\n')):
        fields, last = {}, None
        for line in block.split('\n'):
            if line[:1] in (' ', '\t') and last:
                fields[last] += '\n' + line[1:]
            else:
                key, sep, value = line.partition(':')
                if not sep or not key or ' ' in key:
                    raise ValueError(f'no es un campo deb822: {line!r}')
                last = key
                fields[key] = value.strip()
        paragraphs.append(fields)
    return paragraphs


def licence_of(paragraphs, path):
    '''El nombre corto de licencia que el archivo de copyright da a una ruta de fuentes: el último párrafo Files que coincide.'''
    chosen = None
    for paragraph in paragraphs[1:]:
        if 'Files' in paragraph and any(fnmatch.fnmatchcase(path, pattern) for pattern in paragraph['Files'].split()):
            chosen = paragraph['License'].split('\n')[0].strip()
    return chosen


def read_copyright(fails, text):
    '''Los párrafos de un archivo de copyright legible por máquina, después de revisar su forma.'''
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
    fails.check(bool(files) and files[0]['Files'] == '*', 'el primer párrafo Files no abarca todos los archivos')
    for paragraph in files:
        fails.check(paragraph.get('Copyright', '').strip() != '', f'Files {paragraph["Files"]}: sin Copyright')
        name = paragraph.get('License', '').split('\n')[0]
        fails.check(name in SPDX_OF_DEP5, f'Files {paragraph["Files"]}: licencia desconocida {name!r}')
        fails.check(name in texts or '\n' in paragraph.get('License', ''),
                    f'Files {paragraph["Files"]}: la licencia {name} no tiene texto')
    fails.check('/usr/share/common-licenses/GPL-3' in texts.get('GPL-3+', ''),
                'el texto de GPL-3+ no remite a /usr/share/common-licenses/GPL-3')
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
            fails.check(licence_of(paragraphs, 'core/medidor.cpp') == 'GPL-3+', 'el programa no está bajo GPL-3+')
    # El texto completo que nombran las líneas SPDX y el archivo de copyright.
    common = '/usr/share/common-licenses/GPL-3'
    with open(os.path.join(args.source_dir, 'LICENSE'), 'rb') as a, open(common, 'rb') as b:
        fails.check(a.read() == b.read(), f'LICENSE no es el texto de {common}')
    return fails.report()


# Sin línea SPDX: la licencia misma, la documentación, la lista de lo que git no mira, y los formatos
# que no tienen comentarios (JSON, el archivo de copyright deb822, el changelog de Debian).
WITHOUT_SPDX = ('LICENSE', '*.md', '*.json', '.gitignore', 'packaging/copyright.in', 'packaging/changelog.in')


def licencias(args):
    fails = Failures()
    git = ['git', '-C', args.source_dir]
    inside = subprocess.run(git + ['rev-parse', '--is-inside-work-tree'], capture_output=True, text=True)
    if inside.returncode != 0 or inside.stdout.strip() != 'true':
        print('saltada: el árbol de fuentes no es un repositorio de git, así que no se pueden listar sus archivos')
        return SKIPPED
    with open(os.path.join(args.source_dir, 'packaging/copyright.in'), encoding='utf-8') as f:
        paragraphs = read_copyright(fails, f.read())
    if not paragraphs:
        return fails.report()
    tracked = [name for name in run(git + ['ls-files', '-z']).split('\0') if name]
    # Para git, los dibujos y los archivos de prueba byte a byte no son texto: no llevan comentario.
    attributes = run(git + ['check-attr', '-z', 'text', 'binary', '--', *tracked]).split('\0')
    not_text = {attributes[i] for i in range(0, len(attributes) - 2, 3)
                if (attributes[i + 1], attributes[i + 2]) in (('text', 'unset'), ('binary', 'set'))}
    for name in tracked:
        if name in not_text or any(fnmatch.fnmatchcase(name, p) for p in WITHOUT_SPDX):
            continue
        if not os.path.isfile(os.path.join(args.source_dir, name)):
            continue  # borrado en el árbol de trabajo, sin confirmar todavía
        with open(os.path.join(args.source_dir, name), 'rb') as f:
            head = f.read(1024).decode('utf-8', 'replace').split('\n')[:4]
        identifiers = [m.group(1) for line in head for m in [re.search(r'SPDX-License-Identifier: (\S+)', line)] if m]
        wanted = SPDX_OF_DEP5.get(licence_of(paragraphs, name))
        fails.check(identifiers == [wanted], f'{name}: identificador SPDX {identifiers or "ausente"} en sus '
                                             f'primeras líneas; el archivo de copyright da {wanted}')
    return fails.report()


class LineReader:
    '''Líneas de una tubería, cada una esperada hasta un plazo (un lector con búfer le escondería líneas a select).'''

    def __init__(self, fd):
        self.fd = fd
        self.pending = b''

    def line(self, deadline, what):
        while b'\n' not in self.pending:
            ready, _, _ = select.select([self.fd], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(self.fd, 4096) if ready else b''
            if not chunk:
                raise RuntimeError(f'{what} no arrancó')
            self.pending += chunk
        line, self.pending = self.pending.split(b'\n', 1)
        return line.decode().strip()


def apt(sudo, *arguments, cwd=None):
    env = dict(os.environ, DEBIAN_FRONTEND='noninteractive')
    # Espera un candado de dpkg que tiene otro en vez de fallar enseguida.
    return run(sudo + ['apt-get', '-y', '-q', '-o', 'DPkg::Lock::Timeout=30', *arguments], cwd=cwd, env=env)


def is_installed():
    result = subprocess.run(['dpkg-query', '-W', '-f=${Status}', PACKAGE], capture_output=True, text=True)
    return result.returncode == 0 and result.stdout.strip() == 'install ok installed'


def instalado(args):
    # El programa instalado, solo en una máquina descartable.
    if os.environ.get('CI') != 'true':
        print('saltada: instala en todo el sistema, así que corre solo con CI=true en una máquina descartable')
        return SKIPPED
    fails = Failures()
    sudo = [] if os.geteuid() == 0 else ['sudo', '-n']
    if sudo and shutil.which('sudo') is None:
        raise RuntimeError('instalar el paquete necesita root o sudo')
    for leftover in ('/usr/bin/net.cfg', '/usr/bin/activity.log'):
        if os.path.exists(leftover):
            raise RuntimeError(f'existe {leftover}: el programa instalado guardaría allí sus archivos')

    scratch = tempfile.mkdtemp(prefix='cronotasa-installed-')
    placed = False
    try:
        os.chmod(scratch, 0o755)  # el usuario de descargas de apt lee el .deb de aquí
        path = build_deb(args, os.path.join(scratch, 'deb'))
        if is_installed():  # una corrida que murió antes de limpiar
            apt(sudo, 'remove', PACKAGE)
        placed = True
        apt(sudo, 'install', './' + os.path.basename(path), cwd=os.path.dirname(path))
        fails.check(os.access('/usr/bin/cronotasa', os.X_OK), '/usr/bin/cronotasa no está instalado')
        desktop = os.path.join('/usr', desktop_entry_path(args))
        result = subprocess.run(['desktop-file-validate', desktop], capture_output=True, text=True)
        fails.check(result.returncode == 0, f'entrada de escritorio instalada: {result.stdout}{result.stderr}')
        # `man cronotasa` encuentra la página en la ruta de manuales del propio sistema.
        result = subprocess.run(['man', '-w', PACKAGE], capture_output=True, text=True, env=man_env())
        fails.check(result.stdout.strip() == os.path.join('/usr', MANUAL),
                    f'man -w cronotasa: {result.stdout}{result.stderr}')
        # Donde la buscan los centros de software.
        metadata = os.path.join('/usr', metainfo_path(args))
        result = subprocess.run(['appstreamcli', 'validate', '--no-net', metadata], capture_output=True, text=True)
        fails.check(result.returncode == 0, f'{metadata}: {result.stdout}{result.stderr}')
        fails.check(os.path.isfile(os.path.join('/usr', COPYRIGHT)), 'no se instaló el archivo de copyright')

        # El usuario sin privilegios puede no alcanzar el árbol de fuentes (un clon bajo /root): recibe copias.
        tools = os.path.join(scratch, 'tools')
        os.mkdir(tools, 0o755)
        for tool in (os.path.abspath(__file__), *(os.path.join(args.source_dir, 'tests/support', name)
                                                 for name in ('nm_simulado.py', 'nm_marcado.py', 'png_rgba.py'))):
            shutil.copy(tool, tools)
            os.chmod(os.path.join(tools, os.path.basename(tool)), 0o644)
        home = os.path.join(scratch, 'home')
        os.mkdir(home, 0o700)
        as_user = []
        if os.geteuid() == 0:
            os.chown(home, UNPRIVILEGED, UNPRIVILEGED)
            as_user = ['setpriv', f'--reuid={UNPRIVILEGED}', f'--regid={UNPRIVILEGED}', '--clear-groups', '--']
        child = subprocess.Popen(
            as_user + [PYTHON, os.path.join(tools, os.path.basename(__file__)), 'correr-instalado', '--home', home,
                       '--app-id', args.app_id],
            stdin=subprocess.DEVNULL, start_new_session=True, env={'PATH': '/usr/bin:/bin'})
        try:
            fails.check(child.wait(90) == 0, 'el programa instalado no se portó como debía (véase arriba)')
        finally:
            detener(child)
    finally:
        if placed:
            try:
                apt(sudo, 'remove', PACKAGE)
                for left in ('bin/cronotasa', MANUAL, metainfo_path(args)):
                    fails.check(not os.path.exists(os.path.join('/usr', left)), f'quitar el paquete dejó /usr/{left}')
            except RuntimeError as e:
                fails.check(False, str(e))
        shutil.rmtree(scratch, ignore_errors=True)
    return fails.report()


def visible_windows(display_env, title):
    result = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', f'^{title}$'],
                            capture_output=True, text=True, env=display_env)
    return result.stdout.split() if result.returncode == 0 else []


def window_classes(display_env, window):
    '''Los dos nombres del WM_CLASS de una ventana (instancia y clase).'''
    result = subprocess.run(['xprop', '-id', window, 'WM_CLASS'], capture_output=True, text=True, env=display_env)
    return re.findall(r'"([^"]*)"', result.stdout)


def wait_for_window(display_env, title, deadline, program):
    while time.monotonic() < deadline:
        if program.poll() is not None:
            raise RuntimeError(f'el programa terminó con {program.returncode}')
        windows = visible_windows(display_env, title)
        if windows:
            return windows[0]
        time.sleep(0.1)
    raise RuntimeError(f'no apareció ninguna ventana "{title}"')


def correr_instalado(args):
    '''El programa instalado como lo usa su usuario: corre como ese usuario, con su propio servidor X y sus buses.'''
    parent = os.getppid()
    morir_con_el_padre()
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
                                preexec_fn=morir_con_el_padre, **kwargs)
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
        session_address = LineReader(session.stdout.fileno()).line(time.monotonic() + 10, 'el bus de sesión')

        nm = spawn([PYTHON, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'nm_simulado.py'), 'servir'],
                   'nm.log', stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        nm_lines = LineReader(nm.stdout.fileno())
        system_address = None
        while True:
            line = nm_lines.line(time.monotonic() + 20, 'el NetworkManager simulado')
            if line.startswith('direccion='):
                system_address = line[len('direccion='):]
            elif line == 'listo':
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
            # La configuración regional en castellano, como la tiene el usuario: los precios propuestos son "0,0125".
            'LANG': 'es_AR.UTF-8',
            'LC_CTYPE': 'C.UTF-8',
        }
        display_env = {'PATH': env['PATH'], 'DISPLAY': display, 'HOME': home}
        program = spawn(['/usr/bin/cronotasa'], 'cronotasa.log', stdin=subprocess.DEVNULL, env=env, cwd='/')

        for _ in range(2):  # el precio de la hora alta y el de la baja: se aceptan los propuestos
            window = wait_for_window(display_env, 'Configurando', deadline, program)
            subprocess.run(['xdotool', 'windowfocus', '--sync', window], env=display_env, check=True)
            subprocess.run(['xdotool', 'key', '--clearmodifiers', 'Return'], env=display_env, check=True)
            while window in visible_windows(display_env, 'Configurando') and time.monotonic() < deadline:
                time.sleep(0.05)
        main_window = wait_for_window(display_env, 'Cronotasa', deadline, program)
        # El escritorio une la ventana con su entrada del menú (nombre, ícono) por StartupWMClass.
        entry = read_desktop_entry(os.path.join('/usr', desktop_entry_path(args)))
        classes = window_classes(display_env, main_window)
        fails.check(entry.get('StartupWMClass') in classes,
                    f'StartupWMClass {entry.get("StartupWMClass")!r} no es el WM_CLASS de la ventana, {classes}')

        # Los precios se guardan antes de que aparezca la ventana principal.
        data = os.path.join(home, '.local/share/cronotasa')
        tariff = os.path.join(data, 'net.cfg')
        content = None
        if os.path.isfile(tariff):
            with open(tariff, 'rb') as f:
                content = f.read()
        fails.check(content == EXPECTED_TARIFF, f'{tariff} tiene {content!r}, no {EXPECTED_TARIFF!r}')
        if os.path.isdir(data):
            # Mientras corre, el candado de la copia única está al lado.
            fails.check(sorted(os.listdir(data)) == ['cronotasa.lock', 'net.cfg'], f'{data} tiene {os.listdir(data)}')
        for beside in ('/usr/bin/net.cfg', '/usr/bin/activity.log'):
            fails.check(not os.path.exists(beside), f'el programa escribió {beside}')

        # Desconectado, SIGTERM lo termina limpio.
        program.send_signal(signal.SIGTERM)
        try:
            fails.check(program.wait(10) == 0, f'el programa terminó con {program.returncode} ante SIGTERM')
        except subprocess.TimeoutExpired:
            fails.check(False, 'el programa no terminó ante SIGTERM')
        if os.path.isdir(data):
            fails.check(os.listdir(data) == ['net.cfg'], f'al terminar, {data} tiene {os.listdir(data)}')
    except (RuntimeError, subprocess.CalledProcessError) as e:
        fails.check(False, str(e))
    finally:
        for proc in reversed(started):
            detener(proc)
        if fails.items:
            for log in sorted(os.listdir(logs)):
                with open(os.path.join(logs, log), encoding='utf-8', errors='replace') as f:
                    text = f.read().strip()
                if text:
                    print(f'--- {log}\n{text[-3000:]}', file=sys.stderr)
    return fails.report()


def main():
    parser = argparse.ArgumentParser()
    modes = {'arbol': arbol, 'deb': deb, 'lintian': lintian, 'metadatos': metadatos, 'manual': manual,
             'copyright': copyright_file, 'licencias': licencias, 'instalado': instalado,
             'correr-instalado': correr_instalado}
    parser.add_argument('mode', choices=sorted(modes))
    parser.add_argument('--build-dir')
    parser.add_argument('--source-dir')
    parser.add_argument('--version')
    parser.add_argument('--deb-version')
    parser.add_argument('--app-id')
    parser.add_argument('--screenshots-url')
    parser.add_argument('--home')
    args = parser.parse_args()

    # Un plazo vencido o Ctrl+C igual hace la limpieza (se quita el paquete, termina cada proceso).
    def on_signal(_signum, _frame):
        raise SystemExit(1)

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, on_signal)
    try:
        return modes[args.mode](args)
    except RuntimeError as e:
        print(f'FALLA: {e}', file=sys.stderr)
        return 1


if __name__ == '__main__':
    sys.exit(main())
