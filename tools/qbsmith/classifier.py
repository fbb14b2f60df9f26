"""The classifier: which family of selector, bit view or cast sites a
failing build needs.
"""
import concurrent.futures
import os
import re
import shutil
import tempfile

from dialect import ModelError, SELECTORS
from program import Var, render
from model import Model
from generator import IDENTITIES, generate
from runner import DEVICES, LEVELS, build_dir, parse_seeds, read_log, run_one


# ---------------------------------------------------------------------------
# The classifier: which family of selector, bit view and cast sites a
# failure needs. Each family can be lowered to plain variables without
# changing what the program computes: a part read through a reference, a
# pointer or a computed index is read from a copy of the whole variable in a
# fresh global (zt<n>z = d, then hi(zt<n>z)); a part written is written into
# such a copy that is then stored back whole; a cast of x + 0 (or another
# operation that leaves x unchanged) becomes a cast of x. A failure that
# passes with every family lowered, but fails again when one family is left
# as it was, needs that family.

# The families (each site belongs to one; the numbers are those of the
# faults the extended generator first found, the letters those found later):
#   1  hi, higher, highest, HiWord (a part at an offset above 0) and bits 8
#      and up written or tested, through a by-reference parameter, a pointer
#      or an element at a computed index
#   3  a bit of a by-reference parameter tested in a condition
#   R  any other bit read (as a value or in a condition) through a
#      by-reference parameter, a pointer or an element at a computed index
#   6  a bit below 8 written through a pointer
#   4  a part or bit of a by-value parameter
#   S  a bit of a variable given the variable itself (v.n = v)
#   2  a cast of an operation that leaves its operand unchanged
#   P  any other selector or bit view (plain variables, lo and low bits
#      through references)
# and those of the text part (strgen.py):
#   T  a concatenation of three parts or more: it becomes two-part steps
#      in a string of 64 characters, copied into the target at the end
#   B  a by-reference string operand or target of a concatenation: the
#      operand is copied into a global string first, the concatenation goes
#      into one and is then copied to the target
#   C  a char variable as the first part of a concatenation: it is copied
#      into a volatile char first (so that no constant reaches it)
#   L  a frame past 64 bytes: its large byte arrays shrink to 4 elements
# and those of the mixed part (mixgen.py):
#   M  a member of a record function result, a character of a string
#      function result: the call's record or string is copied into a global
#      first and the member or character read from there
#   O  an open string copied on its own: it becomes a concatenation with
#      the empty text (s + "")
FAMILIES = ['1', '3', 'R', '6', '4', 'S', '2', 'P', 'T', 'B', 'C', 'L', 'M', 'O']
TEXT_FAMILIES = ['T', 'B', 'C', 'L']


class SiteContext:
    def __init__(self, prog, routine):
        self.types = {}
        for g in prog.globals:
            if g.t in prog.structs:
                for fn, ft in prog.structs[g.t]:
                    self.types[g.name + '.' + fn] = ft
            elif g.t.startswith('^'):
                self.types[g.name + '^'] = g.t[1:]
                for fn, ft in prog.structs.get(g.t[1:], []):
                    self.types[g.name + '^.' + fn] = ft
            else:
                self.types[g.name] = g.t
        self.prog = prog
        self.refs, self.vals, self.refarrays = set(), set(), set()
        self.opens = set()
        if routine is not None:
            self.opens = {pn for pn, pt, br in routine.params if br and pt == 'string'}
            for pn, pt, byref in routine.params:
                if pt.startswith('^'):
                    self.types[pn + '^'] = pt[1:]
                elif byref and pt.endswith(']'):
                    self.refarrays.add(pn)
                    self.types[pn] = pt.split('[')[0]
                elif byref and pt in prog.structs:
                    self.refs.add(pn)
                    for fn, ft in prog.structs[pt]:
                        self.types[pn + '.' + fn] = ft
                elif byref:
                    self.refs.add(pn)
                    self.types[pn] = pt
                else:
                    self.vals.add(pn)
                    self.types[pn] = pt
            for l in routine.locals:
                self.types[l.name] = l.t

    def via(self, d):
        if d[0] == 'ridx':
            return 'idx' if d[2][0] != 'lit' else 'plain'
        if d[0] == 'rcall':
            return 'plain'
        if d[0] == 'idx':
            if d[1] in self.refarrays:
                return 'ref'
            return 'idx' if d[2][0] != 'lit' else 'plain'
        name = d[1]
        if name.endswith('^') or '^.' in name:
            return 'ptr'
        base = name.split('.')[0]
        if base in self.refs:
            return 'ref'
        return 'val' if base in self.vals else 'plain'

    def type_of(self, d):
        if d[0] == 'ridx':
            t = next(g.t for g in self.prog.globals if g.name == d[1])
            return dict(self.prog.structs[t])[d[3]]
        if d[0] == 'rcall':
            return dict(self.prog.structs[call_record(self.prog, d[1])])[d[2]]
        if d[1] not in self.types and '.' in d[1]:
            # A field of a record the lowering made.
            base, field = d[1].split('.', 1)
            t = next(g.t for g in self.prog.globals if g.name == base)
            return dict(self.prog.structs[t])[field]
        return self.types[d[1]]


