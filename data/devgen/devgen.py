#!/usr/bin/env python3
"""Writes the installation's device data into the compiler folder's Defs/.

For every AVR device (ATtiny, ATmega, AT90, ATxmega) that both avr-libc and
avr-gcc know, two files are written:

  <Device>.qlk   the device description: memory spaces, interrupt vectors,
                 instruction groups, libraries and fuse bytes (XML)
  <Device>.qbas  the definition unit: the registers with their bits and the
                 bit-number constants, as a BASIC module

The data come from avr-gcc (device-specs, the capability macros of
"avr-gcc -mmcu=<dev> -E -dM") and from avr-libc's device headers, read through
the preprocessor so that their include chains and conditions resolve as they
do for a C program. The rules are written down in data/README.md.

Only the Python standard library is used.
"""

import argparse
import ast
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

FAMILY = re.compile(r"^(attiny|atmega|at90|atxmega)[0-9a-z]+$")
# avr1 devices have no SRAM and no indirect jump; avrtiny devices have only
# R16-R31 and no displacement addressing. The compiler supports neither.
SKIPPED_ARCHES = {1, 100}

# Words that cannot name a register, a bit or a constant of the definition
# unit: the reserved words of the BASIC dialect and the identifiers the
# compiler recognises by their text.
RESERVED = set("""
    absolute, aligned, and, appactivate, array, as, asc, asm, at, atn, atomic, attribute, base, bdata, begin, 
    bit, boolean, byref, byte, call, case, cbool, cbyte, ccm, ccur, cdbl, char, chdir, chdrive, chr, cint, 
    circle, clear, clng, close, code, command, compact, compare, const, createobject, csng, cstr, curdir, 
    currency, cvar, cverr, data, dateadd, datediff, datepart, dateserial, datevalue, ddb, deftype, dim, dir, div, 
    dma, do, doevents, double, each, eio, else, empty, end, environ, eof, eqv, erase, exit, explicit, extended, 
    external, far, fileattr, filecopy, filedatetime, filelen, fix, float, for, form, format, forward, freefile, 
    function, fv, get, getattr, getobject, gosub, goto, hex, ics, idata, if, iif, ilevel, imp, implements, 
    include, input, instr, int, int64, integer, io, ipmt, irr, is, isarray, isdate, isempty, iserror, ismissing, 
    isnull, isnumeric, isobject, iv, kill, large, lbound, lcase, ldm, left, let, line, loc, lock, lof, long, 
    longint, longword, loop, lset, mid, mirr, mkdir, mod, module, msgbox, near, next, not, nothing, now, nper, 
    npv, object, oct, on, option, or, org, pdata, pmt, ppmt, print, private, procedure, program, property, pset, 
    psvmem, public, put, pv, qbcolor, raise, randomize, rate, redim, register, resume, return, rgb, right, rmdir, 
    rnd, rset, rx, sbit, seek, select, sendkeys, set, setattr, sfr, sgn, shell, short, single, sln, small, space, 
    spc, sqr, static, step, stop, strcomp, strconv, string, structure, sub, switch, syd, symbol, system, tab, 
    then, timeserial, timevalue, to, typedef, typename, ubound, ucase, uint64, unlock, until, val, variant, 
    vartype, version, volatile, weekday, wend, while, with, word, write, xdata, xor, ydata
""".replace(",", " ").split()) | {"rem", "main", "break", "continue", "name", "result"}

REGISTER_DEF = re.compile(
    r"^#define\s+([A-Za-z_]\w*)\s+_SFR_(IO|MEM)(8|16|32)\s*\(\s*(0[xX][0-9A-Fa-f]+|\d+)\s*\)\s*$")
BIT_DEF = re.compile(r"^#define\s+([A-Za-z]\w*)\s+\(?\s*([0-7])\s*\)?\s*$")
ANY_DEF = re.compile(r"^#define\s+(\w+)(?:\s+(.*))?$")
UNDEF = re.compile(r"^#undef\s+(\w+)")
VECTOR_DEF = re.compile(r"^#define\s+(\w+)\s+_VECTOR\s*\(\s*(\d+)\s*\)\s*$")
LINE_MARKER = re.compile(r'^#\s+(\d+)\s+"([^"]*)"')
SINGLE_COMMENT = re.compile(r"^/\*(.*)\*/$")
TRAILING_COMMENT = re.compile(r"/\*(.*?)\*/\s*$")
WORD = re.compile(r"[A-Za-z_]\w*")

TYPE_OF_SIZE = {1: "byte", 2: "word", 4: "longword"}
IO_WINDOW = {False: (0x20, 0x5F), True: (0x00, 0x3F)}  # classic, XMEGA


class DeviceError(Exception):
    pass


def run(args):
    return subprocess.run(args, capture_output=True, text=True, errors="replace")


# ---------------------------------------------------------------------------
# Macro values


