"""Generator version 5's text part: strings of 1 to 64 characters and chars
in globals, locals, by-reference parameters, record fields and arrays of
strings; concatenations of one to six parts into every kind of string;
characters read and written at constant and computed indexes and compared
in conditions; string, char, record and scalar function results, record
copies, and routines whose frames pass 64 bytes.

It is drawn from a random stream of its own after the integer program of
version 4 is complete, so that the integer part of a seed is the program
version 4 makes from it; its statements run at the end of main and read
(and write) the integer globals.

What the compiler refuses or leaves open is not made:
- a string passed by value (only by reference: error 343), and a whole
  string compared with another (the comparison operators take no arrays:
  error 41); characters are compared instead;
- a char 0 in a concatenation (where the next part goes after a 0 is the
  library's affair), and a string read past the bytes the program wrote
  (a copy leaves the bytes after the terminating 0 open); the model refuses
  such a program and another string part is drawn;
- two chars as the first two parts into a string of one character (the
  concatenation of two chars needs a target of more than two bytes: error
  11);
- a by-reference string parameter given a string of another size where
  the routine writes it (it would write past a smaller one) or one larger
  than the parameter where the routine reads it (its text would not fit
  the parameter's size), and a global the routine also names given by
  reference (the concatenation would write its target while reading it).
"""
from dialect import TYPES
from model import value_size
from program import ARRAY_LEN, Routine, Var

# Characters of literals: printable, without the quote.
LIT_CHARS = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.,:;!?#*+<>=/ '
SIZES = [1, 1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 31, 32, 40, 63, 64]
# The strings in frames (function results, locals) are shorter: every
# function result and record copy in main takes a slot of main's frame.
FRAME_SIZES = [1, 1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20]
# Locals of the routines whose frames pass the reach of LDD/STD (Y+63).
BIG_FRAMES = [40, 56, 60, 61, 62, 63, 64, 65, 70, 100, 150, 200, 250]
# Every program runs on the ATtiny85 too (512 bytes of RAM): the globals,
# main's concatenation temporaries (each concatenation that needs one has
# its own slice of main's frame) and the large frame together stay below
# this many bytes; the rest is the stack of calls.
RAM_BUDGET = 400
# Besides its locals, the large-frame procedure needs main's frame below
# it, its own temporaries and the frames of the functions it calls: its
# locals and the globals leave this many bytes of RAM_BUDGET for them.
LARGE_FRAME_CALLS = 80
# Below the recursive function's frames lie main's frame and the frame of
# the routine that calls it: its frames and the globals leave this many bytes
# of RAM_BUDGET for them.
RECURSION_CALLERS = 60
# The strings of a program take at most this many bytes, main's
# concatenation temporaries at most this many.
STRING_GLOBALS = 80
MAIN_TEMPORARIES = 50
# What main's frame takes besides the concatenation temporaries (function
# results, record copies, literals passed by reference), as the large frame
# reckons it.
MAIN_FRAME = 100

# The families of string sites a program holds (counted by the run's
# summary; the classifier lowers the first four):
#   T  a concatenation of three parts or more
#   B  a by-reference string operand or target of a concatenation
#   C  a concatenation whose first part is a char variable (a constant
#      char reaches it at the default level and with -SSA)
#   L  a routine whose frame passes 64 bytes calls functions with string,
#      record and scalar results
#   Q  a record with a string field: a record function result, a record
#      copy
#   I  a character of a string read or written at an index, or compared
#   F  a string or char function result
#   S  any string operation (the program holds strings)
STRING_FAMILIES = ['S', 'T', 'B', 'C', 'L', 'Q', 'I', 'F']


def is_string(t):
    return isinstance(t, str) and t.startswith('string[')


def chars_of(t):
    return int(t[7:-1])


