#!/usr/bin/env python3
"""Fails when the engine includes a game header, or game code includes an engine-internal header.

    include_boundary.py SOURCE_DIR

The engine is src/platform. Game code is the game folders under src and apps/; it talks to the engine through
its public headers only: no Bullet, SDL or GL, nothing from platform/desktop (but the entry points for
apps/barricade/main.cpp and the plugin loader beside it), no physics world internals, no content loader
internals.
"""
import os
import re
import sys

GAME_FOLDERS = ["state", "level", "vehicle", "controls", "cameras", "menus", "ads", "analytics", "diagnostics"]
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# The engine headers game code may include from folders that also hold internals.
PUBLIC_IN = {
    "platform/physics/": {"platform/physics/physics.h"},
    "platform/content/": {"platform/content/assets.h", "platform/content/reflect.h"},
    "platform/desktop/": set(),
}
# One file may include one internal header.
EXCEPTIONS = {("apps/barricade/main.cpp", "platform/desktop/desktop_entry.h"),
              ("apps/barricade/desktop_plugin.cpp", "platform/desktop/desktop_entry.h")}


def engine_internal(header):
    """Why game code may not include `header`, or None."""
    base = header.rsplit("/", 1)[-1]
    if header.startswith("Bullet") or base.startswith("bt"):
        return "Bullet"
    if header.startswith("SDL") or base.startswith("SDL"):
        return "SDL"
    if header.startswith(("GL/", "GLES", "EGL/", "KHR/", "glad")) or base in ("gl.h", "glext.h", "glcorearb.h"):
        return "GL"
    for folder, public in PUBLIC_IN.items():
        if header.startswith(folder) and header not in public:
            return "engine internal (" + folder + ")"
    return None


def game_header(header):
    return header.split("/", 1)[0] in GAME_FOLDERS and "/" in header


def sources(root, folder):
    top = os.path.join(root, folder)
    for d, _, files in os.walk(top):
        for f in sorted(files):
            if f.endswith(SOURCE_SUFFIXES):
                yield os.path.join(d, f)


def includes(path, src):
    """(line number, header as seen from src/) for every include; quoted names next to the file resolve there."""
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            header = m.group(2)
            if m.group(1) == '"':
                beside = os.path.join(os.path.dirname(path), header)
                if os.path.exists(beside) and os.path.commonpath([src, os.path.abspath(beside)]) == src:
                    header = os.path.relpath(os.path.abspath(beside), src).replace(os.sep, "/")
            yield number, header


def main():
    root = os.path.abspath(sys.argv[1])
    src = os.path.join(root, "src")
    problems = []
    checked = 0
    for path in sources(root, "src/platform"):
        checked += 1
        for number, header in includes(path, src):
            if game_header(header):
                problems.append(f"{os.path.relpath(path, root)}:{number}: the engine includes game header {header}")
    game = [os.path.join("src", g) for g in GAME_FOLDERS] + ["apps"]
    for folder in game:
        for path in sources(root, folder):
            checked += 1
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            for number, header in includes(path, src):
                why = engine_internal(header)
                if why and (rel, header) not in EXCEPTIONS:
                    problems.append(f"{rel}:{number}: game code includes {header} ({why})")
    if checked < 20:
        problems.append(f"only {checked} source files found under {root}: wrong folder?")
    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"{checked} files keep the include boundary")
    return 0


if __name__ == "__main__":
    sys.exit(main())