def call_record(prog, call):
    """The record (or string) type a call returns."""
    if call[0] == 'pcallf':
        return prog.fntypes[call[3]][1]
    return next(r.rtype for r in prog.routines if r.name == call[1])


def site_family(node, role, ctx):
    kind = node[0]
    d = node[2] if kind == 'sel' else node[1]
    via = ctx.via(d)
    big = SELECTORS[node[1]][0] > 0 if kind == 'sel' else node[2] >= 8
    if role == 'cond' and kind == 'bitv' and via == 'ref':
        return '3'
    if role in ('read', 'cond') and kind == 'bitv' and via in ('ref', 'ptr', 'idx'):
        return 'R'
    if role == 'write' and kind == 'bitv' and via == 'ptr' and not big:
        return '6'
    if via == 'val':
        return '4'
    if via in ('ref', 'ptr', 'idx') and big:
        return '1'
    return 'P'


def is_identity_cast(e):
    return e[0] == 'cast' and e[2][0] == 'bin' and e[2][3][0] == 'lit' and (e[2][1], e[2][3][1]) in IDENTITIES


def lower_families(prog, families):
    """A copy of prog with the sites of the given families lowered."""
    import copy
    prog = copy.deepcopy(prog)
    count = [0]

    def temp(t):
        count[0] += 1
        name = 'zt%dz' % count[0]
        # Volatile, so that the optimizer keeps the copy a global (a string
        # or a record takes no qualifier).
        prog.globals.append(Var(name, t, volatile=not t.startswith('string[') and t not in prog.structs))
        return name

    # The records calls are copied into: one per record type and place in a
    # statement, shared by the statements (the RAM of the ATtiny85 holds
    # few records).
    records = {}
    used = [0]

    def record_temp(t):
        used[0] += 1
        key = (t, used[0])
        if key not in records:
            records[key] = temp(t)
        return records[key]

    def lower_d(d, ctx, pre):
        if d[0] == 'var':
            return d
        if d[0] == 'ridx':
            return ('ridx', d[1], ex(d[2], ctx, pre), d[3])
        if d[0] == 'rcall':
            return ex(d, ctx, pre)
        return ('idx', d[1], ex(d[2], ctx, pre))

    def ex(e, ctx, pre, role='read'):
        k = e[0]
        if k in ('sel', 'bitv'):
            d = lower_d(e[2] if k == 'sel' else e[1], ctx, pre)
            node = ('sel', e[1], d) if k == 'sel' else ('bitv', d, e[2])
            if site_family(node, role, ctx) in families:
                t = temp(ctx.type_of(d))
                pre.append(('set', ('var', t), d))
                return ('sel', e[1], ('var', t)) if k == 'sel' else ('bitv', ('var', t), e[2])
            return node
        if k == 'cast':
            if '2' in families and is_identity_cast(e):
                return ('cast', e[1], ex(e[2][2], ctx, pre))
            return ('cast', e[1], ex(e[2], ctx, pre))
        if k == 'rcall':
            call = ex(e[1], ctx, pre)
            if 'M' in families:
                t = record_temp(call_record(prog, call))
                pre.append(('set', ('var', t), call))
                return ('var', t + '.' + e[2])
            return ('rcall', call, e[2])
        if k in ('ridx', 'relem'):
            return (k, e[1], ex(e[2], ctx, pre)) + e[3:]
        if k == 'sidx' and isinstance(e[1], tuple):
            d = ex(e[1], ctx, pre)
            if 'M' in families and d[0] in ('call', 'pcallf'):
                t = record_temp(call_record(prog, d))
                pre.append(('set', ('var', t), d))
                d = ('var', t)
            return ('sidx', d[1] if d[0] == 'var' else d, ex(e[2], ctx, pre))
        if k in ('idx', 'sidx'):
            return (k, e[1], ex(e[2], ctx, pre))
        if k == 'cat':
            return ('cat', [ex(x, ctx, pre) for x in e[1]])
        if k == 'bin':
            return ('bin', e[1], ex(e[2], ctx, pre), ex(e[3], ctx, pre))
        if k in ('cmp', 'rel'):
            sub = 'cond' if k == 'cmp' else 'read'
            return (k, e[1], ex(e[2], ctx, pre, sub), ex(e[3], ctx, pre, sub))
        if k in ('neg', 'not'):
            return (k, ex(e[1], ctx, pre))
        if k == 'call':
            return ('call', e[1], [arg(a, ctx, pre) for a in e[2]])
        if k == 'pcallf':
            return ('pcallf', e[1], [arg(a, ctx, pre) for a in e[2]], e[3])
        return e

    def arg(a, ctx, pre):
        if a[0] == 'ref':
            return a
        if a[0] == 'addr':
            return ('addr', lower_d(a[1], ctx, pre))
        return ex(a, ctx, pre)

    def st(stmts, ctx):
        out = []
        for s in stmts:
            k = s[0]
            pre = []
            used[0] = 0
            if k == 'set' and s[1][0] in ('sel', 'bitv'):
                lv = s[1]
                d = lower_d(lv[2] if lv[0] == 'sel' else lv[1], ctx, pre)
                node = ('sel', lv[1], d) if lv[0] == 'sel' else ('bitv', d, lv[2])
                if 'S' in families and lv[0] == 'bitv' and s[2] == lv[1] and d[0] == 'var':
                    # v.n = v: the value from a copy.
                    t = temp(ctx.type_of(d))
                    pre.append(('set', ('var', t), d))
                    s = ('set', s[1], ('var', t))
                e = ex(s[2], ctx, pre)
                if site_family(node, 'write', ctx) in families:
                    t = temp(ctx.type_of(d))
                    part = ('sel', lv[1], ('var', t)) if lv[0] == 'sel' else ('bitv', ('var', t), lv[2])
                    new = [('set', ('var', t), d), ('set', part, e), ('set', d, ('var', t))]
                else:
                    new = [('set', node, e)]
            elif k == 'set':
                if s[1][0] in ('var', 'elem'):
                    lv = s[1]
                elif s[1][0] == 'sidx' and isinstance(s[1][1], tuple):
                    lv = ex(s[1], ctx, pre)
                else:
                    lv = (s[1][0], s[1][1], ex(s[1][2], ctx, pre)) + s[1][3:]
                value = s[2]
                if 'O' in families and value[0] == 'var' and value[1] in ctx.opens:
                    value = ('cat', [value, ('slit', '')])
                new = [('set', lv, ex(value, ctx, pre))]
            elif k == 'if':
                new = [('if', ex(s[1], ctx, pre, 'cond'), st(s[2], ctx), st(s[3], ctx))]
            elif k == 'for':
                new = [('for', s[1], s[2], s[3], s[4], st(s[5], ctx))]
            elif k in ('while', 'do'):
                new = [(k, s[1], s[2], st(s[3], ctx)) + s[4:]]
            elif k == 'select':
                new = [('select', s[1], [(v, st(b, ctx)) for v, b in s[2]],
                        None if s[3] is None else st(s[3], ctx))]
            elif k == 'setres':
                new = [('setres', ex(s[1], ctx, pre))]
            elif k == 'pcall':
                new = [('pcall', s[1], [arg(a, ctx, pre) for a in s[2]])]
            elif k == 'rpoint':
                new = [('rpoint', s[1], ex(s[2], ctx, pre) if s[2][0] == 'relem' else s[2])]
            elif k == 'point' and not isinstance(s[2], str) and s[2][0] == 'idx':
                new = [('point', s[1], ('idx', s[2][1], ex(s[2][2], ctx, pre)))]
            else:
                new = [s]
            out += pre + new
        return out

    for r in prog.routines:
        ctx = SiteContext(prog, r)
        if getattr(r, 'rec', False):
            # A statement that calls the routine again keeps its sites: the
            # inner call would overwrite the copies.
            r.body = [x for s in r.body for x in ([s] if 'call' in repr(s) else st([s], ctx))]
            continue
        r.body = st(r.body, ctx)
        if r.is_func and r.result is not None:
            pre = []
            r.result = ex(r.result, ctx, pre)
            r.body = r.body + pre
    prog.main = st(prog.main, SiteContext(prog, None))
    if any(f in families for f in TEXT_FAMILIES):
        lower_text(prog, [f for f in families if f in TEXT_FAMILIES], temp)
    return prog


