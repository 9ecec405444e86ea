#!/usr/bin/env python3
"""Fails when the engine names a game object in a string literal, or a benchmark includes past its layer.

    game_names.py SOURCE_DIR

The engine (src/platform) knows no game: no string literal of it is the name of a component type the game
registers (BARRICADE_COMPONENT in the game folders) or of a control of the level HUD; the game hands the
engine such names through its registrations (key shortcuts, sprites, benchmarks). Every name of the HUD list
must still be an object of the HUD prefab, so the list follows the content.

Benchmarks (bench/) include no SDL, GL or Bullet header and nothing of platform/desktop/ but its entry points
(the backend is a plugin the game binary loads); the engine's own benchmarks include no game header.
"""
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_boundary  # noqa: E402

HUD_PREFAB = "assets/prefabs/hud/level_hud.json"
# The HUD's controls and panels the game finds by name; plain words ("left", "close", "pause") are not listed:
# they are key and sprite names too.
HUD_CONTROLS = ["gas", "brake", "gear", "gearD", "gearDOn", "gearR", "gearROn", "steeringWheel", "steerLeft",
                "steerRight", "dragArea", "relaxArea", "Left_Steering", "Right_Steering", "Button_Control",
                "GamePlaypanel", "Setting_Panel", "LevelHud"]
# The engine's benchmarks: platform only.
ENGINE_BENCHES = {"bench/content_bench.cpp", "bench/engine_bench.cpp", "bench/physics_bench.cpp"}
# Engine files allowed to name a game type: (file, name). None.
EXCEPTIONS = set()

COMPONENT = re.compile(r"\bBARRICADE_COMPONENT(?:_DERIVED)?\(\s*(\w+)")
# Comments, raw strings, strings and character literals, in the order a compiler reads them.
TOKEN = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\((.*?)\)\1"|"((?:\\.|[^"\\\n])*)"|\'(?:\\.|[^\'\\\n])*\'',
                   re.S)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def game_components(root):
    names = set()
    for folder in include_boundary.GAME_FOLDERS:
        for path in include_boundary.sources(root, os.path.join("src", folder)):
            names.update(COMPONENT.findall(read(path)))
    for path in include_boundary.sources(root, "src/platform"):
        names.difference_update(COMPONENT.findall(read(path)))  # an engine type of the same name is the engine's
    return names


def hud_objects(root):
    names = set()

    def walk(node):
        if isinstance(node, dict):
            if isinstance(node.get("name"), str):
                names.add(node["name"])
            for v in node.values():
                walk(v)
        elif isinstance(node, list):
            for v in node:
                walk(v)

    with open(os.path.join(root, HUD_PREFAB), encoding="utf-8") as f:
        walk(json.load(f))
    return names


def literals(text):
    """(line number, text) of every ordinary string literal; comments and raw strings are skipped."""
    for m in TOKEN.finditer(text):
        if m.group(3) is not None:
            yield text.count("\n", 0, m.start()) + 1, m.group(3)


def bench_problems(root, src):
    problems = []
    for path in include_boundary.sources(root, "bench"):
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        for number, header in include_boundary.includes(path, src):
            why = include_boundary.engine_internal(header)
            if why and why.startswith("engine internal") and header.startswith("platform/desktop/"):
                if header != "platform/desktop/desktop_entry.h":
                    problems.append(f"{rel}:{number}: a benchmark includes {header} (the desktop plugin's own)")
            elif why and not why.startswith("engine internal"):
                problems.append(f"{rel}:{number}: a benchmark includes {header} ({why})")
            if rel in ENGINE_BENCHES and include_boundary.game_header(header):
                problems.append(f"{rel}:{number}: an engine benchmark includes game header {header}")
    return problems


def main():
    root = os.path.abspath(sys.argv[1])
    src = os.path.join(root, "src")
    problems = []
    components = game_components(root)
    if len(components) < 20:
        problems.append(f"only {len(components)} game component types found under {root}: wrong folder?")
    on_hud = hud_objects(root)
    for name in HUD_CONTROLS:
        if name not in on_hud:
            problems.append(f"{HUD_PREFAB} has no object named {name}: update the list in {os.path.basename(__file__)}")
    names = components | set(HUD_CONTROLS)
    checked = 0
    for path in include_boundary.sources(root, "src/platform"):
        checked += 1
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        for number, text in literals(read(path)):
            if text in names and (rel, text) not in EXCEPTIONS:
                kind = "control" if text in HUD_CONTROLS else "component type"
                problems.append(f"{rel}:{number}: the engine names the game's {kind} \"{text}\"")
    problems += bench_problems(root, src)
    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"{checked} engine files name none of the game's {len(names)} component types and controls; "
          "the benchmarks keep their layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
