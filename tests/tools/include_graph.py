#!/usr/bin/python3
"""Checks that the files of a source tree use each other in one direction: no file pair
(name.h with name.cpp) reaches itself again through the quoted includes of the others.
Prints every loop it finds and fails, or prints the order of the parts and passes.

    include_graph.py DIRECTORY
"""
import os
import re
import sys

root = os.path.abspath(sys.argv[1])
uses = {}
for folder, _, files in os.walk(root):
    for name in files:
        if not name.endswith((".h", ".cpp")):
            continue
        path = os.path.join(folder, name)
        part = os.path.relpath(os.path.splitext(path)[0], root)
        targets = uses.setdefault(part, set())
        with open(path, encoding="utf-8") as source:
            for included in re.findall(r'^\s*#\s*include\s+"([^"]+)"', source.read(), re.MULTILINE):
                target = os.path.relpath(os.path.splitext(os.path.normpath(os.path.join(folder, included)))[0], root)
                if target != part:
                    targets.add(target)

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
for loop in loops:
    print("loop:", " -> ".join(loop))
if loops:
    print(f"0 passed, {len(loops)} failed")
    sys.exit(1)
print("used before users:", ", ".join(order))
print("1 passed, 0 failed")
