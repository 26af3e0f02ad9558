#!/usr/bin/env python3
"""check_layers.py --table FILE --root DIR [--overlay DIR]... | [--nm NM OBJECT...]

The layers of the engine, checked over the tree as it is when the check runs (the includes) or
over the built engine objects (the references between them, with --nm).

Every `#include "..."` and `#include <...>` of the C++ files under DIR/src and of the top layer
(DIR/apps, DIR/tools, DIR/bench: they may include everything) is resolved to a file of the tree:
a quoted name first next to the including file, then (either kind) under src/, the include
path. A file of src/<folder>/... belongs to the subsystem <folder> (src/host is a subsystem of its
own under the platform, compiled into a library of its own). An include that resolves
to no file of the tree but starts with a subsystem's folder still counts as an arrow into that
subsystem; anything else (system and library headers) is not ours and is ignored.

The table (written by CMake from the DEPENDS, OWN_LAYER and EXCEPT of each melo_subsystem call)
has one line per subsystem and one per exception:

    subsystem <name> <allowed subsystem>...
    except <from> -> <to>: <reason>
    except <file> -> <file> -> ... -> <first file again>: <reason>
    except <from> -> <to> (<name>...): <reason>

A file, for the circle check, is a header together with the source of the same name (including
the header uses what the source defines), named by its path under src/ without the suffix, or by
any tail of that path ("score_walker" names export/score_walker and, after a move,
score/walk/score_walker).

Refused (exit status 1):
  - an include of a subsystem that is neither the including file's own nor in its allowed list,
    unless an exception names that pair of subsystems;
  - a circle between files, within a folder or across folders: files that reach one another
    through their includes. Each group of such files is one circle, printed as a shortest path
    through it; an exception whose files all lie in one group allows that group;
  - a folder under src/ that the table does not name, and a table that names an unknown subsystem.

With --nm, the objects (arguments may be ;-separated lists) are read with NM instead: each undefined
name of an object that another subsystem's object defines (strongly: inline copies and other weak
definitions do not count) is a reference from the object's subsystem to the defining one, judged as
an include is: refused unless the defining subsystem is allowed or an exception names the pair. An
object's subsystem is the folder under src/ of its source (a unity batch: of the sources it
includes). A layer of its own under another subsystem (the host under the platform, compiled into
melo_host) is a subsystem of its own here too: a name that the host defines is the host's only, so
only the subsystems whose DEPENDS name the host (the platform, the shell) may refer to it. An
exception that names functions or variables (as c++filt shows them, without arguments) allows only
references to those, and only here.

--overlay DIR adds DIR's files as if they were at the same path under the root (a probe file that
the test of the check adds to the real tree). Exceptions that nothing uses are listed, not
refused: moving a file can make one unneeded, and dropping it is its own step.
"""

import argparse
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*("[^"]+"|<[^>]+>)', re.MULTILINE)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
TOP_FOLDERS = ("apps", "tools", "bench")
TOP = "(top)"


def read_table(path):
    allowed = {}
    folder_exceptions = {}
    circle_exceptions = []
    reference_exceptions = {}
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] == "subsystem" and len(words) >= 2:
                allowed[words[1]] = set(words[2:])
                continue
            arrow, _, reason = line.partition(" ")[2].partition(": ")
            names = [name.strip() for name in arrow.split("->")]
            if words[0] != "except" or len(names) < 2 or not all(names) or not reason.strip():
                sys.exit(f"{path}:{number}: not a subsystem line nor an exception "
                         f"('<from> -> <to>: <reason>'): {line.rstrip()}")
            referenced = re.fullmatch(r"(\S+) \((.+)\)", names[1]) if len(names) == 2 else None
            if referenced:
                for name in referenced.group(2).split():
                    reference_exceptions[(names[0], referenced.group(1), name)] = reason.strip()
            elif len(names) == 2:
                folder_exceptions[tuple(names)] = reason.strip()
            elif names[0] == names[-1]:
                circle_exceptions.append((names[:-1], reason.strip()))
            else:
                sys.exit(f"{path}:{number}: a circle must end where it starts: {line.rstrip()}")
    return allowed, folder_exceptions, circle_exceptions, reference_exceptions


