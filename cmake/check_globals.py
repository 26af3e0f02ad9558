#!/usr/bin/env python3
"""check_globals.py --root DIR [--overlay DIR]... [--baseline FILE] [--write-baseline FILE]

Who declares and who writes the engine's mutable globals, read from the source text of DIR/src.

A subsystem is a folder under src/ (src/host is one of its own); its globals header is
<subsystem>/<subsystem>_globals.h (found anywhere in the subsystem's folder). A mutable global is
an `extern` declaration of a header that is not const (a pointer to const data is mutable; a
const pointer, a const array or a constexpr is not). Its owner is the subsystem of the header
that declares it. Two kinds of faults are listed:

    declared <subsystem> <name>: <header>
        a mutable global declared outside its subsystem's globals header;
    write <writer> -> <owner> <name> <count>: <file>:<line>...
        places in the writer's files that change another subsystem's global by assignment,
        compound assignment, ++ or -- (through any chain of subscripts and members; a swap, a
        copy into it or a call of its member functions is not seen).

The baseline (one fault a line in the same form, the places left out) lists what is still left.
Refused (exit status 1): a misplaced declaration not in the baseline, and a cross-subsystem
write whose count is above the baseline's. Faults that the baseline holds but the tree no longer
has are listed, not refused: dropping them from the baseline is its own step. --write-baseline
writes today's faults as a baseline.
"""

import argparse
import collections
import os
import re
import sys

HEADER_SUFFIXES = (".h", ".hpp", ".inc")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")
ASSIGNMENT = re.compile(r"(?:<<=|>>=|[-+*/%&|^]=|=(?!=))")
STEP = re.compile(r"\+\+|--")


def collect_files(root, overlays):
    """Path relative to src/ -> absolute path, the overlays' files on top."""
    files = {}
    for base in [root] + overlays:
        top = os.path.join(base, "src")
        for folder, _, names in os.walk(top):
            for name in names:
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(folder, name)
                    files[os.path.relpath(path, top).replace(os.sep, "/")] = path
    return files


def subsystem_of(relative):
    return relative.split("/", 1)[0]


def is_globals_header(relative):
    subsystem = subsystem_of(relative)
    return os.path.basename(relative) == f"{subsystem}_globals.h"


def code_only(text):
    """The text with comments, string and character literals blanked (lines kept)."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
    return pattern.sub(lambda match: re.sub(r"[^\n]", " ", match.group(0)), text)


def declared_name(declaration):
    """(name, mutable) of one `extern` declaration's text (without `extern` and `;`), or None."""
    declaration = re.sub(r"\s*=.*", "", declaration, flags=re.S)
    wrapped = re.search(r"\(\s*([*&])\s*(const\s+)?([A-Za-z_]\w*)\s*\)", declaration)
    if wrapped:
        const_data = re.search(r"\bconst\b", declaration[:wrapped.start()])
        return wrapped.group(3), not (wrapped.group(2) or wrapped.group(1) == "&" and const_data)
    depth, cut = 0, len(declaration)
    for index, char in enumerate(declaration):
        depth += {"<": 1, ">": -1}.get(char, 0)
        if depth == 0 and char == "[":
            cut = index
            break
    names = IDENTIFIER.findall(declaration[:cut])
    if not names or "(" in declaration[:cut]:
        return None  # a function
    name = names[-1]
    before = declaration[:cut].rsplit(name, 1)[0]
    top = re.sub(r"<[^<>]*>", " ", before)
    while "<" in top:
        top = re.sub(r"<[^<>]*>", " ", top)
    if re.search(r"\bconstexpr\b", top):
        return name, False
    last_const = max((match.end() for match in re.finditer(r"\bconst\b", top)), default=-1)
    last_pointer = top.rfind("*")
    return name, not (last_const >= 0 and last_pointer < last_const)


def read_declarations(files):
    """(name -> owner subsystem, [(name, header)...] of the declarations outside a globals
    header) of every mutable global declared in a header. A name declared in a globals header
    belongs to that subsystem; any other to the subsystem of the header that declares it."""
    owners, outside = {}, []
    for relative, path in sorted(files.items()):
        if not relative.endswith(HEADER_SUFFIXES):
            continue
        with open(path, encoding="utf-8", errors="replace") as handle:
            text = code_only(handle.read())
        for match in re.finditer(r"\bextern\s+(?!\"C)([^;{}]*);", text):
            found = declared_name(match.group(1))
            if not found or not found[1]:
                continue
            if is_globals_header(relative):
                owners[found[0]] = subsystem_of(relative)
            else:
                outside.append((found[0], relative))
    for name, header in outside:
        owners.setdefault(name, subsystem_of(header))
    return owners, outside


