"""Generator version 7's write part: routines that write into by-reference
string parameters, open (no declared size) and of a fixed size, and read
them back.

It is drawn from a random stream of its own after version 6's mixed part is
complete (so that a seed's earlier parts are the programs version 6 makes),
with the mixed part's globals at hand, and its calls run at the end of main.
It holds:
- procedures and string functions whose open string s is written: a copy of
  a string, of a local string, of a read-only string (a constant) and of
  another open parameter; a concatenation of strings, literals and single
  characters; a string function's result (called directly and through a
  routine pointer); s appended to itself; a literal and a single character;
  then s read back (copied out, a character of it into an integer);
- a procedure whose by-reference string of a fixed size is written the same
  ways;
- calls of them with every kind of target: strings, elements of an array of
  strings, string fields of a record, of elements of an array of records and
  of the record a pointer points to, and the string a pointer points to;
- a 32-bit function shifting by a computed count inside a larger expression
  in a frame past 64 bytes (the value and the count come back from the frame
  with -SSA).

An open string has the room its caller gave: the model refuses a text longer
than the target (such a part is drawn again). What the compiler cannot size
is not made: an open string is a part of a concatenation into an open string
only as the first of two parts whose second is a literal or a character (a
concatenation temporary has no room for a text of unknown length whose
destination's room is unknown too).
"""
import copy
import random

from program import Routine, Var
from strgen import LIT_CHARS, chars_of, is_string

# Sizes of the part's own strings.
SIZES = [3, 5, 8, 10, 12]
ARRAY_STRINGS = 4