def lower_text(prog, families, temp):
    """The text part's families lowered in place (see FAMILIES)."""
    from strgen import is_string, chars_of

    # One global per routine and use (the steps of a statement end before
    # the next statement, but a call inside a concatenation runs another
    # routine's steps): the RAM of the ATtiny85 holds few strings.
    temps = {}

    def string_temp(key, t):
        name, size = temps.get(key, (None, 0))
        if name is None or chars_of(t) > size:
            if name is None:
                name = temp(t)
            else:
                for g in prog.globals:
                    if g.name == name:
                        g.t = t
            temps[key] = (name, chars_of(t))
        return name

    def lower_stmts(stmts, refs, types, where):
        out = []
        for s in stmts:
            k = s[0]
            if k == 'if':
                out.append(('if', s[1], lower_stmts(s[2], refs, types, where), lower_stmts(s[3], refs, types, where)))
                continue
            if k in ('for',):
                out.append(s[:5] + (lower_stmts(s[5], refs, types, where),))
                continue
            if k in ('while', 'do'):
                out.append((k, s[1], s[2], lower_stmts(s[3], refs, types, where)) + s[4:])
                continue
            if k == 'select':
                out.append(('select', s[1], [(v, lower_stmts(b, refs, types, where)) for v, b in s[2]],
                            None if s[3] is None else lower_stmts(s[3], refs, types, where)))
                continue
            if not (k == 'set' and s[2][0] == 'cat'):
                out.append(s)
                continue
            dest, parts = s[1], list(s[2][1])
            dest_t = types.get(dest[1], 'string[64]') if dest[0] in ('var', 'idx') else 'string[64]'
            pre, post = [], []
            if 'C' in families and parts[0][0] == 'var' and types.get(parts[0][1]) == 'char':
                c = temp('char')
                pre.append(('set', ('var', c), parts[0]))
                parts[0] = ('var', c)
            if 'B' in families:
                for i, x in enumerate(parts):
                    if x[0] == 'var' and x[1] in refs:
                        z = string_temp((where, x[1]), types[x[1]])
                        pre.append(('set', ('var', z), x))
                        parts[i] = ('var', z)
                if dest[0] == 'var' and dest[1] in refs:
                    z = string_temp((where, 'target'), types[dest[1]])
                    post.append(('set', dest, ('var', z)))
                    dest = ('var', z)
            if 'T' in families and len(parts) >= 3:
                z = string_temp((where, 'steps'), dest_t)
                steps = [('set', ('var', z), ('cat', parts[:2]))]
                steps += [('set', ('var', z), ('cat', [('var', z), x])) for x in parts[2:]]
                out += pre + steps + [('set', dest, ('var', z))] + post
                continue
            out += pre + [('set', dest, ('cat', parts))] + post
        return out

    gtypes = {}
    for g in prog.globals:
        gtypes[g.name] = g.t
        for fn, ft in prog.structs.get(g.t, []):
            gtypes[g.name + '.' + fn] = ft
    prog.main = lower_stmts(prog.main, set(), gtypes, 'main')
    for r in prog.routines:
        types = dict(gtypes)
        types.update({pn: pt for pn, pt, _ in r.params})
        types.update({l.name: l.t for l in r.locals})
        refs = {pn for pn, pt, br in r.params if br and is_string(pt)}
        types['result'] = r.rtype
        types.update({'result.' + fn: ft for fn, ft in prog.structs.get(r.rtype, [])})
        r.body = lower_stmts(r.body, refs, types, r.name)
        if 'L' in families:
            big = {l.name: l.length for l in r.locals if l.t == 'byte' and (l.length or 0) > 8}
            if big:
                r.locals = [Var(l.name, l.t, 4, l.volatile) if l.name in big else l for l in r.locals]

                def shrink(x):
                    if isinstance(x, tuple):
                        if len(x) == 3 and x[0] == 'elem' and x[1] in big:
                            return ('elem', x[1], min(x[2], 3))
                        return tuple(shrink(y) for y in x)
                    if isinstance(x, list):
                        return [shrink(y) for y in x]
                    return x
                r.body = shrink(r.body)
                # The routine's own reads in main's statements (its locals
                # are its own): nothing else names them.


