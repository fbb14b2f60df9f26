"""Generator version 6's mixed part: integers, strings and records in the
same statements.

It is drawn from a random stream of its own after version 5's program is
complete (so that a seed's earlier parts are the programs version 5 makes),
and its statements run at the end of main. It holds:
- a record type mixing integers, chars and strings (now and then the layout
  short, longword, string[1], integer, string[9]), a record and an array of
  four records of it, strings, an integer array and a 32-bit global;
- functions returning records, called directly and through a routine
  pointer, whose members are read inside larger expressions: beside a call
  of a scalar function, another call of the same function, a 32-bit library
  operation (multiply, divide, remainder), an element of an array or of an
  array of records at a computed index, on either side;
- selectors and bit views on record fields of calls, of elements at
  computed indexes and of records reached through pointers;
- strings inside records and arrays of records, pointers to a string and to
  a record, routine pointers returning records and strings, characters of
  those strings;
- an open string (a by-reference string of no declared size) copied on its
  own into strings of every size, into a string function's result and into
  a record function's string field, and passed to routine pointers;
- record copies between elements, records, pointers and call results.

What the compiler refuses or leaves open is not made (as in strgen.py): no
two chars or two bits side by side in an operation, no bit view beside a
constant, no char 0 in a concatenation, no concatenation that reads the
string it writes (the strings of records all count as one, since a pointer
may reach any of them), no string read past the text the program wrote (the
model refuses such a program and the part is drawn again).
"""
import copy
import random

from dialect import INT_TYPES, ModelError, TYPES, selectors_within, type_range
from model import Model
from program import ARRAY_LEN, RECORD_LEN, Routine, Var
import strgen
from strgen import chars_of, is_string
import writegen

# String fields and strings of the part.
FIELD_SIZES = [1, 2, 3, 4, 6, 9]
STRING_SIZES = [1, 2, 3, 4, 6, 8, 10, 12]
# The record that showed a member read late at every level.
WIDE_LAYOUT = ['short', 'longword', 'string[1]', 'integer', 'string[9]']
# Bytes of main's frame that call results may take at once, and of main's
# concatenation temporaries, as the RAM check reckons them (the ATtiny85
# has 512 bytes).
MIX_FRAME = 70
MIX_TEMPORARIES = 30
OPERATORS = ['+', '-', 'and', 'or', 'xor', '*', '+', '-']

# The families of sites the part holds (counted by the run's summary):
#   M  a member of a record function result read inside a larger
#      expression (a call, a 32-bit operation, an element at a computed
#      index beside it)
#   O  an open string copied on its own
#   E  a string or record of an element of an array of records at a
#      computed index
#   D  a string or record reached through a pointer
#   U  a call through a routine pointer returning a record or a string
#   V  a selector or bit view on a record field or an array element
#   W  a write into a by-reference string parameter (version 7)
MIX_FAMILIES = ['M', 'O', 'E', 'D', 'U', 'V', 'W']


