#!/usr/bin/env python3
"""qbsmith: a random-program tester for qbavr.

A seed gives one random, deterministic BASIC program (globals, arrays, sub
procedures and functions, loops, conditions, select case) together with the
values every global must hold when the program reaches its final loop. The
values come from the tester's own model of the dialect (typing, promotion,
wrap-around, division and shifts, conversions on assignment), never from the
compiler. Each program is built at the lowest optimisation level, at the
default level and with -SSA, for ATmega328P, ATtiny85 and ATmega2560, and run
in the project's simulator and in simavr (qbsmith_run); every run must reach
the final loop and leave the model's values.

Generator version 3 (--gen-version 3; --gen-version 2 gives the integer-only
programs of the first version) adds floats (IEEE single, to nearest even),
division by zero (the run-time library's rule), comparisons used as values,
break, continue and exit, loops and local arrays in routines, and a
recursive function.

Generator version 4 (--gen-version 4) reaches variables through references, pointers and array
elements at computed indexes: by-reference parameters of functions (read)
and procedures (read and written), pointer parameters (@v and p passed,
p^ read and written), pointers aimed at elements at computed indexes, the
byte and word selectors lo, hi, higher, highest, LoWord and HiWord and the
bit views v.n, read and written, in expressions (float operations and the
indexes of target elements too), conditions and assignments, comparisons
as the values of selector targets, and type casts (also around operations
that leave their operand unchanged, such as x + 0 or x >> 0).

Generator version 5 (--gen-version 5) adds to version 4's program a text part
(strgen.py, from a random stream of its own, in about two programs of
three): strings and chars in every kind of variable, concatenations of one
to six parts, characters at indexes, string, char, record and scalar
function results, record copies and frames past 64 bytes. The run's summary
counts the programs that hold each text family.

Generator version 6 (--gen-version 6) adds to version 5's program a mixed part
(mixgen.py, from a random stream of its own): integers, strings and records
in the same statements; members of record function results (called directly
and through routine pointers) read beside calls, 32-bit library operations
and elements at computed indexes; arrays of records with strings; pointers
to strings and records; routine pointers returning records and strings;
selectors and bit views on fields and elements; open strings copied on
their own. The summary counts the programs that hold each mixed family.

Generator version 7 (the default) adds to version 6's program a write part
(writegen.py, from a random stream of its own): routines that write into
by-reference string parameters, open and of a fixed size (copies, concatenations,
string function results, appends to themselves, literals, single characters),
read them back, and are called with every kind of caller string; and a 32-bit
shift by a computed count in a frame past 64 bytes. Family W counts them.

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

The modules beside this entry point: dialect (types and arithmetic), program
(representation and rendering), model, generator, strgen (version 5's text
part), mixgen (version 6's mixed part), writegen (version 7's write part),
runner, reducer and classifier.
"""
import argparse
import sys

# The modules beside this file are imported without leaving compiled copies
# in the source tree.
sys.dont_write_bytecode = True

import generator  # noqa: E402
from generator import cmd_gen  # noqa: E402
from runner import cmd_run  # noqa: E402
from reducer import cmd_reduce  # noqa: E402
from classifier import cmd_classify  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest='cmd', required=True)
    common = argparse.ArgumentParser(add_help=False)
    common.add_argument('--gen-version', type=int, default=generator.GEN_VERSION,
                        help='generator version (2: integer programs of the first tester; 3: floats and control flow; 4: references, pointers, selectors and bit views; 5: strings, chars, records as results, large frames; 6: integers, strings and records mixed in the same statements; 7, the default: writes into by-reference string parameters)')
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
    generator.GEN_VERSION = getattr(args, 'gen_version', generator.GEN_VERSION)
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