def unit_of(relative):
    """A header and the source of the same name are one file for the circle check: including
    the header uses what the source defines."""
    stem, suffix = os.path.splitext(relative)
    return stem if suffix in SOURCE_SUFFIXES else relative


def names_unit(spec, unit):
    """Whether an exception's file name names `unit` (shown under src/, without a suffix)."""
    stem, suffix = os.path.splitext(spec)
    spec = stem if suffix in SOURCE_SUFFIXES else spec
    return unit == spec or unit.endswith("/" + spec)


def collect_files(root, overlays):
    """Path relative to the root -> absolute path, the overlays' files on top."""
    files = {}
    for base in [root] + overlays:
        for top in ("src",) + TOP_FOLDERS:
            start = os.path.join(base, top)
            for folder, _, names in os.walk(start):
                for name in names:
                    if name.endswith(SOURCE_SUFFIXES):
                        full = os.path.join(folder, name)
                        files[os.path.relpath(full, base)] = full
    return files


def subsystem_of(relative):
    parts = relative.split("/")
    if parts[0] == "src" and len(parts) > 2:
        return parts[1]
    return TOP


def resolve(including, written, files):
    """The file of the tree that an include names: a quoted name first next to the including
    file, then (as an angle-bracket name only) under src/."""
    text = written[1:-1]
    near = os.path.normpath(os.path.join(os.path.dirname(including), text))
    if written.startswith('"') and near in files:
        return near
    under_src = os.path.normpath(os.path.join("src", text))
    if under_src in files:
        return under_src
    return None


def shown(relative):
    return relative[4:] if relative.startswith("src/") else relative


def tangles(graph):
    """The strongly connected groups of more than one unit (Tarjan, without recursion)."""
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = 0
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, following = work[-1]
            step = next(following, None)
            if step is not None:
                if step not in index:
                    index[step] = low[step] = counter
                    counter += 1
                    stack.append(step)
                    on_stack.add(step)
                    work.append((step, iter(sorted(graph.get(step, ())))))
                elif step in on_stack:
                    low[node] = min(low[node], index[step])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
    return sorted(groups)


def shortest_circle(graph, group):
    """A shortest path from the group's first unit back to it, inside the group."""
    members = set(group)
    start = group[0]
    came_from = {start: None}
    queue = [start]
    for node in queue:
        for step in sorted(graph.get(node, ())):
            if step == start:
                path = []
                while node is not None:
                    path.append(node)
                    node = came_from[node]
                return path[::-1] + [start]
            if step in members and step not in came_from:
                came_from[step] = node
                queue.append(step)
    return group + [start]


def library_of(path):
    """The subsystem whose object library built an object (melo_<name>, melo_<name>_w,
    _shared, _flavoured), as CMake names the object's folder (<target>.dir)."""
    library = os.path.basename(path.replace(os.sep, "/").rpartition(".dir/")[0])
    return re.sub(r"^melo_|(_shared|_flavoured)?(_w)?$", "", library)


def subsystem_of_object(path, root):
    """The subsystem of a built object and its name as shown: the folder under src/ of its
    source (CMake keeps the source's path under <target>.dir/). A unity batch is the subsystem of
    the files it includes (read from the batch's source next to the object); a batch of files of
    several folders is its library's subsystem. The third value: the folders of the sources the
    object holds (each holds the names the object defines)."""
    inside = path.replace(os.sep, "/").rpartition(".dir/")[2]
    parts = inside.split("/")
    for place in range(len(parts) - 2, -1, -1):
        if parts[place] == "src":
            return parts[place + 1], "/".join(parts[place + 1:])[:-len(".o")], {parts[place + 1]}
    folders = set()
    batch = path[:-len(".o")]
    if os.path.exists(batch):
        with open(batch, encoding="utf-8", errors="replace") as source:
            for text in INCLUDE.findall(source.read()):
                relative = os.path.relpath(text[1:-1], os.path.join(root, "src"))
                folders.add(relative.split(os.sep)[0])
    if len(folders) == 1:
        return next(iter(folders)), inside, folders
    return library_of(path), inside, folders


