"""The reducer: shrinks a failing program while its first failing build
keeps failing the same way.
"""
import os
import re
import shutil
import signal
import sys
import tempfile

from dialect import ModelError
from program import Routine, Var, render, render_expr
from model import Model
from generator import generate
from runner import DEVICES, LEVELS, build_dir, run_one


# ---------------------------------------------------------------------------
# The reducer: shrinks a failing program while the first failing build keeps
# failing the same way (the same kind of difference).

def fail_kind(why):
    if not why:
        return ''
    if why.startswith('compile:'):
        return re.sub(r'Line: \d+, Column: \d+', '', why).split('):')[0] + re.sub(r'.*\): ', '', why)[:40]
    if ' = ' in why:
        # The same simulator and the same variable keep the reduction on
        # one fault.
        return why.split(' = ')[0]
    head, _, rest = why.partition(':')
    return head + ': ' + rest.strip()[:20]


def sub_exprs(e):
    """Smaller expressions that may stand for e."""
    k = e[0]
    out = []
    if k == 'bin':
        out += [e[2], e[3]]
    elif k in ('neg', 'not'):
        out.append(e[1])
    elif k == 'call':
        out += [a for a in e[2] if a[0] != 'ref']
    elif k == 'idx':
        out.append(('var', e[1]) if False else None)
    elif k == 'cast':
        out.append(e[2])
    elif k == 'sel' and e[2][0] == 'var':
        out.append(e[2])
    out = [x for x in out if x is not None]
    if k in ('cat', 'slit'):
        return out  # a string is no number
    if k != 'lit':
        out += [('lit', 0), ('lit', 1)]
    return out


def expr_variants(e):
    """e with one sub-expression replaced by a smaller one."""
    for s in sub_exprs(e):
        yield s
    k = e[0]
    if k == 'bin':
        for v in expr_variants(e[2]):
            yield ('bin', e[1], v, e[3])
        for v in expr_variants(e[3]):
            yield ('bin', e[1], e[2], v)
    elif k in ('neg', 'not'):
        for v in expr_variants(e[1]):
            yield (k, v)
    elif k == 'idx':
        for v in expr_variants(e[2]):
            yield ('idx', e[1], v)
    elif k == 'cast':
        for v in expr_variants(e[2]):
            yield ('cast', e[1], v)
    elif k in ('sel', 'bitv'):
        d = e[2] if k == 'sel' else e[1]
        if d[0] in ('idx', 'ridx', 'rcall'):
            for nd in designator_variants(d):
                yield ('sel', e[1], nd) if k == 'sel' else ('bitv', nd, e[2])
    elif k in ('ridx', 'rcall', 'relem'):
        yield from designator_variants(e)
    elif k == 'cat':
        # A concatenation loses a part, or a part becomes a one-character
        # literal (a single part left is a plain copy).
        parts = e[1]
        for i in range(len(parts)):
            rest = parts[:i] + parts[i + 1:]
            if len(rest) >= 2:
                yield ('cat', rest)
            elif rest and rest[0][0] in ('slit', 'var', 'idx', 'call'):
                yield rest[0]
        for i, x in enumerate(parts):
            if x != ('slit', 'a'):
                yield ('cat', parts[:i] + [('slit', 'a')] + parts[i + 1:])
    elif k == 'sidx':
        if isinstance(e[1], tuple):
            for d in designator_variants(e[1]):
                yield ('sidx', d, e[2])
        for v in expr_variants(e[2]):
            yield ('sidx', e[1], v)
    elif k in ('cmp', 'rel'):
        for v in expr_variants(e[2]):
            yield (k, e[1], v, e[3])
        for v in expr_variants(e[3]):
            yield (k, e[1], e[2], v)
    elif k in ('call', 'pcallf'):
        for i, a in enumerate(e[2]):
            if a[0] not in ('ref', 'slit'):
                for v in expr_variants(a):
                    yield (k, e[1], e[2][:i] + [v] + e[2][i + 1:]) + e[3:]


