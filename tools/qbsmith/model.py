"""The model: runs a program on its tuples, in the dialect's types, giving
the values every global must hold at the final loop.
"""
from dialect import (FLOATS, ModelError, SELECTORS, SIZES, TYPES, arith_type, compare_type, convert,
    f32_bits, float_op, literal_type, to_float, trunc_div, trunc_mod, unsigned_bits, wider, wrap)
from program import ARRAY_LEN, Routine, constant_float


# ---------------------------------------------------------------------------
# The model: runs the program on the tuples, in the dialect's types.


class Cell:
    __slots__ = ('t', 'v')

    def __init__(self, t, v=None):
        self.t, self.v = t, (0.0 if t == 'float' else 0) if v is None else v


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
                for fn, ft in prog.structs[g.t]:
                    self.globals[g.name + '.' + fn] = Cell(ft)
            else:
                self.globals[g.name] = [Cell(g.t) for _ in range(g.length)] if g.length else Cell(g.t)
        self.steps = 0

    def lookup(self, env, name):
        if name.endswith('^'):
            target = self.lookup(env, name[:-1]).v
            if not isinstance(target, (Cell, Routine)):
                raise ModelError('nil pointer')
            return target
        return env[name] if name in env else self.globals[name]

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
            return c.v, c.t
        if k == 'idx':
            return self.element(e, env)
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
            return self.call(r, e[2], env), r.rtype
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
        parameter (the caller's cell) or an array element."""
        if d[0] == 'var':
            c = self.lookup(env, d[1])
        else:
            c = self.element(d, env, cell=True)
        if c.t not in TYPES:
            raise ModelError('selector of a %s' % c.t)
        return c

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
        if lv[0] == 'var':
            c = self.lookup(env, lv[1])
        else:
            c = self.element(lv, env, cell=True)
        v, t = self.ev(e, env, c.t)
        c.v = convert(v, t, c.t)

    def pointee(self, a, env):
        """The cell a pointer argument designates: @d, or a pointer's target."""
        if a[0] == 'addr':
            return self.cell_of(a[1], env)
        return self.lookup(env, a[1] + '^')

    def call(self, r, args, env):
        frame = {}
        for (pn, pt, byref), a in zip(r.params, args):
            if byref and pt in self.prog.structs:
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
            frame[l.name] = [Cell(l.t) for _ in range(l.length)] if l.length else Cell(l.t)
        if r.is_func:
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
        for g in self.prog.globals:
            if g.t.startswith('^'):
                continue  # addresses: not compared
            if g.t in self.prog.structs:
                off = 0
                for fn, ft in self.prog.structs[g.t]:
                    out.append((g.name, off, TYPES[ft][0], self.globals[g.name + '.' + fn].v))
                    off += TYPES[ft][0]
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
