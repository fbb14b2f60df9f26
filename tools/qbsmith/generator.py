"""The generator: a seed gives one random, deterministic program together
with the values the model computes for it.
"""
import os
import random
import math
import sys

from dialect import INT_TYPES, ModelError, SELECTORS, TYPES, bit_like, f32, selectors_within, type_range
from program import ARRAY_LEN, Program, Routine, Var, constant_float, constant_zero, render
from model import Model
import mixgen


# ---------------------------------------------------------------------------
# The generator.

BOUNDARY = {
    'byte': [0, 1, 2, 127, 128, 254, 255],
    'short': [-128, -127, -1, 0, 1, 126, 127],
    'word': [0, 1, 255, 256, 32767, 32768, 65534, 65535],
    'integer': [-32768, -32767, -129, -128, -1, 0, 1, 127, 128, 255, 256, 32767],
    'longword': [0, 1, 255, 65535, 65536, 2147483647, 2147483648, 4294967295],
    'longint': [-2147483648, -2147483647, -65536, -32769, -1, 0, 1, 65535, 65536, 2147483647],
}


# Generator versions: 2 makes the programs of the first tester (integer
# types only); 3 adds floats, division by zero, comparisons used as values,
# break, continue and exit, loops and local arrays in routines, and a
# recursive function; 4 adds references, pointer parameters, selectors, bit
# views and casts; 5 adds strings, chars, records with string fields as
# results, and large frames (strgen.py), drawn from a stream of their own
# after version 4's program; 6 adds integers, strings and records mixed in
# the same statements (mixgen.py), drawn from a stream of its own after
# version 5's program; 7 adds writes into by-reference string parameters,
# open and of a fixed size (writegen.py), drawn from a stream of its own
# after version 6's mixed part. A seed gives the same program for a given version:
# the choices of a version are drawn only by that version and the later
# ones.
GEN_VERSION = 7

# Operations that leave their left operand's value unchanged: (operator,
# right operand).
IDENTITIES = [('+', 0), ('-', 0), ('or', 0), ('xor', 0), ('*', 1), ('div', 1), ('>>', 0), ('<<', 0)]

# (No -0.0: a float constant is made from its magnitude and negated when it
# is below 0, so the literal -0.0 is +0.0. Nor subnormal constants, which the
# compiler refuses.)
FLOAT_VALUES = [0.0, 1.0, -1.0, 0.5, 0.1, 3.0, 100.0, -2.5, 1.5e-3, 16777217.0, 65535.75, 3.0e9, -2.0e9]