class PartGen:
    """A part of a program drawn after version 4's integer program, from a
    random stream r of its own, with version 4's generator gen at hand."""

    def __init__(self, r, gen, prog):
        self.r = r
        self.gen = gen
        self.prog = prog
        self.main_temps = 0

    def name(self, base):
        return self.gen.name(base)

    def int_expr(self, depth=2):
        """An integer expression of version 4 over main's integer globals
        (calls of its functions too), drawn from this part's stream."""
        gen = self.gen
        old = gen.r
        gen.r = self.r
        try:
            return gen.expr(gen.gsc, depth)
        finally:
            gen.r = old

    def computed_char(self, src=None):
        """A char above 0 computed from an integer value: (e and 63) + 48."""
        e = src if src is not None else self.int_expr(2)
        return ('bin', '+', ('bin', 'and', e, ('lit', 63)), ('lit', 48))


class StringGen(PartGen):
    def __init__(self, r, gen, prog):
        super().__init__(r, gen, prog)
        self.rtypes = {}

    # -- values ---------------------------------------------------------------

    def literal(self, most):
        r = self.r
        x = r.random()
        if x < 0.12:
            n = 0
        elif x < 0.3:
            n = 1
        else:
            n = r.randint(1, max(1, min(most, 12)))
        return ('slit', ''.join(r.choice(LIT_CHARS) for _ in range(n)))

    def index(self, s, writing, sc):
        """An index into the string s: a constant or a computed one (an
        integer global or a byte parameter masked to the string's bytes)."""
        r = self.r
        n = chars_of(sc['types'][s])
        top = n - 1 if writing else n
        if top < 0:
            return None
        if r.random() < 0.5 or not sc['ints']:
            return ('lit', r.randint(0, min(top, 3)))
        mask = 1
        while mask * 2 - 1 <= min(top, 3):
            mask *= 2
        return ('bin', 'and', ('var', r.choice(sc['ints'])), ('lit', mask - 1))

    def char_part(self, sc):
        """A char: a char variable or parameter, chr(n), a character of a
        string, or a char function's result."""
        r = self.r
        x = r.random()
        if x < 0.35 and sc['chars']:
            return ('var', r.choice(sc['chars']))
        if x < 0.55:
            return ('chr', r.randint(33, 126))
        if x < 0.8 and sc['strs']:
            s = r.choice(sc['strs'])
            i = self.index(s, False, sc)
            if i is not None:
                return ('sidx', s, i)
        if sc['cfuncs']:
            f = r.choice(sc['cfuncs'])
            args = self.args(f, sc)
            if args is not None:
                return ('call', f.name, args)
        return ('chr', r.randint(33, 126))

    def part(self, sc, dest_chars):
        r = self.r
        x = r.random()
        if x < 0.25:
            return self.literal(dest_chars + 2)
        if x < 0.5 and sc['strs']:
            return ('var', r.choice(sc['strs']))
        if x < 0.7:
            return self.char_part(sc)
        if x < 0.8 and sc['sarrays']:
            a = r.choice(sc['sarrays'])
            return ('idx', a, self.index_any(sc))
        if x < 0.92 and sc['sfuncs']:
            f = r.choice(sc['sfuncs'])
            args = self.args(f, sc)
            if args is not None:
                return ('call', f.name, args)
        return self.literal(dest_chars + 2)

    def index_any(self, sc):
        r = self.r
        if r.random() < 0.4 or not sc['ints']:
            return ('lit', r.randint(0, ARRAY_LEN - 1))
        return ('var', r.choice(sc['ints']))

    @staticmethod
    def is_char(e):
        return e[0] in ('chr', 'sidx') or (e[0] == 'slit' and len(e[1]) == 1) or (
            e[0] == 'call' and e[1].startswith('CF'))

    def part_size(self, e, sc):
        """The bytes a part takes in a concatenation temporary."""
        if self.is_char_expr(e, sc):
            return 1
        if e[0] == 'slit':
            return len(e[1]) + 1
        if e[0] in ('var', 'idx'):
            return chars_of(sc['types'][e[1]]) + 1
        if e[0] == 'call':
            return chars_of(self.rtypes[e[1]]) + 1
        return 65

    def chain(self, sc, dest, dest_t, fixed=None):
        """dest = a concatenation of one to six parts (or a plain copy)."""
        r = self.r
        n = chars_of(dest_t)
        count = r.choice([1, 2, 2, 2, 3, 3, 3, 4, 4, 5, 6])
        parts = [] if fixed is None else list(fixed)
        while len(parts) < count:
            parts.append(self.part(sc, n))
        if sc.get('main') and count >= 2:
            # A temporary when there are more than two parts or the target
            # is the right operand: its bytes count against main's budget.
            temp = count > 2 or parts[1] == dest
            size = min(sum(self.part_size(x, sc) for x in parts), n + 1) if temp else 0
            if self.main_temps + size > MAIN_TEMPORARIES:
                count = 2
                parts = parts[:2] if parts[1] != dest else [parts[0], ('slit', 'z')]
            else:
                self.main_temps += size
        if count == 1:
            p = parts[0]
            if self.is_char_expr(p, sc) and not (p[0] == 'slit'):
                # A char is no string: copy it as a one-character literal.
                return ('set', dest, self.literal(n + 2))
            return ('set', dest, p)
        if n <= 1 and self.is_char_expr(parts[0], sc) and self.is_char_expr(parts[1], sc):
            parts[1] = ('slit', 'xy')
        return ('set', dest, ('cat', parts))

    def is_char_expr(self, e, sc):
        if e[0] == 'var':
            return sc['types'].get(e[1]) == 'char'
        return self.is_char(e)

    def args(self, f, sc):
        """Arguments of a string routine: by-reference strings of the sizes
        the routine allows (see the module's notes), chars, bytes."""
        r = self.r
        out = []
        used = set()
        for pn, pt, byref in f.params:
            if is_string(pt):
                k = chars_of(pt)
                writes = pn in f.written
                if writes:
                    cands = [s for s in sc['argstrs'] if chars_of(sc['types'][s]) == k and s not in used]
                else:
                    cands = [s for s in dict.fromkeys(sc['argstrs'] + sc['strs'])
                             if chars_of(sc['types'][s]) <= k and s not in used]
                if not cands:
                    if writes:
                        return None
                    lit = self.literal(k)
                    out.append(lit if len(lit[1]) <= k else ('slit', lit[1][:k]))
                    continue
                s = r.choice(cands)
                used.add(s)
                out.append(('ref', s))
            elif pt == 'char':
                c = self.char_part(sc)
                out.append(c if c[0] != 'call' else ('chr', 65))
            else:
                out.append(self.int_arg(sc))
        return out

    def int_arg(self, sc):
        r = self.r
        if sc['ints'] and r.random() < 0.6:
            return ('var', r.choice(sc['ints']))
        return ('lit', r.randint(0, 255))

    # -- routines -------------------------------------------------------------

    def routine_scope(self, gsc, params, locals_):
        sc = dict(gsc)
        sc['types'] = dict(gsc['types'])
        sc['strs'] = list(gsc['freestrs'])
        sc['argstrs'] = []
        sc['chars'] = list(gsc['chars'])
        sc['ints'] = []
        sc['sarrays'] = list(gsc['sarrays'])
        for pn, pt, _ in params:
            sc['types'][pn] = pt
            if is_string(pt):
                sc['strs'].append(pn)
            elif pt == 'char':
                sc['chars'].append(pn)
            elif pt in TYPES:
                sc['ints'].append(pn)
        for l in locals_:
            sc['types'][l.name] = l.t
            if is_string(l.t):
                sc['strs'].append(l.name)
            elif l.t == 'char':
                sc['chars'].append(l.name)
        return sc

    def string_params(self, gsc, written_one):
        """Parameters of a string routine: a by-reference string (the first
        one written when written_one), perhaps another, a char, a byte."""
        r = self.r
        params = []
        arg_sizes = sorted({chars_of(gsc['types'][s]) for s in gsc['argstrs']})
        if written_one and arg_sizes:
            params.append((self.name('ps'), 'string[%d]' % r.choice(arg_sizes), True))
        if r.random() < 0.7:
            params.append((self.name('ps'), 'string[%d]' % r.choice(SIZES), True))
        if r.random() < 0.6:
            params.append((self.name('pc'), 'char', False))
        if r.random() < 0.5:
            params.append((self.name('pb'), 'byte', False))
        return params

    def string_function(self, gsc):
        r = self.r
        name = self.name('SF')
        params = self.string_params(gsc, False)
        locs = []
        if r.random() < 0.4:
            locs.append(Var(self.name('ls'), 'string[%d]' % r.choice(FRAME_SIZES)))
        if r.random() < 0.3:
            locs.append(Var(self.name('lc'), 'char'))
        rtype = 'string[%d]' % r.choice(FRAME_SIZES)
        f = Routine(name, True, rtype, params, locs, [], None)
        f.written = set()
        sc = self.routine_scope(gsc, params, locs)
        sc['sfuncs'] = list(gsc['sfuncs'])
        sc['types']['result'] = rtype
        body = []
        for l in locs:
            if l.t == 'char':
                ints = [pn for pn, pt, _ in params if pt == 'byte']
                src = ('var', ints[0]) if ints else ('lit', r.randint(0, 255))
                body.append(('set', ('var', l.name), self.computed_char(src)))
        for l in locs:
            if is_string(l.t):
                # Set before the locals are read (a local's bytes are open).
                sc_wo = dict(sc, strs=[s for s in sc['strs'] if s != l.name])
                body.append(self.chain(sc_wo, ('var', l.name), l.t))
        body.append(self.chain(dict(sc, strs=[s for s in sc['strs']]), ('var', 'result'), rtype))
        if r.random() < 0.3 and chars_of(rtype) >= 1:
            # A character of the result written (within the text the result
            # got or at its end, the model refuses the others).
            body.append(('set', ('sidx', 'result', ('lit', 0)), self.char_part(sc)))
        f.body = body
        return f

    def char_function(self, gsc):
        r = self.r
        name = self.name('CF')
        k = r.choice(SIZES)
        params = [(self.name('ps'), 'string[%d]' % k, True), (self.name('pb'), 'byte', False)]
        f = Routine(name, True, 'char', params, [], [], None)
        f.written = set()
        x = r.random()
        if x < 0.5:
            value = ('sidx', params[0][0], ('bin', 'and', ('var', params[1][0]), ('lit', 1 if k >= 1 else 0)))
        elif x < 0.8:
            value = self.computed_char(('var', params[1][0]))
        else:
            value = ('slit', r.choice(LIT_CHARS))
        f.body = [('set', ('var', 'result'), value)]
        return f

    def length_function(self, gsc):
        """A scalar result: the characters of a by-reference string, counted
        up to its terminating 0, plus a byte."""
        r = self.r
        name = self.name('LN')
        k = r.choice(SIZES)
        params = [(self.name('ps'), 'string[%d]' % k, True), (self.name('pb'), 'byte', False)]
        n = Var(self.name('ln'), 'byte')
        f = Routine(name, True, 'word', params, [n], [('slen', n.name, params[0][0])],
                    ('bin', '+', ('var', n.name), ('var', params[1][0])))
        f.written = set()
        return f

    def string_procedure(self, gsc):
        """Writes its first by-reference string: concatenations onto it,
        a character of it."""
        r = self.r
        name = self.name('SP')
        params = self.string_params(gsc, True)
        if not params or not params[0][2] or not is_string(params[0][1]):
            return None
        locs = []
        f = Routine(name, False, None, params, locs, [], None)
        f.written = {params[0][0]}
        sc = self.routine_scope(gsc, params, locs)
        sc['sfuncs'] = list(gsc['sfuncs'])
        d, dt = params[0][0], params[0][1]
        body = []
        for _ in range(r.randint(1, 3)):
            x = r.random()
            if x < 0.75:
                fixed = [('var', d)] if r.random() < 0.4 else None
                body.append(self.chain(sc, ('var', d), dt, fixed))
            else:
                i = self.index(d, True, sc)
                if i is not None:
                    body.append(('set', ('sidx', d, i), self.char_part(sc)))
        f.body = body
        return f

    def record_type(self):
        r = self.r
        tn = self.name('TR')
        fields = [(self.name('fa'), 'byte'), (self.name('ft'), 'string[%d]' % r.choice([1, 3, 6, 8, 12, 20]))]
        if r.random() < 0.5:
            fields.append((self.name('fc'), 'char'))
        fields.append((self.name('fw'), 'word'))
        if r.random() < 0.5:
            fields = [fields[1]] + fields[:1] + fields[2:]
        self.prog.structs[tn] = fields
        return tn

    def record_function(self, gsc, tn):
        r = self.r
        name = self.name('MR')
        k = r.choice(SIZES)
        params = [(self.name('pb'), 'byte', False), (self.name('ps'), 'string[%d]' % k, True)]
        f = Routine(name, True, tn, params, [], [], None)
        f.written = set()
        sc = self.routine_scope(gsc, params, [])
        body = []
        for fn, ft in self.prog.structs[tn]:
            target = ('var', 'result.' + fn)
            sc['types']['result.' + fn] = ft
            if is_string(ft):
                body.append(self.chain(dict(sc, sfuncs=[], sarrays=[]), target, ft, [('var', params[1][0])]))
            elif ft == 'char':
                body.append(('set', target, self.computed_char(('var', params[0][0]))))
            elif ft == 'word':
                body.append(('set', target, ('bin', '+', ('var', params[0][0]), ('lit', r.randint(256, 60000)))))
            else:
                body.append(('set', target, ('bin', 'xor', ('var', params[0][0]), ('lit', r.randint(0, 255)))))
        f.body = body
        return f

    def big_frame(self, gsc, sfunc, rfunc, lfunc, tn):
        """A procedure whose locals pass 64 bytes (up to 255): a byte array,
        a string, a record and a word, set from the calls of a string, a
        record and a scalar function, then copied into globals."""
        r = self.r
        name = self.name('LF')
        # The frame passes 64 bytes; as far as the ATtiny85's RAM allows.
        room = RAM_BUDGET - self.static_bytes - MAIN_TEMPORARIES - MAIN_FRAME - 60
        n = r.choice([m for m in BIG_FRAMES if m <= max(room, 65)])
        big = Var(self.name('big'), 'byte', length=n)
        locs = [big]
        body = []
        sc = dict(gsc, types=dict(gsc['types']), strs=list(gsc['strs']))
        if r.random() < 0.5 and room >= n + 40:
            # A second array puts the later locals further out.
            extra = Var(self.name('big'), 'byte', length=r.choice([8, 20, 40]))
            locs.append(extra)
        first, last = r.randint(0, 255), r.randint(0, 255)
        body.append(('set', ('elem', big.name, 0), ('lit', first)))
        body.append(('set', ('elem', big.name, n - 1), ('lit', last)))
        outs = []
        if sfunc is not None:
            ls = Var(self.name('ls'), sfunc.rtype)
            locs.append(ls)
            sc['types'][ls.name] = ls.t
            args = self.args(sfunc, sc)
            if args is not None:
                body.append(('set', ('var', ls.name), ('call', sfunc.name, args)))
                outs.append(('str', ls.name, ls.t))
        if rfunc is not None:
            lr = Var(self.name('lr'), tn)
            locs.append(lr)
            args = self.args(rfunc, sc)
            if args is not None:
                body.append(('set', ('var', lr.name), ('call', rfunc.name, args)))
                outs.append(('rec', lr.name, tn))
        lw = Var(self.name('lw'), 'word')
        locs.append(lw)
        if lfunc is not None:
            args = self.args(lfunc, sc)
            if args is not None:
                body.append(('set', ('var', lw.name), ('call', lfunc.name, args)))
                outs.append(('int', lw.name, 'word'))
        f = Routine(name, False, None, [], locs, body, None)
        f.big = (big.name, n, first, last)
        f.outs = outs
        return f

    # -- main -----------------------------------------------------------------

    def build(self):
        r = self.r
        prog, gen = self.prog, self.gen
        gsc = gen.gsc
        types = dict(gsc['types'])
        ints_read = [n for n in gsc['read'] if types.get(n) in TYPES and not n.endswith('^')]
        ints_write = [n for n in gsc['write'] if types.get(n) in TYPES and not n.endswith('^')]
        init = []
        strs, freestrs, argstrs = [], [], []
        total = 0
        for i in range(r.randint(3, 6)):
            t = 'string[%d]' % r.choice(SIZES)
            if total + chars_of(t) > STRING_GLOBALS:
                t = 'string[%d]' % r.choice([1, 2, 3, 4])
            total += chars_of(t) + 1
            g = Var(self.name('str'), t)
            prog.globals.append(g)
            types[g.name] = t
            strs.append(g.name)
            (argstrs if i % 2 else freestrs).append(g.name)
            init.append(('set', ('var', g.name), self.literal(chars_of(t))))
        chars = []
        for _ in range(r.randint(1, 2)):
            g = Var(self.name('ch'), 'char')
            prog.globals.append(g)
            types[g.name] = 'char'
            chars.append(g.name)
            init.append(('set', ('var', g.name), ('slit', r.choice(LIT_CHARS))))
        sarrays = []
        if r.random() < 0.35:
            t = 'string[%d]' % r.choice([1, 2, 3, 4, 5, 8])
            tn = self.name('TS')
            prog.typedefs[tn] = t
            g = Var(self.name('sa'), t, length=ARRAY_LEN)
            prog.globals.append(g)
            types[g.name] = t
            sarrays.append(g.name)
            for i in range(ARRAY_LEN):
                init.append(('set', ('idx', g.name, ('lit', i)), self.literal(chars_of(t))))
        tn = None
        recs = []
        if r.random() < 0.45:
            tn = self.record_type()
            for _ in range(2):
                g = Var(self.name('rec'), tn)
                prog.globals.append(g)
                types[g.name] = tn
                recs.append(g.name)
                for fn, ft in prog.structs[tn]:
                    types[g.name + '.' + fn] = ft
                    if is_string(ft):
                        strs.append(g.name + '.' + fn)
                        freestrs.append(g.name + '.' + fn)
                        init.append(('set', ('var', g.name + '.' + fn), self.literal(chars_of(ft))))
                    elif ft == 'char':
                        chars.append(g.name + '.' + fn)
                        init.append(('set', ('var', g.name + '.' + fn), ('chr', r.randint(33, 126))))
                    else:
                        init.append(('set', ('var', g.name + '.' + fn), ('lit', r.randint(0, 255))))
        self.static_bytes = static_bytes(prog)
        ssc = dict(gsc, types=types, strs=strs, freestrs=freestrs, argstrs=argstrs, chars=chars,
                   ints=ints_read, sarrays=sarrays, sfuncs=[], cfuncs=[])
        # Routines.
        funcs = []
        sfunc = cfunc = rfunc = lfunc = None
        if r.random() < 0.7:
            cfunc = self.char_function(ssc)
            funcs.append(cfunc)
            ssc['cfuncs'] = [cfunc]
        for _ in range(r.randint(0, 2)):
            sfunc = self.string_function(ssc)
            self.rtypes[sfunc.name] = sfunc.rtype
            funcs.append(sfunc)
            ssc['sfuncs'] = ssc['sfuncs'] + [sfunc]
        if r.random() < 0.5:
            lfunc = self.length_function(ssc)
            funcs.append(lfunc)
        if tn is not None:
            rfunc = self.record_function(ssc, tn)
            funcs.append(rfunc)
        procs = []
        for _ in range(r.randint(0, 2)):
            p = self.string_procedure(ssc)
            if p is not None:
                procs.append(p)
                funcs.append(p)
        bigf = None
        if r.random() < 0.45:
            bigf = self.big_frame(ssc, sfunc, rfunc, lfunc, tn)
            funcs.append(bigf)
        prog.routines += funcs
        ssc['main'] = True
        # Statements.
        body = list(init)
        for _ in range(r.randint(6, 16)):
            body += self.statement(ssc, ints_write, procs, rfunc, lfunc, bigf, recs)
        if bigf is not None and not getattr(bigf, 'finished', False):
            # The large frame is called at least once.
            body += self.big_call(bigf, ssc, ints_write, recs)
        prog.main += body
        return prog

    def statement(self, sc, ints_write, procs, rfunc, lfunc, bigf, recs):
        r = self.r
        x = r.random()
        strs = sc['strs']
        wstrs = strs + [a for a in sc['sarrays']]
        if x < 0.36:
            s = r.choice(wstrs)
            if s in sc['sarrays']:
                dest = ('idx', s, self.index_any(sc))
            else:
                dest = ('var', s)
            fixed = [dest] if dest[0] == 'var' and r.random() < 0.2 else None
            return [self.chain(sc, dest, sc['types'][s], fixed)]
        if x < 0.46:
            s = r.choice(strs)
            i = self.index(s, True, sc)
            if i is None:
                return []
            y = r.random()
            value = self.char_part(sc) if y < 0.6 else self.computed_char()
            return [('set', ('sidx', s, i), value)]
        if x < 0.54 and ints_write:
            s = r.choice(strs)
            i = self.index(s, False, sc)
            if i is None:
                return []
            g = r.choice(ints_write)
            if r.random() < 0.5:
                return [('set', ('var', g), ('sidx', s, i))]
            return [('set', ('var', g), ('bin', r.choice(['+', 'xor', '-']), ('sidx', s, i), self.int_expr(1)))]
        if x < 0.62 and sc['chars']:
            c = r.choice(sc['chars'])
            y = r.random()
            if y < 0.35:
                value = ('slit', r.choice(LIT_CHARS))
            elif y < 0.7:
                value = self.computed_char()
            else:
                value = self.char_part(sc)
            return [('set', ('var', c), value)]
        if x < 0.72:
            # A condition on characters.
            s = r.choice(strs)
            i = self.index(s, False, sc)
            if i is None:
                return []
            other = self.char_part(sc) if r.random() < 0.6 else ('slit', r.choice(LIT_CHARS))
            cond = ('cmp', r.choice(['=', '<>', '<', '>']), ('sidx', s, i), other)
            then = self.statement(sc, ints_write, procs, rfunc, lfunc, None, recs)
            other_branch = self.statement(sc, ints_write, procs, rfunc, lfunc, None, recs) if r.random() < 0.5 else []
            return [('if', cond, then, other_branch)]
        if x < 0.8 and procs:
            p = r.choice(procs)
            args = self.args(p, sc)
            return [('pcall', p.name, args)] if args is not None else []
        if x < 0.86 and recs and rfunc is not None:
            y = r.random()
            a, b = r.sample(recs, 2)
            if y < 0.5:
                args = self.args(rfunc, sc)
                return [('set', ('var', a), ('call', rfunc.name, args))] if args is not None else []
            return [('set', ('var', a), ('var', b))]
        if x < 0.9 and lfunc is not None and ints_write:
            args = self.args(lfunc, sc)
            return [('set', ('var', r.choice(ints_write)), ('call', lfunc.name, args))] if args is not None else []
        if x < 0.95 and bigf is not None:
            return self.big_call(bigf, sc, ints_write, recs)
        return []

    def big_call(self, bigf, sc, ints_write, recs):
        """The large-frame procedure called, its results kept in globals by
        the procedure itself (made here: its locals are copied out)."""
        r = self.r
        if not getattr(bigf, 'finished', False):
            bname, n, first, last = bigf.big
            tail = []
            for kind, name, t in bigf.outs:
                if kind == 'str':
                    cands = [s for s in sc['strs'] if '.' not in s]
                    if cands:
                        value = ('var', name) if r.random() < 0.5 else ('cat', [self.literal(3), ('var', name)])
                        tail.append(('set', ('var', r.choice(cands)), value))
                elif kind == 'rec' and recs:
                    tail.append(('set', ('var', r.choice(recs)), ('var', name)))
                elif kind == 'int' and ints_write:
                    tail.append(('set', ('var', r.choice(ints_write)), ('bin', '+', ('var', name),
                                                                           ('elem', bname, n - 1))))
            if ints_write:
                tail.append(('set', ('var', r.choice(ints_write)), ('elem', bname, 0)))
            bigf.body = bigf.body + tail
            bigf.finished = True
        return [('pcall', bigf.name, [])]


