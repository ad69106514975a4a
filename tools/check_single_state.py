#!/usr/bin/env python3
"""Fails when a writable static object is defined in two of the program's binaries.

A layer linked statically into several shared libraries has a copy of its statics in each: a registry or a
guard that must exist once per process (the book guard's holds, the fold threads) would then exist once per
library, and a window of one library could release what the main window still holds. Every such layer is a
shared library of its own; this keeps it so.

usage: check_single_state.py <the lumaro executable> <build folder>
The program's binaries: the executable and every shared library and module the build made for it (those of
test programs, fixtures and benchmarks left out).
"""
import os
import subprocess
import sys

# Writable data: .bss, .data, and unique or weak objects (templates' and inline functions' statics).
WRITABLE = set("bBdDuVv")
# What the linker and the C++ runtime put into every shared object; read-only type descriptions.
BOILERPLATE_PREFIXES = ("vtable for ", "typeinfo for ", "typeinfo name for ", "VTT for ", "construction vtable",
                        "DW.ref.", "__", "_GLOBAL_OFFSET_TABLE_", "_DYNAMIC", "_edata", "_end", "completed.")
# Qt's own header objects: each library carries one by design (the version tag moc refers to).
QT_HEADER_OBJECTS = ("qt_version_tag_use",)
# Each file's own names (a top-level anonymous namespace: rcc's resource initialiser, a file's constants) and
# the standard library's template statics are no state shared by name. A layer's statics live in its own
# namespace, where they are checked.
PRIVATE_PREFIXES = ("(anonymous namespace)::", "std::", "__gnu_cxx::")


def program_binaries(executable, build):
    found = [executable]
    for folder, dirs, files in os.walk(build):
        rel = os.path.relpath(folder, build)
        parts = rel.split(os.sep)
        if any(p in ("tests", "testing", "bench", "CMakeFiles") or p.endswith("_autogen") for p in parts):
            dirs[:] = []
            continue
        found += [os.path.join(folder, f) for f in files if f.endswith(".so")]
    return sorted(set(found))


def writable_objects(binary):
    out = subprocess.run(["nm", "-C", "--defined-only", binary], check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        fields = line.split(" ", 2)
        if len(fields) < 3 or fields[1] not in WRITABLE:
            continue
        name = fields[2]
        name = name.removeprefix("guard variable for ")
        if name.startswith(BOILERPLATE_PREFIXES + PRIVATE_PREFIXES) or name in QT_HEADER_OBJECTS:
            continue
        names.add(name)
    return names


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    binaries = program_binaries(sys.argv[1], sys.argv[2])
    where = {}
    for b in binaries:
        for name in writable_objects(b):
            where.setdefault(name, []).append(os.path.relpath(b, sys.argv[2]))
    twice = {name: files for name, files in where.items() if len(files) > 1}
    for name in sorted(twice):
        print(f"{name}: in {', '.join(sorted(twice[name]))}")
    if twice:
        print(f"{len(twice)} writable statics are defined in more than one of the program's binaries: make the "
              "layer that defines them a shared library", file=sys.stderr)
        return 1
    print(f"{len(binaries)} binaries, no writable static twice")
    return 0


if __name__ == "__main__":
    sys.exit(main())
