#!/usr/bin/python3
"""Checks that the files of a source tree use each other in one direction: no file pair
(name.h with name.cpp) reaches itself again through the quoted includes of the others, and,
where levels are given, no file includes one of a higher level. Each quoted include is found
as the compiler finds it: beside the including file, then in the include folders given; one
that is found nowhere fails (a generated ".moc" excepted). Prints every fault it finds and
fails, or prints the order of the parts and passes.

    include_graph.py [--include-dir DIR[:DIR...]]... [--levels FOLDER,FOLDER,...] ROOT

--levels names the folders under ROOT from the lowest level to the highest; every file must
then lie in one of them.
"""
import argparse
import os
import re
import sys

arguments = argparse.ArgumentParser()
arguments.add_argument("--include-dir", action="append", default=[])
arguments.add_argument("--levels", default="")
arguments.add_argument("root")
options = arguments.parse_args()

root = os.path.abspath(options.root)
include_dirs = [os.path.abspath(d) for dirs in options.include_dir for d in dirs.split(os.pathsep) if d]
levels = [level for level in options.levels.split(",") if level]


def part_of(path):
    return os.path.relpath(os.path.splitext(path)[0], root)


def found(folder, included):
    for where in [folder] + include_dirs:
        path = os.path.normpath(os.path.join(where, included))
        if os.path.isfile(path):
            return path
    return None


def level_of(part):
    folder = part.split(os.sep)[0] if os.sep in part else ""
    return levels.index(folder) if folder in levels else None


uses, faults = {}, []
for folder, _, files in sorted(os.walk(root)):
    for name in sorted(files):
        if not name.endswith((".h", ".cpp")):
            continue
        path = os.path.join(folder, name)
        part = part_of(path)
        targets = uses.setdefault(part, set())
        if levels and level_of(part) is None:
            faults.append(f"outside the levels {', '.join(levels)}: {os.path.relpath(path, root)}")
        with open(path, encoding="utf-8") as source:
            for included in re.findall(r'^\s*#\s*include\s+"([^"]+)"', source.read(), re.MULTILINE):
                target_path = found(folder, included)
                if target_path is None:
                    if not included.endswith(".moc"):
                        faults.append(f"not found: {os.path.relpath(path, root)} includes \"{included}\"")
                    continue
                if not target_path.startswith(root + os.sep):
                    continue
                target = part_of(target_path)
                if target == part:
                    continue
                targets.add(target)
                if levels and None not in (level_of(part), level_of(target)) and level_of(target) > level_of(part):
                    faults.append(f"upward: {os.path.relpath(path, root)} ({levels[level_of(part)]}) includes "
                                  f"{os.path.relpath(target_path, root)} ({levels[level_of(target)]})")

loops, done, order = [], set(), []


def visit(part, path):
    if part in path:
        loops.append(path[path.index(part):] + [part])
        return
    if part in done:
        return
    for target in sorted(uses.get(part, ())):
        visit(target, path + [part])
    done.add(part)
    order.append(part)


for part in sorted(uses):
    visit(part, [])
faults += ["loop: " + " -> ".join(loop) for loop in loops]
for fault in faults:
    print(fault)
if faults:
    print(f"0 passed, {len(faults)} failed")
    sys.exit(1)
print("used before users:", ", ".join(order))
print("1 passed, 0 failed")
