"""Building and running: each program built by qbavr at the chosen levels
and devices and run in both simulators (qbsmith_run).
"""
import concurrent.futures
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from program import render
from generator import generate
from strgen import STRING_FAMILIES, string_families
from mixgen import MIX_FAMILIES, mix_families


# ---------------------------------------------------------------------------
# Building and running.

LEVELS = {
    'O0': ['-DBG', '-O0001110'],
    'Odefault': ['-DBG', '-O0001113'],
    'SSA': ['-DBG', '-O0001113', '-SSA'],
}
DEVICES = ['ATmega328P', 'ATtiny85', 'ATmega2560']


def build_dir():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    if os.environ.get('QB_BUILD'):
        return os.path.abspath(os.environ['QB_BUILD'])
    for b in ('build/release', 'build/test'):
        if os.path.exists(os.path.join(root, b, 'qbavr', 'qbavr')):
            return os.path.join(root, b)
    raise SystemExit('qbsmith: no build tree (set QB_BUILD)')


def read_symbols(lst):
    out = {}
    in_list = False
    with open(lst, 'rb') as f:
        for line in f.read().decode('latin-1').splitlines():
            if line == 'Symbol List:':
                in_list = True
            if not in_list or not line.startswith('0x'):
                continue
            parts = line.split()
            if len(parts) < 3:
                continue
            out[parts[2].lower()] = int(parts[0], 16)
    return out


def global_address(symbols, name):
    for cand in (name.lower(), '_' + name.lower(), 'main_global_' + name.lower(), '_main_global_' + name.lower()):
        if cand in symbols:
            return symbols[cand]
    for k, v in symbols.items():
        if k.endswith('_' + name.lower()) or k == name.lower():
            return v
    return None


FAMILY_NAMES = {
    'S': 'strings or chars (any text operation)',
    'T': 'a concatenation of three parts or more',
    'B': 'a by-reference string in a concatenation',
    'C': 'a char variable first in a concatenation',
    'L': 'a frame past 64 bytes calling string/record/scalar functions',
    'Q': 'a record with a string field as result or copy',
    'I': 'a character read, written or compared at an index',
    'F': 'a string or char function result',
    'M': 'a member of a record result inside a larger expression',
    'O': 'an open by-reference string copied on its own',
    'E': 'a string or record of an element at a computed index',
    'D': 'a string or record reached through a pointer',
    'U': 'a routine pointer returning a record or a string',
    'W': 'a write into a by-reference string parameter, read back',
    'V': 'a selector or bit view on a field or an element',
}


# Seconds a compile and a run (both simulators) may take, and the
# instruction budget of each simulator run.
TIMEOUTS = {'compile': 120, 'run': 300, 'budget': 20_000_000}


def msg_of(p):
    return (p.stdout + p.stderr).decode('latin-1')