def large_frames(listing):
    """The routines of a build's listing whose frame passes 64 bytes (the
    frame pointer lowered by more than 63: SUBI R28, n)."""
    out = []
    routine = None
    try:
        with open(listing, 'rb') as f:
            for line in f.read().decode('latin-1').splitlines():
                m = re.match(r'^(_\w+):$', line)
                if m:
                    routine = m.group(1)
                    continue
                m = re.search(r'\bSUBI\s+R28,\s*(\d+)', line)
                if m and routine and int(m.group(1)) > 63 and not any(x.startswith(routine + ' ') for x in out):
                    out.append('%s %s bytes' % (routine, m.group(1)))
    except OSError:
        pass
    return out


def classify_build(prog, expect, device, level, work, build):
    """The families a failing build needs ('' when it passes), or a note."""
    def runs(families):
        p = lower_families(prog, families)
        try:
            e = Model(p).results()
        except ModelError as err:
            return 'model: %s' % err
        names = {x[0] for x in expect}
        if [x for x in e if x[0] in names] != expect:
            return 'tester: the lowering changed the expected values'
        return run_one(render(p), e, device, level, work, build)

    first = runs([])
    if not first:
        return ''
    if 'no scratch register for ?FLOC' in first:
        # A frame slot beyond the reach of LDD/STD (a frame past 64 bytes,
        # also one that concatenation temporaries fill).
        return 'families L (frame past 64 bytes: %s)' % first.split("'")[1] if "'" in first else 'families L'
    if runs(FAMILIES):
        # A frame past 64 bytes that no lowering removes (main's frame
        # holding concatenation temporaries, a routine's temporaries and
        # strings): named, but not proven.
        runs([])
        big = large_frames(os.path.join(work, '%s-%s' % (device, level), 'p.lst'))
        if big:
            return 'other (frames past 64 bytes: %s)' % ', '.join(big)
        return 'other (no selector, bit view or cast family explains it)'
    needed = [f for f in FAMILIES if runs([g for g in FAMILIES if g != f])]
    if needed:
        return 'families ' + ','.join(needed)
    # The same sites lowered by two families (a cast of hi(x) + 0 is family
    # 2 and family P): the families that alone make it pass.
    alone = [f for f in FAMILIES if not runs([f])]
    return 'families overlapping, each alone: ' + (','.join(alone) or 'none')