class Gen:
    def __init__(self, seed, version=GEN_VERSION):
        self.version = version
        self.r = random.Random(seed)
        self.prog = Program()
        self.n = 0
        self.v3 = version >= 3
        self.v4 = version >= 4
        # The global scalars and arrays, for the targets of pointer arguments.
        self.gscalars, self.garrays = [], []
        self.rel_ok = False   # a comparison may stand as a value (assignment right-hand sides)
        self.loops = 0        # loops around the statement being made
        self.can_exit = False
        # The expression being made has a float target: two integers of
        # which one is larger than 3 bytes then make a float "*", "+" or
        # "-", which no integer operator may take, so only those three
        # operators are made.
        self.fctx = False

    def under(self, fctx, make, *a):
        """make(*a) with the float-target switch set to fctx (an index, an
        argument or a condition has a target of its own)."""
        old, self.fctx = self.fctx, fctx
        try:
            return make(*a)
        finally:
            self.fctx = old

    def name(self, base):
        self.n += 1
        return '%s%d' % (base, self.n)

    def fvalue(self):
        r = self.r
        x = r.random()
        if x < 0.3:
            return f32(r.choice(FLOAT_VALUES))
        if x < 0.6:
            return float(r.randint(-40, 40)) / r.choice([1, 2, 4, 8])
        return f32(r.uniform(-1000.0, 1000.0))

    def value(self, t):
        r = self.r
        if t == 'float':
            return self.fvalue()
        lo, hi = type_range(t)
        x = r.random()
        if x < 0.35:
            return r.choice(BOUNDARY[t])
        if x < 0.7:
            return max(lo, min(hi, r.randint(-20, 40)))
        return r.randint(lo, hi)

    def lit(self):
        r = self.r
        t = r.choice(INT_TYPES)
        v = self.value(t)
        return ('lit', v)

    # Scope: names of scalars readable, writable (excluding loop counters),
    # arrays, and callable functions.
    def expr(self, sc, depth):
        r = self.r
        if depth <= 0 or r.random() < 0.25:
            return self.leaf(sc)
        if self.v4:
            y = r.random()
            if y < 0.06:
                return self.cast(sc, depth - 1)
            if y < 0.10:
                # A bit view among sized operands (never beside a constant,
                # which a condition would take as a bit of its own); with a
                # float target only the operators a float operation has.
                bv = self.bit_view(sc, False)
                if bv is not None:
                    op = r.choice(['+', '-', '*'] if self.fctx else ['+', '-', '*', 'and', 'or', 'xor'])
                    other = self.nonlit(sc, depth - 1)
                    return ('bin', op, bv, other) if r.random() < 0.5 else ('bin', op, other, bv)
        x = r.random()
        if x < 0.08:
            return ('neg', self.nonlit(sc, depth - 1))
        if x < 0.15:
            return ('neg' if self.fctx else 'not', self.nonlit(sc, depth - 1))
        if x < 0.22 and sc['funcs']:
            if sc.get('fptrs') and r.random() < 0.4:
                fp, tn = r.choice(sc['fptrs'])
                return ('pcallf', fp, [self.expr(sc, depth - 2) for _ in self.prog.fntypes[tn][0]], tn)
            f = r.choice(sc['funcs'])
            if self.v3 and f.rtype == 'float':
                f = r.choice(sc['funcs'])
                if f.rtype == 'float':
                    return self.leaf(sc)
            args = self.args(sc, f, depth - 2)
            if args is None:
                return self.leaf(sc)
            return ('call', f.name, args)
        if self.v3 and self.rel_ok and r.random() < 0.07:
            # A comparison as a value (255 or 0), its operands integers or floats.
            rop = r.choice(['=', '<>', '<', '>', '<=', '>='])
            left = self.fexpr(sc, depth - 1) if sc.get('fread') and r.random() < 0.3 else self.nonlit(sc, depth - 1)
            return ('rel', rop, left, self.expr(sc, depth - 1))
        op = r.choice(['+', '-', '*', 'and', 'or', 'xor', '+', '-', 'div', 'mod', '<<', '>>', '*'])
        if self.fctx and op not in ('+', '-', '*'):
            op = r.choice(['+', '-', '*'])
        left = self.expr(sc, depth - 1)
        if op in ('<<', '>>'):
            if left[0] == 'lit':
                left = self.nonlit(sc, depth - 1)
            return ('bin', op, left, ('lit', r.randint(0, 7)))
        if op in ('div', 'mod'):
            right = self.expr(sc, depth - 1)
            if self.v3 and r.random() < 0.35:
                # A divisor that may be 0 at run time (never a constant 0,
                # which the compiler refuses).
                return ('bin', op, left, right if right[0] != 'lit' else self.nonlit(sc, depth - 1))
            # The divisor is never 0: (x or 1).
            right = ('bin', 'or', right if right[0] != 'lit' else self.nonlit(sc, depth - 1), ('lit', 1))
            return ('bin', op, left, right)
        right = self.expr(sc, depth - 1)
        if left[0] == 'lit' and right[0] == 'lit':
            right = self.nonlit(sc, depth - 1)
        return ('bin', op, left, right)

    def args(self, sc, f, depth):
        """Arguments of a function call inside an expression (a comparison
        is not a value there); a recursive function's depth is 0 to 3."""
        rel, self.rel_ok = self.rel_ok, False
        out = []
        for _, pt, byref in f.params:
            if byref or pt.startswith('^'):
                a = self.ref_arg(sc, pt) if byref else self.pointer_arg(sc, pt[1:])
                if a is None:
                    self.rel_ok = rel
                    return None
                out.append(a)
                continue
            out.append(self.under(pt == 'float', self.fexpr if pt == 'float' and self.r.random() < 0.6 else self.expr,
                                  sc, depth))
        if getattr(f, 'rec', False):
            out[0] = ('bin', 'and', self.under(False, self.nonlit, sc, max(depth, 1)), ('lit', 3))
        self.rel_ok = rel
        return out

    def fexpr(self, sc, depth):
        """An expression of type float: a float operand, or a float operation
        with an integer operand that is converted (in version 4 also a bit
        view by itself)."""
        r = self.r
        if depth <= 0 or r.random() < 0.3:
            return self.fleaf(sc)
        x = r.random()
        if x < 0.07:
            return ('neg', self.fexpr(sc, depth - 1))
        if x < 0.14 and [f for f in sc['funcs'] if f.rtype == 'float']:
            f = r.choice([f for f in sc['funcs'] if f.rtype == 'float'])
            args = self.args(sc, f, depth - 2)
            if args is None:
                return self.fleaf(sc)
            return ('call', f.name, args)
        op = r.choice(['+', '-', '*', '/', '+', '*'])
        if r.random() < 0.65:
            left, right = self.fexpr(sc, depth - 1), (self.fexpr(sc, depth - 1) if r.random() < 0.6
                                                      else self.fint(sc, depth - 1))
        else:
            left, right = self.fint(sc, depth - 1), self.fexpr(sc, depth - 1)
        if left[0] in ('lit', 'flit') and right[0] in ('lit', 'flit'):
            right = ('var', r.choice(sc['fread'])) if sc.get('fread') else self.nonlit(sc, depth - 1)
        if op == '/' and constant_zero(right):
            # The compiler refuses a constant divisor 0 or 0.0 (error 63), a
            # negated one (-0.0) too.
            right = ('flit', 4.0)
        return ('bin', op, left, right)

    def fint(self, sc, depth):
        """The integer operand of a float operation."""
        if self.v4 and self.r.random() < 0.12:
            bv = self.bit_view(sc, False)
            if bv is not None:
                return bv
        return self.expr(sc, depth)

    def fleaf(self, sc):
        r = self.r
        x = r.random()
        if x < 0.3 or not sc.get('fread'):
            return ('flit', self.fvalue())
        if x < 0.45 and sc.get('farrays'):
            return ('idx', r.choice(sc['farrays']), self.under(False, self.expr, sc, 1))
        return ('var', r.choice(sc['fread']))

    def nonlit(self, sc, depth):
        e = self.expr(sc, depth)
        tries = 0
        while e[0] == 'lit' and tries < 5:
            e = self.expr(sc, depth)
            tries += 1
        if e[0] == 'lit':
            e = ('var', self.r.choice(sc['read']))
        return e

    def leaf(self, sc):
        r = self.r
        if self.v4 and r.random() < 0.15:
            sel = self.selector(sc, False)
            if sel is not None:
                return sel
        x = r.random()
        if x < 0.3:
            return self.lit()
        if x < 0.45 and sc['arrays']:
            a = r.choice(sc['arrays'])
            return ('idx', a, self.under(False, self.expr, sc, 1))
        return ('var', r.choice(sc['read']))

    def cond(self, sc):
        r = self.r
        op = r.choice(['=', '<>', '<', '>', '<=', '>='])
        if self.v3 and sc.get('fread') and r.random() < 0.25:
            return ('cmp', op, self.fexpr(sc, 2), self.fexpr(sc, 1) if r.random() < 0.5 else self.expr(sc, 2))
        if self.fctx:
            return self.under(False, self.cond, sc)
        if self.v4 and r.random() < 0.2:
            bv = self.bit_view(sc, False)
            if bv is not None:
                if r.random() < 0.7:
                    # A bit compared with 0 or 1 is a bit test.
                    return ('cmp', r.choice(['=', '<>']), bv, ('lit', r.randint(0, 1)))
                return ('cmp', op, bv, self.nonlit(sc, 2))
        left = self.nonlit(sc, 2)
        right = self.expr(sc, 2) if r.random() < 0.6 else self.lit()
        return ('cmp', op, left, right)

    def designator(self, sc, writable):
        """(designator, type) of an integer variable: a scalar, a field, p^, a
        by-reference or pointer parameter, or an array element at a computed
        (or constant) index; None when the scope has none."""
        r = self.r
        names = [n for n in sc['write' if writable else 'read'] if sc['types'].get(n) in TYPES]
        arrays = [a for a in sc['warrays' if writable else 'arrays'] if sc['types'].get(a) in TYPES]
        if arrays and (r.random() < 0.35 or not names):
            a = r.choice(arrays)
            index = self.target_index(sc) if writable else self.plain_index(sc)
            return ('idx', a, index), sc['types'][a]
        if not names:
            return None, None
        n = r.choice(names)
        return ('var', n), sc['types'][n]

    def plain_index(self, sc):
        """An index (no comparison as a value in it)."""
        rel, self.rel_ok = self.rel_ok, False
        index = self.under(False, self.expr, sc, 1)
        self.rel_ok = rel
        return index

    def target_index(self, sc):
        """The index of an assignment's target element."""
        return self.plain_index(sc)

    def selector(self, sc, writable):
        d, t = self.designator(sc, writable)
        if d is None:
            return None
        size = TYPES[t][0]
        return ('sel', self.r.choice(selectors_within(size)), d)

    def bit_view(self, sc, writable):
        d, t = self.designator(sc, writable)
        if d is None:
            return None
        return ('bitv', d, self.r.randrange(8 * TYPES[t][0]))

    def cast(self, sc, depth):
        """t(e): often of an operation that leaves a variable, an element, a
        field or a selected part unchanged."""
        r = self.r
        t = r.choice(INT_TYPES)
        rel, self.rel_ok = self.rel_ok, False
        if sc['funcs'] and r.random() < 0.15:
            # A call's result.
            f = r.choice(sc['funcs'])
            args = self.args(sc, f, max(depth - 1, 0)) if f.rtype != 'float' else None
            if args is not None:
                self.rel_ok = rel
                return ('cast', t, ('call', f.name, args))
        if r.random() < 0.5:
            d, _ = self.designator(sc, False)
            if d is not None and r.random() < 0.3:
                d = self.selector(sc, False) or d
            if d is None:
                d = ('var', r.choice(sc['read']))
            op, k = r.choice(IDENTITIES)
            inner = ('bin', op, d, ('lit', k))
        else:
            inner = self.under(False, self.nonlit, sc, max(depth, 1))
        self.rel_ok = rel
        return ('cast', t, inner)

    def bexpr(self, sc, depth):
        """A value for a bit: 0 or 1, a bit view, or an operation (+, -, *,
        and, or, xor, not) whose bit 0 depends only on bit 0 of its operands."""
        r = self.r
        if depth <= 0 or r.random() < 0.35:
            y = r.random()
            if y < 0.3:
                return ('lit', r.randint(0, 1))
            if y < 0.65:
                bv = self.bit_view(sc, False)
                if bv is not None:
                    return bv
            if y < 0.8:
                sel = self.selector(sc, False)
                if sel is not None:
                    return sel
            return ('var', r.choice(sc['read']))
        if r.random() < 0.15:
            inner = self.bexpr(sc, depth - 1)
            return ('not', inner if inner[0] != 'lit' else self.bit_view(sc, False) or ('var', r.choice(sc['read'])))
        left, right = self.bexpr(sc, depth - 1), self.bexpr(sc, depth - 1)
        if left[0] == 'lit' and right[0] == 'lit':
            right = self.bit_view(sc, False) or ('var', r.choice(sc['read']))
        # Two bits (a constant counts as one here) take only and, or, xor.
        ops = ['and', 'or', 'xor'] if bit_like(left) and bit_like(right) else ['+', '-', '*', 'and', 'or', 'xor']
        return ('bin', r.choice(ops), left, right)

    def ref_arg(self, sc, t):
        """A variable of type t passed by reference to a function (which only
        reads it)."""
        cands = [n for n in sc['read'] if sc['types'].get(n) == t]
        return ('ref', self.r.choice(cands)) if cands else None

    def pointer_arg(self, sc, t):
        """A pointer to t: @ of a global, of a global array's element at a
        computed index, or a pointer variable or parameter of that type."""
        r = self.r
        names = [n for n in self.gscalars if sc['types'].get(n) == t]
        arrays = [a for a in self.garrays if sc['types'].get(a) == t]
        pointers = [n[:-1] for n in sc['read'] if n.endswith('^') and sc['types'].get(n) == t]
        kinds = (['name'] if names else []) + (['element'] if arrays else []) + (['pointer'] if pointers else [])
        if not kinds:
            return None
        kind = r.choice(kinds)
        if kind == 'name':
            return ('addr', ('var', r.choice(names)))
        if kind == 'element':
            return ('addr', ('idx', r.choice(arrays), self.plain_index(sc)))
        return ('var', r.choice(pointers))

    def stmt4(self, sc, depth):
        """Version 4's own statements, or None."""
        r = self.r
        y = r.random()
        if y < 0.07:
            # A selected part written.
            sel = self.selector(sc, True)
            if sel is not None:
                # A comparison may stand as the value, as after a variable.
                self.rel_ok = True
                e = self.expr(sc, 3)
                self.rel_ok = False
                return ('set', sel, e)
        elif y < 0.13:
            # A bit written.
            bv = self.bit_view(sc, True)
            if bv is not None:
                return ('set', bv, self.bexpr(sc, 2))
        elif y < 0.16 and depth > 0:
            bv = self.bit_view(sc, False)
            if bv is not None:
                c = ('cmp', r.choice(['=', '<>']), bv, ('lit', r.randint(0, 1)))
                return ('if', c, self.stmts(sc, depth - 1, 1, 2),
                        self.stmts(sc, depth - 1, 1, 2) if r.random() < 0.4 else [])
        elif y < 0.21 and sc.get('points'):
            # A pointer aimed at a variable, which is read, changed in part
            # through the pointer and read again.
            pn, cands = r.choice(sc['points'])
            names = [c for c in cands if isinstance(c, str)]
            t = sc['types'].get(pn + '^')
            if names and t in TYPES:
                g = r.choice(names)
                target = ('var', pn + '^')
                if r.random() < 0.6:
                    change = ('set', ('bitv', target, r.randrange(8 * TYPES[t][0])), self.bexpr(sc, 1))
                else:
                    part = r.choice(selectors_within(TYPES[t][0]))
                    change = ('set', ('sel', part, target), self.expr(sc, 2))
                return ('seq', [('point', pn, g), ('set', self.lvalue(sc), ('var', g)), change,
                                ('set', self.lvalue(sc), ('var', g))])
        elif y < 0.24 and sc.get('points'):
            # A pointer aimed at a global array's element at a computed index.
            pn, _ = r.choice(sc['points'])
            t = sc['types'].get(pn + '^')
            arrays = [a for a in self.garrays if sc['types'].get(a) == t]
            if arrays:
                return ('point', pn, ('idx', r.choice(arrays), self.plain_index(sc)))
        return None

    def lvalue(self, sc):
        r = self.r
        if sc['warrays'] and r.random() < 0.25:
            a = r.choice(sc['warrays'])
            return ('idx', a, self.expr(sc, 1))
        return ('var', r.choice(sc['write']))

    def stmt3(self, sc, depth):
        """Version 3's own statements, or None."""
        r = self.r
        y = r.random()
        if y < 0.06 and self.loops:
            return ('if', self.cond(sc), [(r.choice(['break', 'continue']),)], [])
        if y < 0.09 and self.can_exit:
            return ('if', self.cond(sc), [('exit',)], [])
        if y < 0.24 and sc.get('fread'):
            # Float assignments: a float target from a float or integer
            # expression, or an integer target from a float expression.
            z = r.random()
            if z < 0.7 and sc.get('fwrite'):
                if sc.get('fwarrays') and r.random() < 0.25:
                    lv = ('idx', r.choice(sc['fwarrays']), self.expr(sc, 1))
                else:
                    lv = ('var', r.choice(sc['fwrite']))
                self.rel_ok = True
                e = self.under(True, self.fexpr if r.random() < 0.75 else self.nonlit, sc, 3)
                self.rel_ok = False
                return ('set', lv, e)
            lv = self.lvalue(sc)
            e = self.fexpr(sc, 3)
            v = constant_float(e)
            if v is not None and (math.isnan(v) or math.isinf(v) or not -(1 << 31) <= int(v) < (1 << 32)):
                # The compiler refuses a constant float beyond 32 bits for an
                # integer target, also where the code is never reached.
                e = ('flit', 3.0)
            return ('set', lv, e)
        return None

    def loop_body(self, sc, depth):
        self.loops += 1
        body = self.stmts(sc, depth, 1, 3)
        self.loops -= 1
        return body

    def stmt(self, sc, depth):
        r = self.r
        if self.v4:
            st = self.stmt4(sc, depth)
            if st is not None:
                return st
        if self.v3:
            st = self.stmt3(sc, depth)
            if st is not None:
                return st
        x = r.random()
        if depth > 0 and x < 0.12:
            return ('if', self.cond(sc), self.stmts(sc, depth - 1, 1, 3),
                    self.stmts(sc, depth - 1, 1, 2) if r.random() < 0.5 else [])
        if depth > 0 and x < 0.20 and sc['counters']:
            # A for loop over a byte, short, word or integer variable kept out
            # of the body's writes, with bounds whose next step still fits.
            v = sc['counters'].pop()
            start, limit, step = r.randint(0, 4), r.randint(0, 9), r.choice([1, 1, 1, 2, 3])
            inner = dict(sc, read=sc['read'] + [v])
            body = self.loop_body(inner, depth - 1)
            sc['counters'].append(v)
            return ('for', v, ('lit', start), ('lit', limit), step, body)
        if depth > 0 and x < 0.27 and sc['counters']:
            v = sc['counters'].pop()
            inner = dict(sc, read=sc['read'] + [v])
            body = self.loop_body(inner, depth - 1)
            sc['counters'].append(v)
            if self.v3:
                return (r.choice(['while', 'do']), v, r.randint(1, 4), body, 'top')
            return (r.choice(['while', 'do']), v, r.randint(1, 4), body)
        if depth > 0 and x < 0.33:
            v = r.choice(sc['read_scalars'])
            t = sc['types'][v]
            values = []
            for _ in range(r.randint(1, 4)):
                c = self.value(t) if r.random() < 0.5 else max(type_range(t)[0], min(type_range(t)[1], r.randint(-3, 9)))
                if c not in values:
                    values.append(c)
            clauses = []
            for vs in [values[:len(values) // 2 or 1], values[len(values) // 2 or 1:]]:
                if vs:
                    clauses.append((vs, self.stmts(sc, depth - 1, 1, 2)))
            return ('select', v, clauses, self.stmts(sc, depth - 1, 1, 2) if r.random() < 0.6 else None)
        if 0.40 <= x < 0.44 and sc.get('points'):
            pn, cands = r.choice(sc['points'])
            return ('point', pn, r.choice(cands))
        if x < 0.40 and sc['procs']:
            p = r.choice(sc['procs'])
            args = []
            for pn, pt, byref in p.params:
                if byref and pt in self.prog.structs:
                    cands = [n for n in sc['structs'] if sc['types'][n] == pt]
                elif byref and pt.endswith(']'):
                    cands = [n for n in sc['warrays'] if sc['types'][n] == pt.split('[')[0]]
                else:
                    cands = [n for n in sc['write'] if sc['types'][n] == pt]
                if byref:
                    if not cands:
                        return ('set', self.lvalue(sc), self.expr(sc, 3))
                    args.append(('ref', r.choice(cands)))
                elif pt.startswith('^'):
                    a = self.pointer_arg(sc, pt[1:])
                    if a is None:
                        return ('set', self.lvalue(sc), self.expr(sc, 3))
                    args.append(a)
                elif pt == 'float':
                    args.append(self.under(True, self.fexpr if r.random() < 0.6 else self.expr, sc, 2))
                else:
                    args.append(self.expr(sc, 2))
            return ('pcall', p.name, args)
        lv = self.lvalue(sc)
        self.rel_ok = self.v3
        e = self.expr(sc, 4)
        self.rel_ok = False
        if e[0] == 'lit':
            t = sc['types'][lv[1]]
            lo, hi = type_range(t)
            e = ('lit', max(lo, min(hi, e[1])))
        return ('set', lv, e)

    def stmts(self, sc, depth, lo, hi):
        out = []
        for _ in range(self.r.randint(lo, hi)):
            st = self.stmt(sc, depth)
            out += st[1] if st[0] == 'seq' else [st]
        return out

    def recursive(self, gsc, types):
        """A function that calls itself: R(d, x) with d from 0 to 3 at the
        first call, its locals (a scalar and perhaps an array) read after the
        call returns."""
        r = self.r
        name = self.name('R')
        dn, xn = self.name('p'), self.name('p')
        xt = r.choice(INT_TYPES)
        ltypes = dict(types)
        ltypes[dn], ltypes[xn] = 'byte', xt
        lv = Var(self.name('l'), r.choice(INT_TYPES))
        ltypes[lv.name] = lv.t
        locs = [lv]
        own_arrays = []
        # A local has no defined value before its first assignment (a
        # recursive call finds the stack as an earlier call left it), and the
        # scalar's first value below may read it: it is set to 0 first. No
        # random choice is made for it, so the seeds keep their programs.
        body = [('set', ('var', lv.name), ('lit', 0))]
        if r.random() < 0.5:
            la = Var(self.name('la'), r.choice(INT_TYPES), length=ARRAY_LEN)
            locs.append(la)
            ltypes[la.name] = la.t
            own_arrays.append(la.name)
            for i in range(ARRAY_LEN):
                body.append(('set', ('idx', la.name, ('lit', i)), ('lit', self.value(la.t))))
        rtype = r.choice(INT_TYPES)
        sc = dict(gsc, read=gsc['read'] + [xn, lv.name], write=[xn, lv.name], read_scalars=gsc['read_scalars'],
                  arrays=gsc['arrays'] + own_arrays, warrays=own_arrays, structs=[], funcs=gsc['funcs'][:],
                  procs=[], types=ltypes, counters=[], points=[], fptrs=[],
                  fwrite=[], fwarrays=[])
        self.rel_ok = True
        body.append(('set', ('var', lv.name), self.nonlit(sc, 2)))
        for a in own_arrays:
            self.rel_ok = False
            index = self.expr(sc, 1)
            self.rel_ok = True
            body.append(('set', ('idx', a, index), self.expr(sc, 2)))
        call = ('call', name, [('bin', '-', ('var', dn), ('lit', 1)), self.expr(sc, 2)])
        other = self.nonlit(sc, 2)
        op = r.choice(['+', '-', 'xor', '*', 'or'])
        deeper = ('bin', op, call, other) if r.random() < 0.5 else ('bin', op, other, call)
        body.append(('if', ('cmp', '=', ('var', dn), ('lit', 0)), [('setres', self.nonlit(sc, 2))],
                     [('setres', deeper)]))
        self.rel_ok = False
        rt = Routine(name, True, rtype, [(dn, 'byte', False), (xn, xt, False)], locs, body, None)
        rt.rec = True
        self.prog.routines.append(rt)
        return rt

    def fit_args(self, stmts):
        """Literal actuals and literal right-hand sides must fit their target."""
        return stmts

    def generate(self):
        r = self.r
        prog = self.prog
        types = {}
        scalars = []
        for _ in range(r.randint(6, 11)):
            t = r.choice(INT_TYPES)
            g = Var(self.name('g'), t, volatile=r.random() < 0.3)
            prog.globals.append(g)
            types[g.name] = t
            scalars.append(g.name)
        arrays = []
        for _ in range(r.randint(0, 2)):
            t = r.choice(INT_TYPES)
            g = Var(self.name('a'), t, length=ARRAY_LEN)
            prog.globals.append(g)
            types[g.name] = t
            arrays.append(g.name)
        # A structure type and one or two variables of it; their fields are
        # scalars like the others.
        structs = []
        if r.random() < 0.5:
            sn = self.name('TS')
            prog.structs[sn] = [(self.name('f'), r.choice(INT_TYPES)) for _ in range(r.randint(2, 4))]
            for _ in range(r.randint(1, 2)):
                g = Var(self.name('s'), sn)
                prog.globals.append(g)
                types[g.name] = sn
                structs.append(g.name)
                for fn, ft in prog.structs[sn]:
                    types[g.name + '.' + fn] = ft
                    scalars.append(g.name + '.' + fn)
        self.gscalars, self.garrays = scalars, arrays
        counters = []
        for _ in range(2):
            g = Var(self.name('k'), r.choice(['byte', 'short', 'word', 'integer']))
            prog.globals.append(g)
            types[g.name] = g.t
            counters.append(g.name)
        # Pointers to scalars: set at the start to a global or an array
        # element of their type, set again by statements; p^ is read and
        # written like a variable.
        points = []
        first_points = []
        if r.random() < 0.5:
            for _ in range(r.randint(1, 2)):
                t = types[r.choice(scalars)]
                cands = [n for n in scalars if types[n] == t]
                cands += [(a, r.randint(0, ARRAY_LEN - 1)) for a in arrays if types[a] == t]
                pn = self.name('q')
                prog.globals.append(Var(pn, '^' + t))
                types[pn + '^'] = t
                points.append((pn, cands))
                first_points.append(('point', pn, r.choice(cands)))
        pointed = [pn + '^' for pn, _ in points]
        gsc = {'read': scalars + pointed, 'write': scalars + pointed, 'read_scalars': scalars + pointed,
               'arrays': arrays, 'warrays': arrays, 'structs': structs,
               'funcs': [], 'procs': [], 'types': types, 'counters': [], 'points': points, 'fptrs': []}
        fscalars, farrays = [], []
        if self.v3:
            # Float globals and perhaps a float array.
            for _ in range(r.randint(1, 3)):
                g = Var(self.name('f'), 'float', volatile=r.random() < 0.3)
                prog.globals.append(g)
                types[g.name] = 'float'
                fscalars.append(g.name)
            if r.random() < 0.4:
                g = Var(self.name('af'), 'float', length=ARRAY_LEN)
                prog.globals.append(g)
                types[g.name] = 'float'
                farrays.append(g.name)
            gsc.update(fread=fscalars, fwrite=fscalars, farrays=farrays, fwarrays=farrays)
        # Functions (no writes to globals: their calls sit inside expressions)
        # and procedures (write globals and by-reference parameters: scalars,
        # arrays and structures). Two functions may share a signature that a
        # routine pointer type names.
        signature = None
        if r.random() < 0.4:
            signature = ([r.choice(INT_TYPES) for _ in range(r.randint(1, 2))], r.choice(INT_TYPES))
        same_sig = []
        for n_routine in range(r.randint(0, 3) + (2 if signature else 0)):
            sig = signature if signature and n_routine < 2 else None
            is_func = sig is not None or r.random() < 0.6
            name = self.name('F' if is_func else 'P')
            params = []
            ltypes = dict(types)
            own_arrays = []
            own_structs = []
            own_scalars = []
            ptypes = sig[0] if sig else [r.choice(INT_TYPES) for _ in range(r.randint(1, 3))]
            if self.v3 and not sig:
                ptypes = ['float' if r.random() < 0.12 else pt for pt in ptypes]
            own_f = []
            own_ro = []
            for pt in ptypes:
                pn = self.name('p')
                if pt == 'float':
                    ltypes[pn] = pt
                    own_f.append(pn)
                    params.append((pn, pt, False))
                    continue
                if self.v4 and not sig:
                    # A pointer parameter (p^ read and, in a procedure,
                    # written), or a function's by-reference parameter (read).
                    z = r.random()
                    if z < 0.15:
                        params.append((pn, '^' + pt, False))
                        ltypes[pn + '^'] = pt
                        (own_ro if is_func else own_scalars).append(pn + '^')
                        continue
                    if is_func and z < 0.4:
                        params.append((pn, pt, True))
                        ltypes[pn] = pt
                        own_ro.append(pn)
                        continue
                byref = (not is_func) and r.random() < 0.4
                if byref and arrays and r.random() < 0.3:
                    a = r.choice(arrays)
                    pt = '%s[%d]' % (types[a], ARRAY_LEN)
                    ltypes[pn] = types[a]
                    own_arrays.append(pn)
                elif byref and structs and r.random() < 0.3:
                    pt = types[structs[0]]
                    ltypes[pn] = pt
                    for fn, ft in prog.structs[pt]:
                        ltypes[pn + '.' + fn] = ft
                        own_scalars.append(pn + '.' + fn)
                    own_structs.append(pn)
                else:
                    ltypes[pn] = pt
                    own_scalars.append(pn)
                params.append((pn, pt, byref))
            locs = []
            for _ in range(r.randint(0, 2)):
                l = Var(self.name('l'), r.choice(INT_TYPES))
                locs.append(l)
                ltypes[l.name] = l.t
                own_scalars.append(l.name)
            if self.v3 and not own_scalars:
                # Something a function may write (all its parameters floats).
                l = Var(self.name('l'), r.choice(INT_TYPES))
                locs.append(l)
                ltypes[l.name] = l.t
                own_scalars.append(l.name)
            own = own_scalars
            sc = {'read': scalars + pointed + own + own_ro, 'write': own if is_func else own + scalars + pointed,
                  'read_scalars': scalars + own + own_ro, 'arrays': arrays + own_arrays,
                  'warrays': [] if is_func else arrays + own_arrays, 'structs': [] if is_func else structs + own_structs,
                  'funcs': gsc['funcs'][:], 'procs': [], 'types': ltypes, 'counters': [],
                  'points': [] if is_func else points, 'fptrs': []}
            body = [('set', ('var', l.name), ('lit', 0)) for l in locs]
            rtype = None
            if self.v3:
                # A local loop counter, perhaps a local array (every element
                # set first) and a float local; the float globals and
                # parameters (functions write only their own).
                own_farrays = []
                lc = Var(self.name('c'), r.choice(['byte', 'integer']))
                locs.append(lc)
                ltypes[lc.name] = lc.t
                sc['counters'] = [lc.name]
                if r.random() < 0.4:
                    la = Var(self.name('la'), 'float' if r.random() < 0.2 else r.choice(INT_TYPES), length=ARRAY_LEN)
                    locs.append(la)
                    ltypes[la.name] = la.t
                    (own_farrays if la.t == 'float' else own_arrays).append(la.name)
                    if la.t != 'float':
                        sc['warrays'] = sc['warrays'] + [la.name]
                    for i in range(ARRAY_LEN):
                        body.append(('set', ('idx', la.name, ('lit', i)),
                                     ('flit' if la.t == 'float' else 'lit', self.value(la.t))))
                if r.random() < 0.3:
                    lf = Var(self.name('lf'), 'float')
                    locs.append(lf)
                    ltypes[lf.name] = 'float'
                    own_f.append(lf.name)
                    body.append(('set', ('var', lf.name), ('flit', self.fvalue())))
                sc.update(fread=fscalars + own_f, fwrite=own_f if is_func else own_f + fscalars,
                          farrays=farrays + own_farrays, fwarrays=own_farrays if is_func else farrays + own_farrays)
                rtype = 'float' if is_func and not sig and r.random() < 0.15 else None
                self.can_exit = not is_func
                if is_func and r.random() < 0.4:
                    # A result set early, so that an exit may leave with it.
                    self.rel_ok = True
                    body.append(('setres', self.under(True, self.fexpr, sc, 2) if rtype == 'float'
                                 else self.nonlit(sc, 2)))
                    self.rel_ok = False
                    self.can_exit = True
                body += self.stmts(sc, 2, 1, 3)
                self.can_exit = False
            else:
                body += self.stmts(sc, 1, 1, 3)
            rtype = rtype or (sig[1] if sig else r.choice(INT_TYPES))
            if is_func:
                self.rel_ok = self.v3
                res = self.under(True, self.fexpr, sc, 3) if rtype == 'float' else self.nonlit(sc, 3)
                self.rel_ok = False
            rt = Routine(name, is_func, rtype, params, locs, body, res if is_func else None)
            prog.routines.append(rt)
            (gsc['funcs'] if is_func else gsc['procs']).append(rt)
            if sig:
                same_sig.append(rt)
            if sig and len(same_sig) == 2:
                tn = self.name('TF')
                prog.fntypes[tn] = sig
                fp = self.name('fp')
                prog.globals.append(Var(fp, '^' + tn))
                first_points.append(('point', fp, same_sig[0].name))
                gsc['points'] = gsc['points'] + [(fp, [f.name for f in same_sig])]
                gsc['fptrs'] = [(fp, tn)]
        if self.v3 and r.random() < 0.5:
            gsc['funcs'].append(self.recursive(gsc, types))
        # main: every global gets a value, then random statements.
        for g in prog.globals:
            if g.t.startswith('^'):
                continue
            if g.t == 'float':
                for i in range(g.length or 1):
                    prog.main.append(('set', ('idx', g.name, ('lit', i)) if g.length else ('var', g.name),
                                      ('flit', self.fvalue())))
                continue
            if g.length:
                for i in range(ARRAY_LEN):
                    prog.main.append(('set', ('idx', g.name, ('lit', i)), ('lit', self.value(g.t))))
            elif g.t in prog.structs:
                for fn, ft in prog.structs[g.t]:
                    prog.main.append(('set', ('var', g.name + '.' + fn), ('lit', self.value(ft))))
            elif g.name not in counters:
                prog.main.append(('set', ('var', g.name), ('lit', self.value(g.t))))
            else:
                prog.main.append(('set', ('var', g.name), ('lit', 0)))
        prog.main += first_points
        gsc['counters'] = counters[:]
        prog.main += self.stmts(gsc, 3, 6, 14)
        # The scope of main, for the text part of version 5.
        self.gsc = gsc
        return prog


def fix_literals(prog):
    """Bare literal values stored into a variable or passed by value must fit
    the target's type (the compiler refuses others)."""
    types = {}
    for g in prog.globals:
        if g.t in prog.structs:
            types[g.name] = g.t
            for fn, ft in prog.structs[g.t]:
                types[g.name + '.' + fn] = ft
        elif g.t.startswith('^'):
            types[g.name + '^'] = g.t[1:]
            for fn, ft in prog.structs.get(g.t[1:], []):
                types[g.name + '^.' + fn] = ft
        else:
            types[g.name] = g.t
    rts = {r.name: r for r in prog.routines}

    def fit(e, t):
        if e[0] == 'lit' and t in TYPES:
            lo, hi = type_range(t)
            return ('lit', max(lo, min(hi, e[1])))
        return fix_e(e)

    def fix_d(d):
        if d[0] == 'sidx':
            return ('sidx', fix_e(d[1]) if isinstance(d[1], tuple) else d[1], fix_e(d[2]))
        if d[0] in ('ridx', 'relem', 'rcall'):
            return fix_e(d)
        return d if d[0] in ('var', 'elem') else ('idx', d[1], fix_e(d[2]))

    def fix_e(e):
        k = e[0]
        if k == 'sel':
            return ('sel', e[1], fix_d(e[2]))
        if k == 'bitv':
            return ('bitv', fix_d(e[1]), e[2])
        if k == 'cast':
            return ('cast', e[1], fix_e(e[2]))
        if k == 'addr':
            return ('addr', fix_d(e[1]))
        if k == 'call':
            r = rts[e[1]]
            return ('call', e[1], [fit(a, pt) for a, (_, pt, _) in zip(e[2], r.params)])
        if k == 'pcallf':
            return ('pcallf', e[1], [fit(a, pt) for a, pt in zip(e[2], prog.fntypes[e[3]][0])], e[3])
        if k == 'bin':
            return ('bin', e[1], fix_e(e[2]), fix_e(e[3]))
        if k in ('neg', 'not'):
            return (k, fix_e(e[1]))
        if k == 'idx':
            return ('idx', e[1], fix_e(e[2]))
        if k == 'sidx':
            return ('sidx', fix_e(e[1]) if isinstance(e[1], tuple) else e[1], fix_e(e[2]))
        if k == 'rcall':
            return ('rcall', fix_e(e[1]), e[2])
        if k == 'ridx':
            return ('ridx', e[1], fix_e(e[2]), e[3])
        if k == 'relem':
            return ('relem', e[1], fix_e(e[2]))
        if k == 'cat':
            return ('cat', [fix_e(x) for x in e[1]])
        if k in ('cmp', 'rel'):
            return (k, e[1], fix_e(e[2]), fix_e(e[3]))
        return e

    def fix_s(stmts, ltypes):
        out = []
        for s in stmts:
            k = s[0]
            if k == 'set':
                lv = s[1]
                if lv[0] == 'sel':
                    t = 'byte' if SELECTORS[lv[1]][1] == 1 else 'word'
                    out.append(('set', fix_e(lv), fit(s[2], t)))
                elif lv[0] == 'bitv':
                    # The generator gives a bit only 0 or 1 as a constant.
                    out.append(('set', fix_e(lv), fix_e(s[2])))
                elif lv[0] == 'ridx':
                    fields = dict(prog.structs[ltypes[lv[1]]])
                    out.append(('set', fix_d(lv), fit(s[2], fields[lv[3]])))
                else:
                    out.append(('set', fix_d(lv), fit(s[2], ltypes.get(lv[1]) if isinstance(lv[1], str) else None)))
            elif k == 'if':
                out.append(('if', fix_e(s[1]), fix_s(s[2], ltypes), fix_s(s[3], ltypes)))
            elif k == 'for':
                out.append(('for', s[1], s[2], s[3], s[4], fix_s(s[5], ltypes)))
            elif k in ('while', 'do'):
                out.append((k, s[1], s[2], fix_s(s[3], ltypes)) + s[4:])
            elif k == 'setres':
                out.append(('setres', fit(s[1], ltypes['result'])))
            elif k == 'select':
                out.append(('select', s[1], [(v, fix_s(b, ltypes)) for v, b in s[2]],
                            None if s[3] is None else fix_s(s[3], ltypes)))
            elif k == 'point' and isinstance(s[2], tuple) and s[2][0] == 'idx':
                out.append(('point', s[1], fix_e(s[2])))
            elif k == 'rpoint':
                out.append(('rpoint', s[1], fix_e(s[2])))
            elif k == 'pcall':
                r = rts[s[1]]
                out.append(('pcall', s[1], [a if br else fit(a, pt) for a, (_, pt, br) in zip(s[2], r.params)]))
            else:
                out.append(s)
        return out

    for r in prog.routines:
        lt = dict(types)
        for pn, pt, _ in r.params:
            lt[pn] = pt.split('[')[0]
            if pt.startswith('^'):
                lt[pn + '^'] = pt[1:]
            for fn, ft in prog.structs.get(pt, []):
                lt[pn + '.' + fn] = ft
        for l in r.locals:
            lt[l.name] = l.t
        lt['result'] = r.rtype
        for fn, ft in prog.structs.get(r.rtype, []):
            lt['result.' + fn] = ft
        r.body = fix_s(r.body, lt)
        if r.is_func and r.result is not None:
            r.result = fit(r.result, r.rtype)
    prog.main = fix_s(prog.main, types)
    return prog


def generate(seed, version=None):
    """A program whose model runs to the end (seeds whose program the model
    refuses, e.g. a shift count out of range, move on to the next variant)."""
    version = version or GEN_VERSION
    for attempt in range(50):
        gen = Gen(seed * 1000 + attempt, version)
        prog = fix_literals(gen.generate())
        try:
            expect = Model(prog).results()
        except ModelError:
            continue
        if version >= 5:
            integers = prog
            prog, expect = add_strings(gen, prog, expect, seed, attempt)
            if version >= 6:
                # The mixed part beside the text part, or, where both would
                # not fit the ATtiny85's RAM, beside the integer program.
                mixed = mixgen.add_mixed(gen, prog, seed, attempt, fix_literals)
                if mixed is None and integers is not prog:
                    mixed = mixgen.add_mixed(gen, integers, seed, attempt, fix_literals)
                if mixed is None:
                    continue
                prog, expect = mixed
        return prog, expect
    raise RuntimeError('no program for seed %d' % seed)


# Programs of version 5 that hold a text part (the others are version 4's
# integer program alone): at least a third of them must.
STRING_SHARE = 0.7


def add_strings(gen, prog, expect, seed, attempt):
    """Version 5: the integer program with a text part whose model runs to
    the end (the part is drawn again, from streams of its own, while the
    model refuses it: a string read past its text, a char 0 in a
    concatenation, or while its globals leave the recursive function too
    little stack on the ATtiny85); without one after 40 draws, the integer
    program."""
    import copy
    import strgen
    if random.Random('text share %d %d' % (seed, attempt)).random() >= STRING_SHARE:
        return prog, expect
    for draw in range(40):
        p = copy.deepcopy(prog)
        strgen.StringGen(random.Random('text %d %d %d' % (seed, attempt, draw)), gen, p).build()
        p = fix_literals(p)
        if not strgen.fits_ram(p):
            continue
        try:
            return p, Model(p).results()
        except ModelError:
            continue
    return prog, expect


def cmd_gen(args):
    prog, expect = generate(args.seed)
    src = render(prog)
    if args.out:
        os.makedirs(args.out, exist_ok=True)
        with open(os.path.join(args.out, 'p.qbas'), 'w') as f:
            f.write(src)
        with open(os.path.join(args.out, 'expect.txt'), 'w') as f:
            for name, off, size, value in expect:
                f.write('%s+%d %d %d\n' % (name, off, size, value))
    else:
        sys.stdout.write(src)
        for name, off, size, value in expect:
            sys.stdout.write("' %s+%d = %d\n" % (name, off, value))
    return 0
