#!/usr/bin/env python3
"""Reruns tools/level_templates.py into a temporary folder; fails on any difference from the committed levels.

    level_templates_check.py SOURCE_DIR
"""
import difflib
import os
import subprocess
import sys
import tempfile


def main():
    source = sys.argv[1]
    committed_dir = os.path.join(source, "assets", "levels")
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, os.path.join(source, "tools", "level_templates.py"), "--out", out],
                       cwd=source, check=True)
        written = sorted(os.listdir(os.path.join(out, "levels")))
        problems = []
        for name in sorted(os.listdir(committed_dir)):
            if name not in written:
                problems.append(f"assets/levels/{name}: committed but not written by the script")
        for name in written:
            committed = os.path.join(committed_dir, name)
            with open(os.path.join(out, "levels", name)) as f:
                fresh = f.read()
            if not os.path.exists(committed):
                problems.append(f"assets/levels/{name}: written by the script but not committed")
                continue
            with open(committed) as f:
                old = f.read()
            if old != fresh:
                diff = difflib.unified_diff(old.splitlines(), fresh.splitlines(), "committed/" + name,
                                            "script/" + name, lineterm="", n=1)
                problems.append("\n".join(list(diff)[:40]))
    if problems:
        print("tools/level_templates.py disagrees with the committed levels (rerun it and commit):")
        for p in problems:
            print(p)
        return 1
    print(f"{len(written)} levels match")
    return 0


if __name__ == "__main__":
    sys.exit(main())
