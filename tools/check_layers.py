#!/usr/bin/python3
"""Checks the layers of the source tree: the floors, the peers and the header names.

    check_layers.py SOURCE_ROOT

Prints one line per finding and exits 1 when there is any, 0 when the tree keeps the rules:
- an include runs only down or sideways on the floors below, never back up;
- a deliverable (lm_x/) includes another only through its public header lm_y/lm_y.h (or the export header
  that one includes), in its tests and test fixtures too; its own tests may include its internals;
- every include names its folder from the source root;
- bench/, tools/ and cmake/ stand aside: they may include any floor, no floor includes them;
- no two headers share a file name (headers of tests/ and testing/ folders aside).
Folders holding a CMakeCache.txt (build trees) and hidden folders are not read.
"""

import os
import re
import sys

# The floors, bottom up. A folder may include its own floor and those below it.
FLOORS = [
    {"platform"},
    {"webloomlib", "webloom"},  # the page editor's channel, bridge and program, beside the platform
    {"addressbook"},
    {"substitution"},
    {"windowparts"},
    {"lm_*"},  # the deliverables, peers of one another
    {"lumaro"},
]
ASIDE = {"bench", "tools", "cmake"}
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def is_deliverable(folder):
    return folder.startswith("lm_")


def floor_of(folder):
    """The floor's index, or None for a folder on no floor."""
    for index, floor in enumerate(FLOORS):
        if folder in floor or ("lm_*" in floor and is_deliverable(folder)):
            return index
    return None


def is_public_header(include):
    """lm_y/lm_y.h, or the export header lm_y/lm_y_export.h that it includes."""
    parts = include.split("/")
    return len(parts) == 2 and parts[1] in (parts[0] + ".h", parts[0] + "_export.h")


def source_files(root):
    """The sources under root as paths relative to it, with '/' separators."""
    for here, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs
                         if not d.startswith(".") and not os.path.exists(os.path.join(here, d, "CMakeCache.txt")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(here, name), root).replace(os.sep, "/")


def include_findings(path, text):
    folder = path.split("/")[0]
    findings = []
    for include in INCLUDE.findall(text):
        where = f"{path}: \"{include}\""
        if "/" not in include:
            findings.append(f"{where}: an include names its folder from the source root")
            continue
        target = include.split("/")[0]
        if target == folder:
            continue
        if target in ASIDE:
            if folder not in ASIDE:
                findings.append(f"{where}: {target}/ stands aside; no floor includes it")
            continue
        target_floor = floor_of(target)
        if target_floor is None:
            findings.append(f"{where}: {target}/ is on no floor (tools/check_layers.py lists the floors)")
            continue
        if folder in ASIDE:
            continue
        if target_floor > floor_of(folder):
            findings.append(f"{where}: runs back up from {folder}/ to {target}/")
        elif is_deliverable(folder) and is_deliverable(target) and not is_public_header(include):
            findings.append(f"{where}: reaches inside {target}/; a deliverable uses another only through "
                            f"{target}/{target}.h")
    return findings


def header_name_findings(headers):
    by_name = {}
    for path in headers:
        parts = path.split("/")
        if "tests" in parts[:-1] or "testing" in parts[:-1]:
            continue
        by_name.setdefault(parts[-1], []).append(path)
    return [f"header name {name} used twice: {', '.join(paths)}"
            for name, paths in sorted(by_name.items()) if len(paths) > 1]


def findings(root):
    found = []
    headers = []
    unplaced = set()
    for path in source_files(root):
        folder = path.split("/")[0]
        if "/" not in path:
            found.append(f"{path}: a source file at the root is on no floor")
            continue
        if folder not in ASIDE and floor_of(folder) is None:
            if folder not in unplaced:
                found.append(f"{folder}/: holds sources but is on no floor (tools/check_layers.py lists the floors)")
            unplaced.add(folder)
            continue
        if path.endswith((".h", ".hpp")):
            headers.append(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            found.extend(include_findings(path, f.read()))
    return found + header_name_findings(headers)


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = findings(argv[1])
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} finding(s): see tools/README.md for the layers", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
