"""The program representation (expressions and statements as tuples) and
its rendering as BASIC source.
"""
import math

from dialect import f32, float_op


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
#   ('slit', text)  a string literal (printable characters, no quote)
#   ('chr', n)  the char constant chr(n)
#   ('cat', [parts])  a concatenation p1 + p2 + ... of strings and chars,
#                only as the whole right-hand side of a string assignment
#   ('sidx', s, e)  the character s[e] of a string (a char, read as a byte);
#                also an lvalue. ('var', n) and ('idx', a, e) name strings,
#                chars, string elements and records as they name integers.
#   ('elem', a, i)  the element a[i] at a constant index of an array of any
#                length (no index mask); also an lvalue
#   ('rcall', c, f)  the field f of the record a call c returns (c a 'call'
#                or a 'pcallf'): F(x).f
#   ('ridx', a, e, f)  the field f of the element of the array of records a
#                at the computed index e (masked to RECORD_LEN elements);
#                also an lvalue
#   ('relem', a, e)  that element as a whole record (copies); also an lvalue
#   ('sidx', d, e) with d a tuple: a character of the string d designates
#                (a string field of a call's result or of an element, a
#                string function's result)
#   ('var', 'p^.f')  the field f of the record the pointer p points to; 'p^'
#                of a pointer to a string or a record is that string or record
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
#   ('slen', n, s)   n = the number of characters of the string s (a loop
#                over s[n] up to the terminating 0)
#   ('rpoint', p, d)  p = @d, d a record: ('var', name) or ('relem', a, e)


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
        self.typedefs = {}  # typedef name -> a string type ('string[n]'), for arrays of strings
        self.consts = []    # [(name, string type, text)]: read-only strings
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
    if k == 'slit':
        return '"%s"' % e[1]
    if k == 'chr':
        return 'chr(%d)' % e[1]
    if k == 'cat':
        return ' + '.join(render_expr(x) for x in e[1])
    if k == 'sidx':
        s = render_expr(e[1]) if isinstance(e[1], tuple) else e[1]
        return '%s[%s]' % (s, render_expr(e[2]))
    if k == 'rcall':
        return '%s.%s' % (render_expr(e[1]), e[2])
    if k == 'ridx':
        return '%s.%s' % (render_expr(('relem', e[1], e[2])), e[3])
    if k == 'relem':
        return '%s[(%s) and %d]' % (e[1], render_expr(e[2]), RECORD_LEN - 1)
    if k == 'elem':
        return '%s[%d]' % (e[1], e[2])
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
        elif k == 'slen':
            # n = the length of the string t: its characters counted up to
            # the terminating 0.
            out.append('%s%s = 0' % (p, s[1]))
            out.append('%swhile %s[%s] <> 0' % (p, s[2], s[1]))
            out.append('%s  %s = %s + 1' % (p, s[1], s[1]))
            out.append('%swend' % p)
        elif k == 'point':
            if isinstance(s[2], str):
                target = s[2]
            elif s[2][0] == 'idx':
                target = render_expr(s[2])
            else:
                target = '%s[%d]' % (s[2][0], s[2][1])
            out.append('%s%s = @%s' % (p, s[1], target))
        elif k == 'rpoint':
            out.append('%s%s = @%s' % (p, s[1], render_expr(s[2])))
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
    for tn, sig in prog.fntypes.items():
        # (parameter types, result type[, by-reference flags])
        pts, rt = sig[0], sig[1]
        refs = sig[2] if len(sig) > 2 else [False] * len(pts)
        out.append('typedef %s as sub function(%s) as %s' % (
            tn, ', '.join('dim %sv%d as %s' % ('byref ' if br else '', i, t)
                          for i, (t, br) in enumerate(zip(pts, refs))), rt))
        out.append('')
    for tn, t in getattr(prog, 'typedefs', {}).items():
        out.append('typedef %s as %s' % (tn, t))
        out.append('')
    shown = {t: tn for tn, t in getattr(prog, 'typedefs', {}).items()}
    for name, t, text in getattr(prog, 'consts', []):
        out.append('const %s as %s = "%s"' % (name, t, text))
    for g in prog.globals:
        t = shown.get(g.t, g.t) if g.length else g.t
        t = t + ('[%d]' % g.length if g.length else '')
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


# The length of every array, and of every array of records.
ARRAY_LEN = 8
RECORD_LEN = 4