STRONG = set("BDGRSTi")  # defined here and nowhere else (not weak, not an inline copy)


def read_symbols(nm, objects, root, allowed):
    """(defined: name -> {(subsystems, shown object)}, referred: [(subsystem, shown object,
    name)]) over the objects' external names, as nm lists them. A name is defined in its
    object's subsystem (a layer of its own under another subsystem, such as the host under the
    platform, is its own subsystem), or, for a unity batch of several folders, in each of
    them."""
    listing = subprocess.run([nm, "-A", "-P", "--extern-only"] + objects, check=True,
                             capture_output=True, text=True).stdout
    places = {}
    for path in objects:
        subsystem, where, folders = subsystem_of_object(path, root)
        holders = {subsystem} | (folders & allowed.keys())
        places[path] = (subsystem, frozenset(holders), where)
    defined, referred = {}, []
    for line in listing.splitlines():
        words = line.split()
        if len(words) < 3 or not words[0].endswith(":"):
            continue
        place = places.get(words[0][:-1])
        if place is None:
            continue
        if words[2] == "U":
            referred.append((place[0], place[2], words[1]))
        elif words[2] in STRONG:
            defined.setdefault(words[1], set()).add((place[1], place[2]))
    return defined, referred


def demangled(names):
    try:
        result = subprocess.run(["c++filt"], input="\n".join(names), check=True,
                                capture_output=True, text=True).stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        return dict(zip(names, names))
    return dict(zip(names, result)) if len(result) == len(names) else dict(zip(names, names))