class MixGen(strgen.PartGen):
    """Draws the mixed part into prog (build)."""

    # -- values and integer expressions ----------------------------------------

    def nonlit(self, depth=1):
        e = self.int_expr(depth)
        for _ in range(5):
            if e[0] != 'lit':
                return e
            e = self.int_expr(depth)
        return ('var', self.r.choice(self.ints)) if e[0] == 'lit' else e

    def index(self):
        """A computed index (masked by the rendering), now and then a
        constant."""
        if self.r.random() < 0.15:
            return ('lit', self.r.randint(0, 9))
        return self.nonlit(1)

    def literal(self, most):
        r = self.r
        n = 0 if r.random() < 0.1 else r.randint(1, max(1, most))
        return ('slit', ''.join(r.choice(strgen.LIT_CHARS) for _ in range(n)))

    def value(self, t):
        lo, hi = type_range(t)
        x = self.r.random()
        if x < 0.3:
            return max(lo, min(hi, self.r.choice([0, 1, 2, 127, 128, 255, 256, 65535, -1, -128])))
        if x < 0.6:
            return max(lo, min(hi, self.r.randint(-20, 40)))
        return self.r.randint(lo, hi)

    # -- declarations ---------------------------------------------------------------

    def record_type(self):
        r = self.r
        tn = self.name('TM')
        if r.random() < 0.25:
            types = list(WIDE_LAYOUT)
        else:
            types = [r.choice(INT_TYPES + ['char']) for _ in range(r.randint(2, 4))]
            types.append('string[%d]' % r.choice(FIELD_SIZES))
            if r.random() < 0.3:
                types.append('string[%d]' % r.choice(FIELD_SIZES))
            r.shuffle(types)
        if not any(t in TYPES for t in types):
            types.append('word')
        self.prog.structs[tn] = [(self.name('m'), t) for t in types]
        return tn

    def fields(self, tn, kind):
        out = []
        for fn, ft in self.prog.structs[tn]:
            if kind == 'int' and ft in TYPES:
                out.append((fn, ft))
            elif kind == 'char' and ft == 'char':
                out.append((fn, ft))
            elif kind == 'str' and is_string(ft):
                out.append((fn, ft))
        return out

    def add_global(self, base, t, length=0):
        g = Var(self.name(base), t, length=length)
        self.prog.globals.append(g)
        return g.name

    # -- routines ---------------------------------------------------------------------

    def record_body(self, tn, x, s, c):
        """Statements setting every field of a record function's result from
        its byte x (and its open string s, copied on its own); c is a char
        local computed from x first."""
        r = self.r
        body = [('set', ('var', c), self.computed_char(('var', x)))]
        for fn, ft in self.prog.structs[tn]:
            target = ('var', 'result.' + fn)
            if is_string(ft):
                y = r.random()
                if s is not None and y < 0.6:
                    body.append(('set', target, ('var', s)))
                elif y < 0.8:
                    body.append(('set', target, ('cat', [self.literal(chars_of(ft)), ('var', c)])))
                else:
                    body.append(('set', target, self.literal(chars_of(ft) + 2)))
            elif ft == 'char':
                body.append(('set', target, self.computed_char(('var', x))))
            else:
                op = r.choice(['+', '-', 'xor', '*', 'or'])
                value = ('bin', op, ('var', x), ('lit', self.value('word') if r.random() < 0.5 else r.randint(1, 9)))
                if self.arrays and r.random() < 0.3:
                    value = ('bin', '+', value, ('idx', self.arrays[0], ('var', x)))
                body.append(('set', target, value))
        return body

    def record_functions(self, tn, with_open):
        """Two record functions of one signature (a routine pointer type
        names it): (byte) or (byte, open string)."""
        params = [('byte', False)] + ([('string', True)] if with_open else [])
        out = []
        for _ in range(2):
            x = self.name('px')
            s = self.name('po') if with_open else None
            ps = [(x, 'byte', False)] + ([(s, 'string', True)] if with_open else [])
            c = Var(self.name('mc'), 'char')
            f = Routine(self.name('MR'), True, tn, ps, [c], self.record_body(tn, x, s, c.name), None)
            self.prog.routines.append(f)
            out.append(f)
        tfn = self.name('TFM')
        self.prog.fntypes[tfn] = ([t for t, _ in params], tn, [b for _, b in params])
        return out, tfn

    def scalar_function(self):
        """A scalar function: x - k (a word), or y * x + k (a longint)."""
        r = self.r
        x = self.name('px')
        if r.random() < 0.6:
            f = Routine(self.name('MF'), True, 'word', [(x, 'word', False)], [], [],
                        ('bin', '-', ('var', x), ('lit', r.randint(1, 3))))
        else:
            y = self.name('py')
            f = Routine(self.name('MF'), True, 'longint', [(x, 'byte', False), (y, 'longint', False)], [], [],
                        ('bin', '+', ('bin', '*', ('var', y), ('var', x)), ('lit', r.randint(0, 300))))
        self.prog.routines.append(f)
        return f

    def string_functions(self, size, count):
        """String functions of one signature for a routine pointer: (byte) as
        string[size]."""
        out = []
        for _ in range(count):
            x = self.name('px')
            c = Var(self.name('mc'), 'char')
            body = [('set', ('var', c.name), self.computed_char(('var', x))),
                    ('set', ('var', 'result'), ('cat', [self.literal(size), ('var', c.name)]))]
            f = Routine(self.name('MS'), True, 'string[%d]' % size, [(x, 'byte', False)], [c], body, None)
            self.prog.routines.append(f)
            out.append(f)
        tfn = self.name('TFS')
        self.prog.fntypes[tfn] = (['byte'], 'string[%d]' % size)
        return out, tfn

    def open_functions(self, count):
        """String functions whose result is their open string copied on its
        own: (open string) as string[k]."""
        size = self.r.choice(STRING_SIZES)
        out = []
        for _ in range(count):
            s = self.name('po')
            f = Routine(self.name('MO'), True, 'string[%d]' % size, [(s, 'string', True)], [],
                        [('set', ('var', 'result'), ('var', s))], None)
            self.prog.routines.append(f)
            out.append(f)
        tfn = self.name('TFO')
        self.prog.fntypes[tfn] = (['string'], 'string[%d]' % size, [True])
        return out, tfn

    def open_procedure(self):
        """A procedure copying its open string on its own into strings of
        every kind: globals, record fields, an element at a computed index,
        the strings pointers reach, a local string copied out again; and a
        character of it into an integer."""
        r = self.r
        s = self.name('po')
        x = self.name('px')
        locs = []
        body = []
        targets = self.string_targets()
        for _ in range(r.randint(2, 4)):
            y = r.random()
            if y < 0.2:
                l = Var(self.name('ml'), 'string[%d]' % r.choice(STRING_SIZES))
                locs.append(l)
                body.append(('set', ('var', l.name), ('var', s)))
                body.append(('set', ('var', r.choice(self.strs)), ('var', l.name)))
            elif y < 0.3 and self.targets:
                q = r.choice(self.targets)
                body.append(('set', ('var', q), ('bin', '+', ('sidx', s, ('lit', 0)), ('var', x))))
            else:
                t = r.choice(targets)
                if t[0] == 'ridx':
                    t = ('ridx', t[1], ('var', x), t[3])
                body.append(('set', t, ('var', s)))
        p = Routine(self.name('MP'), False, None, [(s, 'string', True), (x, 'byte', False)], locs, body, None)
        self.prog.routines.append(p)
        return p

    # -- designators --------------------------------------------------------------

    def record_call(self):
        """A call returning a record: direct or through the routine
        pointer."""
        r = self.r
        f = r.choice(self.rfuncs)
        args = [self.call_byte()]
        if len(f.params) > 1:
            args.append(self.open_arg())
        if r.random() < 0.4:
            return ('pcallf', self.fm, args, self.tfm)
        return ('call', f.name, args)

    def call_byte(self):
        r = self.r
        if r.random() < 0.4:
            return ('lit', r.randint(0, 255))
        return self.int_expr(1)

    def open_arg(self):
        """What an open string parameter is given: a string, a record's
        string field, an element's at a constant index, p^, or a literal."""
        r = self.r
        y = r.random()
        if y < 0.15:
            return self.literal(12)
        if y < 0.25:
            return ('ref', '%s[%d].%s' % (self.ra, r.randrange(RECORD_LEN), r.choice(self.sfields)[0]))
        return ('ref', r.choice(self.strs + ['%s.%s' % (self.rg, fn) for fn, _ in self.sfields] +
                                ['%s^' % self.ps, '%s^.%s' % (self.pr, self.sfields[0][0])]))

    def member(self):
        """(expression, kind) of a member of a call's record result: an
        integer or char field, a selector or bit view of an integer field,
        a character of a string field."""
        r = self.r
        call = self.record_call()
        y = r.random()
        ints = self.fields(self.tn, 'int')
        if y < 0.15 and self.sfields:
            fn, ft = r.choice(self.sfields)
            return ('sidx', ('rcall', call, fn), self.char_index(ft)), 'char'
        if y < 0.25 and self.fields(self.tn, 'char'):
            return ('rcall', call, r.choice(self.fields(self.tn, 'char'))[0]), 'char'
        fn, ft = r.choice(ints)
        d = ('rcall', call, fn)
        if y < 0.38:
            return ('sel', r.choice(selectors_within(TYPES[ft][0])), d), 'int'
        if y < 0.48:
            return ('bitv', d, r.randrange(8 * TYPES[ft][0])), 'bit'
        return d, 'int'

    def char_index(self, t):
        r = self.r
        if chars_of(t) < 1 or r.random() < 0.5:
            return ('lit', 0)
        return ('bin', 'and', ('var', r.choice(self.ints)), ('lit', 1))

    def element(self):
        """(expression, kind) of a field of an element of the array of records
        at a computed index, or of the record the pointer points to; plain,
        under a selector or a bit view, or a character of a string field."""
        r = self.r
        via_pointer = r.random() < 0.3
        ints = self.fields(self.tn, 'int')
        y = r.random()
        if y < 0.15:
            fn, ft = r.choice(self.sfields)
            d = ('var', '%s^.%s' % (self.pr, fn)) if via_pointer else ('ridx', self.ra, self.index(), fn)
            return ('sidx', d, self.char_index(ft)), 'char'
        fn, ft = r.choice(ints)
        d = ('var', '%s^.%s' % (self.pr, fn)) if via_pointer else ('ridx', self.ra, self.index(), fn)
        if y < 0.35:
            return ('sel', r.choice(selectors_within(TYPES[ft][0])), d), 'int'
        if y < 0.5:
            return ('bitv', d, r.randrange(8 * TYPES[ft][0])), 'bit'
        return d, 'int'

    def other(self):
        """(expression, kind) of what stands beside a member: a scalar call,
        another member (often of the same function), a 32-bit library
        operation, an element at a computed index, a field of an element or
        of p^, a character of a string reached through a pointer or a call,
        or an integer expression of version 4."""
        r = self.r
        y = r.random()
        if y < 0.14:
            f = r.choice(self.sfuncs)
            if len(f.params) == 1:
                return ('call', f.name, [self.nonlit(1)]), 'int'
            return ('call', f.name, [self.call_byte(), ('var', self.lg)]), 'int'
        if y < 0.28:
            return self.member()
        if y < 0.42:
            op = r.choice(['*', '*', 'div', 'mod'])
            x, kind = (self.member() if r.random() < 0.3 else (self.nonlit(1), 'int'))
            if kind != 'int':
                x = self.nonlit(1)
            if op != '*':
                x = ('bin', 'or', x, ('lit', 1))
            return (('bin', op, ('var', self.lg), x) if r.random() < 0.7 else ('bin', '*', x, ('var', self.lg))), 'int'
        if y < 0.52 and self.arrays:
            a = r.choice(self.arrays)
            d = ('idx', a, self.index())
            z = r.random()
            t = self.prog_type(a)
            if z < 0.2:
                return ('sel', r.choice(selectors_within(TYPES[t][0])), d), 'int'
            if z < 0.35:
                return ('bitv', d, r.randrange(8 * TYPES[t][0])), 'bit'
            return d, 'int'
        if y < 0.7:
            return self.element()
        if y < 0.8:
            # A character of a string reached through a pointer or a call.
            z = r.random()
            if z < 0.4:
                return ('sidx', '%s^' % self.ps, self.char_index(self.pstype)), 'char'
            if z < 0.7:
                return ('sidx', ('pcallf', self.fs, [self.call_byte()], self.tfs), ('lit', r.randint(0, 1))), 'char'
            return ('sidx', ('call', r.choice(self.ofuncs).name, [self.open_arg()]), ('lit', 0)), 'char'
        return self.nonlit(2), 'int'

    def prog_type(self, name):
        return next(g.t for g in self.prog.globals if g.name == name)

    def combine(self, a, b, op=None):
        """a op b, or b op a, keeping apart what an operation may not hold
        side by side: two chars, two bits, a char and a bit, a bit and a
        constant."""
        r = self.r
        (ea, ka), (eb, kb) = a, b
        if ka != 'int' and kb != 'int':
            eb, kb = self.nonlit(1), 'int'
        if ka == 'bit' and eb[0] == 'lit':
            eb = self.nonlit(1)
        if kb == 'bit' and ea[0] == 'lit':
            ea = self.nonlit(1)
        op = op or r.choice(OPERATORS)
        return (('bin', op, ea, eb) if r.random() < 0.5 else ('bin', op, eb, ea)), 'int'

    def mixed(self):
        """An integer expression around a member of a record result."""
        e = self.combine(self.member(), self.other())
        if self.r.random() < 0.4:
            e = self.combine(e, self.other())
        return e[0]

    # -- statements -------------------------------------------------------------------

    def string_targets(self):
        """Designators of strings that may be written."""
        out = [('var', s) for s in self.strs]
        out += [('var', '%s.%s' % (self.rg, fn)) for fn, _ in self.sfields]
        out += [('ridx', self.ra, None, fn) for fn, _ in self.sfields]
        out += [('var', '%s^.%s' % (self.pr, fn)) for fn, _ in self.sfields]
        out.append(('var', '%s^' % self.ps))
        return out

    def group(self, d):
        """The strings one designator may reach: the strings of records are
        one group (a pointer may reach any of them); p^ is the string it
        points to; a call reaches the strings given to it by reference."""
        k = d[0]
        if k in ('call', 'pcallf'):
            out = set()
            for a in d[2]:
                if a[0] == 'ref':
                    out |= self.group(('var', a[1]))
            return out
        if k == 'rcall':
            return self.group(d[1])
        if k == 'ridx' or (k == 'var' and '.' in d[1]):
            return {'records'}
        if k == 'var' and d[1] == '%s^' % self.ps:
            return {self.ps_target}
        if k == 'var':
            return {d[1]}
        return set()

    def string_source(self):
        """A string copied on its own or as a part: a member of a call's
        result, an element's field, p^, a string function's result (through
        a routine pointer or with an open string), a string, a literal."""
        r = self.r
        y = r.random()
        fn = r.choice(self.sfields)[0]
        if y < 0.2:
            return ('rcall', self.record_call(), fn)
        if y < 0.32:
            return ('ridx', self.ra, self.index(), fn)
        if y < 0.4:
            return ('var', '%s^.%s' % (self.pr, fn))
        if y < 0.48:
            return ('var', '%s^' % self.ps)
        if y < 0.6:
            return ('pcallf', self.fs, [self.call_byte()], self.tfs)
        if y < 0.72:
            f = r.choice(self.ofuncs)
            if r.random() < 0.4:
                return ('pcallf', self.fo, [self.open_arg()], self.tfo)
            return ('call', f.name, [self.open_arg()])
        if y < 0.85:
            return ('var', r.choice(self.strs))
        return self.literal(12)

    def part_size(self, e):
        if e[0] == 'slit':
            return len(e[1]) + 1
        if e[0] == 'chr' or e[0] == 'bin':
            return 1
        return 13

    def string_statement(self):
        r = self.r
        t = r.choice(self.string_targets())
        if t[0] == 'ridx':
            t = ('ridx', t[1], self.index(), t[3])
        if r.random() < 0.45:
            return [('set', t, self.string_source())]
        parts = []
        for _ in range(r.choice([2, 2, 3])):
            if parts and r.random() < 0.2:
                parts.append(('chr', r.randint(33, 126)))
                continue
            # No part reads a string the concatenation writes.
            src = self.string_source()
            for _ in range(4):
                if not self.group(src) & self.group(t):
                    break
                src = self.string_source()
            if self.group(src) & self.group(t):
                src = self.literal(3)
            parts.append(src)
        size = sum(self.part_size(x) for x in parts)
        if self.main_temps + size > MIX_TEMPORARIES:
            return [('set', t, parts[0])]
        self.main_temps += size
        return [('set', t, ('cat', parts))]

    def record_statement(self):
        r = self.r
        y = r.random()
        elem = ('relem', self.ra, self.index())
        pointee = ('var', '%s^' % self.pr)
        if y < 0.3:
            return [('set', r.choice([elem, pointee, ('var', self.rg)]), self.record_call())]
        if y < 0.5:
            return [('set', elem, r.choice([('var', self.rg), pointee, ('relem', self.ra, self.index())]))]
        if y < 0.7:
            return [('set', ('var', self.rg), r.choice([elem, pointee]))]
        if y < 0.85:
            return [('rpoint', self.pr, r.choice([('var', self.rg), elem]))]
        f = r.choice(self.rfuncs)
        return [('point', self.fm, f.name)]

    def element_write(self):
        """A field of an element at a computed index (or of p^) written
        whole, in a selected part or in a bit."""
        r = self.r
        fn, ft = r.choice(self.fields(self.tn, 'int'))
        d = ('var', '%s^.%s' % (self.pr, fn)) if r.random() < 0.3 else ('ridx', self.ra, self.index(), fn)
        y = r.random()
        if y < 0.25:
            part = r.choice(selectors_within(TYPES[ft][0]))
            return [('set', ('sel', part, d), self.mixed())]
        if y < 0.4:
            value, kind = self.member()
            if kind != 'bit':
                value = ('lit', r.randint(0, 1))
            return [('set', ('bitv', d, r.randrange(8 * TYPES[ft][0])), value)]
        return [('set', d, self.mixed())]

    def statement(self):
        r = self.r
        y = r.random()
        if y < 0.38:
            return [('set', ('var', r.choice(self.targets)), self.mixed())]
        if y < 0.5:
            return self.element_write()
        if y < 0.68:
            return self.string_statement()
        if y < 0.8:
            return self.record_statement()
        if y < 0.9:
            return [('pcall', self.oproc.name, [self.open_arg(), self.call_byte()])]
        then = [('set', ('var', r.choice(self.targets)), self.mixed())]
        cond = ('cmp', r.choice(['=', '<>', '<', '>']), self.mixed(), self.nonlit(1))
        return [('if', cond, then, [])]

    # -- the part -----------------------------------------------------------------------

    def build(self):
        r = self.r
        prog, gen = self.prog, self.gen
        gsc = gen.gsc
        types = gsc['types']
        with_text = any(is_string(g.t) or g.t == 'char' for g in prog.globals)
        self.ints = [n for n in gsc['read'] if types.get(n) in TYPES and not n.endswith('^')]
        init = []
        self.tn = self.record_type()
        self.sfields = self.fields(self.tn, 'str')
        self.ra = self.add_global('ra', self.tn, RECORD_LEN)
        self.rg = self.add_global('rg', self.tn)
        self.strs = [self.add_global('ms', 'string[%d]' % r.choice(STRING_SIZES)) for _ in range(r.randint(2, 3))]
        self.arrays = [self.add_global('mw', r.choice(['word', 'integer', 'byte', 'longint']), ARRAY_LEN)]
        self.lg = self.add_global('ml', r.choice(['longint', 'longword']))
        self.targets = [self.add_global('mq', r.choice(INT_TYPES)) for _ in range(r.randint(3, 5))]
        # A pointer to one of the strings (a type of its size names it), a
        # pointer to a record.
        self.ps_target = r.choice(self.strs)
        self.pstype = self.prog_type(self.ps_target)
        tsn = self.name('TSM')
        prog.typedefs[tsn] = self.pstype
        self.ps = self.add_global('mp', '^' + tsn)
        self.pr = self.add_global('mp', '^' + self.tn)
        # Routines.
        self.rfuncs, self.tfm = self.record_functions(self.tn, r.random() < 0.6)
        self.sfuncs = [self.scalar_function() for _ in range(r.randint(1, 2))]
        sf, self.tfs = self.string_functions(r.choice(STRING_SIZES), r.randint(1, 2))
        self.ofuncs, self.tfo = self.open_functions(r.randint(1, 2))
        self.fm = self.add_global('fm', '^' + self.tfm)
        self.fs = self.add_global('fm', '^' + self.tfs)
        self.fo = self.add_global('fm', '^' + self.tfo)
        self.oproc = self.open_procedure()
        # Every global of the part gets a value.
        for i in range(RECORD_LEN):
            for fn, ft in prog.structs[self.tn]:
                init.append(('set', ('var', '%s[%d].%s' % (self.ra, i, fn)), self.field_value(ft)))
        for fn, ft in prog.structs[self.tn]:
            init.append(('set', ('var', '%s.%s' % (self.rg, fn)), self.field_value(ft)))
        for s in self.strs:
            init.append(('set', ('var', s), self.literal(chars_of(self.prog_type(s)) + 2)))
        for a in self.arrays:
            t = self.prog_type(a)
            for i in range(ARRAY_LEN):
                init.append(('set', ('idx', a, ('lit', i)), ('lit', self.value(t))))
        init.append(('set', ('var', self.lg), ('lit', self.value(self.prog_type(self.lg)))))
        for q in self.targets:
            init.append(('set', ('var', q), ('lit', 0)))
        init.append(('point', self.ps, self.ps_target))
        init.append(('rpoint', self.pr, ('relem', self.ra, ('lit', r.randrange(RECORD_LEN)))))
        init.append(('point', self.fm, self.rfuncs[0].name))
        init.append(('point', self.fs, r.choice(sf).name))
        init.append(('point', self.fo, r.choice(self.ofuncs).name))
        body = init
        # Fewer statements beside a text part: the program must fit the
        # ATtiny85's 8K of flash as often as it can.
        count = r.randint(4, 8) if with_text else r.randint(6, 12)
        for _ in range(count):
            body += self.statement()
        prog.main += body
        return prog

    def field_value(self, t):
        if is_string(t):
            return self.literal(chars_of(t) + 2)
        if t == 'char':
            return ('chr', self.r.randint(33, 126))
        return ('lit', self.value(t))


