#!/usr/bin/env python3
"""Reruns tools/car_prefabs.py into a temporary folder; fails on any difference from the committed files.

    car_prefabs_check.py SOURCE_DIR
"""
import difflib
import os
import subprocess
import sys
import tempfile


def files_under(root):
    return sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs)


def main():
    source = sys.argv[1]
    assets = os.path.join(source, "assets")
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, os.path.join(source, "tools", "car_prefabs.py"), "--out", out],
                       cwd=source, check=True)
        written = files_under(out)
        problems = []
        # A committed car the script no longer writes is a difference too.
        for name in files_under(os.path.join(assets, "prefabs", "cars")):
            if os.path.join("prefabs", "cars", name) not in written:
                problems.append(f"assets/prefabs/cars/{name}: committed but not written by the script")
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
        print("tools/car_prefabs.py disagrees with the committed assets (rerun it and commit):")
        for p in problems:
            print(p)
        return 1
    print(f"{len(written)} files match")
    return 0


if __name__ == "__main__":
    sys.exit(main())