def cmd_classify(args):
    build = build_dir()
    devices = args.devices.split(',') if args.devices else DEVICES
    levels = args.levels.split(',') if args.levels else list(LEVELS)
    seeds = parse_seeds(args.seeds)
    done = read_log(args.log) if args.log else {}
    todo = [s for s in seeds if not args.log or (s in done and done[s][1])]
    tmp = tempfile.mkdtemp(prefix='qbsmith-classify-')

    def one(seed):
        prog, expect = generate(seed)
        builds = sorted(done[seed][1]) if args.log else ['%s/%s' % (d, l) for d in devices for l in levels]
        if args.one_device:
            # The first failing device of each level stands for the others.
            seen, kept = set(), []
            for b in builds:
                if b.split('/')[1] not in seen:
                    seen.add(b.split('/')[1])
                    kept.append(b)
            builds = kept
        work = tempfile.mkdtemp(dir=tmp)
        lines = []
        for b in builds:
            d, l = b.split('/')
            why = classify_build(prog, expect, d, l, work, build)
            if why:
                lines.append('seed %d %s: %s' % (seed, b, why))
        shutil.rmtree(work, ignore_errors=True)
        return lines

    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as ex:
            for lines in ex.map(one, todo):
                for line in lines:
                    print(line, flush=True)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return 0