def fits_ram(prog):
    """The text part's RAM check with main's frame holding the part's call
    results and concatenation temporaries as well."""
    return strgen.fits_ram(prog, MIX_FRAME + MIX_TEMPORARIES)


def add_mixed(gen, prog, seed, attempt, fix_literals):
    """Version 6: the program with a mixed part whose model runs to the end
    and that fits the ATtiny85's RAM (drawn again, from streams of its own,
    while not); None after 40 draws. `fix_literals` is the generator's fit
    of bare literals to their targets."""
    def accept(p):
        if not fits_ram(p):
            return None
        try:
            return p, Model(p).results()
        except ModelError:
            return None

    for draw in range(40):
        p = copy.deepcopy(prog)
        m = MixGen(random.Random('mix %d %d %d' % (seed, attempt, draw)), gen, p)
        m.build()
        p = fix_literals(p)
        got = accept(p)
        if got is None:
            continue
        if getattr(gen, 'version', 6) < 7:
            return got
        # Version 7: the write part beside the mixed part.
        got = writegen.add_writes(m, got[0], seed, attempt, draw, fix_literals, accept)
        if got is not None:
            return got
    return None


def mix_families(prog):
    """The families of MIX_FAMILIES the program holds."""
    found = set()
    opens = {}
    for r in prog.routines:
        names = {pn for pn, pt, br in r.params if br and pt == 'string'}
        if names:
            opens[r.name] = names
    records = set(prog.structs)
    pointers = {g.name for g in prog.globals if g.t.startswith('^') and
                (g.t[1:] in records or g.t[1:] in getattr(prog, 'typedefs', {}))}
    fn_results = {tn: sig[1] for tn, sig in prog.fntypes.items()}

    def scan(x, inside_bin):
        if isinstance(x, list):
            for y in x:
                scan(y, inside_bin)
            return
        if not isinstance(x, tuple) or not x or not isinstance(x[0], str):
            return
        k = x[0]
        if k == 'rcall' and inside_bin:
            found.add('M')
        if k in ('ridx', 'relem') and x[2][0] != 'lit':
            found.add('E')
        if k == 'var' and isinstance(x[1], str) and '^' in x[1] and x[1].split('^')[0] in pointers:
            found.add('D')
        if k == 'sidx' and isinstance(x[1], str) and x[1].endswith('^') and x[1][:-1] in pointers:
            found.add('D')
        if k == 'pcallf' and len(x) > 3 and (fn_results.get(x[3]) in records or is_string(fn_results.get(x[3], ''))):
            found.add('U')
        if k in ('sel', 'bitv'):
            d = x[2] if k == 'sel' else x[1]
            if d[0] in ('rcall', 'ridx', 'idx') or (d[0] == 'var' and '.' in d[1]):
                found.add('V')
        for y in x[1:]:
            scan(y, inside_bin or k == 'bin')

    scan(prog.main, False)
    if writegen.writes_into_references(prog):
        found.add('W')
    for r in prog.routines:
        scan(r.body, False)
        if r.result is not None:
            scan(r.result, False)
        for s in r.body:
            if s[0] == 'set' and s[2][0] == 'var' and s[2][1] in opens.get(r.name, ()):
                found.add('O')
    return found
