"""The dialect's types and arithmetic as the tester models them: sizes,
wrap-around, promotion, IEEE single floats, conversions and selectors.
"""
import math
import struct


# A program the model cannot run (the generator then tries another).
class ModelError(Exception):
    pass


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


def selectors_within(size):
    """The selectors an operand of `size` bytes takes, in SELECTORS' order."""
    return [s for s, (_, _, least) in SELECTORS.items() if least <= size]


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
