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
        places in the writer's files that change another subsystem's global: by assignment,
        compound assignment, ++ or -- (through any chain of subscripts, members and the
        accessors at, front, back and data); by a call of a member function that changes a
        standard container, string or atomic (push_back, clear, resize, store...); as the destination of
        memcpy, memset, memmove, a std algorithm that writes a range (copy, fill...) or either
        side of a swap; and through a name bound to it first, in the block that declares the
        name: a reference or a pointer to non-const data (`TLTrack& t = g_TLTracks[i];`,
        `auto* p = &g_X;`, `for (auto& t : g_TLTracks)`), written in any of those ways. A
        function's parameter is the caller's choice, not a name bound to a global: writes to
        it are not counted.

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


ACCESSOR = re.compile(r"(?:\.|->)\s*(?:at|front|back|data)\s*(?=\()")
MEMBER = re.compile(r"(?:\.|->)\s*([A-Za-z_]\w*)")
# Member functions that change a standard container, string or atomic.
MUTATING_MEMBERS = ("push_back", "emplace_back", "push_front", "emplace_front", "pop_back",
                    "pop_front", "clear", "resize", "assign", "insert", "emplace", "erase",
                    "reserve", "swap", "fill", "append", "shrink_to_fit", "store", "exchange",
                    "fetch_add", "fetch_sub", "fetch_and", "fetch_or", "fetch_xor")
MUTATING_CALL = re.compile(r"(?:\.|->)\s*(?:" + "|".join(MUTATING_MEMBERS) + r")\s*$")
# Calls that write their argument: the function (qualified as written) -> the written
# arguments' indexes (a range algorithm's first iterator stands for the range it writes).
WRITING_CALLS = {
    **{f"{prefix}{name}": (0,) for prefix in ("", "std::", "::")
       for name in ("memcpy", "memmove", "memset")},
    **{f"std::{name}": (0,) for name in ("fill", "fill_n", "exchange", "iota", "generate",
                                         "generate_n", "sort", "stable_sort", "reverse",
                                         "rotate", "shuffle", "replace", "replace_if")},
    **{f"std::ranges::{name}": (0,) for name in ("fill", "fill_n", "iota", "generate", "sort",
                                                 "stable_sort", "reverse", "shuffle")},
    **{f"std::{name}": (2,) for name in ("copy", "copy_n", "copy_backward", "copy_if",
                                         "transform", "move_backward")},
    **{f"std::ranges::{name}": (1,) for name in ("copy", "copy_if", "copy_backward")},
    **{f"{prefix}swap": (0, 1) for prefix in ("", "std::", "std::ranges::", "::")},
    "std::iter_swap": (0, 1),
}
# What may come before the written name inside its argument: an address, a cast, an opening
# parenthesis, std::begin or std::data.
ARGUMENT_PREFIX = re.compile(
    r"\s*(?:(?:&|\(|std::(?:ranges::)?(?:begin|data)\s*\(|\w+_cast\s*<[^;{}()]*>\s*\()\s*)*$")
# A call whose argument stands for the argument itself: an address, a beginning or a cast.
WRAPPER = re.compile(r"(?:(?:\bstd::(?:ranges::)?)(?:begin|data|addressof)|\w+_cast\s*<[^;{}()]*>)\s*$")
# A name bound to what follows it: a reference or a pointer declared with an initializer (the
# type's text before the & or *; `auto p = &...` too), a range-for's variable or a structured
# binding. The statement's text before the bound expression must match whole.
BINDING = re.compile(
    r"^\s*(?:(?:for|if|while|switch)\s*\(\s*)?"
    r"(?P<type>[A-Za-z_][\w:\s]*(?:<[^;{}]*>)?[\w:\s]*?)\s*(?P<kind>&&?|\*|)\s*(?:const\s+)?"
    r"(?P<names>[A-Za-z_]\w*|\[\s*[A-Za-z_]\w*(?:\s*,\s*[A-Za-z_]\w*)*\s*\])\s*"
    r"(?P<sep>=|:)\s*(?P<address>&)?\s*$")
KEYWORDS = {"return", "case", "else", "do", "throw", "co_return", "delete", "new", "goto"}


def matching(text, index, opening, closing):
    """The index after the bracket that closes the one at index."""
    depth = 0
    for position in range(index, len(text)):
        depth += {opening: 1, closing: -1}.get(text[position], 0)
        if depth == 0:
            return position + 1
    return len(text)


def chain_end(text, index):
    """The end of a chain of subscripts, members and element accessors after a name ending at
    index."""
    while True:
        rest = re.match(r"\s*", text[index:]).end() + index
        if text.startswith("[", rest):
            index = matching(text, rest, "[", "]")
            continue
        accessor = ACCESSOR.match(text, rest)
        if accessor:
            index = matching(text, accessor.end(), "(", ")")
            continue
        if text.startswith((".", "->"), rest):
            member = MEMBER.match(text, rest)
            if not member:
                return rest
            if text.startswith("(", re.match(r"\s*", text[member.end():]).end() + member.end()):
                return member.end()  # a call of the member: the caller looks at it
            index = member.end()
        else:
            return rest


