#!/usr/bin/env python3
"""qbsmith: a random-program tester for qbavr.

A seed gives one random, deterministic BASIC program (globals, arrays, sub
procedures and functions, loops, conditions, select case) together with the
values every global must hold when the program reaches its final loop. The
values come from this file's own model of the dialect (typing, promotion,
wrap-around, division and shifts, conversions on assignment), never from the
compiler. Each program is built at the lowest optimisation level, at the
default level and with -SSA, for ATmega328P, ATtiny85 and ATmega2560, and run
in the project's simulator and in simavr (qbsmith_run); every run must reach
the final loop and leave the model's values.

Generator version 3 (the default; --gen-version 2 gives the integer-only
programs of the first version) adds floats (IEEE single, to nearest even),
division by zero (the run-time library's rule), comparisons used as values,
break, continue and exit, loops and local arrays in routines, and a
recursive function.

Generator version 4 (the default; --gen-version 3 gives the programs of
version 3) reaches variables through references, pointers and array
elements at computed indexes: by-reference parameters of functions (read)
and procedures (read and written), pointer parameters (@v and p passed,
p^ read and written), pointers aimed at elements at computed indexes, the
byte and word selectors lo, hi, higher, highest, LoWord and HiWord and the
bit views v.n, read and written, in expressions (float operations and the
indexes of target elements too), conditions and assignments, comparisons
as the values of selector targets, and type casts (also around operations
that leave their operand unchanged, such as x + 0 or x >> 0).

  qbsmith.py gen --seed N [--out DIR]          write DIR/p.qbas and DIR/expect.txt
  qbsmith.py run --seeds A-B [--jobs K] [--devices ...] [--levels ...] [--keep DIR] [--rotate]
                 [--log FILE] [--summary FILE] [--compile-timeout S] [--run-timeout S]
  qbsmith.py reduce --seed N [--out DIR]       shrink a failing program
  qbsmith.py classify --seeds A-B [--log FILE] [--jobs K] [--one-device] [--devices ...] [--levels ...]
                                               which family of selector, bit
                                               view or cast sites a failing
                                               build needs (see FAMILIES)

--log appends one line per finished seed and skips the seeds it already
holds (a stopped run resumes); --summary writes programs, builds, failed
builds by level, device and kind, and the failing seeds.

The build tree is found from QB_BUILD (default build/release, else build/test).
"""
import argparse
import concurrent.futures
import os
import random
import re
import math
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

# ---------------------------------------------------------------------------
# Types: (name, size in bytes, signed).

TYPES = {
    'byte': (1, False), 'short': (1, True), 'word': (2, False),
    'integer': (2, True), 'longword': (4, False), 'longint': (4, True),
}
INT_TYPES = list(TYPES)


def type_of(size, signed):
    for n, (s, sg) in TYPES.items():
        if s == size and sg == signed:
            return n
    raise ValueError((size, signed))


def wrap(v, t):
    """The value v stored in type t: the low bytes, read with t's sign."""
    size, signed = TYPES[t]
    bits = 8 * size
    v &= (1 << bits) - 1
    if signed and v >> (bits - 1):
        v -= 1 << bits
    return v


def type_range(t):
    size, signed = TYPES[t]
    bits = 8 * size
    return (-(1 << (bits - 1)), (1 << (bits - 1)) - 1) if signed else (0, (1 << bits) - 1)


def literal_type(v):
    """An integer literal takes the smallest type that holds it: 0..255 byte,
    256..65535 word, -128..-1 short, -32768..-129 integer, below that longint,
    above 65535 longword."""
    if 0 <= v <= 255:
        return 'byte'
    if 256 <= v <= 65535:
        return 'word'
    if -128 <= v <= -1:
        return 'short'
    if -32768 <= v <= -129:
        return 'integer'
    if -2147483648 <= v <= -32769:
        return 'longint'
    if 65536 <= v <= 4294967295:
        return 'longword'
    raise ValueError(v)


