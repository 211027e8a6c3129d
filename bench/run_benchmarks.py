#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''Corre cada medición de bench/ e imprime una tabla: medianas de varias repeticiones, y cocientes
contra las bases medidas en la misma corrida. Lo llama scripts/bench, que antes compila y fija la
corrida a dos procesadores; las opciones están allí. La tabla sale en inglés, como la de la sección
«Performance» del README, que se arma con ella.'''

import argparse
import datetime
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NM_SIMULADO = os.path.join(ROOT, 'tests', 'support', 'nm_simulado.py')
SIZES = (10_000, 100_000, 1_000_000)


START = time.monotonic()


def log(text):
    print('[%3.0f s] %s' % (time.monotonic() - START, text), file=sys.stderr, flush=True)


def run(cmd, env=None, timeout=900):
    result = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            timeout=timeout)
    if result.returncode != 0:
        raise RuntimeError('falló %s (%d):\n%s' % (' '.join(cmd), result.returncode, result.stderr[-3000:]))
    return result.stdout


def quiet_env(home):
    '''Un HOME y una carpeta de ejecución privados, sin bus de sesión, y Qt callado.'''
    env = dict(os.environ)
    runtime = os.path.join(home, 'run')
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, '.config'),
               XDG_DATA_HOME=os.path.join(home, '.local', 'share'), XDG_CACHE_HOME=os.path.join(home, '.cache'),
               DBUS_SESSION_BUS_ADDRESS='disabled:', LC_ALL='C.UTF-8', QT_LOGGING_RULES='*=false')
    return env


def google_benchmark(binary, reps, min_time, env, filt=None):
    '''La mediana del tiempo real (ms) de cada medición, por nombre.'''
    cmd = [binary, '--benchmark_format=json', '--benchmark_repetitions=%d' % reps,
           '--benchmark_report_aggregates_only=true', '--benchmark_min_time=%g' % min_time]
    if filt:
        cmd.append('--benchmark_filter=' + filt)
    data = json.loads(run(cmd, env=env))
    medians = {}
    for b in data['benchmarks']:
        if b.get('error_occurred'):
            raise RuntimeError('%s: %s' % (b['name'], b.get('error_message')))
        if b.get('aggregate_name') != 'median':
            continue
        unit = {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0, 's': 1e3}[b['time_unit']]
        name = b['run_name'].replace('/manual_time', '')
        medians[name] = b['real_time'] * unit
    return medians


def machine():
    model = ''
    with open('/proc/cpuinfo') as f:
        for line in f:
            if line.startswith('model name'):
                model = line.split(':', 1)[1].strip()
                break
    nproc = subprocess.run(['nproc', '--all'], stdout=subprocess.PIPE, text=True).stdout.strip()
    with open('/proc/loadavg') as f:
        load = ' '.join(f.read().split()[:3])
    return {'cpu': model, 'nproc': nproc, 'pinned': sorted(os.sched_getaffinity(0)), 'kernel': platform.release(),
            'date': datetime.datetime.now(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M UTC'), 'load_start': load}


class Display:
    '''Un Xvfb privado (el servidor elige el número de pantalla) y un NetworkManager simulado privado.'''

    def __init__(self, home):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1024x768x24',
                                      '-nolisten', 'tcp', '-noreset'], pass_fds=(write_end,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b''
        while not number.endswith(b'\n'):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            raise RuntimeError('Xvfb no arrancó')
        self.display = ':' + number.decode().strip()
        self.nm = subprocess.Popen(['/usr/bin/python3', NM_SIMULADO, 'servir', '--conexion', 'Movistar', '--tipo', 'gsm'],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = None
        for line in self.nm.stdout:
            line = line.strip()
            if line.startswith('direccion='):
                self.address = line[len('direccion='):]
            if line == 'listo':
                break
        if not self.address:
            self.close()
            raise RuntimeError('el NetworkManager simulado no arrancó')
        self.home = home

    def env(self):
        env = quiet_env(self.home)
        env.pop('QT_QPA_PLATFORM', None)
        env.update(DISPLAY=self.display, DBUS_SYSTEM_BUS_ADDRESS=self.address)
        return env

    def close(self):
        if self.nm.poll() is None:
            self.nm.stdin.close()
            try:
                self.nm.wait(10)
            except subprocess.TimeoutExpired:
                self.nm.kill()
        self.xvfb.terminate()
        self.xvfb.wait()


def reader(build, reps, min_time, env):
    log('lector: bench_nucleo')
    t = google_benchmark(os.path.join(build, 'bench', 'bench_nucleo'), reps, min_time, env)
    out = {}
    for n in SIZES:
        read = t['BM_LeerRegistros/%d' % n]
        out[n] = {'ms': read, 'records_per_s': n / read * 1e3,
                  'memchr_ms': t['BM_BuscarSaltos/%d' % n], 'read_memchr_ms': t['BM_LeerYBuscarSaltos/%d' % n]}
    # El pulso del núcleo, en ns: sin archivos opcionales, con horario.cfg, con horario.cfg y limite.cfg.
    out['pulso_ns'] = [t['BM_PulsoMedidor/%d' % caso] * 1e6 for caso in range(3)]
    return out


def report(build, reps, min_time, env, quick):
    binary = os.path.join(build, 'bench', 'bench_informe')
    log('resumen e informe: bench_informe')
    t = google_benchmark(binary, reps, min_time, env, 'Resumir|BM_AbrirInforme/|BM_AbrirGrafico/|Desplazar')
    # El informe con QTreeWidget tarda segundos con 10^6: unas pocas repeticiones de una iteración.
    tree_filter = 'BM_AbrirInformeArbol/(10000|100000)/' if quick else 'BM_AbrirInformeArbol'
    t.update(google_benchmark(binary, reps, 0.01, env, tree_filter))
    log('memoria del informe: bench_informe --memoria (procesos nuevos)')
    memory = [json.loads(run([binary, '--memoria=1000000'], env=env)) for _ in range(reps)]
    return t, memory


def meter(build, seconds, window, rounds, env):
    log('medidor: bench_medidor, %d s desconectado dos veces; conectado, %d vueltas de ventanas de %d s por turnos'
        % (seconds, rounds, window))
    env = dict(env)
    env.pop('QT_QPA_PLATFORM', None)
    # Siete clases de ventana por vuelta, cada una medio segundo más larga que `window`.
    timeout = seconds * 3 + rounds * 7 * (window + 1) + 180
    return json.loads(run([os.path.join(build, 'bench', 'bench_medidor'), '--segundos=%d' % seconds,
                           '--ventana=%d' % window, '--vueltas=%d' % rounds], env=env, timeout=timeout))


def footprint(build, runs, work):
    '''Del arranque a la primera pintura de la ventana, y el RSS máximo, vistos desde el servidor X.'''
    log('huella: %d corridas de cronotasa y de cada programa de Qt pelado' % runs)
    programs = {}
    # La ventana de un rótulo con las cuatro letras del programa, con su ícono o con los dos: cuánto
    # de la diferencia con ella es de ellos (si el programa de banco existe en esa compilación).
    lo_mismo = os.path.join(build, 'bench', 'ventana_con_lo_mismo')
    same = [('con_fuentes', ['--fuentes']), ('con_icono', ['--icono']), ('con_fuentes_e_icono', ['--fuentes', '--icono'])]
    for name, binary, files, args in (
            ('cronotasa', os.path.join(build, 'cronotasa'),
             {'net.cfg': '0.0125,0.0118\r\n',
              'activity.log': '#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15\r\n'}, []),
            ('ventana_vacia', os.path.join(build, 'bench', 'ventana_vacia'), {}, []),
            ('ventana_con_texto', os.path.join(build, 'bench', 'ventana_con_texto'), {}, [])) + tuple(
                ('ventana_' + variant, lo_mismo, {}, args) for variant, args in same if os.path.exists(lo_mismo)):
        directory = os.path.join(work, name)
        os.makedirs(directory)
        shutil.copy2(binary, directory)
        for file_name, text in files.items():
            with open(os.path.join(directory, file_name), 'w', newline='') as f:
                f.write(text)
        programs[name] = [os.path.join(directory, os.path.basename(binary))] + args
    home = os.path.join(work, 'home')
    os.makedirs(home)
    display = Display(home)
    watcher = os.path.join(build, 'bench', 'vigia_arranque')
    if not os.path.exists(watcher):
        display.close()
        raise RuntimeError('no se construyó bench/vigia_arranque: necesita libxdamage-dev (lo instala scripts/setup test)')
    results = {name: [] for name in programs}
    try:
        env = display.env()
        for i in range(runs + 1):
            for name, command in programs.items():
                sample = json.loads(run([watcher, '--espera-ms=300'] + command, env=env, timeout=60))
                if i > 0:  # la primera vuelta solo calienta la caché de páginas
                    results[name].append(sample)
                time.sleep(0.2)
    finally:
        display.close()
    return results


def median(values):
    return statistics.median(values)


def fmt_ms(ms):
    return '%.3g ms' % ms if ms < 10 else '%.0f ms' % ms


def meter_footprint_rows(tick, fp, row):
    '''Las filas del medidor y del arranque: cada una contra su piso medido en la misma corrida.'''
    if tick:
        turns = '%d rounds of %d s windows taking turns' % (tick['vueltas'], tick['ventana_s'])

        def spread(key):
            return 'rounds %.2f–%.2f×' % (min(tick[key]), max(tick[key]))

        def per_tick(title, key, floor_key, floor_text, spread_key, limit=None, tick_for=None):
            '''CPU por pulso contra el reloj vacío de sus mismos turnos; un piso dice además cuánto
            es de él el pulso del medidor (tick_for: su nombre y su clave).'''
            ratio = tick[key] / tick[floor_key]
            text = '%.2f× the empty timer (%s)' % (ratio, spread(spread_key))
            if tick_for:
                text += '; the %s tick is %.2f× this' % (tick_for[0], tick[tick_for[1]] / tick[key])
            row(title, '%.3f ms' % tick[key], floor_text, text,
                '≤ %g× the empty timer' % limit if limit else '—', ratio <= limit if limit else None)

        per_tick('Meter: CPU per tick, window shown (%s)' % turns, 'ms_por_pulso', 'ms_por_pulso_vacio',
                 'empty 1 s QTimer %.3f ms, same turns; bare poll() wake %.3f ms' % (
                     tick['ms_por_pulso_vacio'], tick['ms_por_poll']), 'cocientes_visible', 2)
        per_tick("Floor, shown: one label (lblTiempo's font and size) changing one digit a second",
                 'ms_por_pulso_etiqueta', 'ms_por_pulso_vacio', 'same empty timer', 'cocientes_etiqueta',
                 tick_for=('shown', 'ms_por_pulso'))
        per_tick('Floor, shown: that label repainted unchanged a second', 'ms_por_pulso_repintada',
                 'ms_por_pulso_vacio', 'same empty timer', 'cocientes_repintada')
        per_tick('Meter: CPU per tick, hidden in the notification area (%s)' % turns, 'ms_por_pulso_oculta',
                 'ms_por_pulso_vacio_oculta', 'empty 1 s QTimer %.3f ms, same turns' % tick['ms_por_pulso_vacio_oculta'],
                 'cocientes_oculta', 1.2)
        per_tick('Floor, hidden: the empty timer that only sets a changing tray tooltip', 'ms_por_pulso_tooltip',
                 'ms_por_pulso_vacio_oculta', 'same empty timer', 'cocientes_tooltip',
                 tick_for=('hidden', 'ms_por_pulso_oculta'))
        row('Meter: CPU inside PulsoMedidor per tick (thread time)', '%.3f ms' % tick['ms_dentro_del_pulso'],
            '—', '—', '—', None)
        if 'despertares_arranque' in tick:
            row('Just started, disconnected, for %.0f s: wake-ups, CPU' % tick['segundos_arranque'],
                '%d wake-ups, %.2f ms' % (tick['despertares_arranque'], tick['cpu_arranque_ms']), '—', '—',
                'no wake-up', tick['despertares_arranque'] == 0)
        row('Disconnected after a connection, for %.0f s: timers, wake-ups, CPU' % tick['segundos_desconectado'],
            '%d timers, %d wake-ups, %.2f ms' % (tick['temporizadores_desconectado'], tick['despertares_desconectado'],
                                                 tick['cpu_desconectado_ms']),
            '—', '—', 'no timer, no wake-up',
            tick['temporizadores_desconectado'] == 0 and tick['despertares_desconectado'] == 0)
    if fp:
        for key, title in (('pintura_ms', 'Start-up to the main window painted'), ('vmhwm_kb', 'Peak RSS (VmHWM)')):
            ours = median([x[key] for x in fp['cronotasa']])
            bare = median([x[key] for x in fp['ventana_vacia']])
            text = median([x[key] for x in fp['ventana_con_texto']])
            show = (lambda v: fmt_ms(v)) if key == 'pintura_ms' else (lambda v: '%.1f MB' % (v / 1024))
            spread = '%s–%s' % (show(min(x[key] for x in fp['cronotasa'])), show(max(x[key] for x in fp['cronotasa'])))
            row('%s (%d runs)' % (title, len(fp['cronotasa'])), '%s (%s)' % (show(ours), spread),
                'empty window %s; window with one label %s' % (show(bare), show(text)),
                '%.2f× ; %.2f×' % (ours / bare, ours / text), '≤ 1.1× the window with one label', ours / text <= 1.1)
            for variant, what in (('con_fuentes', "the program's four fonts"), ('con_icono', "the program's icon"),
                                  ('con_fuentes_e_icono', 'both')):
                samples = fp.get('ventana_' + variant)
                if samples:
                    value = median([x[key] for x in samples])
                    row('  the window with one label given %s' % what, show(value), 'window with one label %s' % show(text),
                        '%.2f×' % (value / text), '—', None)


def report_rows(summary, memory, rows, row):
    '''Las filas del resumen, del informe y del gráfico: cada una contra su base de la misma corrida.'''
    for n in SIZES:
        core = summary['BM_ResumirGastos/%d' % n]
        qt = summary['BM_ResumirGastosTextoQt/%d' % n]
        rows.append(('ResumirGastos, %s rows' % format(n, ','), fmt_ms(core),
                     'Qt text path (TextoImporte + LeerNumero) %s' % fmt_ms(qt), '%.0f× faster' % (qt / core), '—', '—'))
    for n in SIZES:
        ours = summary['BM_AbrirInforme/%d' % n]
        tree = summary.get('BM_AbrirInformeArbol/%d' % n)
        target = {100_000: 150, 1_000_000: 100}.get(n)
        least = {100_000: 10, 1_000_000: 50}.get(n)
        ratio = tree / ours if tree else None
        target_text = ('≤ %d ms' % target if target else '—') + (', ≥ %d× QTreeWidget' % least if least else '')
        ok = (target is None or ours <= target) and (least is None or (ratio or 0) >= least)
        rows.append(('Report open ("Informe" click to painted), %s records' % format(n, ','), fmt_ms(ours),
                     'QTreeWidget, one item per row: %s' % (fmt_ms(tree) if tree else 'not run (--quick)'),
                     '%.0f× faster' % ratio if ratio else '—', target_text,
                     ('yes' if ok else '**no**') if target else '—'))
    for n in SIZES:
        chart = summary['BM_AbrirGrafico/%d' % n]
        ours = summary['BM_AbrirInforme/%d' % n]
        target = {100_000: 150, 1_000_000: 1000}.get(n)
        rows.append(('Chart open ("Gráfico de gastos…" to painted), %s records' % format(n, ','), fmt_ms(chart),
                     'report open, same run: %s' % fmt_ms(ours), '%.2f× the report' % (chart / ours),
                     "≤ %d ms (the report's)" % target if target else '—',
                     ('yes' if chart <= target else '**no**') if target else '—'))
    scroll = summary['BM_DesplazarAlFinal/1000000']
    row('Scroll to the end of 1,000,000 rows (scrollToBottom + paint)', fmt_ms(scroll), '—', '—', 'immediate (≤ 100 ms)',
        scroll <= 100)
    per_record = median([x['bytes_por_registro'] for x in memory])
    growth = median([(x['rss_despues_kb'] - x['rss_antes_kb']) / 1024 for x in memory])
    row('Report of 1,000,000 records: RSS growth per record (fresh process)', '%.0f bytes' % per_record,
        '+%.0f MB over %.0f MB' % (growth, median([x['rss_antes_kb'] for x in memory]) / 1024), '—', '≤ 150 bytes',
        per_record <= 150)


def table(m, r, summary, memory, tick, fp, quick):
    rows = []

    def row(measure, value, baseline, ratio, target, ok):
        rows.append((measure, value, baseline, ratio, target, '—' if ok is None else 'yes' if ok else '**no**'))

    for n in SIZES:
        x = r[n]
        mem = x['ms'] / x['memchr_ms']
        read = x['ms'] / x['read_memchr_ms']
        row('LeerRegistros, %s records' % format(n, ','), '%s (%.1f M records/s)' % (fmt_ms(x['ms']), x['records_per_s'] / 1e6),
            'memchr in memory %s; read + memchr %s' % (fmt_ms(x['memchr_ms']), fmt_ms(x['read_memchr_ms'])),
            '%.1f× ; %.1f×' % (mem, read), '≤ 4× memchr in memory', mem <= 4)
    report_rows(summary, memory, rows, row)
    sin, horario, limite = r['pulso_ns']
    rows.append(('Meter core alone (PulsoMedidor with fakes): with horario.cfg ; with horario.cfg and limite.cfg',
                 '%.0f ns ; %.0f ns' % (horario, limite), 'without the optional files %.0f ns' % sin,
                 '%.2f× ; %.2f×' % (horario / sin, limite / sin), 'not measurably more', '—'))
    meter_footprint_rows(tick, fp, row)

    return render(m, rows, quick)


def partial_table(m, summary, memory, tick, fp, quick):
    '''Solo lo pedido con --solo: el informe, el medidor, el arranque.'''
    rows = []

    def row(measure, value, baseline, ratio, target, ok):
        rows.append((measure, value, baseline, ratio, target, '—' if ok is None else 'yes' if ok else '**no**'))

    if summary:
        report_rows(summary, memory, rows, row)
    meter_footprint_rows(tick, fp, row)
    return render(m, rows, quick)


def render(m, rows, quick):
    lines = ['| Measure | Median | Baseline, same run | Ratio | Target | Met |', '|---|---|---|---|---|---|']
    lines += ['| %s |' % ' | '.join(cells) for cells in rows]
    header = ['Machine: %s, %s CPUs (nproc), run pinned to CPUs %s; Linux %s; %s; load average %s at start, %s at end.' % (
        m['cpu'], m['nproc'], ','.join(map(str, m['pinned'])), m['kernel'], m['date'], m['load_start'], m['load_end'])]
    if quick:
        header.append('QUICK MODE: shorter windows and fewer repetitions; not for the record.')
    return '\n'.join(header + [''] + lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--build', default=os.path.join(ROOT, 'build'))
    parser.add_argument('--quick', action='store_true', help='ventanas cortas y pocas repeticiones, para desarrollar')
    parser.add_argument('--json', help='escribe además cada medida en este archivo')
    parser.add_argument('--solo', choices=('informe', 'medidor', 'arranque', 'medidor,arranque'),
                        help='solo el informe (con el resumen y el gráfico), solo el medidor, solo el arranque '
                        'o los dos últimos (para comparar dos compilaciones)')
    args = parser.parse_args()

    quick = args.quick
    reps = 3 if quick else 5
    min_time = 0.1 if quick else 0.3
    m = machine()
    work = tempfile.mkdtemp(prefix='cronotasa-bench-')
    try:
        env = quiet_env(os.path.join(work, 'home-offscreen'))
        env['QT_QPA_PLATFORM'] = 'offscreen'
        solo = args.solo.split(',') if args.solo else ('lector', 'informe', 'medidor', 'arranque')
        r = reader(args.build, reps, min_time, env) if 'lector' in solo else None
        summary, memory = report(args.build, 3 if not quick else 2, min_time, env, quick) if 'informe' in solo else (None, None)
        # El medidor y sus pisos por turnos en ventanas de 10 s, tres vueltas: lo que la máquina cambie
        # durante la corrida toca a todos por igual.
        tick = meter(args.build, 10 if quick else 60, 3 if quick else 10, 2 if quick else 3,
                     quiet_env(os.path.join(work, 'home-meter'))) if 'medidor' in solo else None
        fp = footprint(args.build, 3 if quick else 7, os.path.join(work, 'footprint')) if 'arranque' in solo else None
    finally:
        shutil.rmtree(work, ignore_errors=True)
    with open('/proc/loadavg') as f:
        m['load_end'] = ' '.join(f.read().split()[:3])
    if args.json:
        with open(args.json, 'w') as f:
            json.dump({'machine': m, 'reader': r, 'summary_and_report': summary, 'report_memory': memory,
                       'meter': tick, 'footprint': fp}, f, indent=1)
    print(partial_table(m, summary, memory, tick, fp, quick) if args.solo else table(m, r, summary, memory, tick, fp, quick))


if __name__ == '__main__':
    main()
