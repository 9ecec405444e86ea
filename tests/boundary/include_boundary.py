#!/usr/bin/env python3
"""Fails when the engine includes a game header, an engine folder includes one above it (or the engine folders
include each other in a cycle), or game code includes an engine-internal header.

    include_boundary.py SOURCE_DIR

The engine is src/platform. Game code is the game folders under src and apps/; it talks to the engine through
its public headers only: no Bullet, SDL or GL, nothing from platform/desktop (but the entry points for
apps/barricade/main.cpp and the plugin loader beside it), no physics world internals, no content loader
internals. The engine folders are layered as ENGINE_LAYERS says; docs/engine.md shows the same table.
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
# Which engine folders (under src/platform) each engine folder may include, bottom layer first.
ENGINE_LAYERS = {
    "services": set(),
    "core": {"services"},
    "content": {"services", "core"},
    "render": {"services", "core", "content"},
    "input": {"services", "core"},
    "audio": {"services", "core", "content"},
    "ui": {"services", "core", "content", "input"},
    "physics": {"services", "core", "content", "render"},
    "sdk": {"services", "core", "ui"},
    "runtime": {"services", "core", "content", "render", "input", "audio", "ui", "physics", "sdk"},
    "automation": {"services", "core", "content", "render", "input", "audio", "ui", "physics", "sdk", "runtime"},
    "desktop": {"services", "core", "content", "render", "input", "audio", "ui", "physics", "sdk", "runtime"},
}
# Edges against the layering that are known and not yet gone, with the reason; none may be added.
KNOWN_UPWARD = {
    ("core", "content"): "the engine builds scenes and prefabs with the content loader and its registry",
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


def engine_edges(root, src):
    """{(from folder, to folder): first "file:line"} for every include of one engine folder by another."""
    edges = {}
    top = os.path.join(root, "src", "platform")
    for path in sources(root, "src/platform"):
        here = os.path.relpath(path, top).split(os.sep)[0]
        for number, header in includes(path, src):
            parts = header.split("/")
            if len(parts) > 2 and parts[0] == "platform" and parts[1] != here:
                edges.setdefault((here, parts[1]), f"{os.path.relpath(path, root)}:{number}")
    return edges


def find_cycle(edges):
    """One cycle of folders in `edges` as a list ending where it starts, or None."""
    graph = {}
    for a, b in sorted(edges):
        graph.setdefault(a, []).append(b)
    state = {}

    def visit(node, path):
        state[node] = "open"
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt, path + [nxt])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def layering_problems(edges, folders):
    """What in `edges` (see engine_edges) breaks ENGINE_LAYERS; `folders` are the engine folders there are."""
    problems = []
    for folder in sorted(set(folders) - set(ENGINE_LAYERS)):
        problems.append(f"src/platform/{folder}: engine folder missing from ENGINE_LAYERS")
    for (a, b), where in sorted(edges.items()):
        if b not in ENGINE_LAYERS.get(a, set()) and (a, b) not in KNOWN_UPWARD:
            problems.append(f"{where}: engine folder {a} includes {b}, which is not below it")
    allowed = {(a, b) for a, bs in ENGINE_LAYERS.items() for b in bs}
    known = {e: w for e, w in edges.items() if e not in KNOWN_UPWARD}
    for name, graph in (("ENGINE_LAYERS", allowed), ("the engine folders' includes", known)):
        cycle = find_cycle(graph)
        if cycle:
            problems.append(f"{name} have a cycle: {' -> '.join(cycle)}")
    return problems


def check_layering_catches_faults():
    """The layering check itself: a core file including ui, or two folders including each other, must fail."""
    planted = [({("core", "ui"): "core/x.cpp:1"}, "core includes ui"),
               ({("ui", "sdk"): "ui/x.cpp:1", ("sdk", "ui"): "sdk/y.h:1"}, "ui and sdk include each other"),
               ({("core", "services"): "core/x.cpp:1", ("core", "content"): "core/y.cpp:1"}, None)]
    folders = list(ENGINE_LAYERS)
    for edges, fault in planted:
        if bool(layering_problems(edges, folders)) != bool(fault):
            return [f"the layering check {'misses' if fault else 'wrongly flags'}: {fault or edges}"]
    return []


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
    platform = os.path.join(root, "src", "platform")
    folders = [d for d in os.listdir(platform) if os.path.isdir(os.path.join(platform, d))] if os.path.isdir(
        platform) else []
    problems += check_layering_catches_faults()
    problems += layering_problems(engine_edges(root, src), folders)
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
    print(f"{checked} files keep the include boundary and the engine folders' layering")
    return 0


if __name__ == "__main__":
    sys.exit(main())