# Which of two operand types is "the wider": the first in the order
# longword, longint, word, integer, byte, short (so at equal size the unsigned
# type; a byte is wider than a short).
RANK = {'longword': 0, 'longint': 1, 'word': 2, 'integer': 3, 'byte': 4, 'short': 6}


def wider(a, b):
    return a if RANK[a] <= RANK[b] else b


def make_signed(t):
    return type_of(TYPES[t][0], True)


def promote_one_step(t):
    size, signed = TYPES[t]
    return type_of(min(size * 2, 4), signed) if size < 4 else t


def arith_type(lt, rt, op, expected):
    """The type an arithmetic operator computes in: the wider operand, made
    signed when either operand is signed; promoted one step (byte to word,
    word to longword, short to integer, integer to longint) for "*", "div",
    "mod", "+" and "-" when the target of the expression is larger (a float
    target counts with its 4 bytes)."""
    t = wider(lt, rt)
    if not TYPES[t][1] and (TYPES[lt][1] or TYPES[rt][1]):
        t = make_signed(t)
    if expected is not None and SIZES[expected] > TYPES[t][0] and op in ('*', 'div', 'mod', '+', '-'):
        t = promote_one_step(t)
    return t


def compare_type(lt, rt):
    """A comparison works in the wider operand's type, signed when either
    operand is signed (a byte compared with a short is compared as short)."""
    t = wider(lt, rt)
    if not TYPES[t][1] and (TYPES[lt][1] or TYPES[rt][1]):
        t = make_signed(t)
    return t


# Floats: IEEE single. Values are Python floats that a single holds exactly;
# every operation is done in double (exact enough for one +, -, * or / of
# two singles) and rounded to single, to nearest with ties to even.
# A float variable, parameter or function result and an integer converted
# for a float operation have the type float; a float literal and a result
# with a double operand have the type double (also 4 bytes). They differ only
# in "-x": of a double it flips the sign bit, of a float it is 0 - x.
SIZES = dict({t: s for t, (s, _) in TYPES.items()}, float=4, double=4)
FLOATS = ('float', 'double')
NAN_BITS = 0x7FC00000


