"""The model: runs a program on its tuples, in the dialect's types, giving
the values every global must hold at the final loop.
"""
from dialect import (FLOATS, ModelError, SELECTORS, SIZES, TYPES, arith_type, compare_type, convert,
    f32_bits, float_op, literal_type, to_float, trunc_div, trunc_mod, unsigned_bits, wider, wrap)
from program import ARRAY_LEN, RECORD_LEN, Routine, constant_float


# ---------------------------------------------------------------------------
# The model: runs the program on the tuples, in the dialect's types.


class Cell:
    __slots__ = ('t', 'v')

    def __init__(self, t, v=None):
        if v is None and is_string(t):
            # The bytes of a string: a global starts cleared, other strings
            # (locals, results) with bytes nobody knows (None).
            v = [0] * (string_chars(t) + 1)
        self.t, self.v = t, (0.0 if t == 'float' else 0) if v is None else v


def is_string(t):
    return isinstance(t, str) and t.startswith('string[')


def string_chars(t):
    """The characters a string[n] holds (its array has n + 1 bytes)."""
    return int(t[7:-1])


def cell_text(c):
    """The text of a string cell up to its terminating 0; a byte nobody
    knows before it (a string read past what was written) is refused."""
    out = []
    for b in c.v:
        if b is None:
            raise ModelError('string read past its text')
        if b == 0:
            return bytes(out)
        out.append(b)
    raise ModelError('string without its terminating 0')


def set_text(c, text):
    """A copy into a string: the text cut to the string's characters, then
    the terminating 0; the bytes after it are not known."""
    n = string_chars(c.t)
    text = text[:n]
    c.v = list(text) + [0] + [None] * (n - len(text))


def value_size(t, structs):
    """Bytes a value of type t takes in memory."""
    if is_string(t):
        return string_chars(t) + 1
    if t == 'char':
        return 1
    if t in structs:
        return sum(value_size(ft, structs) for _, ft in structs[t])
    return SIZES[t]


class RecRef:
    """Where a pointer to a record points: the prefix of the record's cells
    ('rg', 'ra[2]')."""
    __slots__ = ('prefix',)

    def __init__(self, prefix):
        self.prefix = prefix


def copied(v):
    """A field's value as a record copy takes it (a string's bytes anew)."""
    return list(v) if isinstance(v, list) else v


def is_open_string(t):
    """A by-reference string parameter of no declared size."""
    return t == 'string'


class Break(Exception):
    pass


class Continue(Exception):
    pass


class Exit(Exception):
    pass


