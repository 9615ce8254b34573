#!/usr/bin/env python3
"""Holds the folders' dependencies to the arrows of the design, in both directions.

For each folder of the program, the headers its files include and the libraries its
CMakeLists.txt links must belong to the folder itself or to a folder its arrows point to;
an arrow that nothing uses any more fails too, so the list stays the truth. The engine sees
only the named platform headers, and nothing outside shell/ includes a Qt header.

Usage: include_arrows.py SOURCE_ROOT
"""

import pathlib
import re
import sys

# Folder -> the folders it may use.
ARROWS = {
    "shell": {"commands", "settings", "engine", "platform"},
    "commands": {"engine", "settings", "platform"},
    "settings": {"platform"},
    "cli": {"engine", "platform"},
    "lib": {"engine", "platform"},
    "engine": {"platform"},
    "platform": set(),
}

# The platform headers the engine may include: the file reader it reads through, and the code
# pages the name operations step characters in.
ENGINE_PLATFORM_HEADERS = {"platform/file_reader.h", "platform/code_page.h"}

# The library target each folder builds.
LIBRARIES = {
    "qorvinta_platform": "platform",
    "qorvinta_engine": "engine",
    "qorvinta_settings": "settings",
    "qorvinta_commands": "commands",
    "qorvinta_cli": "cli",
    "qorvinta_library": "lib",
    "qorvinta_shell": "shell",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)
LINK = re.compile(r"target_link_libraries\s*\(([^)]*)\)", re.DOTALL)
QT_HEADER = re.compile(r"^Q[A-Za-z]*$|^Qt[A-Za-z]*/")
SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cpp"}


def main(root: pathlib.Path) -> int:
    faults = []
    used = {folder: set() for folder in ARROWS}
    for folder in ARROWS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES:
                continue
            where = path.relative_to(root)
            for header in INCLUDE.findall(path.read_text(encoding="utf-8")):
                if QT_HEADER.match(header) and folder != "shell":
                    faults.append(f"{where}: includes the Qt header <{header}>")
                target = header.split("/", 1)[0] if "/" in header else None
                if target not in ARROWS or target == folder:
                    continue
                used[folder].add(target)
                if target not in ARROWS[folder]:
                    faults.append(f"{where}: {folder} -> {target} ({header}) is no arrow")
                elif folder == "engine" and header not in ENGINE_PLATFORM_HEADERS:
                    faults.append(f"{where}: the engine sees no {header}")
        cmake = root / folder / "CMakeLists.txt"
        for arguments in LINK.findall(cmake.read_text(encoding="utf-8")):
            for word in arguments.split():
                target = LIBRARIES.get(word)
                if target is None or target == folder:
                    continue
                used[folder].add(target)
                if target not in ARROWS[folder]:
                    faults.append(f"{cmake.relative_to(root)}: links {word}, {folder} -> {target}")
    for folder, targets in ARROWS.items():
        for target in sorted(targets - used[folder]):
            faults.append(f"{folder} -> {target} is an arrow that nothing uses")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(pathlib.Path(sys.argv[1])))