def check_links(arguments, allowed, folder_exceptions, reference_exceptions):
    """Each reference of a built object to a name that another subsystem defines is judged as an
    include from the referring subsystem to the defining one."""
    objects = sorted({path for argument in arguments.objects for path in argument.split(";")
                      if path})
    missing = [path for path in objects if not os.path.exists(path)]
    if missing:
        print(f"{len(missing)} objects not built (build first), for example {missing[0]}")
        return 1
    unknown = sorted({name for start, end, _ in reference_exceptions for name in (start, end)
                      if name not in allowed})
    for name in unknown:
        print(f"unknown subsystem in a reference exception: {name}")
    defined, referred = read_symbols(arguments.nm, objects, arguments.root, allowed)
    arrows = set()
    used = set()
    against = {}  # (from, to, name) -> referring object, defining object
    for start, where, name in referred:
        owners = defined.get(name, set())
        ends = set().union(*(holders for holders, _ in owners)) if owners else set()
        if not owners or start in ends:
            continue
        arrows.update((start, end) for end in ends)
        if ends & allowed.get(start, set()):
            continue
        excepted = sorted(end for end in ends if (start, end) in folder_exceptions)
        if excepted:
            used.add((start, excepted[0]))
            continue
        holders, there = min(owners, key=lambda owner: owner[1])
        against.setdefault((start, min(holders), name), (where, there))
    names = demangled(sorted({name for _, _, name in against}))
    refused = 0
    for (start, end, name), (where, there) in sorted(against.items()):
        shown_name = names[name]
        key = (start, end, shown_name.partition("(")[0])
        if key in reference_exceptions:
            used.add(key)
            continue
        refused += 1
        print(f"reference against the layers: {start} -> {end} "
              f"({where}: {shown_name}, defined in {there})")
    unused = sorted(key for key in reference_exceptions if key not in used)
    for start, end, name in unused:
        print(f"unused exception (drop it): {start} -> {end} ({name})")
    print(f"{len(objects)} objects, {len(referred)} references to external names, "
          f"{len(arrows)} reference arrows between subsystems, "
          f"{refused} names referred to against the layers (and {len(used)} excepted), "
          f"{len(unused)} unused exceptions")
    return 1 if refused or unknown else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--table", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--overlay", action="append", default=[])
    parser.add_argument("--nm")
    parser.add_argument("objects", nargs="*")
    arguments = parser.parse_args()

    allowed, folder_exceptions, circle_exceptions, reference_exceptions = read_table(arguments.table)
    if arguments.nm:
        return check_links(arguments, allowed, folder_exceptions, reference_exceptions)
    problems = 0
    for name, others in sorted(allowed.items()):
        for other in sorted(others - set(allowed)):
            print(f"unknown subsystem in the allowed list of {name}: {other}")
            problems += 1
    for start, end in sorted(folder_exceptions):
        for name in (start, end):
            if name not in allowed:
                print(f"unknown subsystem in the exception {start} -> {end}: {name}")
                problems += 1
    source_folders = os.path.join(arguments.root, "src")
    for folder in sorted(os.listdir(source_folders)):
        if not os.path.isdir(os.path.join(source_folders, folder)):
            print(f"src/{folder}: not in a subsystem's folder")
            problems += 1
        elif folder not in allowed:
            print(f"src/{folder}: no layer declared (melo_subsystem DEPENDS)")
            problems += 1

    files = collect_files(arguments.root, arguments.overlay)
    graph = {}
    arrows = {}  # (from, to) subsystem pair -> first include seen, as "file: text"
    for relative in sorted(files):
        with open(files[relative], encoding="utf-8", errors="replace") as source:
            texts = INCLUDE.findall(source.read())
        start = subsystem_of(relative)
        targets = graph.setdefault(relative, set())
        for written in texts:
            target = resolve(relative, written, files)
            if target is not None:
                targets.add(target)
                end = subsystem_of(target)
            else:
                text = written[1:-1]
                end = text.split("/")[0] if "/" in text else None
                if end not in allowed:
                    continue
            if start != end:
                arrows.setdefault((start, end), f"{shown(relative)}: #include {written}")

    used = set()
    against = []
    for (start, end), sample in sorted(arrows.items()):
        if start == TOP or end in allowed.get(start, ()):
            continue
        if (start, end) in folder_exceptions:
            used.add((start, end))
            continue
        against.append((start, end))
        print(f"against the layers: {start} -> {end} ({sample})")

    units = {}
    for relative, targets in graph.items():
        unit = unit_of(shown(relative))
        following = units.setdefault(unit, set())
        following.update(unit_of(shown(target)) for target in targets)
        following.discard(unit)
    circles = []
    excepted_circles = 0
    for group in tangles(units):
        matching = [names for names, _ in circle_exceptions
                    if all(any(names_unit(name, unit) for unit in group) for name in names)]
        used.update(tuple(names) for names in matching)
        if matching:
            excepted_circles += 1
            continue
        circles.append(group)
        print(f"circle ({len(group)} files): " + " -> ".join(shortest_circle(units, group)))

    unused = [pair for pair in folder_exceptions if pair not in used]
    unused += [tuple(names + names[:1]) for names, _ in circle_exceptions
               if tuple(names) not in used]
    for names in unused:
        print("unused exception (drop it): " + " -> ".join(names))

    pairs = [pair for pair in arrows if pair[0] != TOP]
    print(f"{len(files)} files, {len(pairs)} include arrows between subsystems, "
          f"{len(against)} against the layers (and {len(used & set(folder_exceptions))} excepted), "
          f"{len(circles)} circles between files (and {excepted_circles} excepted), "
          f"{len(unused)} unused exceptions")
    problems += len(against) + len(circles)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