def static_bytes(prog):
    """The bytes of the program's globals."""
    return sum((2 if g.t.startswith('^') else value_size(g.t, prog.structs)) * (g.length or 1)
               for g in prog.globals)


def fits_ram(prog, extra=0):
    """Whether the program leaves the ATtiny85 a stack: its globals and the
    frames of its recursive function (four calls deep: the first call's
    depth is 0 to 3, some 40 bytes a call with a local array) stay within
    RAM_BUDGET less RECURSION_CALLERS, and its globals and the locals of the large-frame procedure
    within RAM_BUDGET less LARGE_FRAME_CALLS. A text part that breaks either
    is drawn again (the stack would reach the static data). `extra` bytes of
    main's frame (below every other frame) count as static data."""
    static = static_bytes(prog) + extra
    frames = 0
    for rt in prog.routines:
        if not getattr(rt, 'rec', False) and not getattr(rt, 'big', None):
            continue
        own = (sum(value_size(t, prog.structs) for _, t, _ in rt.params) +
               sum(value_size(v.t, prog.structs) * (v.length or 1) for v in rt.locals))
        if getattr(rt, 'rec', False):
            # The return address, the saved frame pointer and a few pushes.
            frames += 4 * (own + 10)
        if getattr(rt, 'big', None) and static + own > RAM_BUDGET - LARGE_FRAME_CALLS:
            return False
    return static + frames <= RAM_BUDGET - RECURSION_CALLERS