def run_one(source, expect, device, level, work, build, unfit=None):
    """'' when the build passes in both simulators, else a short description
    of the first difference. A program too large for the device passes
    unrun; `unfit`, when given, receives those builds."""
    folder = os.path.join(work, '%s-%s' % (device, level))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'p.qbas'), 'w') as f:
        f.write(source)
    qbavr = os.path.join(build, 'qbavr', 'qbavr')
    cmd = [qbavr, '-P' + device, '-FO8'] + LEVELS[level] + ['-N', os.path.join(folder, 'p.qbpav'),
                                                          '-SP' + folder, 'p.qbas']
    try:
        p = subprocess.run(cmd, capture_output=True, timeout=TIMEOUTS['compile'], cwd=folder)
    except subprocess.TimeoutExpired:
        return 'compile: timeout'
    except OSError as e:
        return 'compile: cannot run qbavr: %s' % e
    hexf = os.path.join(folder, 'p.hex')
    if p.returncode != 0 or not os.path.exists(hexf):
        msg = (p.stdout + p.stderr).decode('latin-1')
        if 'not enough ROM space' in msg or 'not enough RAM' in msg:
            if unfit is not None:
                unfit.append('%s/%s' % (device, level))
            return ''  # the program does not fit this device: not a fault
        # The first error stops the statement list, so the first message is
        # the cause: an error number 300-399, or a failure of another kind. A
        # message line of the tab form ends with the byte 0xFF (the record
        # end the IDE splits at) before CR LF; it is no part of the text.
        lines = [l.rstrip('\xff') for l in msg.splitlines()
                 if re.match(r'3\d\d\t', l) or 'rror' in l or 'failed' in l or 'Sanitizer' in l]
        return 'compile: ' + (lines[0].strip() if lines else 'exit %d' % p.returncode)[:200]
    symbols = read_symbols(os.path.join(folder, 'p.lst'))
    ranges, where = [], []
    for name, off, size, value in expect:
        a = global_address(symbols, name)
        if a is None:
            if value == 0 and name.lower() not in source.lower().split('main:', 1)[1]:
                continue  # a global only unused routines name: the linker leaves it out
            return 'no address for ' + name
        ranges.append('%d:%d' % (a + off, a + off + size - 1))
        where.append((name, off, size, value))
    runner = os.path.join(build, 'tools', 'qbsmith_run')
    # The static data's size: the runner marks the RAM above it and tells
    # when the stack came down onto it (the program does not fit the
    # device's RAM, or its stack runs away).
    static = re.search(r'Static RAM \(bytes\): (\d+)', msg_of(p))
    guard = ['-static', static.group(1)] if static else []
    try:
        p = subprocess.run([runner, '-p', device, '-n', str(TIMEOUTS['budget'])] + guard + [hexf] + ranges,
                           capture_output=True, timeout=TIMEOUTS['run'])
    except subprocess.TimeoutExpired:
        return 'run: timeout'
    lines = p.stdout.decode().splitlines()
    if p.returncode != 0 or len(lines) < 2:
        return 'run: runner failed ' + p.stderr.decode()[:200]
    for line in lines:
        if 'stack reaches the static data' in line:
            # Before any value: what a stack run onto the globals leaves
            # there says nothing of the code.
            return line.replace(' fail', ':', 1)
    for line in lines:
        sim, status, *rest = line.split(' ', 2)
        if status == 'none':
            continue
        if status != 'ok':
            return '%s: %s' % (sim, rest[0] if rest else status)
        data = bytes.fromhex(rest[0] if rest else '')
        pos = 0
        for name, off, size, value in where:
            got = int.from_bytes(data[pos:pos + size], 'little')
            pos += size
            if got != value & ((1 << (8 * size)) - 1):
                label = name + ('[%d]' % (off // size) if any(g for g in where if g[0] == name and g[1] > 0) else '')
                return '%s: %s = 0x%x, model 0x%x' % (sim, label, got, value & ((1 << (8 * size)) - 1))
    return ''


def run_program(seed, devices, levels, keep, build, source=None, expect=None, tmp=None, holds=None, unfit=None):
    """(seed, {build: why}) of the builds that failed; `holds`, when given,
    receives the text and mixed families the program holds, `unfit` the
    builds too large for their device."""
    fails = {}
    if source is None:
        try:
            prog, expect = generate(seed)
        except Exception as e:  # a fault of the tester itself: reported, the run goes on
            return seed, {'generator': 'generator: %s' % e}
        source = render(prog)
        if holds is not None:
            holds.update(string_families(prog))
            holds.update(mix_families(prog))
    work = tempfile.mkdtemp(prefix='qbsmith-%s-' % seed, dir=tmp)
    try:
        for d in devices:
            for l in levels:
                try:
                    why = run_one(source, expect, d, l, work, build, unfit)
                except Exception as e:
                    why = 'tester: %s' % e
                if why:
                    fails['%s/%s' % (d, l)] = why
    finally:
        if fails and keep:
            dst = os.path.join(keep, str(seed))
            shutil.rmtree(dst, ignore_errors=True)
            os.makedirs(dst, exist_ok=True)
            with open(os.path.join(dst, 'p.qbas'), 'w') as f:
                f.write(source)
            with open(os.path.join(dst, 'fail.txt'), 'w') as f:
                for k, v in fails.items():
                    f.write('%s %s\n' % (k, v))
        shutil.rmtree(work, ignore_errors=True)
    return seed, fails


def parse_seeds(text):
    out = []
    for part in text.split(','):
        if '-' in part:
            a, b = part.split('-')
            out += range(int(a), int(b) + 1)
        else:
            out.append(int(part))
    return out


def read_log(path):
    """{seed: (builds, {build: why})} of the seeds a run log holds."""
    done = {}
    if not path or not os.path.exists(path):
        return done
    with open(path) as f:
        for line in f:
            parts = line.rstrip('\n').split('\t')
            if len(parts) < 3 or parts[0] != 'seed':
                continue  # a line cut short by an interrupted run
            fails = {}
            for item in parts[3:]:
                k, _, v = item.partition(' ')
                if k not in ('holds', 'unfit'):
                    fails[k] = v
            done[int(parts[1])] = (int(parts[2]), fails)
    return done


def read_log_item(path, key, convert):
    """{seed: convert(value)} of the item `key` of the lines of a run log
    (lines of older logs may have none)."""
    out = {}
    if not path or not os.path.exists(path):
        return out
    with open(path) as f:
        for line in f:
            parts = line.rstrip('\n').split('\t')
            if len(parts) < 3 or parts[0] != 'seed':
                continue
            for item in parts[3:]:
                k, _, v = item.partition(' ')
                if k == key:
                    out[int(parts[1])] = convert(v)
    return out


def read_holds(path):
    """{seed: set of text and mixed families} of the seeds a run log holds."""
    return read_log_item(path, 'holds', lambda v: set(v.split(',')) - {''})


def read_unfit(path):
    """{seed: number of builds too large for their device} of a run log."""
    return read_log_item(path, 'unfit', int)


def summary_text(done, levels, devices, elapsed=None, jobs=None, new=0, holds=None, unfit=None):
    """Programs, builds, failed builds by level and device, failing seeds;
    with `holds` ({seed: text families}), how many programs hold each text
    family and how many of those failed."""
    builds = sum(b for b, _ in done.values())
    failing = sorted(s for s, (_, f) in done.items() if f)
    by = {}
    kinds = {}
    for s in failing:
        for k, v in done[s][1].items():
            by[k] = by.get(k, 0) + 1
            kind = v.split(':')[0] if ':' in v else v
            kinds[kind] = kinds.get(kind, 0) + 1
    nbuilds = sum(len(f) for _, f in done.values())
    out = ['programs: %d' % len(done),
           'builds: %d (levels %s; devices %s; each in our simulator and simavr)' % (
               builds, ','.join(levels), ','.join(devices)),
           'failed programs: %d' % len(failing),
           'failed builds: %d' % nbuilds]
    if unfit:
        n = sum(v for s, v in unfit.items() if s in done)
        clean = sum(1 for s, (_, f) in done.items() if not f and not unfit.get(s))
        out.append('builds too large for their device (not run): %d; programs run clean in every build: %d' % (n, clean))
    if by:
        out.append('failed builds by level:')
        for l in levels:
            n = sum(v for k, v in by.items() if k.endswith('/' + l))
            if n:
                out.append('  %-10s %d' % (l, n))
        out.append('failed builds by device:')
        for d in devices:
            n = sum(v for k, v in by.items() if k.startswith(d + '/'))
            if n:
                out.append('  %-10s %d' % (d, n))
        out.append('failed builds by kind (compile / ours / simavr / run ...):')
        for k, v in sorted(kinds.items()):
            out.append('  %-10s %d' % (k, v))
        out.append('failing seeds: ' + ' '.join(str(s) for s in failing))
    if holds:
        counted = [s for s in done if s in holds]
        out.append('programs holding text and mixed families (of %d counted; failing among them):' % len(counted))
        for fam in STRING_FAMILIES + MIX_FAMILIES:
            having = [s for s in counted if fam in holds[s]]
            out.append('  %-2s %-60s %6d  %d' % (fam, FAMILY_NAMES[fam], len(having),
                                                 sum(1 for s in having if done[s][1])))
    if elapsed and new:
        out.append('this run: %d programs in %.1f min with %d jobs: %.1f programs/min, %.2f programs/min per job' % (
            new, elapsed / 60, jobs, new / (elapsed / 60), new / (elapsed / 60) / jobs))
    return '\n'.join(out) + '\n'


def cmd_run(args):
    build = build_dir()
    seeds = parse_seeds(args.seeds)
    devices = args.devices.split(',') if args.devices else DEVICES
    levels = args.levels.split(',') if args.levels else list(LEVELS)
    TIMEOUTS['compile'] = args.compile_timeout
    TIMEOUTS['run'] = args.run_timeout
    failed = 0
    builds = 0
    # --log: one line per finished seed, appended as it ends; a run started
    # again with the same log skips the seeds it already holds.
    done = read_log(args.log)
    holds = read_holds(args.log)
    unfit = read_unfit(args.log)
    todo = [s for s in seeds if s not in done]

    def devices_of(seed):
        # --rotate: each seed on one device (seed modulo the device count),
        # so a fixed set covers every device at a third of the builds.
        return [devices[seed % len(devices)]] if args.rotate else devices

    tmp = tempfile.mkdtemp(prefix='qbsmith-run-')
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    log = open(args.log, 'a') if args.log else None
    start = time.time()
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as ex:
            found = {s: set() for s in todo}
            skipped = {s: [] for s in todo}
            futs = [ex.submit(run_program, s, devices_of(s), levels, args.keep, build, tmp=tmp, holds=found[s],
                              unfit=skipped[s])
                    for s in todo]
            try:
                for f in concurrent.futures.as_completed(futs):
                    seed, fails = f.result()
                    n = len(devices_of(seed)) * len(levels)
                    builds += n
                    done[seed] = (n, fails)
                    holds[seed] = found[seed]
                    unfit[seed] = len(skipped[seed])
                    if log:
                        log.write('\t'.join(['seed', str(seed), str(n), 'holds ' + ','.join(sorted(found[seed])),
                                             'unfit %d' % unfit[seed]] +
                                             ['%s %s' % (k, ' '.join(v.split())) for k, v in sorted(fails.items())]) + '\n')
                        log.flush()
                    if fails:
                        failed += 1
                        print('seed %d FAIL' % seed, flush=True)
                        for k, v in sorted(fails.items()):
                            print('  %s: %s' % (k, v), flush=True)
            except BaseException:
                # Interrupted (Ctrl-C, or SIGTERM below): the programs not
                # started are dropped, the running ones end, the log keeps
                # every finished seed and the temporary folder goes.
                for f in futs:
                    f.cancel()
                raise
    finally:
        if log:
            log.close()
        shutil.rmtree(tmp, ignore_errors=True)
    elapsed = time.time() - start
    print('%d programs, %d builds (levels %s; devices %s%s): %d programs failed' % (
        len(todo), builds, ','.join(levels), ','.join(devices), ', one per seed' if args.rotate else '', failed))
    if args.log or args.summary:
        text = summary_text({s: done[s] for s in seeds if s in done}, levels, devices, elapsed, args.jobs, len(todo),
                            holds, unfit)
        if args.summary:
            with open(args.summary, 'w') as f:
                f.write(text)
        sys.stdout.write(text)
        failed = sum(1 for s in seeds if s in done and done[s][1])
    return 1 if failed else 0