class Model:
    def __init__(self, prog):
        self.prog = prog
        self.routines = {r.name: r for r in prog.routines}
        self.globals = {}
        for g in prog.globals:
            if g.t in prog.structs:
                for i in range(g.length or 1):
                    for fn, ft in prog.structs[g.t]:
                        self.globals[g.name + ('[%d]' % i if g.length else '') + '.' + fn] = Cell(ft)
            else:
                self.globals[g.name] = [Cell(g.t) for _ in range(g.length)] if g.length else Cell(g.t)
        # Read-only strings: their text in code space.
        for name, t, text in getattr(prog, 'consts', []):
            c = Cell(t)
            set_text(c, text.encode('latin-1'))
            self.globals[name] = c
        self.steps = 0
        self.record_globals = {g.name: g.t for g in prog.globals if g.t in prog.structs and not g.length}
        # p^ of a pointer to a record names that record.
        self.record_globals.update({g.name + '^': g.t[1:] for g in prog.globals
                                    if g.t.startswith('^') and g.t[1:] in prog.structs})

    def lookup(self, env, name):
        if '^.' in name:
            # A field of the record a pointer points to.
            base, field = name.split('^.', 1)
            ref = self.lookup(env, base).v
            if not isinstance(ref, RecRef):
                raise ModelError('nil pointer')
            return self.globals[ref.prefix + '.' + field]
        if name.endswith('^'):
            target = self.lookup(env, name[:-1]).v
            if not isinstance(target, (Cell, Routine)):
                raise ModelError('nil pointer')
            return target
        if name in env:
            return env[name]
        if name not in self.globals and name.endswith(']') and '[' in name:
            # An element of an array of strings given by reference.
            base, i = name[:-1].split('[', 1)
            cells = self.globals.get(base)
            if isinstance(cells, list):
                return cells[int(i)]
        return self.globals[name]

    def ev(self, e, env, expected):
        """(value, type) of e compiled with `expected` as the target type."""
        self.steps += 1
        if self.steps > 3_000_000:
            raise ModelError('model step limit')
        k = e[0]
        if k == 'lit':
            return e[1], literal_type(e[1])
        if k == 'flit':
            return e[1], 'double'
        if k == 'var':
            c = self.lookup(env, e[1])
            if c.t == 'char':
                return c.v, 'byte'  # a char counts as a byte
            return c.v, c.t
        if k == 'idx':
            return self.element(e, env)
        if k in ('rcall', 'ridx'):
            c = self.dcell(e, env)
            if isinstance(c.v, list):
                raise ModelError('a string as a number')
            if c.v is None or c.v == 'unset':
                raise ModelError('a member nobody set')
            return c.v, 'byte' if c.t == 'char' else c.t
        if k == 'sidx':
            # A character of a string, read as a byte.
            c = self.sidx_cell(e, env)
            b = c.v[self.char_index(e, env, c)]
            if b is None:
                raise ModelError('string read past its text')
            return b, 'byte'
        if k == 'chr':
            return e[1], 'byte'
        if k == 'elem':
            c = self.lookup(env, e[1])[e[2]]
            return c.v, c.t
        if k == 'slit' and len(e[1]) == 1:
            # A one-character literal beside a char is that char.
            return ord(e[1]), 'byte'
        if k == 'sel':
            # The bytes of the part, read as byte or word.
            c = self.cell_of(e[2], env)
            off, size, _ = SELECTORS[e[1]]
            return (unsigned_bits(c.v, c.t) >> (8 * off)) & ((1 << (8 * size)) - 1), 'byte' if size == 1 else 'word'
        if k == 'bitv':
            # A bit among sized operands is a byte of 0 or 1.
            c = self.cell_of(e[1], env)
            return (unsigned_bits(c.v, c.t) >> e[2]) & 1, 'byte'
        if k == 'cast':
            # The operand is compiled with the cast's type as its target and
            # converted as an assignment converts.
            v, t = self.ev(e[2], env, e[1])
            return convert(v, t, e[1]), e[1]
        if k == 'neg' and e[1][0] == 'lit':
            # A constant is negated while parsing: the literal -v.
            return -e[1][1], literal_type(-e[1][1])
        if k == 'neg' and e[1][0] == 'flit':
            # A float constant is made from its magnitude and negated when
            # below 0 (so -0.0 is +0.0).
            return (-e[1][1] if e[1][1] != 0 else 0.0), 'double'
        if k == 'neg':
            v, t = self.ev(e[1], env, expected)
            if t == 'double':
                if e[1][0] == 'neg' and constant_float(e[1]) is not None:
                    # A negated float constant is folded as the literal is:
                    # a zero stays +0.0.
                    return (-v if v != 0 else 0.0), t
                return -v, t  # the sign bit flipped
            # "-x" is 0 - x.
            return self.binop('-', (0, 'byte'), (v, t), expected)
        if k == 'not':
            v, t = self.ev(e[1], env, expected)
            if t in FLOATS:
                raise ModelError('not of a float')
            return wrap(~v, t), t
        if k == 'bin':
            return self.binop(e[1], self.ev(e[2], env, expected), self.ev(e[3], env, expected), expected)
        if k == 'call':
            r = self.routines[e[1]]
            return self.call(r, e[2], env), 'byte' if r.rtype == 'char' else r.rtype
        if k == 'pcallf':
            r = self.lookup(env, e[1] + '^')
            return self.call(r, e[2], env), r.rtype
        if k in ('cmp', 'rel'):
            # A condition's operands have no target; a comparison inside an
            # assignment sees the assignment's target as its operands' target.
            # Its value is a boolean (a byte): 255 for true, 0 for false.
            target = expected if k == 'rel' else None
            (lv, lt), (rv, rt) = self.ev(e[2], env, target), self.ev(e[3], env, target)
            if lt in FLOATS or rt in FLOATS:
                # Integers are compared as floats; a NaN is unordered.
                a, b = to_float(lv, lt), to_float(rv, rt)
            else:
                t = compare_type(lt, rt)
                a, b = wrap(lv, t), wrap(rv, t)
            holds = {'=': a == b, '<>': a != b, '<': a < b, '>': a > b, '<=': a <= b, '>=': a >= b}[e[1]]
            return (255 if holds else 0) if k == 'rel' else holds, 'byte'
        raise ValueError(e)

    def element(self, e, env, cell=False):
        # An index is computed with the smallest type that holds the array's
        # bounds as its target: byte for 0..7.
        arr = self.lookup(env, e[1])
        i, _ = self.binop('and', self.ev(e[2], env, 'byte'), (ARRAY_LEN - 1, 'byte'), 'byte')
        c = arr[i]
        return c if cell else (c.v, c.t)

    def binop(self, op, left, right, expected):
        (lv, lt), (rv, rt) = left, right
        if lt in FLOATS or rt in FLOATS or (expected == 'float' and op == '/') or (
                expected == 'float' and op in ('*', '+', '-') and max(SIZES[lt], SIZES[rt]) > 3):
            # With a float operand the other one is converted and the
            # operation is a float one; with a float target, so are two
            # integers of which one is larger than 3 bytes, and "/" of any
            # two integers is a real division (7 / 2 is 3.5). An integer is
            # converted into a temporary of the built-in float type; the
            # result is the wider operand (a double before a float).
            if op not in ('+', '-', '*', '/'):
                raise ModelError('float operand of %s' % op)
            t = 'double' if 'double' in (lt, rt) else 'float'
            return float_op(op, to_float(lv, lt), to_float(rv, rt)), t
        if op == '/':
            raise ModelError('"/" of two integers')
        if op in ('<<', '>>'):
            # The left operand's type, or for "<<" the wider of the target
            # (a float target as a longword) and the left operand; ">>" of a
            # signed value keeps the sign.
            target = 'longword' if expected == 'float' else expected
            t = wider(target, lt) if op == '<<' and target is not None else lt
            a = wrap(lv, t)
            n = rv
            if not 0 <= n < 8 * TYPES[t][0]:
                raise ModelError('shift count out of range')
            return wrap(a << n if op == '<<' else a >> n, t), t
        t = arith_type(lt, rt, op, expected)
        a, b = wrap(lv, t), wrap(rv, t)
        if op in ('div', 'mod') and TYPES[t] == (1, True):
            # A short quotient or remainder is computed by the 16-bit signed
            # division, each operand widened by its own sign: a byte operand
            # of 200 divides as 200, not as -56. The result is then a short.
            a, b = lv, rv
        if op == '+':
            v = a + b
        elif op == '-':
            v = a - b
        elif op == '*':
            v = a * b
        elif op == 'and':
            v = a & b
        elif op == 'or':
            v = a | b
        elif op == 'xor':
            v = a ^ b
        elif op in ('div', 'mod'):
            if b == 0:
                # The run-time library's division by zero: the quotient has
                # all bits set, the remainder is the dividend.
                v = -1 if op == 'div' else a
            else:
                v = trunc_div(a, b) if op == 'div' else trunc_mod(a, b)
        else:
            raise ValueError(op)
        return wrap(v, t), t

    def cell_of(self, d, env):
        """The cell a designator names: a variable, a field, p^, a by-reference
        parameter (the caller's cell), an array element, a field of an element
        of an array of records, or (a cell of its own) a field of a call's
        record result."""
        c = self.dcell(d, env)
        if c.t not in TYPES:
            raise ModelError('selector of a %s' % c.t)
        return c

    def dcell(self, d, env):
        """The cell of a designator; a call's result (a member of a record
        result, a string result) is a cell of its own."""
        k = d[0]
        if k == 'var':
            return self.lookup(env, d[1])
        if k == 'idx':
            return self.element(d, env, cell=True)
        if k == 'ridx':
            return self.globals[self.record_prefix(('relem', d[1], d[2]), env) + '.' + d[3]]
        if k == 'rcall':
            rec = self.record_value(d[1], env)
            ft = dict(self.prog.structs[self.called(d[1], env).rtype])[d[2]]
            return Cell(ft, copied(rec[d[2]]))
        if k in ('call', 'pcallf'):
            r = self.called(d, env)
            if not is_string(r.rtype):
                raise ModelError('a character of a %s' % r.rtype)
            c = Cell(r.rtype)
            set_text(c, self.call(r, d[2], env))
            return c
        raise ModelError('designator %s' % k)

    def called(self, e, env):
        """The routine a call or a call through a routine pointer runs."""
        if e[0] == 'call':
            return self.routines[e[1]]
        r = self.lookup(env, e[1] + '^')
        if not isinstance(r, Routine):
            raise ModelError('nil routine pointer')
        return r

    def record_prefix(self, d, env):
        """The prefix of the cells of a record designator: a record variable,
        p^ or an element of an array of records (its index masked to the
        array's elements as the rendering masks it)."""
        if d[0] == 'relem':
            i, _ = self.binop('and', self.ev(d[2], env, 'byte'), (RECORD_LEN - 1, 'byte'), 'byte')
            return '%s[%d]' % (d[1], i)
        name = d[1]
        if name.endswith('^'):
            ref = self.lookup(env, name[:-1]).v
            if not isinstance(ref, RecRef):
                raise ModelError('nil pointer')
            return ref.prefix
        return name

    def store(self, lv, e, env):
        if lv[0] == 'sel':
            # The value converted to the part's type replaces those bytes.
            c = self.cell_of(lv[2], env)
            off, size, _ = SELECTORS[lv[1]]
            pt = 'byte' if size == 1 else 'word'
            v, t = self.ev(e, env, pt)
            mask = ((1 << (8 * size)) - 1) << (8 * off)
            part = unsigned_bits(convert(v, t, pt), pt) << (8 * off)
            c.v = wrap((unsigned_bits(c.v, c.t) & ~mask) | part, c.t)
            return
        if lv[0] == 'bitv':
            # A bit takes bit 0 of the value (an integer constant operand
            # counts with its lowest bit, which gives the same for the
            # operators the generator puts there).
            c = self.cell_of(lv[1], env)
            v, t = self.ev(e, env, None)
            if t in FLOATS:
                raise ModelError('float into a bit')
            n = lv[2]
            c.v = wrap((unsigned_bits(c.v, c.t) & ~(1 << n)) | ((v & 1) << n), c.t)
            return
        if lv[0] == 'elem':
            c = self.lookup(env, lv[1])[lv[2]]
            v, t = self.ev(e, env, c.t)
            c.v = convert(v, t, c.t)
            return
        if lv[0] == 'sidx':
            # A character written: the value as a byte (char counts as byte).
            c = self.sidx_cell(lv, env)
            i = self.char_index(lv, env, c)
            v, t = self.char_value(e, env)
            c.v = c.v[:i] + [v] + c.v[i + 1:]
            return
        if lv[0] == 'relem' or (lv[0] == 'var' and lv[1].endswith('^') and self.record_type(lv[1], env)):
            # A whole element of an array of records, or the record a
            # pointer points to.
            prefix = self.record_prefix(lv, env)
            t = self.prog_struct_of(lv, env)
            src = self.record_value(e, env)
            for fn, _ in self.prog.structs[t]:
                self.globals[prefix + '.' + fn].v = copied(src[fn])
            return
        if lv[0] == 'var' and self.record_type(lv[1], env) is not None:
            # A record copied whole (a record variable or a record function's
            # result): every byte, also those nobody knows.
            fields = self.record_cells(lv[1], env)
            src = self.record_value(e, env)
            for fn, c in fields.items():
                c.v = list(src[fn]) if isinstance(src[fn], list) else src[fn]
            return
        if lv[0] in ('var', 'ridx'):
            c = self.dcell(lv, env)
        else:
            c = self.element(lv, env, cell=True)
        if is_string(c.t):
            text = self.text(e, env)
            if lv[0] == 'var' and env.get('#open:' + lv[1]) and len(text) > string_chars(c.t):
                # An open string has the room its caller gave: a longer text
                # runs past it.
                raise ModelError('a text longer than the open string\'s room')
            set_text(c, text)
            return
        if c.t == 'char':
            c.v, _ = self.char_value(e, env)
            return
        v, t = self.ev(e, env, c.t)
        c.v = convert(v, t, c.t)

    # -- strings, chars and records ------------------------------------------

    def char_value(self, e, env):
        """A value stored into a char: a one-character literal is that
        character, anything else an integer value kept as a byte."""
        if e[0] == 'slit':
            if len(e[1]) != 1:
                raise ModelError('a char from a literal of %d characters' % len(e[1]))
            return ord(e[1]), 'char'
        v, t = self.ev(e, env, 'byte')
        return convert(v, t, 'byte'), 'char'

    def sidx_cell(self, e, env):
        c = self.dcell(e[1], env) if isinstance(e[1], tuple) else self.lookup(env, e[1])
        if not is_string(c.t):
            raise ModelError('character of a non-string')
        return c

    def char_index(self, e, env, c):
        i, t = self.ev(e[2], env, 'byte')
        i = convert(i, t, 'byte')
        if not 0 <= i <= string_chars(c.t):
            raise ModelError('character index beyond the string')
        return i

    def text(self, e, env):
        """The characters of a string expression (a concatenation is its
        parts one after the other; the assignment cuts it to its target)."""
        k = e[0]
        if k == 'slit':
            return e[1].encode('latin-1')
        if k == 'cat':
            return b''.join(self.text(x, env) for x in e[1])
        if k in ('var', 'idx', 'ridx', 'rcall'):
            c = self.dcell(e, env)
            if is_string(c.t):
                return cell_text(c)
            if c.t == 'char':
                return self.char_text(c.v)
            raise ModelError('%s in a string expression' % c.t)
        if k in ('call', 'pcallf'):
            r = self.called(e, env)
            v = self.call(r, e[2], env)
            return self.char_text(v) if r.rtype == 'char' else v
        if k in ('sidx', 'chr'):
            v, _ = self.ev(e, env, 'byte')
            return self.char_text(v)
        raise ModelError('%s in a string expression' % k)

    @staticmethod
    def char_text(v):
        if v == 0:
            # A character 0 ends a string: where the next part goes is the
            # library's affair. The generator keeps chars in concatenations
            # above 0.
            raise ModelError('char 0 in a concatenation')
        return bytes([v])

    def prog_struct_of(self, d, env):
        """The structure type of a record designator."""
        if d[0] == 'relem':
            return next(g.t for g in self.prog.globals if g.name == d[1])
        return self.record_type(d[1], env)

    def record_type(self, name, env):
        if name == 'result':
            r = env.get('#routine')
            return r.rtype if r is not None and r.rtype in self.prog.structs else None
        return self.record_globals.get(name) or env.get('#rec:' + name)

    def record_cells(self, name, env):
        t = self.record_type(name, env)
        return {fn: self.lookup(env, name + '.' + fn) for fn, _ in self.prog.structs[t]}

    def record_value(self, e, env):
        """{field: value} of a record expression: a record variable, p^, an
        element of an array of records, or a call (direct or through a
        routine pointer) of a function with a record result."""
        if e[0] == 'var' and not e[1].endswith('^'):
            return {fn: (list(c.v) if isinstance(c.v, list) else c.v)
                    for fn, c in self.record_cells(e[1], env).items()}
        if e[0] in ('call', 'pcallf'):
            return self.call(self.called(e, env), e[2], env)
        if e[0] == 'relem' or (e[0] == 'var' and e[1].endswith('^')):
            prefix = self.record_prefix(e, env)
            return {fn: copied(self.globals[prefix + '.' + fn].v)
                    for fn, _ in self.prog.structs[self.prog_struct_of(e, env)]}
        raise ModelError('record from %s' % e[0])

    def pointee(self, a, env):
        """The cell a pointer argument designates: @d, or a pointer's target."""
        if a[0] == 'addr':
            return self.cell_of(a[1], env)
        return self.lookup(env, a[1] + '^')

    def call(self, r, args, env):
        frame = {'#routine': r}
        for (pn, pt, byref), a in zip(r.params, args):
            if byref and (is_string(pt) or is_open_string(pt)) and a[0] == 'slit':
                # A literal passed by reference: a copy in a text buffer of
                # the caller (the routine only reads it).
                c = Cell('string[%d]' % len(a[1]))
                set_text(c, self.text(a, env))
                frame[pn] = c
            elif is_string(pt) or (byref and is_open_string(pt)):
                if byref:
                    frame[pn] = self.lookup(env, a[1])
                    if is_open_string(pt):
                        frame['#open:' + pn] = True
                else:
                    c = Cell(pt)
                    set_text(c, self.text(a, env))
                    frame[pn] = c
            elif pt == 'char':
                c = Cell('char')
                c.v, _ = self.char_value(a, env)
                frame[pn] = c
            elif byref and pt in self.prog.structs:
                for fn, _ in self.prog.structs[pt]:
                    frame[pn + '.' + fn] = self.lookup(env, a[1] + '.' + fn)
            elif byref:
                frame[pn] = self.lookup(env, a[1])
            elif pt.startswith('^'):
                frame[pn] = Cell(pt, self.pointee(a, env))
            else:
                v, t = self.ev(a, env, pt)
                frame[pn] = Cell(pt, convert(v, t, pt))
        for l in r.locals:
            if l.t in self.prog.structs:
                frame['#rec:' + l.name] = l.t
                for fn, ft in self.prog.structs[l.t]:
                    frame[l.name + '.' + fn] = Cell(ft, [None] * (string_chars(ft) + 1) if is_string(ft) else 'unset')
                continue
            if is_string(l.t):
                frame[l.name] = Cell(l.t, [None] * (string_chars(l.t) + 1))
                continue
            frame[l.name] = [Cell(l.t) for _ in range(l.length)] if l.length else Cell(l.t)
        if r.is_func and r.rtype in self.prog.structs:
            for fn, ft in self.prog.structs[r.rtype]:
                frame['result.' + fn] = Cell(ft, [None] * (string_chars(ft) + 1) if is_string(ft) else 'unset')
        elif r.is_func and is_string(r.rtype):
            frame['result'] = Cell(r.rtype, [None] * (string_chars(r.rtype) + 1))
        elif r.is_func:
            frame['result'] = Cell(r.rtype, 'unset')
        self.depth = getattr(self, 'depth', 0) + 1
        if self.depth > 40:
            raise ModelError('call depth')
        exited = False
        try:
            self.run(r.body, frame)
        except Exit:
            exited = True  # the final "result = ..." is not reached
        finally:
            self.depth -= 1
        if r.is_func and r.rtype in self.prog.structs:
            return {fn: (list(frame['result.' + fn].v) if isinstance(frame['result.' + fn].v, list)
                         else frame['result.' + fn].v) for fn, _ in self.prog.structs[r.rtype]}
        if r.is_func and is_string(r.rtype):
            return cell_text(frame['result'])
        if r.is_func:
            if r.result is not None and not exited:
                v, t = self.ev(r.result, frame, r.rtype)
                return convert(v, t, r.rtype)
            if frame['result'].v == 'unset':
                raise ModelError('result not set')
            return frame['result'].v
        return None

    def run(self, stmts, env):
        for s in stmts:
            k = s[0]
            self.steps += 1
            if k == 'set':
                self.store(s[1], s[2], env)
            elif k == 'if':
                c, _ = self.ev(s[1], env, None)
                self.run(s[2] if c else s[3], env)
            elif k == 'for':
                # The loop leaves when the variable equals the limit after a
                # pass, or when the test before a pass fails.
                v = self.lookup(env, s[1])
                start, _ = self.ev(s[2], env, v.t)
                v.v = wrap(start, v.t)
                step = s[4]
                while True:
                    lim, lt = self.ev(s[3], env, None)
                    t = compare_type(v.t, lt)
                    if not (wrap(v.v, t) <= wrap(lim, t)):
                        break
                    try:
                        self.run(s[5], env)
                    except Continue:
                        pass
                    except Break:
                        break
                    lim, lt = self.ev(s[3], env, None)
                    t = compare_type(v.t, lt)
                    if wrap(v.v, t) == wrap(lim, t):
                        break
                    v.v = wrap(v.v + step, v.t)
                    self.steps += 1
                    if self.steps > 3_000_000:
                        raise ModelError('model step limit')
            elif k in ('while', 'do'):
                c = self.lookup(env, s[1])
                c.v = 0
                first = True
                top = len(s) > 4
                while (k == 'do' and first) or c.v < s[2]:
                    first = False
                    if top:
                        c.v = wrap(c.v + 1, c.t)
                    try:
                        self.run(s[3], env)
                    except Continue:
                        pass
                    except Break:
                        break
                    if not top:
                        c.v = wrap(c.v + 1, c.t)
                    if k == 'do' and c.v >= s[2]:
                        break
                    self.steps += 1
                    if self.steps > 3_000_000:
                        raise ModelError('model step limit')
            elif k == 'select':
                c = self.lookup(env, s[1])
                for values, body in s[2]:
                    if any(wrap(c.v, compare_type(c.t, literal_type(x))) ==
                           wrap(x, compare_type(c.t, literal_type(x))) for x in values):
                        self.run(body, env)
                        break
                else:
                    if s[3] is not None:
                        self.run(s[3], env)
            elif k == 'pcall':
                self.call(self.routines[s[1]], s[2], env)
            elif k == 'break':
                raise Break()
            elif k == 'continue':
                raise Continue()
            elif k == 'exit':
                raise Exit()
            elif k == 'setres':
                self.store(('var', 'result'), s[1], env)
            elif k == 'slen':
                c = self.lookup(env, s[1])
                c.v = wrap(len(cell_text(self.lookup(env, s[2]))), c.t)
            elif k == 'rpoint':
                # A pointer to a record aimed at a record variable or at an
                # element of an array of records.
                self.lookup(env, s[1]).v = RecRef(self.record_prefix(s[2], env))
            elif k == 'point':
                c = self.lookup(env, s[1])
                if isinstance(s[2], str):
                    c.v = self.routines[s[2]] if s[2] in self.routines else self.lookup(env, s[2])
                elif s[2][0] == 'idx':
                    c.v = self.element(s[2], env, cell=True)
                else:
                    c.v = self.lookup(env, s[2][0])[s[2][1]]
            else:
                raise ValueError(s)

    def results(self):
        """[(name, offset, size, value)] of every global."""
        self.run(self.prog.main, {})
        out = []
        structs = self.prog.structs

        def known(v):
            if v is None or v == 'unset':
                raise ModelError('a value nobody set')
            return v

        def text_value(c):
            # A string is compared up to its terminating 0 (one value of
            # that many bytes); the bytes after it are not.
            return int.from_bytes(cell_text(c) + b'\0', 'little'), len(cell_text(c)) + 1

        for g in self.prog.globals:
            if g.t.startswith('^'):
                continue  # addresses: not compared
            if g.t in structs:
                base = 0
                for i in range(g.length or 1):
                    off = base
                    for fn, ft in structs[g.t]:
                        c = self.globals[g.name + ('[%d]' % i if g.length else '') + '.' + fn]
                        if is_string(ft):
                            v, n = text_value(c)
                            out.append((g.name, off, n, v))
                        else:
                            out.append((g.name, off, value_size(ft, structs), known(c.v)))
                        off += value_size(ft, structs)
                    base = off
                continue
            if is_string(g.t) or g.t == 'char':
                size = value_size(g.t, structs)
                cells = self.globals[g.name] if g.length else [self.globals[g.name]]
                for i, c in enumerate(cells):
                    if g.t == 'char':
                        out.append((g.name, i, 1, known(c.v)))
                    else:
                        v, n = text_value(c)
                        out.append((g.name, i * size, n, v))
                continue
            size = SIZES[g.t]
            cells = self.globals[g.name]

            def bits(c):
                return f32_bits(c.v) if c.t == 'float' else c.v
            if g.length:
                for i, c in enumerate(cells):
                    out.append((g.name, i * size, size, bits(c)))
            else:
                out.append((g.name, 0, size, bits(cells)))
        return out
