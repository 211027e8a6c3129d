#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''Dónde va el tiempo de CPU del arranque hasta la primera pintura, también el del núcleo.

Arranca por turnos el programa, la ventana de un rótulo con las mismas letras e ícono y la de un
rótulo sola, bajo bench/vigia_arranque y `perf record -e cpu-clock -g`, y cuenta de cada arranque
solo las muestras de su proceso (todos sus hilos) desde el fork hasta la primera pintura que el
vigía informó, agrupadas por dónde cayeron. callgrind cuenta instrucciones de usuario; esto muestra
además los fallos de página, las llamadas al sistema y las esperas. No lo corre ctest.

  bench/perfil_arranque.py --build build [--vueltas 40] [--frecuencia 4000]   (como root, fijado
  a dos CPU con taskset, como scripts/bench)
'''
import argparse
import collections
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_benchmarks import Display  # noqa: E402  el mismo Xvfb y entorno que el banco

PROGRAMAS = (('cronotasa', 'cronotasa', ['cronotasa']),
             ('lo_mismo', 'ventana con las mismas letras e ícono', ['ventana_con_lo_mismo', '--fuentes', '--icono']),
             ('un_rotulo', 'ventana de un rótulo', ['ventana_con_lo_mismo']))
# Los mismos archivos con que arranca el programa en scripts/bench.
ARCHIVOS = {'net.cfg': '0.0125,0.0118\r\n',
            'activity.log': '#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15\r\n'}


def categoria(comm, pid, tid, pila):
    hoja = pila[0] if pila else '?'
    todo = ' '.join(pila)
    if comm == 'vigia_arranque':
        return 'fork y exec'
    if tid != pid:
        return 'otros hilos'
    if 'kernel.kallsyms' in hoja:
        if 'asm_exc_page_fault' in todo:
            return 'núcleo: fallos de página'
        if '__futex_wait' in todo:
            return 'núcleo: espera en un futex'
        m = re.search(r'__(?:x64|do)_sys_(\w+)', todo)
        if m and m.group(1) == 'fdatasync':
            return 'núcleo: fdatasync'
        return 'núcleo: otras llamadas y el resto'
    dso = hoja.split('(')[-1].rstrip(')').split('/')[-1]
    if 'ld-linux' in dso:
        return 'cargador: enlace perezoso' if '_dl_fixup' in todo else 'cargador: carga y reubicación'
    if dso.startswith(('libfontconfig', 'libexpat', 'libfreetype', 'libharfbuzz')):
        return 'fontconfig, expat, FreeType, HarfBuzz'
    return 'Qt, libc, el programa y otras bibliotecas'


def muestras(datos):
    '''Cada muestra de perf script: (comm, pid, tid, tiempo, pila).'''
    salida = subprocess.run(['perf', 'script', '-i', datos, '-F', 'comm,pid,tid,time,ip,sym,dso'],
                            capture_output=True, text=True, check=True).stdout
    actual = None
    for linea in salida.split('\n'):
        if not linea.strip():
            if actual:
                yield actual
            actual = None
            continue
        cabeza = re.match(r'^(\S.*?)\s+(\d+)/(\d+)\s+([\d.]+):', linea.strip()) if actual is None else None
        if cabeza:
            actual = (cabeza.group(1), int(cabeza.group(2)), int(cabeza.group(3)), float(cabeza.group(4)), [])
        elif actual is not None:
            partes = linea.strip().split(None, 1)
            if len(partes) == 2:
                actual[4].append(partes[1])
    if actual:
        yield actual


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--build', required=True)
    parser.add_argument('--vueltas', type=int, default=40)
    parser.add_argument('--frecuencia', type=int, default=4000)
    args = parser.parse_args()
    if not shutil.which('perf'):
        sys.exit('falta perf (paquete linux-perf de Debian); no se lo instala con el proyecto')
    build = os.path.abspath(args.build)
    vigia = os.path.join(build, 'bench', 'vigia_arranque')
    with tempfile.TemporaryDirectory(prefix='perfil_arranque.') as trabajo:
        comandos = {}
        for nombre, _, comando in PROGRAMAS:
            carpeta = os.path.join(trabajo, nombre)
            os.makedirs(carpeta)
            binario = os.path.join(build, comando[0]) if comando[0] == 'cronotasa' else os.path.join(build, 'bench', comando[0])
            shutil.copy2(binario, carpeta)
            if nombre == 'cronotasa':
                for archivo, texto in ARCHIVOS.items():
                    with open(os.path.join(carpeta, archivo), 'w', newline='') as f:
                        f.write(texto)
            comandos[nombre] = [os.path.join(carpeta, comando[0])] + comando[1:]
        home = os.path.join(trabajo, 'home')
        os.makedirs(home)
        salida = os.path.join(trabajo, 'vigia.txt')
        guion = os.path.join(trabajo, 'vueltas.sh')
        with open(guion, 'w') as f:
            # Una vuelta de calentamiento (la caché de páginas) y después las contadas, por turnos.
            for vuelta in range(args.vueltas + 1):
                for nombre, _, _ in PROGRAMAS:
                    destino = salida if vuelta else '/dev/null'
                    f.write("printf '%s ' >> %s\n%s --espera-ms=0 %s >> %s\nsleep 0.1\n" % (
                        nombre if vuelta else 'calentar', destino, vigia, ' '.join(comandos[nombre]), destino))
        datos = os.path.join(trabajo, 'perf.data')
        pantalla = Display(home)
        try:
            subprocess.run(['perf', 'record', '-q', '-e', 'cpu-clock', '-F', str(args.frecuencia), '-g', '-o', datos,
                            '--', 'sh', guion], env=pantalla.env(), check=True, stdout=subprocess.DEVNULL)
        finally:
            pantalla.close()
        arranques = [linea.split(' ', 1) for linea in open(salida) if linea.strip()]
        nombres = [n for n, _ in arranques]
        pinturas = [json.loads(j)['pintura_ms'] for _, j in arranques]
        todas = list(muestras(datos))
        # Los arranques de la vuelta de calentamiento no se cuentan: el vigía no guardó su pintura.
        primero = {}
        pids = []
        for comm, pid, _, t, _ in todas:
            primero.setdefault(pid, t)
            if comm in ('cronotasa', 'ventana_con_lo_') and pid not in pids:
                pids.append(pid)
        pids.sort(key=lambda p: primero[p])
        pids = pids[len(PROGRAMAS):]
        if len(pids) != len(pinturas):
            sys.exit('perf vio %d arranques y el vigía %d' % (len(pids), len(pinturas)))
        indice = {p: k for k, p in enumerate(pids)}
        por_arranque = [collections.Counter() for _ in pinturas]
        periodo = 1000.0 / args.frecuencia
        for comm, pid, tid, t, pila in todas:
            k = indice.get(pid)
            if k is not None and t <= primero[pid] + pinturas[k] / 1000:
                por_arranque[k][categoria(comm, pid, tid, pila)] += periodo
    categorias = sorted({c for contador in por_arranque for c in contador})

    def media(nombre, cat):
        valores = [sum(c.values()) if cat is None else c[cat] for n, c in zip(nombres, por_arranque) if n == nombre]
        return statistics.mean(valores), statistics.stdev(valores) / len(valores) ** 0.5

    print('CPU antes de la primera pintura, ms por arranque (muestreado a %d Hz; %d vueltas)\n' % (args.frecuencia, args.vueltas))
    print('| | ' + ' | '.join(titulo for _, titulo, _ in PROGRAMAS) + ' | cronotasa − la de lo mismo |')
    print('|---|' + '---|' * (len(PROGRAMAS) + 1))
    for cat in [None] + sorted(categorias, key=lambda c: -(media('cronotasa', c)[0] - media('lo_mismo', c)[0])):
        cifras = [media(n, cat) for n, _, _ in PROGRAMAS]
        print('| %s | %s | %+.2f |' % (cat or 'Total', ' | '.join('%.2f ± %.2f' % c for c in cifras),
                                       cifras[0][0] - cifras[1][0]))
    print('\nPrimera pintura, mediana: ' + '; '.join('%s %.1f ms' % (titulo, statistics.median(
        [p for n2, p in zip(nombres, pinturas) if n2 == n])) for n, titulo, _ in PROGRAMAS))


if __name__ == '__main__':
    main()
