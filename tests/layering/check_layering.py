#!/usr/bin/env python3
"""Checks the include graph of the source tree.

Usage: check_layering.py <source-dir>

A component is a header with its source file (store/database.h and
store/database.cpp). The check fails when
- a folder includes a folder it may not (lower folders never include higher
  ones),
- components include each other in a circle,
- a library's CMakeLists.txt does not link the library of a folder its
  files include, or links the library of a folder its files may not
  include.
It prints the folder-to-folder edges it found.
"""
import os
import re
import sys

# Which folders each folder's files may include, besides its own.
ALLOWED = {
    "base": set(),
    "calc": {"base"},
    "store": {"base"},
    "batch": {"base", "calc", "store"},
    "framework": {"base"},
    "res": {"base", "calc", "framework"},
    "ui": {"base", "calc", "store", "batch", "framework", "res"},
    "app": {"base", "calc", "store", "batch", "framework", "res", "ui"},
    # The windows' and the report's benches run them in process, as the tests do.
    "bench": {"base", "calc", "store", "batch", "framework", "res", "ui", "tests"},
    "tools": {"base", "calc", "res"},
    "tests": {"base", "calc", "store", "batch", "framework", "res", "ui", "app"},
}

# The library target of each folder that is a library.
LIBRARIES = {
    "base": "quorvel_base",
    "calc": "quorvel_calc",
    "store": "quorvel_store",
    "batch": "quorvel_batch",
    "framework": "quorvel_framework",
    "res": "quorvel_res",
    "ui": "quorvel_ui",
}
FOLDER_OF_LIBRARY = {library: folder for folder, library in LIBRARIES.items()}

# The folders whose CMakeLists.txt files must link the library of every
# folder their files include.
LINKING_FOLDERS = ["base", "calc", "store", "batch", "framework", "res", "ui", "app", "bench", "tools"]

SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def source_files(root):
    for folder in ALLOWED:
        for directory, subdirs, files in os.walk(os.path.join(root, folder)):
            subdirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(directory, name), root)


def resolve(root, including, included):
    """The included file relative to the root, or None (generated files)."""
    for candidate in (included, os.path.join(os.path.dirname(including), included)):
        if os.path.isfile(os.path.join(root, candidate)):
            return os.path.normpath(candidate)
    return None


def folder_of(path):
    return path.split(os.sep)[0]


def component_of(path):
    return os.path.splitext(path)[0]


def circles(edges):
    """The strongly connected groups of more than one component, each sorted."""
    index = {}
    low = {}
    stack = []
    on_stack = set()
    groups = []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for target in sorted(edges.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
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

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return groups


def linked_targets(root, folder):
    """Every quorvel_* target named in the folder's target_link_libraries calls."""
    targets = set()
    for directory, _, files in os.walk(os.path.join(root, folder)):
        if "CMakeLists.txt" in files:
            with open(os.path.join(directory, "CMakeLists.txt"), encoding="utf-8") as f:
                text = f.read()
            for call in re.findall(r"target_link_libraries\(([^)]*)\)", text):
                targets.update(re.findall(r"\bquorvel_\w+", call))
    return targets


def main():
    root = sys.argv[1]
    failures = []
    component_edges = {}
    folder_edges = {}
    for path in source_files(root):
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = f.read()
        for included in INCLUDE.findall(text):
            target = resolve(root, path, included)
            if target is None:
                continue
            source_folder, target_folder = folder_of(path), folder_of(target)
            if source_folder != target_folder:
                folder_edges.setdefault((source_folder, target_folder), path + " -> " + target)
                if target_folder not in ALLOWED[source_folder]:
                    failures.append(f"{path} includes {target}: "
                                    f"{source_folder}/ may not include {target_folder}/")
            if component_of(path) != component_of(target):
                component_edges.setdefault(component_of(path), set()).add(component_of(target))

    for group in circles(component_edges):
        failures.append("components include each other in a circle: " + ", ".join(group))

    for folder in LINKING_FOLDERS:
        linked = linked_targets(root, folder)
        for (source, target), example in sorted(folder_edges.items()):
            if source != folder or target not in LIBRARIES:
                continue
            if LIBRARIES[target] not in linked:
                failures.append(f"{folder}/CMakeLists.txt does not link {LIBRARIES[target]} ({example})")
        for library in sorted(linked):
            target = FOLDER_OF_LIBRARY.get(library)
            if target is not None and target != folder and target not in ALLOWED[folder]:
                failures.append(f"{folder}/CMakeLists.txt links {library}: "
                                f"{folder}/ may not stand on {target}/")

    for (source, target), example in sorted(folder_edges.items()):
        print(f"{source}/ -> {target}/   e.g. {example}")
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
