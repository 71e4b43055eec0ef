#!/usr/bin/env python3
"""Checks that the sources keep their layers: reads every #include of the
program's folders and fails, naming the file and the include, when

  - a layer includes a higher one (core < store < marketdata < engine <
    analysis; a layer's ui/ folder ranks with its layer),
  - a library layer includes a view (any ui/ folder, app/ or editors/) or Qt,
  - the command-line tool includes a view or Qt.

Usage: check_includes.py SOURCE_DIR
"""
import pathlib
import re
import sys

LAYERS = ["core", "store", "marketdata", "engine", "analysis"]
VIEWS = ("app", "editors")
SOURCE_ENDINGS = {".h", ".hpp", ".cpp"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Qt's own headers: <QWidget>, <QtCharts/QChart>, <qglobal.h>.
QT_HEADER = re.compile(r"^(Q[A-Za-z0-9]*(/.*)?|q[a-z0-9_]*\.h)$")


def is_view(include):
    parts = include.split("/")
    return parts[0] in VIEWS or "ui" in parts[:-1]


def problems_of(root, path):
    """(line number, include, why) for every include the file may not have."""
    parts = path.relative_to(root).parts
    top = parts[0]
    is_library = top in LAYERS and parts[1] != "ui"
    found = []
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        include = match.group(2)
        if match.group(1) == "<":
            if QT_HEADER.match(include) and (is_library or top == "cli"):
                found.append((number, f"<{include}>", "Qt outside the views"))
            continue
        target = include.split("/")[0]
        if top in LAYERS and target in LAYERS and LAYERS.index(target) > LAYERS.index(top):
            found.append((number, f'"{include}"', f"{top} is below {target}"))
        elif (is_library or top == "cli") and is_view(include):
            found.append((number, f'"{include}"', f"{top} may not see the views"))
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = pathlib.Path(sys.argv[1]).resolve()
    checked = 0
    failures = []
    for folder in LAYERS + ["cli"]:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SOURCE_ENDINGS or not path.is_file():
                continue
            checked += 1
            for number, include, why in problems_of(root, path):
                failures.append(f"{path.relative_to(root)}:{number}: #include {include}: {why}")
    if checked == 0:
        print(f"no sources found below {root}", file=sys.stderr)
        return 1
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        print(f"{len(failures)} include(s) break the layers ({checked} files read)", file=sys.stderr)
        return 1
    print(f"layers kept ({checked} files read)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
