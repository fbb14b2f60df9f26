#!/usr/bin/env python3
"""Writes the serial and two-wire start-up libraries from their templates.

The list (serial.txt) names each library, its template and the register and
bit names it fills in; the rules of both files are at the top of serial.txt.
The templates keep their line ends as they are, byte for byte.

    libgen.py --table serial.txt --out <folder>   write every library
    libgen.py --table serial.txt --list           print the library names
"""
import argparse
import os
import re
import sys

PLACEHOLDER = re.compile(r"\$\{(\w+)\}")
FORM_MARK = re.compile(r"\[([\w|]+)\]")


class ListError(Exception):
    pass


def read_table(path):
    """The libraries of the list: (line number, library, template, names)."""
    rows = []
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            where = f"{path}:{number}"
            if len(words) < 2:
                raise ListError(f"{where}: a library needs a template")
            names = {}
            for word in words[2:]:
                name, equals, value = word.partition("=")
                if not equals or not name:
                    raise ListError(f"{where}: \"{word}\" is not <name>=<value>")
                names[name] = value
            rows.append((where, words[0], words[1], names))
    libraries = [row[1] for row in rows]
    for where, library, _, _ in rows:
        if libraries.count(library) > 1:
            raise ListError(f"{where}: {library} is listed twice")
    return rows


def read_template(where, folder, template):
    path = os.path.join(folder, template + ".qbas.in")
    if not os.path.isfile(path):
        raise ListError(f"{where}: no template {path}")
    # latin-1 and newline="" keep every byte, CR included.
    with open(path, encoding="latin-1", newline="") as f:
        return f.read()


def render(where, library, text, names):
    """The template's text for one library."""
    values = dict(names, library=library)
    form = values.pop("form", None)
    ends = values.pop("ends", "")
    if ends not in ("", "lf"):
        raise ListError(f"{where}: ends={ends}: only \"lf\" is known")
    lines = text.splitlines(keepends=True)
    forms = {f for line in lines if (m := FORM_MARK.match(line)) for f in m.group(1).split("|")}
    if forms and form not in forms:
        raise ListError(f"{where}: the template needs form= one of {', '.join(sorted(forms))}")
    if not forms and form is not None:
        raise ListError(f"{where}: the template has no forms")
    kept = []
    for line in lines:
        m = FORM_MARK.match(line)
        if m:
            if form not in m.group(1).split("|"):
                continue
            line = line[m.end():]
        kept.append(line)
    text = "".join(kept)

    used = set(PLACEHOLDER.findall(text))
    missing = sorted(used - values.keys())
    unused = sorted(values.keys() - used)
    if missing:
        raise ListError(f"{where}: no value for {', '.join(missing)}")
    if unused:
        raise ListError(f"{where}: the template does not use {', '.join(unused)}")
    text = PLACEHOLDER.sub(lambda m: values[m.group(1)], text)
    if ends == "lf":
        text = text.replace("\r\n", "\n")
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--table", required=True, help="the list of libraries (serial.txt)")
    parser.add_argument("--templates", help="folder of the templates (default: the list's folder)")
    action = parser.add_mutually_exclusive_group(required=True)
    action.add_argument("--out", help="folder to write the libraries <library>.qbas into")
    action.add_argument("--list", action="store_true", help="print the library names, one a line")
    args = parser.parse_args()
    folder = args.templates or os.path.dirname(os.path.abspath(args.table))
    try:
        rows = read_table(args.table)
        if args.list:
            for _, library, _, _ in rows:
                print(library)
            return 0
        os.makedirs(args.out, exist_ok=True)
        templates = {}
        for where, library, template, names in rows:
            if template not in templates:
                templates[template] = read_template(where, folder, template)
            text = render(where, library, templates[template], names)
            with open(os.path.join(args.out, library + ".qbas"), "w", encoding="latin-1", newline="") as f:
                f.write(text)
    except (ListError, OSError) as e:
        print(f"libgen: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