class WriteGen:
    """Draws the write part into prog, beside the mixed part m (mixgen's
    MixGen after its build)."""

    def __init__(self, r, m, prog):
        self.r, self.m, self.prog = r, m, prog

    def name(self, base):
        return self.m.name(base)

    def literal(self, most):
        r = self.r
        n = r.randint(0, max(0, most))
        return ('slit', ''.join(r.choice(LIT_CHARS.replace(' ', '')) for _ in range(n)))

    def single(self, whole=False):
        """A single character: a one-character literal or chr(n); written
        whole into a string (`whole`), only the literal (an open string
        refuses chr(n) on its own, error 327, where a sized string takes
        it)."""
        r = self.r
        if whole or r.random() < 0.5:
            return ('slit', r.choice(LIT_CHARS.replace(' ', '')))
        return ('chr', r.randint(33, 126))

    def prog_type(self, name):
        return next(g.t for g in self.prog.globals if g.name == name)

    # -- sources ------------------------------------------------------------

    def known_source(self, locs, part=False):
        """A string of known size: a global, an element of the part's array
        of strings, a read-only string (copied whole only: the compiler
        refuses one as a part of a concatenation, error 341), a local."""
        r = self.r
        y = r.random()
        if y < 0.3:
            return ('var', r.choice(self.m.strs))
        if y < 0.45:
            return ('idx', self.wa, ('lit', r.randrange(ARRAY_STRINGS)))
        if y < 0.65 and not part:
            return ('var', r.choice(self.consts))
        if y < 0.8 and locs:
            return ('var', r.choice(locs))
        return ('var', self.wg)

    def function_result(self):
        """A string function's result: through the mixed part's routine
        pointer, or a string function of its open string given a global."""
        r = self.r
        m = self.m
        if r.random() < 0.5:
            return ('pcallf', m.fs, [m.call_byte()], m.tfs)
        return ('call', r.choice(m.ofuncs).name, [('ref', r.choice(m.strs))])

    def write(self, s, others, locs, x):
        """A statement writing the by-reference string s; others are the
        routine's other open strings (read only), locs its local strings, x
        its byte parameter."""
        r = self.r
        y = r.random()
        if y < 0.22:
            return ('set', ('var', s), self.known_source(locs))
        if y < 0.32 and others:
            return ('set', ('var', s), ('var', r.choice(others)))
        if y < 0.5:
            # Known parts only, or one open string (s itself, another one)
            # followed by a literal or a character.
            if r.random() < 0.4:
                first = ('var', r.choice([s] + others))
                return ('set', ('var', s), ('cat', [first, self.literal(2) if r.random() < 0.5 else self.single()]))
            parts = []
            for _ in range(r.choice([2, 2, 3])):
                z = r.random()
                if z < 0.4:
                    parts.append(self.known_source(locs, part=True))
                elif z < 0.65:
                    parts.append(self.literal(3))
                elif z < 0.8:
                    parts.append(self.single())
                else:
                    parts.append(self.function_result())
            def one(p):
                return p[0] == 'chr' or (p[0] == 'slit' and len(p[1]) <= 1)
            # A string first: two characters side by side would be added.
            if one(parts[0]) and one(parts[1]):
                parts[0] = self.known_source(locs, part=True)
            return ('set', ('var', s), ('cat', parts))
        if y < 0.62:
            return ('set', ('var', s), self.function_result())
        if y < 0.76:
            # Appended to itself.
            return ('set', ('var', s), ('cat', [('var', s), self.single() if r.random() < 0.6 else self.literal(2)]))
        if y < 0.88:
            return ('set', ('var', s), self.literal(4))
        return ('set', ('var', s), self.single(whole=True))

    def read_back(self, s, x):
        """The parameter read after the writes: copied out into the part's
        echo string, or its first character added to x into an integer."""
        r = self.r
        if r.random() < 0.5:
            return ('set', ('var', r.choice(self.echoes)), ('var', s))
        return ('set', ('var', r.choice(self.m.targets)), ('bin', '+', ('sidx', s, ('lit', 0)), ('var', x)))

    def body(self, s, others, x, local_sizes):
        r = self.r
        locs = []
        body = []
        for size in local_sizes:
            l = Var(self.name('wl'), 'string[%d]' % size)
            locs.append(l)
            body.append(('set', ('var', l.name), self.known_source([]) if r.random() < 0.6 else self.literal(size)))
        names = [l.name for l in locs]
        for _ in range(r.randint(1, 3)):
            body.append(self.write(s, others, names, x))
            if r.random() < 0.5:
                body.append(self.read_back(s, x))
        body.append(self.read_back(s, x))
        return body, locs

    # -- routines -------------------------------------------------------------

    def open_procedure(self):
        """(open s, open o, byte x): writes s, reads o."""
        s, o, x = self.name('ws'), self.name('wo'), self.name('wx')
        body, locs = self.body(s, [o], x, [self.r.choice(SIZES)] if self.r.random() < 0.6 else [])
        p = Routine(self.name('WP'), False, None, [(s, 'string', True), (o, 'string', True), (x, 'byte', False)],
                    locs, body, None)
        p.writes = 'open'
        self.prog.routines.append(p)
        return p

    def open_function(self):
        """(open s, byte x) as string[k]: the result set, then s written
        (from the result too)."""
        r = self.r
        s, x = self.name('ws'), self.name('wx')
        size = r.choice(SIZES)
        body, locs = self.body(s, [], x, [])
        first = ('set', ('var', 'result'), self.literal(min(size, 4)))
        if r.random() < 0.4:
            body.insert(0, ('set', ('var', s), ('var', 'result')))
        body.insert(0, first)
        f = Routine(self.name('WF'), True, 'string[%d]' % size, [(s, 'string', True), (x, 'byte', False)],
                    locs, body, None)
        f.writes = 'open'
        self.prog.routines.append(f)
        return f

    def fixed_procedure(self, size):
        """(string[size] s by reference, byte x): writes s, cut to its size."""
        s, x = self.name('ws'), self.name('wx')
        body, locs = self.body(s, [], x, [])
        p = Routine(self.name('WQ'), False, None, [(s, 'string[%d]' % size, True), (x, 'byte', False)],
                    locs, body, None)
        p.writes = 'fixed'
        self.prog.routines.append(p)
        return p

    def shift_function(self):
        """A 32-bit function shifting an element of the mixed part's integer
        array by a count computed from a character of a string and a field
        of its by-reference record, inside a subtraction of a sum that
        reads its parameters again, in a frame past 64 bytes: with -SSA the
        value and the count come back from the frame into scratch
        registers."""
        r, m = self.r, self.m
        rec, p0, k = self.name('wr'), self.name('wp'), self.name('wk')
        big = Var(self.name('wb'), 'byte', length=70)
        fn = r.choice(m.fields(m.tn, 'int'))[0]
        arr = m.arrays[0]
        count = ('bin', 'and', ('bin', '-', ('sidx', r.choice(m.strs), ('lit', 0)), ('var', '%s.%s' % (rec, fn))),
                 ('lit', r.choice([7, 15, 31])))
        rest = ('bin', '+', ('bin', '+', ('elem', big.name, 40), ('var', p0)),
                ('bin', 'xor', ('var', r.choice(m.ints)) if m.ints else ('var', k),
                 ('idx', arr, ('bin', '+', ('var', p0), ('var', k)))))
        body = [('set', ('elem', big.name, 40), ('bin', '+', ('var', k), ('lit', r.randint(0, 9))))]
        f = Routine(self.name('WS'), True, 'longword', [(rec, m.tn, True), (p0, 'longword', False), (k, 'byte', False)],
                    [big], body, ('bin', '-', ('bin', '<<', ('idx', arr, ('var', k)), count), rest))
        self.prog.routines.append(f)
        return f

    # -- targets ----------------------------------------------------------------

    def targets(self):
        """Every kind of string a caller can pass, by name, with its type."""
        m = self.m
        out = [(s, self.prog_type(s)) for s in m.strs]
        out += [('%s[%d]' % (self.wa, i), self.wat) for i in range(ARRAY_STRINGS)]
        out += [('%s.%s' % (m.rg, fn), ft) for fn, ft in m.sfields]
        out += [('%s[%d].%s' % (m.ra, self.r.randrange(4), fn), ft) for fn, ft in m.sfields]
        out += [('%s^.%s' % (m.pr, fn), ft) for fn, ft in m.sfields]
        out.append(('%s^' % m.ps, m.pstype))
        return out

    # -- the part -----------------------------------------------------------------

    def build(self):
        r = self.r
        prog, m = self.prog, self.m
        # The part's globals: an array of strings (a type of its size names
        # it), read-only strings, a string to copy from and echo strings to
        # copy the parameters out into.
        self.wat = 'string[%d]' % r.choice(SIZES)
        tn = self.name('TW')
        prog.typedefs[tn] = self.wat
        self.wa = self.name('wa')
        prog.globals.append(Var(self.wa, self.wat, length=ARRAY_STRINGS))
        self.wg = self.name('wg')
        prog.globals.append(Var(self.wg, 'string[%d]' % r.choice(SIZES)))
        self.echoes = []
        for _ in range(2):
            e = self.name('we')
            prog.globals.append(Var(e, 'string[12]'))
            self.echoes.append(e)
        if not hasattr(prog, 'consts'):
            prog.consts = []
        self.consts = []
        for _ in range(r.randint(1, 2)):
            size = r.choice(SIZES)
            c = self.name('wk')
            prog.consts.append((c, 'string[%d]' % size, self.literal(size)[1] or 'k'))
            self.consts.append(c)
        init = [('set', ('idx', self.wa, ('lit', i)), self.literal(chars_of(self.wat))) for i in range(ARRAY_STRINGS)]
        init.append(('set', ('var', self.wg), self.literal(chars_of(self.prog_type(self.wg)))))
        for e in self.echoes:
            init.append(('set', ('var', e), ('slit', '')))

        procs = [self.open_procedure() for _ in range(r.randint(1, 2))]
        funcs = [self.open_function()]
        targets = self.targets()
        fixed_size = chars_of(r.choice(targets)[1])
        fixed = self.fixed_procedure(fixed_size)
        calls = []
        shift = self.shift_function()
        for _ in range(r.randint(1, 2)):
            rec = r.choice([('ref', m.rg), ('ref', '%s[%d]' % (m.ra, r.randrange(4))), ('ref', '%s^' % m.pr)])
            calls.append(('set', ('var', r.choice(m.targets + [m.lg])),
                          ('call', shift.name, [rec, m.call_byte(), m.call_byte()])))
        for _ in range(r.randint(3, 6)):
            y = r.random()
            t, tt = r.choice(targets)
            if y < 0.5:
                p = r.choice(procs)
                o = r.choice(targets)[0]
                calls.append(('pcall', p.name, [('ref', t), ('ref', o), m.call_byte()]))
            elif y < 0.75:
                f = funcs[0]
                calls.append(('set', ('var', r.choice(self.echoes)), ('call', f.name, [('ref', t), m.call_byte()])))
            else:
                same = [n for n, nt in targets if chars_of(nt) == fixed_size]
                calls.append(('pcall', fixed.name, [('ref', r.choice(same)), m.call_byte()]))
        prog.main += init + calls
        return prog


def add_writes(m, prog, seed, attempt, draw, fix_literals, accept):
    """Version 7: prog (with version 6's mixed part drawn by m) with a write
    part that `accept` takes (the model runs to the end, the RAM fits),
    drawn from streams of its own; None after 30 draws."""
    for wdraw in range(30):
        p = copy.deepcopy(prog)
        r = random.Random('writes %d %d %d %d' % (seed, attempt, draw, wdraw))
        # The mixed part's helpers draw from this part's stream.
        mm = copy.copy(m)
        mm.prog, mm.r = p, r
        WriteGen(r, mm, p).build()
        p = fix_literals(p)
        got = accept(p)
        if got is not None:
            return got
    return None


def writes_into_references(prog):
    """Whether the program holds the write part: a routine of it writing
    into its by-reference string parameter."""
    for r in prog.routines:
        if not getattr(r, 'writes', None):
            continue
        refs = {pn for pn, pt, br in r.params if br and (pt == 'string' or is_string(pt))}
        for s in r.body:
            if s[0] == 'set' and s[1][0] == 'var' and s[1][1] in refs:
                return True
    return False