def f32(x):
    if math.isnan(x):
        return math.nan
    try:
        return struct.unpack('<f', struct.pack('<f', x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def f32_bits(x):
    """The bits a float holds in memory: every NaN the run-time library makes
    is the quiet NaN 0x7FC00000 (math.nan here); a negated one has the sign
    bit set."""
    if math.isnan(x):
        return NAN_BITS | (0x80000000 if math.copysign(1.0, x) < 0 else 0)
    return struct.unpack('<I', struct.pack('<f', x))[0]


def to_float(v, t):
    """An integer of type t (or a float) as a float: the integer's value,
    read with its type's sign, rounded to single."""
    return v if t in FLOATS else f32(float(v))


def float_op(op, a, b):
    if op == '+':
        return f32(a + b)
    if op == '-':
        return f32(a - b)
    if op == '*':
        if (math.isinf(a) and b == 0) or (math.isinf(b) and a == 0):
            return math.nan
        return f32(a * b)
    if op == '/':
        if b == 0:
            if a == 0 or math.isnan(a):
                return math.nan
            return math.copysign(math.inf, a) * math.copysign(1.0, b)
        if math.isinf(a) and math.isinf(b):
            return math.nan
        return f32(a / b)
    raise ValueError(op)


def float_to_int(x, t):
    """A float stored into an integer of type t: truncated toward zero into a
    32-bit value, of which t keeps the low bytes. Values outside -2^31 ..
    2^32 - 1, infinities and NaN are left out (the generator does not make
    them)."""
    if math.isnan(x) or math.isinf(x):
        raise ModelError('float to integer: not a number')
    v = int(x)  # toward zero
    if not -(1 << 31) <= v < (1 << 32):
        raise ModelError('float to integer out of range')
    return wrap(v, t)


def convert(v, vt, t):
    """A value of type vt stored into type t (assignment, by-value argument,
    function result)."""
    if t == 'float':
        return to_float(v, vt)
    if vt in FLOATS:
        return float_to_int(v, t)
    return wrap(v, t)


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def trunc_mod(a, b):
    # The remainder takes the dividend's sign.
    return a - trunc_div(a, b) * b


# The byte and word selectors: the offset and size of the part they name and
# the smallest operand they take (a smaller one is refused with error 75).
SELECTORS = {'lo': (0, 1, 1), 'hi': (1, 1, 2), 'higher': (2, 1, 3), 'highest': (3, 1, 4),
             'LoWord': (0, 2, 2), 'HiWord': (2, 2, 4)}


def unsigned_bits(v, t):
    """The bytes an integer of type t holds, as an unsigned number."""
    return v & ((1 << (8 * TYPES[t][0])) - 1)


def bit_like(e):
    """Whether e is a bit where a bit is expected: a bit view, a constant (its
    lowest bit), or not, and, or, xor of such."""
    k = e[0]
    if k in ('bitv', 'lit'):
        return True
    if k == 'not':
        return bit_like(e[1])
    return k == 'bin' and e[1] in ('and', 'or', 'xor') and bit_like(e[2]) and bit_like(e[3])


# ---------------------------------------------------------------------------
# Program representation. Expressions are tuples:
#   ('lit', v)  ('var', name)  ('idx', array, expr)  ('bin', op, l, r)
#   ('neg', e)  ('not', e)  ('call', fname, [args])
#   ('flit', v)  a float literal          ('rel', op, l, r)  a comparison's value
#   ('sel', s, d)  selector s (lo, hi, higher, highest, LoWord, HiWord) of
#                the designator d (('var', n) or ('idx', a, e)); also an lvalue
#   ('bitv', d, n)  bit n of d (0 or 1); also an lvalue
#   ('cast', t, e)  e converted to the integer type t (written t(e))
#   ('addr', d)  @d, only as the argument of a pointer parameter
# Conditions: ('cmp', op, l, r)
# Statements:
#   ('set', lvalue, expr)        lvalue: ('var', n) or ('idx', a, expr)
#   ('if', cond, [then], [else])
#   ('for', var, start, limit, step, [body])
#   ('while', counter, n, [body])    counter = 0 before; counter + 1 at end
#   ('do', counter, n, [body])
#   ('select', var, [(values, [body])], [else] or None)
#   ('pcall', pname, [args])     args: exprs, or ('ref', name) for byref
#   ('while'/'do', counter, n, [body], 'top')   the counter counts at the top
#                                of the body (so that continue cannot skip it)
#   ('break',)  ('continue',)  ('exit',)  ('setres', expr)  (result = expr)


class Var:
    def __init__(self, name, t, length=0, volatile=False):
        self.name, self.t, self.length, self.volatile = name, t, length, volatile


class Routine:
    def __init__(self, name, is_func, rtype, params, locals_, body, result):
        self.name, self.is_func, self.rtype = name, is_func, rtype
        self.params = params      # [(name, type, byref)]
        self.locals = locals_     # [Var]
        self.body = body
        self.result = result      # expr (functions)


class Program:
    def __init__(self):
        self.structs = {}   # name -> [(field, type)]
        self.fntypes = {}   # typedef name -> (param types, result type)
        self.globals = []   # [Var]; t may name a structure, '^T' a pointer
        self.routines = []  # [Routine]
        self.main = []      # statements


# ---------------------------------------------------------------------------
# Rendering.

def render_float(v):
    """A float literal that reads back as exactly v: the shortest decimal
    text of the single, with a decimal point and without "+"."""
    if v == 0:
        return '0.0'
    text = None
    for digits in range(6, 18):
        t = '%.*g' % (digits, abs(v))
        if f32(float(t)) == abs(v):
            text = t
            break
    mant, _, exp = text.partition('e')
    if '.' not in mant:
        mant += '.0'
    if exp:
        mant += 'e' + str(int(exp))
    return mant


def constant_zero(e):
    """Whether e is a constant 0 or 0.0, negated or not."""
    while e[0] == 'neg':
        e = e[1]
    return e[0] in ('lit', 'flit') and e[1] == 0


def constant_float(e):
    """The value of an expression made of literals, negations and float
    operations on them (the compiler folds it), or None."""
    k = e[0]
    if k in ('lit', 'flit'):
        return float(e[1])
    if k == 'neg':
        v = constant_float(e[1])
        return None if v is None else -v
    if k == 'bin' and e[1] in ('+', '-', '*', '/'):
        a, b = constant_float(e[2]), constant_float(e[3])
        if a is None or b is None:
            return None
        return float_op(e[1], f32(a), f32(b))
    return None


def render_expr(e):
    k = e[0]
    if k == 'lit':
        return '(%d)' % e[1] if e[1] < 0 else str(e[1])
    if k == 'flit':
        neg = math.copysign(1.0, e[1]) < 0
        return '(-%s)' % render_float(-e[1]) if neg else render_float(e[1])
    if k == 'rel':
        return '(%s %s %s)' % (render_expr(e[2]), e[1], render_expr(e[3]))
    if k == 'var':
        return e[1]
    if k == 'idx':
        return '%s[(%s) and %d]' % (e[1], render_expr(e[2]), ARRAY_LEN - 1)
    if k == 'bin':
        return '(%s %s %s)' % (render_expr(e[2]), e[1], render_expr(e[3]))
    if k == 'neg':
        return '(-%s)' % render_expr(e[1])
    if k == 'not':
        return '(not %s)' % render_expr(e[1])
    if k == 'call':
        return '%s(%s)' % (e[1], ', '.join(render_arg(a) for a in e[2]))
    if k == 'pcallf':
        return '%s^(%s)' % (e[1], ', '.join(render_arg(a) for a in e[2]))
    if k == 'cmp':
        return '%s %s %s' % (render_expr(e[2]), e[1], render_expr(e[3]))
    if k == 'sel':
        return '%s(%s)' % (e[1], render_expr(e[2]))
    if k == 'bitv':
        return '%s.%d' % (render_expr(e[1]), e[2])
    if k == 'cast':
        return '%s(%s)' % (e[1], render_expr(e[2]))
    if k == 'addr':
        return '@' + render_expr(e[1])
    raise ValueError(e)


def render_arg(a):
    return a[1] if a[0] == 'ref' else render_expr(a)


def render_stmts(stmts, ind, out):
    p = '  ' * ind
    for s in stmts:
        k = s[0]
        if k == 'set':
            out.append('%s%s = %s' % (p, render_expr(s[1]), render_expr(s[2])))
        elif k == 'if':
            out.append('%sif %s then' % (p, render_expr(s[1])))
            render_stmts(s[2], ind + 1, out)
            if s[3]:
                out.append('%selse' % p)
                render_stmts(s[3], ind + 1, out)
            out.append('%send if' % p)
        elif k == 'for':
            step = '' if s[4] == 1 else ' step %d' % s[4]
            out.append('%sfor %s = %s to %s%s' % (p, s[1], render_expr(s[2]), render_expr(s[3]), step))
            render_stmts(s[5], ind + 1, out)
            out.append('%snext %s' % (p, s[1]))
        elif k == 'while':
            top = len(s) > 4
            out.append('%s%s = 0' % (p, s[1]))
            out.append('%swhile %s < %d' % (p, s[1], s[2]))
            if top:
                out.append('%s  %s = %s + 1' % (p, s[1], s[1]))
            render_stmts(s[3], ind + 1, out)
            if not top:
                out.append('%s  %s = %s + 1' % (p, s[1], s[1]))
            out.append('%swend' % p)
        elif k == 'do':
            top = len(s) > 4
            out.append('%s%s = 0' % (p, s[1]))
            out.append('%sdo' % p)
            if top:
                out.append('%s  %s = %s + 1' % (p, s[1], s[1]))
            render_stmts(s[3], ind + 1, out)
            if not top:
                out.append('%s  %s = %s + 1' % (p, s[1], s[1]))
            out.append('%sloop until %s >= %d' % (p, s[1], s[2]))
        elif k in ('break', 'continue', 'exit'):
            out.append('%s%s' % (p, k))
        elif k == 'setres':
            out.append('%sresult = %s' % (p, render_expr(s[1])))
        elif k == 'select':
            out.append('%sselect case %s' % (p, s[1]))
            for values, body in s[2]:
                out.append('%s  case %s' % (p, ', '.join(str(v) for v in values)))
                render_stmts(body, ind + 2, out)
            if s[3] is not None:
                out.append('%s  case else' % p)
                render_stmts(s[3], ind + 2, out)
            out.append('%send select' % p)
        elif k == 'pcall':
            out.append('%s%s(%s)' % (p, s[1], ', '.join(render_arg(a) for a in s[2])))
        elif k == 'point':
            if isinstance(s[2], str):
                target = s[2]
            elif s[2][0] == 'idx':
                target = render_expr(s[2])
            else:
                target = '%s[%d]' % (s[2][0], s[2][1])
            out.append('%s%s = @%s' % (p, s[1], target))
        else:
            raise ValueError(s)


def render_type(t):
    return t


def render(prog):
    out = ['program smith', '']
    for sn, fields in prog.structs.items():
        out.append('structure %s' % sn)
        for fn, ft in fields:
            out.append('  dim %s as %s' % (fn, ft))
        out.append('end structure')
        out.append('')
    for tn, (pts, rt) in prog.fntypes.items():
        out.append('typedef %s as sub function(%s) as %s' % (
            tn, ', '.join('dim v%d as %s' % (i, t) for i, t in enumerate(pts)), rt))
        out.append('')
    for g in prog.globals:
        t = g.t + ('[%d]' % g.length if g.length else '')
        out.append('dim %s as %s%s' % (g.name, t, ' volatile' if g.volatile else ''))
    out.append('')
    for r in prog.routines:
        params = ', '.join('dim %s%s as %s' % ('byref ' if br else '', n, t) for n, t, br in r.params)
        if r.is_func:
            out.append('sub function %s(%s) as %s' % (r.name, params, r.rtype))
        else:
            out.append('sub procedure %s(%s)' % (r.name, params))
        for l in r.locals:
            out.append('  dim %s as %s%s' % (l.name, l.t, '[%d]' % l.length if l.length else ''))
        render_stmts(r.body, 1, out)
        if r.is_func and r.result is not None:
            out.append('  result = %s' % render_expr(r.result))
        out.append('end sub')
        out.append('')
    out.append('main:')
    render_stmts(prog.main, 1, out)
    out.append('end.')
    return '\n'.join(out) + '\n'


# ---------------------------------------------------------------------------
# The model: runs the program on the tuples, in the dialect's types.

ARRAY_LEN = 8


class Cell:
    __slots__ = ('t', 'v')

    def __init__(self, t, v=None):
        self.t, self.v = t, (0.0 if t == 'float' else 0) if v is None else v


class ModelError(Exception):
    pass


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
# views and casts. A seed gives the same program for a given version: the
# choices of a version are drawn only by that version and the later ones.
GEN_VERSION = 4

# Operations that leave their left operand's value unchanged: (operator,
# right operand).
IDENTITIES = [('+', 0), ('-', 0), ('or', 0), ('xor', 0), ('*', 1), ('div', 1), ('>>', 0), ('<<', 0)]

# (No -0.0: a float constant is made from its magnitude and negated when it
# is below 0, so the literal -0.0 is +0.0. Nor subnormal constants, which the
# compiler refuses.)
FLOAT_VALUES = [0.0, 1.0, -1.0, 0.5, 0.1, 3.0, 100.0, -2.5, 1.5e-3, 16777217.0, 65535.75, 3.0e9, -2.0e9]


class Gen:
    def __init__(self, seed, version=GEN_VERSION):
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
        return ('sel', self.r.choice([s for s, (_, _, least) in SELECTORS.items() if least <= size]), d)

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
                    part = r.choice([k for k, (_, _, least) in SELECTORS.items() if least <= TYPES[t][0]])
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
        return prog


def fix_literals(prog):
    """Bare literal values stored into a variable or passed by value must fit
    the target's type (the compiler refuses others)."""
    types = {}
    for g in prog.globals:
        if g.t in prog.structs:
            for fn, ft in prog.structs[g.t]:
                types[g.name + '.' + fn] = ft
        elif g.t.startswith('^'):
            types[g.name + '^'] = g.t[1:]
        else:
            types[g.name] = g.t
    rts = {r.name: r for r in prog.routines}

    def fit(e, t):
        if e[0] == 'lit' and t != 'float':
            lo, hi = type_range(t)
            return ('lit', max(lo, min(hi, e[1])))
        return fix_e(e)

    def fix_d(d):
        return d if d[0] == 'var' else ('idx', d[1], fix_e(d[2]))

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
                else:
                    out.append(('set', fix_d(lv), fit(s[2], ltypes[lv[1]])))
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
        r.body = fix_s(r.body, lt)
        if r.is_func and r.result is not None:
            r.result = fit(r.result, r.rtype)
    prog.main = fix_s(prog.main, types)
    return prog


def generate(seed, version=None):
    """A program whose model runs to the end (seeds whose program the model
    refuses, e.g. a shift count out of range, move on to the next variant)."""
    for attempt in range(50):
        prog = fix_literals(Gen(seed * 1000 + attempt, version or GEN_VERSION).generate())
        try:
            expect = Model(prog).results()
        except ModelError:
            continue
        return prog, expect
    raise RuntimeError('no program for seed %d' % seed)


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


# Seconds a compile and a run (both simulators) may take, and the
# instruction budget of each simulator run.
TIMEOUTS = {'compile': 120, 'run': 300, 'budget': 20_000_000}


def run_one(source, expect, device, level, work, build):
    """'' when the build passes in both simulators, else a short description
    of the first difference."""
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
    try:
        p = subprocess.run([runner, '-p', device, '-n', str(TIMEOUTS['budget']), hexf] + ranges,
                           capture_output=True, timeout=TIMEOUTS['run'])
    except subprocess.TimeoutExpired:
        return 'run: timeout'
    lines = p.stdout.decode().splitlines()
    if p.returncode != 0 or len(lines) < 2:
        return 'run: runner failed ' + p.stderr.decode()[:200]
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


def run_program(seed, devices, levels, keep, build, source=None, expect=None, tmp=None):
    fails = {}
    if source is None:
        try:
            prog, expect = generate(seed)
        except Exception as e:  # a fault of the tester itself: reported, the run goes on
            return seed, {'generator': 'generator: %s' % e}
        source = render(prog)
    work = tempfile.mkdtemp(prefix='qbsmith-%s-' % seed, dir=tmp)
    try:
        for d in devices:
            for l in levels:
                try:
                    why = run_one(source, expect, d, l, work, build)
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
                fails[k] = v
            done[int(parts[1])] = (int(parts[2]), fails)
    return done


def summary_text(done, levels, devices, elapsed=None, jobs=None, new=0):
    """Programs, builds, failed builds by level and device, failing seeds."""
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
            futs = [ex.submit(run_program, s, devices_of(s), levels, args.keep, build, tmp=tmp) for s in todo]
            try:
                for f in concurrent.futures.as_completed(futs):
                    seed, fails = f.result()
                    n = len(devices_of(seed)) * len(levels)
                    builds += n
                    done[seed] = (n, fails)
                    if log:
                        log.write('\t'.join(['seed', str(seed), str(n)] +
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
        text = summary_text({s: done[s] for s in seeds if s in done}, levels, devices, elapsed, args.jobs, len(todo))
        if args.summary:
            with open(args.summary, 'w') as f:
                f.write(text)
        sys.stdout.write(text)
        failed = sum(1 for s in seeds if s in done and done[s][1])
    return 1 if failed else 0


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
        if d[0] == 'idx':
            for v in expr_variants(d[2]):
                nd = ('idx', d[1], v)
                yield ('sel', e[1], nd) if k == 'sel' else ('bitv', nd, e[2])
    elif k in ('cmp', 'rel'):
        for v in expr_variants(e[2]):
            yield (k, e[1], v, e[3])
        for v in expr_variants(e[3]):
            yield (k, e[1], e[2], v)
    elif k == 'call':
        for i, a in enumerate(e[2]):
            if a[0] != 'ref':
                for v in expr_variants(a):
                    yield ('call', e[1], e[2][:i] + [v] + e[2][i + 1:])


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
FAMILIES = ['1', '3', 'R', '6', '4', 'S', '2', 'P']


class SiteContext:
    def __init__(self, prog, routine):
        self.types = {}
        for g in prog.globals:
            if g.t in prog.structs:
                for fn, ft in prog.structs[g.t]:
                    self.types[g.name + '.' + fn] = ft
            elif g.t.startswith('^'):
                self.types[g.name + '^'] = g.t[1:]
            else:
                self.types[g.name] = g.t
        self.refs, self.vals, self.refarrays = set(), set(), set()
        if routine is not None:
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
        if d[0] == 'idx':
            if d[1] in self.refarrays:
                return 'ref'
            return 'idx' if d[2][0] != 'lit' else 'plain'
        name = d[1]
        if name.endswith('^'):
            return 'ptr'
        base = name.split('.')[0]
        if base in self.refs:
            return 'ref'
        return 'val' if base in self.vals else 'plain'

    def type_of(self, d):
        return self.types[d[1]]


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
        # Volatile, so that the optimizer keeps the copy a global.
        prog.globals.append(Var(name, t, volatile=True))
        return name

    def lower_d(d, ctx, pre):
        return d if d[0] == 'var' else ('idx', d[1], ex(d[2], ctx, pre))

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
        if k == 'idx':
            return ('idx', e[1], ex(e[2], ctx, pre))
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
                lv = s[1] if s[1][0] == 'var' else ('idx', s[1][1], ex(s[1][2], ctx, pre))
                new = [('set', lv, ex(s[2], ctx, pre))]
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
    return prog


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

    if not runs([]):
        return ''
    if runs(FAMILIES):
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


def main():
    global GEN_VERSION
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest='cmd', required=True)
    common = argparse.ArgumentParser(add_help=False)
    common.add_argument('--gen-version', type=int, default=GEN_VERSION,
                        help='generator version (2: integer programs of the first tester; 3: default)')
    g = sub.add_parser('gen', parents=[common])
    g.add_argument('--seed', type=int, required=True)
    g.add_argument('--out')
    rn = sub.add_parser('run', parents=[common])
    rn.add_argument('--seeds', required=True)
    rn.add_argument('--jobs', type=int, default=3)
    rn.add_argument('--devices')
    rn.add_argument('--levels')
    rn.add_argument('--keep')
    rn.add_argument('--rotate', action='store_true', help='one device per seed')
    rn.add_argument('--log', help='append one line per seed; seeds already in it are skipped (resume)')
    rn.add_argument('--summary', help='write the summary of the seeds (log included) to this file')
    rn.add_argument('--compile-timeout', type=int, default=120, help='seconds per compile')
    rn.add_argument('--run-timeout', type=int, default=300, help='seconds per run in both simulators')
    rd = sub.add_parser('reduce', parents=[common])
    rd.add_argument('--seed', type=int, required=True)
    rd.add_argument('--devices')
    rd.add_argument('--levels')
    rd.add_argument('--out')
    rd.add_argument('--file')
    cl = sub.add_parser('classify', parents=[common])
    cl.add_argument('--seeds', required=True)
    cl.add_argument('--log', help='classify the failing builds this run log holds')
    cl.add_argument('--devices')
    cl.add_argument('--levels')
    cl.add_argument('--jobs', type=int, default=2)
    cl.add_argument('--one-device', action='store_true', help='classify one failing device per level')
    args = ap.parse_args()
    GEN_VERSION = getattr(args, 'gen_version', GEN_VERSION)
    if args.cmd == 'gen':
        return cmd_gen(args)
    if args.cmd == 'run':
        return cmd_run(args)
    if args.cmd == 'reduce':
        return cmd_reduce(args)
    if args.cmd == 'classify':
        return cmd_classify(args)
    return 2


if __name__ == '__main__':
    sys.exit(main())