def designator_variants(d):
    """A field of an element or of a call's result, an element or a call
    with a smaller index or smaller arguments."""
    k = d[0]
    if k in ('ridx', 'relem'):
        for v in expr_variants(d[2]):
            yield (k, d[1], v) + d[3:]
    elif k == 'rcall':
        for c in expr_variants(d[1]):
            if c[0] == d[1][0]:
                yield ('rcall', c, d[2])
    elif k in ('call', 'pcallf'):
        for c in expr_variants(d):
            if c[0] == k:
                yield c


def stmt_list_variants(stmts):
    """The list with one statement removed, unwrapped or simplified."""
    for i in range(len(stmts)):
        yield stmts[:i] + stmts[i + 1:]
    for i, s in enumerate(stmts):
        k = s[0]
        inner = []
        if k == 'if':
            inner = [s[2], s[3]]
        elif k == 'for':
            inner = [s[5]]
        elif k in ('while', 'do'):
            inner = [s[3]]
        elif k == 'select':
            inner = [b for _, b in s[1 + 1]] + ([s[3]] if s[3] else [])
        for body in inner:
            yield stmts[:i] + body + stmts[i + 1:]
    for i, s in enumerate(stmts):
        k = s[0]
        rep = []
        if k == 'set':
            rep = [('set', s[1], v) for v in expr_variants(s[2])]
            if s[1][0] == 'bitv':
                rep = [('set', s[1], v) for v in expr_variants(s[2]) if v[0] != 'lit' or v[1] in (0, 1)]
            if s[1][0] in ('sel', 'bitv'):
                rep += [('set', v, s[2]) for v in expr_variants(s[1]) if v[0] == s[1][0]]
            if s[1][0] == 'idx':
                rep += [('set', ('idx', s[1][1], v), s[2]) for v in expr_variants(s[1][2])]
            if s[1][0] in ('ridx', 'relem'):
                rep += [('set', v, s[2]) for v in designator_variants(s[1])]
        elif k == 'if':
            rep = [('if', c, s[2], s[3]) for c in expr_variants(s[1])]
            rep += [('if', s[1], b, s[3]) for b in stmt_list_variants(s[2])]
            rep += [('if', s[1], s[2], b) for b in stmt_list_variants(s[3])]
        elif k == 'for':
            rep = [('for', s[1], s[2], s[3], s[4], b) for b in stmt_list_variants(s[5])]
        elif k in ('while', 'do'):
            rep = [(k, s[1], s[2], b) + s[4:] for b in stmt_list_variants(s[3])]
            if s[2] > 1:
                rep.append((k, s[1], 1, s[3]) + s[4:])
        elif k == 'setres':
            rep = [('setres', v) for v in expr_variants(s[1])]
        elif k == 'select':
            for j, (vs, b) in enumerate(s[2]):
                rep.append(('select', s[1], s[2][:j] + s[2][j + 1:], s[3]))
                rep += [('select', s[1], s[2][:j] + [(vs, bb)] + s[2][j + 1:], s[3]) for bb in stmt_list_variants(b)]
            if s[3] is not None:
                rep.append(('select', s[1], s[2], None))
        elif k == 'pcall':
            for j, a in enumerate(s[2]):
                if a[0] != 'ref':
                    rep += [('pcall', s[1], s[2][:j] + [v] + s[2][j + 1:]) for v in expr_variants(a)]
        for r in rep:
            yield stmts[:i] + [r] + stmts[i + 1:]


def names_used(prog):
    text = render(prog)
    return set(re.findall(r'[A-Za-z_][A-Za-z0-9_]*', text.split('main:', 1)[1])) | set(
        re.findall(r'[A-Za-z_][A-Za-z0-9_]*', ''.join(render_expr(r.result) if r.is_func else '' for r in prog.routines)))


