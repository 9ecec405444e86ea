#!/usr/bin/env python3
"""Reruns a content generator into a temporary folder; fails on any difference from the committed files.

    generated_check.py SOURCE_DIR TOOL OWNED_FOLDER...

TOOL is a script under tools/ that takes --out DIR and writes files laid out as under assets/; every file it
writes must equal the committed one. An OWNED_FOLDER (relative to assets/) holds only what the tool writes, so
a committed file there that it no longer writes is a difference too. E.g. car_prefabs.py prefabs/cars (it also
writes the car materials), level_templates.py levels.
"""
import difflib
import os
import subprocess
import sys
import tempfile


def files_under(root):
    return sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs)


def main():
    source, tool, owned = sys.argv[1], sys.argv[2], sys.argv[3:]
    assets = os.path.join(source, "assets")
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, os.path.join(source, "tools", tool), "--out", out], cwd=source,
                       check=True)
        written = files_under(out)
        problems = []
        for folder in owned:
            for name in files_under(os.path.join(assets, folder)):
                if os.path.join(folder, name) not in written:
                    problems.append(f"assets/{folder}/{name}: committed but not written by the script")
        for rel in written:
            committed = os.path.join(assets, rel)
            with open(os.path.join(out, rel)) as f:
                fresh = f.read()
            if not os.path.exists(committed):
                problems.append(f"assets/{rel}: written by the script but not committed")
                continue
            with open(committed) as f:
                old = f.read()
            if old != fresh:
                diff = difflib.unified_diff(old.splitlines(), fresh.splitlines(), "committed/" + rel,
                                            "script/" + rel, lineterm="", n=1)
                problems.append("\n".join(list(diff)[:40]))
    if problems:
        print(f"tools/{tool} disagrees with the committed assets (rerun it and commit):")
        for p in problems:
            print(p)
        return 1
    print(f"{len(written)} files match tools/{tool}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