def chain_end(text, index):
    """The end of a chain of subscripts and members after a name ending at index."""
    while True:
        rest = re.match(r"\s*", text[index:]).end() + index
        if text.startswith("[", rest):
            depth = 0
            for position in range(rest, len(text)):
                depth += {"[": 1, "]": -1}.get(text[position], 0)
                if depth == 0:
                    break
            index = position + 1
        elif text.startswith((".", "->"), rest):
            member = re.compile(r"(?:\.|->)\s*([A-Za-z_]\w*)").match(text, rest)
            if not member:
                return rest
            index = member.end()
        else:
            return rest


def find_writes(files, owners):
    """(writer, owner, name) -> [file:line...] of writes to another subsystem's globals."""
    writes = collections.defaultdict(list)
    for relative, path in sorted(files.items()):
        writer = subsystem_of(relative)
        with open(path, encoding="utf-8", errors="replace") as handle:
            text = code_only(handle.read())
        for match in IDENTIFIER.finditer(text):
            name = match.group(0)
            owner = owners.get(name, writer)
            if owner == writer:
                continue
            before = text[max(0, match.start() - 80):match.start()].rstrip()
            qualifier = re.search(r"(\w*)\s*::$", before)
            if before.endswith((".", "->")) or qualifier and qualifier.group(1) not in ("", "host"):
                continue  # a member, or a name of a class or another namespace
            end = chain_end(text, match.end())
            written = ASSIGNMENT.match(text, end) or STEP.match(text, end) or before.endswith(
                ("++", "--"))
            if written:
                line = text.count("\n", 0, match.start()) + 1
                writes[(writer, owner, name)].append(f"{relative}:{line}")
    return writes


def faults(files):
    owners, outside = read_declarations(files)
    declared = {f"declared {owners[name]} {name}": header for name, header in outside}
    writes = {f"write {writer} -> {owner} {name}": places
              for (writer, owner, name), places in find_writes(files, owners).items()}
    return declared, writes


def read_baseline(path):
    baseline = {}
    with open(path, encoding="utf-8") as handle:
        for number, line in enumerate(handle, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            key = line.split(":", 1)[0].strip()
            words = key.split()
            if words[0] == "write" and len(words) == 6 and words[5].isdigit():
                baseline[" ".join(words[:5])] = int(words[5])
            elif words[0] == "declared" and len(words) == 3:
                baseline[key] = 1
            else:
                sys.exit(f"{path}:{number}: not a fault line: {line}")
    return baseline


def summary(declared, writes):
    by_pair = collections.Counter()
    for key, places in writes.items():
        words = key.split()
        by_pair[f"{words[1]} -> {words[3]}"] += len(places)
    lines = [f"{len(declared)} mutable globals declared outside their globals header; "
             f"{sum(by_pair.values())} writes to another subsystem's globals"]
    lines += [f"  {pair}: {count}" for pair, count in by_pair.most_common()]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--overlay", action="append", default=[])
    parser.add_argument("--baseline")
    parser.add_argument("--write-baseline")
    arguments = parser.parse_args()
    declared, writes = faults(collect_files(arguments.root, arguments.overlay))
    print(summary(declared, writes))
    if arguments.write_baseline:
        with open(arguments.write_baseline, "w", encoding="utf-8") as out:
            out.write("# What is left of the globals rule (cmake/check_globals.py): a mutable global\n"
                      "# declared outside its subsystem's globals header, and the writes of one\n"
                      "# subsystem to another's global with their count. It may only shrink.\n")
            for key, header in sorted(declared.items()):
                out.write(f"{key}: {header}\n")
            for key, places in sorted(writes.items()):
                out.write(f"{key} {len(places)}\n")
        return 0
    baseline = read_baseline(arguments.baseline) if arguments.baseline else {}
    refused = []
    for key, header in sorted(declared.items()):
        if key not in baseline:
            refused.append(f"{header}: {key.split()[2]} is a mutable global of {key.split()[1]} "
                           f"declared outside {key.split()[1]}_globals.h")
    for key, places in sorted(writes.items()):
        if len(places) > baseline.get(key, 0):
            words = key.split()
            refused.append(f"{words[1]} writes {words[3]}'s {words[4]} ({len(places)} places, "
                           f"{baseline.get(key, 0)} allowed): {' '.join(places)}")
    for key, count in sorted(baseline.items()):
        now = len(writes.get(key, [])) if key.startswith("write") else int(key in declared)
        if now < count:
            print(f"left in the baseline, now {now}: {key} {count if key.startswith('write') else ''}")
    for line in refused:
        print(f"against the globals rule: {line}")
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