def expand(text, macros, depth=0):
    if depth > 20:
        raise DeviceError("macro nesting too deep in " + text)
    return WORD.sub(lambda m: "(" + expand(macros[m.group(0)], macros, depth + 1) + ")"
                    if m.group(0) in macros else m.group(0), text)


def evaluate(name, macros):
    """Value of an object-like macro made of integer arithmetic."""
    if name not in macros:
        raise DeviceError(name + " is not defined")
    text = expand(macros[name], macros)
    text = re.sub(r"\b(0[xX][0-9A-Fa-f]+|\d+)[uUlL]+\b", r"\1", text)
    text = re.sub(r"\(\s*(?:unsigned|signed|char|int|long|short|uint\d+_t|int\d+_t|\s)+\)", "", text)
    try:
        tree = ast.parse(text.replace("/", "//"), mode="eval")
    except SyntaxError:
        raise DeviceError("cannot evaluate %s = %s" % (name, macros[name]))

    def value(node):
        if isinstance(node, ast.Expression):
            return value(node.body)
        if isinstance(node, ast.Constant) and isinstance(node.value, int):
            return node.value
        if isinstance(node, ast.UnaryOp) and isinstance(node.op, (ast.USub, ast.UAdd, ast.Invert)):
            v = value(node.operand)
            return -v if isinstance(node.op, ast.USub) else (~v if isinstance(node.op, ast.Invert) else v)
        if isinstance(node, ast.BinOp):
            a, b = value(node.left), value(node.right)
            ops = {ast.Add: lambda: a + b, ast.Sub: lambda: a - b, ast.Mult: lambda: a * b,
                   ast.FloorDiv: lambda: a // b, ast.LShift: lambda: a << b,
                   ast.RShift: lambda: a >> b, ast.BitOr: lambda: a | b, ast.BitAnd: lambda: a & b}
            if type(node.op) in ops:
                return ops[type(node.op)]()
        raise DeviceError("cannot evaluate %s = %s" % (name, macros[name]))

    return value(tree)


# ---------------------------------------------------------------------------
# The device header: registers, bits and vectors in source order


class SourceLines:
    """Lines of the header files, for the comments the preprocessor drops."""

    def __init__(self):
        self.files = {}

    def line(self, path, number):
        if path not in self.files:
            try:
                with open(path, encoding="latin-1") as f:
                    self.files[path] = f.read().splitlines()
            except OSError:
                self.files[path] = []
        lines = self.files[path]
        return lines[number - 1] if 0 < number <= len(lines) else ""


def clean_text(text):
    text = " ".join(text.replace("*", " ").split())
    return "".join(c if 32 <= ord(c) < 127 else "?" for c in text)


def preprocess(gcc, mcu):
    """Runs the device header through the preprocessor. Returns the lines
    outside block comments that span lines, as (text, file, line number), and
    the object-like macros (predefined ones included) with their values; None
    when avr-libc has no header for the device."""
    r = run([gcc, "-mmcu=" + mcu, "-E", "-dD", "-C", "-include", "avr/io.h", "-x", "c", os.devnull])
    if r.returncode != 0:
        return None
    lines = []
    macros = {}
    path, number = "", 0
    in_comment = False
    for raw in r.stdout.splitlines():
        m = LINE_MARKER.match(raw)
        if m and not in_comment:
            number, path = int(m.group(1)), m.group(2)
            continue
        text = raw.strip()
        if in_comment:
            if "*/" in text:
                in_comment = False
        elif text.startswith("/*") and "*/" not in text:
            in_comment = True
        else:
            lines.append((text, path, number))
            if text.rfind("/*") > text.rfind("*/"):
                in_comment = True
            if text.startswith("#define"):
                d = ANY_DEF.match(text)
                if d:
                    macros[d.group(1)] = (d.group(2) or "").strip()
            elif text.startswith("#undef"):
                u = UNDEF.match(text)
                if u:
                    macros.pop(u.group(1), None)
        number += 1
    return lines, macros


def description_key(comment):
    """A comment's words, upper case, blanks collapsed."""
    return " ".join(comment.split()).upper()