def prog_variants(prog):
    import copy
    # Unused routines and globals go first.
    text = render(prog)
    for i, r in enumerate(prog.routines):
        if len(re.findall(r'\b%s\b' % r.name, text)) <= 1:
            p = copy.copy(prog)
            p.routines = prog.routines[:i] + prog.routines[i + 1:]
            yield p
    for i, g in enumerate(prog.globals):
        body = text.split('\n\n', 2)[-1]
        uses = len(re.findall(r'\b%s\b' % g.name, body))
        inits = sum(1 for s in prog.main if s[0] == 'set' and s[1][1] == g.name and s[2][0] == 'lit')
        if uses <= inits:
            p = copy.copy(prog)
            p.globals = prog.globals[:i] + prog.globals[i + 1:]
            p.main = [s for s in prog.main if not (s[0] == 'set' and s[1][1] == g.name)]
            yield p
    for g in prog.globals:
        if g.volatile:
            p = copy.copy(prog)
            p.globals = [Var(x.name, x.t, x.length, False if x is g else x.volatile) for x in prog.globals]
            yield p
    for m in stmt_list_variants(prog.main):
        p = copy.copy(prog)
        p.main = m
        yield p
    for i, r in enumerate(prog.routines):
        variants = [Routine(r.name, r.is_func, r.rtype, r.params, r.locals, b, r.result)
                    for b in stmt_list_variants(r.body)]
        if r.is_func and r.result is not None:
            variants += [Routine(r.name, r.is_func, r.rtype, r.params, r.locals, r.body, e)
                         for e in expr_variants(r.result)]
        for nr in variants:
            p = copy.copy(prog)
            p.routines = prog.routines[:i] + [nr] + prog.routines[i + 1:]
            yield p


def reduce_program(prog, device, level, kind, build, log=None):
    work = tempfile.mkdtemp(prefix='qbsmith-reduce-')

    def still_fails(p):
        try:
            expect = Model(p).results()
        except (ModelError, KeyError, IndexError, ValueError, TypeError, AttributeError):
            return False
        why = run_one(render(p), expect, device, level, work, build)
        return fail_kind(why) == kind

    # After a success the walk goes on from the same position in the new
    # program's variants; a full pass without success ends it.
    try:
        changed = True
        while changed:
            changed = False
            skip = 0
            while True:
                cur = len(render(prog))
                found = False
                for n, cand in enumerate(prog_variants(prog)):
                    if n < skip:
                        continue
                    if len(render(cand)) >= cur:
                        continue
                    if still_fails(cand):
                        prog = cand
                        changed = found = True
                        skip = n
                        if log:
                            log('  %d lines' % render(prog).count('\n'))
                        break
                if not found:
                    break
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return prog


def cmd_reduce(args):
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    build = build_dir()
    if args.file:
        raise SystemExit('qbsmith: reduce works on seeds')
    prog, expect = generate(args.seed)
    devices = args.devices.split(',') if args.devices else DEVICES
    levels = args.levels.split(',') if args.levels else list(LEVELS)
    work = tempfile.mkdtemp(prefix='qbsmith-')
    first = None
    for d in devices:
        for l in levels:
            why = run_one(render(prog), expect, d, l, work, build)
            if why:
                first = (d, l, why)
                break
        if first:
            break
    shutil.rmtree(work, ignore_errors=True)
    if not first:
        print('seed %d passes' % args.seed)
        return 0
    d, l, why = first
    print('seed %d: %s/%s: %s' % (args.seed, d, l, why))
    small = reduce_program(prog, d, l, fail_kind(why), build, log=print)
    src = render(small)
    expect = Model(small).results()
    work = tempfile.mkdtemp(prefix='qbsmith-')
    print('reduced: %s/%s: %s' % (d, l, run_one(src, expect, d, l, work, build)))
    for dd in DEVICES:
        for ll in LEVELS:
            print('  %s/%s: %s' % (dd, ll, run_one(src, expect, dd, ll, work, build) or 'ok'))
    shutil.rmtree(work, ignore_errors=True)
    sys.stdout.write(src)
    for name, off, size, value in expect:
        sys.stdout.write("' %s+%d = %d\n" % (name, off, value))
    if args.out:
        os.makedirs(args.out, exist_ok=True)
        with open(os.path.join(args.out, 'reduced-%d.qbas' % args.seed), 'w') as f:
            f.write(src)
    return 0