def enclosing_call(text, index):
    """(function as written, argument index, the argument's text before index) of the call
    whose argument list holds index directly, or None."""
    depth, commas, position = 0, 0, index - 1
    argument_start = index
    while position >= max(0, index - 4000):
        char = text[position]
        if char in ")]}":
            depth += 1
        elif char in "([{":
            if depth == 0:
                if char != "(":
                    return None
                if WRAPPER.search(text, max(0, position - 200), position):
                    commas, argument_start = 0, index  # std::begin(name) stands for name
                    position -= 1
                    continue
                callee = re.search(r"((?:::)?(?:[A-Za-z_]\w*\s*::\s*)*[A-Za-z_]\w*)\s*$",
                                   text[max(0, position - 200):position])
                if not callee:
                    return None
                name = re.sub(r"\s+", "", callee.group(1))
                return name, commas, text[argument_start:index]
            depth -= 1
        elif depth == 0 and char == ",":
            if commas == 0:
                argument_start = position + 1
            commas += 1
        elif depth == 0 and char in ";":
            return None
        position -= 1
    return None


def statement_before(text, index):
    """The text of the statement that index is in, up to index."""
    start = max(text.rfind(";", 0, index), text.rfind("{", 0, index), text.rfind("}", 0, index))
    return text[start + 1:index]


def block_end(text, index):
    """The end of the block that index is in."""
    depth = 0
    for position in range(index, len(text)):
        depth += {"{": 1, "}": -1}.get(text[position], 0)
        if depth < 0:
            return position
    return len(text)


def statement_end(text, index):
    """The end of the statement that starts at index (a braced block or up to its `;`)."""
    rest = re.match(r"\s*", text[index:]).end() + index
    if text.startswith("{", rest):
        return matching(text, rest, "{", "}")
    depth = 0
    for position in range(rest, len(text)):
        depth += {"(": 1, ")": -1, "{": 1, "}": -1}.get(text[position], 0)
        if depth <= 0 and text[position] == ";":
            return position + 1
    return len(text)


def binding(text, start, end):
    """([(name, kind)...], scope end) when the expression text[start:end] (a name's chain)
    initialises a reference or a pointer to non-const data, or is a range-for's range; kind is
    "ref" or "pointer"; else None."""
    statement = statement_before(text, start)
    found = BINDING.match(statement)
    if not found or found.group("type").split()[0] in KEYWORDS:
        return None
    words = found.group("type").split()
    if "const" in words or "constexpr" in words:
        return None  # the data is const
    after = re.match(r"(?:\s*(?:\.|->)\s*(?:data|begin)\s*\(\s*\))?\s*([;),+])", text[end:])
    if not after:
        return None  # the name is part of a longer expression
    kind, address = found.group("kind"), found.group("address")
    if found.group("sep") == ":":
        if kind not in ("&", "&&") or not statement.lstrip().startswith("for"):
            return None
        body = matching(text, text.rfind("(", 0, start), "(", ")")
        scope = statement_end(text, body)
    else:
        if kind in ("&", "&&") and not address:
            kind = "ref"
        elif kind == "*" or kind == "" and address and words[-1] == "auto":
            kind = "pointer"
        else:
            return None  # a copy of the value
        scope = block_end(text, end)
    names = IDENTIFIER.findall(found.group("names"))
    return [(name, kind) for name in names], scope


def find_writes(files, owners):
    """(writer, owner, name) -> [file:line...] of writes to another subsystem's globals."""
    writes = collections.defaultdict(list)
    for relative, path in sorted(files.items()):
        writer = subsystem_of(relative)
        with open(path, encoding="utf-8", errors="replace") as handle:
            text = code_only(handle.read())
        bound = collections.defaultdict(list)  # name -> [(kind, owner, global, start, end)...]
        for match in IDENTIFIER.finditer(text):
            name = match.group(0)
            target = next(((owner, name_of, kind) for kind, owner, name_of, first, last
                           in reversed(bound.get(name, ())) if first <= match.start() < last),
                          None)
            if not target:
                owner = owners.get(name, writer)
                if owner == writer:
                    continue
                target = (owner, name, "global")
            before = text[max(0, match.start() - 80):match.start()].rstrip()
            qualifier = re.search(r"(\w*)\s*::$", before)
            if before.endswith((".", "->")) or qualifier and qualifier.group(1) not in ("", "host"):
                continue  # a member, or a name of a class or another namespace
            owner, written_name, kind = target
            end = chain_end(text, match.end())
            chained = end > re.match(r"\s*", text[match.end():]).end() + match.end()
            declared = binding(text, match.start(), end)
            if declared:
                names, scope = declared
                for alias, alias_kind in names:
                    bound[alias].append((alias_kind, owner, written_name, end, scope))
                continue
            through = kind != "pointer" or chained or before.endswith("*")
            written = through and (ASSIGNMENT.match(text, end) or STEP.match(text, end)
                                   or before.endswith(("++", "--")))
            if not written and text.startswith("(", end):
                written = MUTATING_CALL.search(text, match.start(), end)
            if not written:
                call = enclosing_call(text, match.start())
                written = (call and call[1] in WRITING_CALLS.get(call[0], ())
                           and ARGUMENT_PREFIX.match(call[2]))
            if written:
                line = text.count("\n", 0, match.start()) + 1
                writes[(writer, owner, written_name)].append(f"{relative}:{line}")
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