def walk_header(lines, sfr_offset, sources):
    """Registers with their bits, and interrupt vectors, in source order."""
    # Register names first: the older headers name a register in the comment
    # above its bit numbers. Others only describe it there ("/* UART Control Register */" above both
    # the register's definition and its bit numbers): a comment right above a
    # register's definition names that register, unless it stands above
    # several.
    names_upper = {}
    described = {}  # comment text, upper case -> register name (None: several)
    above = ""
    for text, _, _ in lines:
        m = REGISTER_DEF.match(text)
        if m:
            names_upper.setdefault(m.group(1).upper(), m.group(1))
            c = SINGLE_COMMENT.match(above)
            if c:
                key = description_key(c.group(1))
                if key and described.get(key, m.group(1)) != m.group(1):
                    described[key] = None
                elif key:
                    described[key] = m.group(1)
        if text:
            above = text

    registers = {}  # name -> [address, size, bits]; dict keeps source order
    bits = {}  # register name -> [(bit name, number)]
    context = None
    vectors = {}  # number -> (name, description)
    vector_first_line = {}
    previous = ""
    for text, path, number in lines:
        if text.startswith("#define"):
            m = REGISTER_DEF.match(text)
            if m:
                context = m.group(1)
                address = int(m.group(4), 0) + (sfr_offset if m.group(2) == "IO" else 0)
                registers.setdefault(context, [address, int(m.group(3)) // 8, bits.setdefault(context, [])])
            else:
                b = BIT_DEF.match(text)
                name = b.group(1) if b else ""
                if b and context and not name.endswith("_vect_num"):
                    bits.setdefault(context, []).append((name, int(b.group(2))))
                else:
                    context = None
            v = VECTOR_DEF.match(text)
            d = ANY_DEF.match(text)
            base = d.group(1) if d else ""
            if base.endswith("_vect_num") and base[:-4] not in vector_first_line:
                vector_first_line[base[:-4]] = (previous, path, number)
            if v:
                name, num = v.group(1), int(v.group(2))
                if name not in vector_first_line:
                    vector_first_line[name] = (previous, path, number)
                known = vectors.get(num)
                if known is None or (not known[0].endswith("_vect") and name.endswith("_vect")):
                    vectors[num] = (name, vector_description(path, number, vector_first_line[name], sources))
        elif text.startswith("#undef"):
            m = UNDEF.match(text)
            if m and m.group(1) in registers:
                del registers[m.group(1)]
                bits.pop(m.group(1), None)
                if context == m.group(1):
                    context = None
        else:
            c = SINGLE_COMMENT.match(text)
            if c:
                named = None
                for w in WORD.findall(c.group(1)):
                    if w.upper() in names_upper:
                        named = names_upper[w.upper()]
                        break
                if named is None:
                    named = described.get(description_key(c.group(1)))
                if named is not None:
                    context = named
        if text:
            previous = text
    return registers, vectors


def vector_description(path, number, first, sources):
    """The comment after the vector's define or after its number's define, or
    a one-line comment right above the first of them."""
    for p, n in ((path, number), (first[1], first[2])):
        m = TRAILING_COMMENT.search(sources.line(p, n))
        if m:
            return clean_text(m.group(1))
    previous, p, n = first
    c = SINGLE_COMMENT.match(previous)
    if c and sources.line(p, n - 1).strip() == previous:
        return clean_text(c.group(1))
    return ""


# ---------------------------------------------------------------------------
# Instruction groups the macros do not describe, asked of the assembler


PROBE = ["spm", "break"]


def core_of(specs_dir, mcu):
    try:
        with open(os.path.join(specs_dir, "specs-" + mcu)) as f:
            m = re.search(r"\*asm_arch:\s*\n\s*-mmcu=(\w+)", f.read())
            return m.group(1) if m else None
    except OSError:
        return None


def probe_assembler(assembler, probe_file, mcu, core):
    for target in (mcu, core):
        if not target:
            continue
        r = run([assembler, "-mmcu=" + target, probe_file, "-o", os.devnull])
        if "unknown MCU" in r.stderr:
            continue
        refused = {int(n) for n in re.findall(r":(\d+): Error:", r.stderr)}
        return {PROBE[i] for i in range(len(PROBE)) if i + 1 not in refused}
    raise DeviceError("the assembler knows neither %s nor %s" % (mcu, core))


# ---------------------------------------------------------------------------
# One device


def describe(mcu, args, probe_file):
    sources = SourceLines()
    pre = preprocess(args.avr_gcc, mcu)
    if pre is None or "FLASHEND" not in pre[1]:
        return None  # avr-libc has no header for it
    lines, macros = pre
    arch = int(macros.get("__AVR_ARCH__", "0"))
    if arch in SKIPPED_ARCHES:
        return None
    device = next((k[6:-2] for k in macros
                   if k.startswith("__AVR_") and k.endswith("__") and k[6:-2].lower() == mcu), None)
    if device is None:
        raise DeviceError("no device macro for " + mcu)
    has = lambda cap: ("__AVR_HAVE_%s__" % cap) in macros
    xmega = "__AVR_XMEGA__" in macros

    flash_end = evaluate("FLASHEND", macros)
    ram_start = evaluate("RAMSTART", macros)
    ram_end = evaluate("RAMEND", macros)
    e2end = evaluate("E2END", macros) if "E2END" in macros else 0
    sfr_offset = evaluate("__SFR_OFFSET", macros) if "__SFR_OFFSET" in macros else (0 if xmega else 0x20)

    registers, vectors = walk_header(lines, sfr_offset, sources)

    vector_bytes = 4 if has("JMP_CALL") else 2
    count = max(vectors) + 1 if vectors else 0
    if "_VECTORS_SIZE" in macros:
        count = max(count, evaluate("_VECTORS_SIZE", macros) // vector_bytes)
    if count < 3:
        raise DeviceError("fewer than two interrupt vectors")

    io_low, io_high = IO_WINDOW[xmega]
    eio_high = ram_start - 1
    if xmega and "MAPPED_EEPROM_START" in macros:
        eio_high = min(eio_high, evaluate("MAPPED_EEPROM_START", macros) - 1)

    found = probe_assembler(args.avr_as, probe_file, mcu, core_of(args.specs, mcu))
    groups = {
        "A": ["1", "2"] + (["3"] if has("MUL") else []),
        "B": ["1", "2"] + (["3"] if has("JMP_CALL") else []) + (["4"] if has("EIJMP_EICALL") else []),
        "C": ["1"],
        "D": ["1", "2", "3"]
             + (["4"] if has("LPMX") else [])
             + (["4A"] if has("ELPM") else [])
             + (["5"] if has("LPMX") and has("MOVW") else [])
             + (["6"] if "spm" in found else [])
             + (["7", "8"] if has("ELPMX") else [])
             + (["9"] if xmega and "spm" in found else []),
        "E": ["1"] + (["2"] if "break" in found else []),
    }
    caps = {cap.lower() for cap in ("MUL", "JMP_CALL", "MOVW", "LPMX", "ELPM", "ELPMX",
                                    "EIJMP_EICALL") if has(cap)}
    if xmega:
        caps.add("xmega")
    return {
        "mcu": mcu, "device": device, "arch": arch, "xmega": xmega, "caps": caps,
        "rom_words": (flash_end + 1) // 2,
        "ram": (ram_start, ram_end), "io": (io_low, io_high),
        "eio": (io_high + 1, eio_high) if eio_high > io_high else None,
        "eeprom": (0, e2end) if e2end > 0 else None,
        "vectors": [(n * vector_bytes // 2, vectors.get(n)) for n in range(1, count)],
        "groups": groups, "registers": registers, "macros": macros,
        "fuses": serial_fuses(device) if device in SERIAL_FUSES else describe_fuses(lines, sources, xmega),
    }


# ---------------------------------------------------------------------------
# Output


def xml_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def hex4(value):
    return "0x%04X" % value


# ---------------------------------------------------------------------------
# Fuse bytes: the FUSE element of a description, from avr-libc's fuse macros
# (FUSE_<bit> as (unsigned char)~_BV(n), closed by the byte's *FUSE_DEFAULT).

FUSE_BIT = re.compile(r"^#define\s+FUSE_(\w+)\s+(?:\(unsigned char\)\s*)?~\s*_BV\s*\(\s*([0-7])\s*\)\s*$")
FUSE_DEFAULT = re.compile(r"^#define\s+(L|H|E)?FUSE([0-9])?_DEFAULT\s+(.*)$")
FUSE_BYTE_NAMES = {"L": "LOW", "H": "HIGH", "E": "EXTENDED"}

# Field names the IDE's lists know (watchdog periods, brown-out level).
FIELD_RENAMES = {"WDP": "WDPER", "WDWP": "WDWPER", "BODLVL": "BODLEVEL"}

# Readable texts of the common groups, by (XMEGA?, field, digits). Values
# not listed get a text made of the field name and the digits.
XMEGA_TEXTS = {
    "BODLEVEL": {"111": "1.6 V", "110": "1.8 V", "101": "2.0 V", "100": "2.2 V",
                 "011": "2.4 V", "010": "2.6 V", "001": "2.8 V", "000": "3.0 V"},
    "SUT": {"11": "0 ms", "01": "4 ms", "00": "64 ms", "10": "Reserved"},
    "BODACT": {"01": "BOD sampled", "10": "BOD enabled continuously", "11": "BOD disabled",
               "00": "Reserved"},
    "BODPD": {"01": "BOD sampled", "10": "BOD enabled continuously", "11": "BOD disabled",
              "00": "Reserved"},
}
for _f in ("WDPER", "WDWPER"):
    XMEGA_TEXTS[_f] = {format(v, "04b"): ("%d CLK" % (8 << v) if v <= 10 else "Reserved")
                       for v in range(16)}


def classic_text(field, digits):
    if field == "CKSEL" and set(digits) == {"0"}:
        return "Ext. Clock"
    if field == "BODLEVEL" and set(digits) == {"1"}:
        return "Brown-out detection disabled"
    labels = {"CKSEL": "Clock source", "SUT": "Start-up", "BODLEVEL": "Brown-out level",
              "BOOTSZ": "Boot Flash size"}
    return "%s %s=%s" % (labels.get(field, field), field, digits)


def setting_text(xmega, field, digits):
    if xmega and field in XMEGA_TEXTS:
        return XMEGA_TEXTS[field][digits]
    if xmega and field in ("CKSEL", "BODLEVEL"):
        return "%s=%s" % (field, digits)
    return classic_text(field, digits)


def plain_text(text):
    """A text that cannot be taken for the syntax of a setting."""
    for c in "[];<>&":
        text = text.replace(c, " ")
    return " ".join(text.split())


def fuse_default(expr, bits):
    expr = expr.strip()
    m = re.match(r"^\(?\s*(0[xX][0-9A-Fa-f]+|\d+)\s*\)?$", expr)
    if m:
        return int(m.group(1), 0) & 0xFF
    value = 0xFF
    for name in re.findall(r"FUSE_(\w+)", expr):
        if name not in bits:
            return None  # a default this reader cannot follow
        value &= ~(1 << bits[name]) & 0xFF
    return value


def fuse_fields(bits):
    """Groups the bits of one byte into fields: NAME0, NAME1 ... on rising
    neighbouring bits form the field NAME; any other bit stands alone.
    Returns [(field, low bit, width)] from the highest bit down, and the bit
    names by bit number."""
    by_prefix = {}
    for name, bit in bits.items():
        m = re.match(r"^(.*?[A-Z_])(\d+)$", name)
        if m:
            by_prefix.setdefault(m.group(1), []).append((int(m.group(2)), bit, name))
    fields, names, used = [], {}, set()
    for prefix, members in by_prefix.items():
        members.sort()
        low = members[0][1]
        if len(members) < 2 or [n for n, _, _ in members] != list(range(len(members))) \
                or [b for _, b, _ in members] != list(range(low, low + len(members))):
            continue
        field = FIELD_RENAMES.get(prefix, prefix)
        fields.append((field, low, len(members)))
        for number, bit, name in members:
            names[bit] = field + str(number)
            used.add(name)
    for name, bit in bits.items():
        if name not in used:
            field = FIELD_RENAMES.get(name, name)
            fields.append((field, bit, 1))
            names[bit] = field
    fields.sort(key=lambda f: -f[1])
    return fields, names


# The older devices whose fuse bits a programmer reaches through the serial
# programming instructions otherwise than avr-libc's header lays them out:
# their description follows the instructions, so that the bytes the IDE
# hands to the programmer are the ones the programmer writes and reads
# back. None: no fuse bit can be written serially (FSTRT and SPIEN are set
# in parallel programming only), so there is nothing to choose and no byte
# to hand over. Otherwise the bits of the LOW byte by number, each with its
# text and its factory value (0: programmed).
SERIAL_FUSES = {
    "AT90S2313": None,
    "AT90S8515": None,
    # Read with the lock bits (58 00 00): SPIEN in bit 5, FSTRT in bit 0;
    # written by AC (BE | FSTRT) 00 00.
    "AT90S8535": {5: ("SPIEN", "Serial Program Downloading Enabled", 0),
                  0: ("FSTRT", "Short Start-up time selected", 1)},
    # Read by 50 00 00 and written by AC (B4 | EESAVE | SUT) 00 00: SPIEN in
    # bit 5 (read only), EESAVE in bit 3, SUT1 and SUT0 in bits 1 and 0.
    "ATmega103": {5: ("SPIEN", "Serial Program Downloading Enabled", 0),
                  3: ("EESAVE", "EEPROM memory is preserved through the Chip Erase", 1),
                  1: ("SUT1", "Select start-up time", 1),
                  0: ("SUT0", "Select start-up time", 1)},
}


def serial_fuses(device):
    """The FUSE element of a device of SERIAL_FUSES, as describe_fuses gives it."""
    layout = SERIAL_FUSES[device]
    if layout is None:
        return []
    bits = {name: bit for bit, (name, _, _) in layout.items()}
    comments = {name: text for _, (name, text, _) in layout.items()}
    default = 0xFF
    for bit, (_, _, value) in layout.items():
        if value == 0:
            default &= ~(1 << bit) & 0xFF
    return [fuse_byte("LOW", bits, comments, default, False)]


def describe_fuses(lines, sources, xmega):
    """The fuse bytes of a device: [(name, [settings], {bit: (NAME, default, TEXT)})],
    where a setting is (mask, value, text). Empty when avr-libc has none."""
    result = []
    bits, comments = {}, {}
    for text, path, number in lines:
        m = FUSE_BIT.match(text)
        if m:
            bits[m.group(1)] = int(m.group(2))
            c = TRAILING_COMMENT.search(sources.line(path, number))
            comments[m.group(1)] = clean_text(c.group(1)) if c else ""
            continue
        m = FUSE_DEFAULT.match(text)
        if not m:
            continue
        name = FUSE_BYTE_NAMES.get(m.group(1) or "", "FUSEBYTE" + m.group(2) if m.group(2) else "LOW")
        default = fuse_default(m.group(3), bits)
        if default is None:
            return []
        if bits:
            result.append(fuse_byte(name, bits, comments, default, xmega))
        bits, comments = {}, {}
    return result if fuses_readable(result) else []


def fuses_readable(fuses):
    """The IDE finds a field's bits by the field name within the bit names
    and shows at most twelve single bits; a device whose fuses break either
    rule gets no FUSE element rather than a wrong one."""
    singles = 0
    for _, settings, bit_entries in fuses:
        names = {bit: entry[0] for bit, entry in bit_entries.items()}
        fields = {}
        for mask, _, text in settings:
            m = re.search(r"\[(\w+)=", text)
            if m:
                fields.setdefault(m.group(1), mask)
        for field, mask in fields.items():
            found = {bit for bit, name in names.items() if field in name}
            own = {bit for bit in names if names[bit].rstrip("0123456789") == field or names[bit] == field}
            if found != own:
                return False
        singles += sum(1 for mask, _, text in settings if bin(mask).count("1") == 1)
    return singles <= 12


def fuse_byte(name, bits, comments, default, xmega):
    fields, names = fuse_fields(bits)
    bit_entries = {}
    for raw, bit in bits.items():
        text = plain_text(comments.get(raw) or raw) or raw
        bit_entries[bit] = (names[bit], "1" if default >> bit & 1 else "0", text)
    settings = []
    if all(f.startswith("JTAGUSERID") for f, _, _ in fields):
        return name, [(0xFF, 0, "JTAG User ID [INPUT8]")], bit_entries
    by_name = {f: (low, width) for f, low, width in fields}
    clock = by_name.get("CKSEL")
    startup = by_name.get("SUT")
    combined = clock and startup and startup[0] == clock[0] + clock[1] and not xmega
    for field, low, width in fields:
        if combined and field == "SUT":
            continue
        mask = ((1 << width) - 1) << low
        if width == 1:
            settings.append((mask, 0, "%s [%s=0]" % (bit_entries[low][2], field)))
        elif combined and field == "CKSEL":
            sut_low, sut_width = startup
            mask |= ((1 << sut_width) - 1) << sut_low
            for ck in range(1 << width):
                for sut in range(1 << sut_width):
                    ck_digits, sut_digits = format(ck, "0%db" % width), format(sut, "0%db" % sut_width)
                    settings.append((mask, (ck << low) | (sut << sut_low), "%s; %s [CKSEL=%s SUT=%s]" % (
                        setting_text(xmega, "CKSEL", ck_digits), setting_text(xmega, "SUT", sut_digits),
                        ck_digits, sut_digits)))
        else:
            for v in range(1 << width):
                digits = format(v, "0%db" % width)
                settings.append((mask, v << low, "%s [%s=%s]" % (setting_text(xmega, field, digits), field, digits)))
    return name, settings, bit_entries


def fuse_xml(fuses):
    out = ["  <FUSE>", "    <LIST>[%s]</LIST>" % ":".join(name for name, _, _ in fuses)]
    for name, settings, bit_entries in fuses:
        out.append("    <%s>" % name)
        out.append("      <NMB_TEXT>%d</NMB_TEXT>" % len(settings))
        for i, (mask, value, text) in enumerate(settings, 1):
            out.append("      <TEXT%d><MASK>%d</MASK><VALUE>%d</VALUE><TEXT>%s</TEXT></TEXT%d>"
                       % (i, mask, value, xml_text(text), i))
        for bit in sorted(bit_entries, reverse=True):
            bit_name, default, text = bit_entries[bit]
            k = 7 - bit  # FUSEk is bit 7-k
            out.append("      <FUSE%d><NAME>%s</NAME><DEFAULT>%s</DEFAULT><TEXT>%s</TEXT></FUSE%d>"
                       % (k, bit_name, default, xml_text(text), k))
        out.append("    </%s>" % name)
    out.append("  </FUSE>")
    return out


# ---------------------------------------------------------------------------
# The library list: which run-time libraries a device's description names

def read_manifest(path, lib_dir):
    """Reads the library list: one line per library, "<file> SYSTEM|LIBRARY
    <condition>"; a condition is "all" or terms joined by "&", each a
    capability (mul, jmp_call, movw, lpmx, elpm, elpmx, eijmp_eicall, xmega),
    "reg:<REGISTER>" (the device defines the register), "reg:<REGISTER>=<address>"
    (the register lies at that data address), "bit:<BIT>" (a register of the
    device has that bit, so its number is a constant) or "flash>64kw",
    optionally negated with "!". Only libraries whose source exists are
    taken, so that a listed library can always be built."""
    entries = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) != 3 or parts[1] not in ("SYSTEM", "LIBRARY"):
                sys.exit("devgen: %s:%d: expected '<file> SYSTEM|LIBRARY <condition>'" % (path, number))
            if not os.path.isfile(os.path.join(lib_dir, parts[0] + ".qbas")):
                continue
            entries.append((parts[0], parts[1], parts[2]))
    return entries


def library_fits(d, condition):
    if condition == "all":
        return True
    for term in condition.split("&"):
        negate = term.startswith("!")
        term = term[1:] if negate else term
        if term.startswith("reg:"):
            # "reg:NAME" or "reg:NAME=ADDRESS" (the register at that data address)
            name, _, address = term[4:].partition("=")
            value = name in d["registers"] and (
                not address or d["registers"][name][0] == int(address, 0))
        elif term.startswith("bit:"):
            # a bit of that name on one of the device's registers
            value = any(bit == term[4:] for _, _, bits in d["registers"].values() for bit, _ in bits)
        elif term == "flash>64kw":
            value = d["rom_words"] > 0x10000
        else:
            value = term in d["caps"]
        if value == negate:
            return False
    return True


def device_libraries(d, manifest):
    system = [name for name, kind, cond in manifest if kind == "SYSTEM" and library_fits(d, cond)]
    other = [name for name, kind, cond in manifest if kind == "LIBRARY" and library_fits(d, cond)]
    return system, other


def write_qlk(d, path, system_libs, libs):
    out = ['<?xml version="1.0"?>', "<MCU>",
           "  <DEVICE_NAME>%s</DEVICE_NAME>" % d["device"]]

    def span(tag, low, high):
        out.append("  <%s><MIN_ADDR>%s</MIN_ADDR><MAX_ADDR>%s</MAX_ADDR></%s>" % (tag, hex4(low), hex4(high), tag))

    span("ROM", 0, d["rom_words"] - 1)
    span("RAM", *d["ram"])
    span("IO", *d["io"])
    if d["eio"]:
        span("EIO", *d["eio"])
    span("RX", 0, 31)
    out.append("  <IVT>")
    for address, vector in d["vectors"]:
        if vector:
            name = vector[0][:-5] if vector[0].endswith("_vect") else vector[0]
            desc = name + (" - " + vector[1] if vector[1] else "")
        else:
            desc = "Reserved"
        out.append("    <VECTOR><ADDRESS>%s</ADDRESS><DESC>%s</DESC></VECTOR>" % (hex4(address), xml_text(desc)))
    out.append("  </IVT>")
    out.append("  <INTERNAL>")
    for letter in "ABCDE":
        out.append("    <%s>%s</%s>" % (letter, ", ".join(d["groups"][letter]), letter))
    out.append("  </INTERNAL>")
    out.append("  <LIBRARIES>")
    for kind, names in (("SYSTEM", system_libs), ("LIBRARY", libs)):
        for name in names:
            alias = name[6:] if name.startswith("__Lib_") else name
            out.append("    <LIBRARY><TYPE>%s</TYPE><FILE>%s</FILE><ALIAS>%s</ALIAS></LIBRARY>"
                       % (kind, xml_text(name), xml_text(alias)))
    out.append("  </LIBRARIES>")
    if d["eeprom"]:
        span("EEPROM", *d["eeprom"])
    if d["fuses"]:
        out.extend(fuse_xml(d["fuses"]))
    out.append("</MCU>")
    write_file(path, "\n".join(out) + "\n")


def usable(name, taken):
    return (re.match(r"^[A-Za-z][A-Za-z0-9_]*$", name) is not None
            and name.lower() not in RESERVED and name.upper() not in taken)


def write_qbas(d, path):
    xmega = d["xmega"]
    io_low, io_high = d["io"]
    taken = set()
    out = ["' %s definition unit: registers, bits and bit numbers." % d["device"],
           "' Generated from the avr-libc device header; changes are overwritten.",
           "module %s" % d["device"], ""]

    # The truth values every program sees: a relation is 255 (all bits set)
    # when it holds and 0 when it does not, and "not" turns one into the
    # other. TRUE stays a byte; the range check lets it into any target.
    out += ["const TRUE = 255", "const FALSE = 0", ""]
    taken.update({"TRUE", "FALSE"})

    def dim(name, type_name, address, space):
        out.append("dim %s as %s absolute %s %s volatile" % (name, type_name, hex4(address), space))
        taken.add(name.upper())

    for n in range(32):
        dim("R%d" % n, "byte", n, "rx")
    for name, address in (("X", 26), ("Y", 28), ("Z", 30)):
        dim(name, "word", address, "rx")
    out.append("")

    bit_values = {}
    for name, (address, size, bits) in d["registers"].items():
        if not usable(name, taken) or size not in TYPE_OF_SIZE:
            continue
        space = "io" if io_low <= address and address + size - 1 <= io_high else "sfr"
        dim(name, TYPE_OF_SIZE[size], address, space)
        for bit, number in bits:
            bit_values.setdefault(bit, set()).add(number)
            if usable(bit + "_bit", taken):
                out.append("dim %s_bit as sbit at %s.%d" % (bit, name, number))
                taken.add((bit + "_bit").upper())

    constants = []
    if xmega:
        # The bit positions of a module's registers come as <MODULE>_<BIT>_bp;
        # the plain bit name is kept where all modules agree on its value, and
        # the USART's value wins where they do not (the serial initialisers
        # read CLK2X). The status register's bits (CPU_I_bp, ...) get no
        # plain name: as on the classic devices they are SREG_C ... SREG_I,
        # and one-letter names such as I or S would take the names of a
        # program's own variables.
        by_module = {}
        for macro, text in d["macros"].items():
            m = re.match(r"^([A-Z0-9]+)_(\w+)_(bp|bm|gp|gm)$", macro)
            if m and re.match(r"^(0[xX][0-9A-Fa-f]+|\d+)$", text):
                constants.append((macro, int(text, 0)))
                if m.group(3) == "bp" and m.group(1) != "CPU":
                    by_module.setdefault(m.group(2), {})[m.group(1)] = int(text, 0)
        constants.sort()
        for bit, modules in by_module.items():
            values = set(modules.values())
            if len(values) > 1 and "USART" in modules:
                values = {modules["USART"]}
            bit_values.setdefault(bit, set()).update(values)
    plain = sorted((bit, values.pop()) for bit, values in bit_values.items() if len(values) == 1)
    out.append("")
    for name, value in plain + constants:
        if usable(name, taken):
            out.append("const %s = %d" % (name, value))
            taken.add(name.upper())
    out.append("")

    # The interrupt vectors as the routine directive "iv" takes them (the
    # vector's word address), and the two settings of "ics": the compiler
    # saves the context (AUTO) or the routine does it itself (OFF).
    for address, vector in d["vectors"]:
        if not vector:
            continue
        name = "IVT_" + (vector[0][:-5] if vector[0].endswith("_vect") else vector[0])
        if usable(name, taken):
            out.append("const %s = %d" % (name, address))
            taken.add(name.upper())
    out += ["const ICS_AUTO = 0", "const ICS_OFF = 3", ""]
    out.append("end.")
    write_file(path, "\r\n".join(out) + "\r\n")


def write_file(path, text):
    """Writes only when the content changed, so that dependants stay current."""
    data = text.encode("ascii", "replace")
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="folder that receives the files (Defs)")
    parser.add_argument("--stamp", help="file touched after a successful run")
    parser.add_argument("--avr-gcc", default="avr-gcc")
    parser.add_argument("--avr-as", default="avr-as")
    parser.add_argument("--jobs", type=int, default=max(2, os.cpu_count() or 2))
    parser.add_argument("--devices", help="comma-separated device list (default: all)")
    parser.add_argument("--manifest", help="the library list (libraries.txt)")
    parser.add_argument("--lib-dir", help="folder of the library sources named in the list")
    args = parser.parse_args()

    r = run([args.avr_gcc, "-print-file-name=device-specs"])
    args.specs = r.stdout.strip()
    if r.returncode != 0 or not os.path.isdir(args.specs):
        sys.exit("devgen: avr-gcc has no device-specs folder (is gcc-avr installed?)")
    mcus = sorted(f[6:] for f in os.listdir(args.specs) if f.startswith("specs-") and FAMILY.match(f[6:]))
    if args.devices:
        wanted = {m.strip().lower() for m in args.devices.split(",") if m.strip()}
        mcus = [m for m in mcus if m in wanted]
    manifest = []
    if args.manifest:
        manifest = read_manifest(args.manifest, args.lib_dir or os.path.dirname(args.manifest))
    os.makedirs(args.out, exist_ok=True)

    with tempfile.TemporaryDirectory() as tmp:
        probe_file = os.path.join(tmp, "probe.s")
        with open(probe_file, "w") as f:
            f.write("\n".join(PROBE) + "\n")
        with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
            futures = {pool.submit(describe, m, args, probe_file): m for m in mcus}
            results, failed = [], []
            for future in futures:
                try:
                    d = future.result()
                except DeviceError as e:
                    failed.append("%s: %s" % (futures[future], e))
                    continue
                if d:
                    results.append(d)
    for d in sorted(results, key=lambda x: x["device"].lower()):
        system_libs, libs = device_libraries(d, manifest)
        write_qlk(d, os.path.join(args.out, d["device"] + ".qlk"), system_libs, libs)
        write_qbas(d, os.path.join(args.out, d["device"] + ".qbas"))
    for message in failed:
        print("devgen: skipped " + message, file=sys.stderr)
    print("devgen: %d device descriptions and definition units in %s" % (len(results), args.out))
    if not results:
        sys.exit("devgen: no device was generated")
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write("%d\n" % len(results))


if __name__ == "__main__":
    main()