def nodes(x):
    """Every tuple inside x (statements, expressions), x's own included."""
    if isinstance(x, tuple):
        yield x
        for y in x:
            yield from nodes(y)
    elif isinstance(x, list):
        for y in x:
            yield from nodes(y)


def string_families(prog):
    """The string families (STRING_FAMILIES) the program holds."""
    found = set()
    routines = {r.name: r for r in prog.routines}
    records = {g.name for g in prog.globals if g.t in prog.structs}
    types = {g.name: g.t for g in prog.globals}
    for g in prog.globals:
        for fn, ft in prog.structs.get(g.t, []):
            types[g.name + '.' + fn] = ft

    def scan(stmts, refs, local_types):
        for n in nodes(stmts):
            if not n or not isinstance(n[0], str):
                continue
            k = n[0]
            if k in ('slit', 'chr', 'slen'):
                found.add('S')
            if k in ('sidx', 'slen'):
                found.update('SI')
            if k == 'cat':
                found.add('S')
                parts = n[1]
                if len(parts) >= 3:
                    found.add('T')
                if any(p[0] == 'var' and p[1] in refs for p in parts):
                    found.add('B')
                if parts[0][0] == 'var' and local_types.get(parts[0][1], types.get(parts[0][1])) == 'char':
                    found.add('C')
            if k == 'set' and n[1][0] == 'var' and n[1][1] in refs and n[2][0] == 'cat':
                found.add('B')
            if k == 'set' and n[1][0] == 'var' and n[1][1] in records and n[2][0] in ('var', 'call'):
                found.update('SQ')
            if k == 'call' and n[1] in routines:
                rt = routines[n[1]].rtype
                if is_string(rt) or rt == 'char':
                    found.update('SF')
                if rt in prog.structs:
                    found.update('SQ')

    scan(prog.main, set(), {})
    for r in prog.routines:
        refs = {pn for pn, pt, br in r.params if br and is_string(pt)}
        local_types = {pn: pt for pn, pt, _ in r.params}
        local_types.update({l.name: l.t for l in r.locals})
        scan([r.body, r.result], refs, local_types)
        frame = sum(value_size(l.t, prog.structs) * (l.length or 1) for l in r.locals)
        if frame > 64 and any(n[0] == 'call' for n in nodes(r.body) if n and isinstance(n[0], str)):
            found.update('SL')
    return found
