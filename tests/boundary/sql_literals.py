#!/usr/bin/env python3
"""Fails when SQL text in the sources is built from values instead of binding them.

    sql_literals.py SOURCE_DIR

Every statement the game hands SQLite (sqlite3_exec, sqlite3_prepare*, the stores' exec helpers and their
Statement class) takes its SQL as string literals, a constant made of literals, or a choice between literals;
values always go in through sqlite3_bind_*. Text joined with + or made by std::string / to_string / c_str()
in the SQL argument is reported with its file and line.
"""
import os
import re
import sys

CALL = re.compile(r"\b(sqlite3_exec|sqlite3_prepare(?:_v2|_v3)?|exec|Statement\s+\w+)\s*\(")
# The SQL is the second argument of each of these.
BUILT = re.compile(r"\+|std::string|to_string|c_str\s*\(|\.data\s*\(|format\s*\(|printf")
# Names that stand for literal SQL: the helpers' own parameter, the schema constant, a literal choice.
ALLOWED_NAMES = {"sql", "kSchema", "readOnly"}
STRING = re.compile(r'"(?:\\.|[^"\\])*"')


def arguments(text, start):
    """The top-level arguments of the call whose '(' is at text[start - 1]."""
    depth, args, current, i = 0, [], "", start
    while i < len(text):
        c = text[i]
        if c == '"':
            m = STRING.match(text, i)
            if m:
                current += m.group(0)
                i = m.end()
                continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                args.append(current.strip())
                return args
            depth -= 1
        elif c == "," and depth == 0:
            args.append(current.strip())
            current = ""
            i += 1
            continue
        current += c
        i += 1
    return args


def problem(sql):
    bare = STRING.sub('""', sql)
    if BUILT.search(bare):
        return "built from values"
    names = set(re.findall(r"[A-Za-z_]\w*", bare))
    unknown = names - ALLOWED_NAMES
    if unknown:
        return "not a literal (" + ", ".join(sorted(unknown)) + ")"
    return None


def main():
    root = sys.argv[1]
    failures, calls = [], 0
    for base in ("src", "apps"):
        for folder, _, files in os.walk(os.path.join(root, base)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                text = open(path, encoding="utf-8").read()
                if "sqlite3" not in text:
                    continue
                for m in CALL.finditer(text):
                    args = arguments(text, m.end())
                    if len(args) < 2 or m.group(1).startswith("Statement") and args[1].startswith("const char"):
                        continue  # a declaration, not a call
                    if args[0].startswith(("sqlite3*", "sqlite3 *")):
                        continue  # the helper's own definition
                    calls += 1
                    why = problem(args[1])
                    if why:
                        line = text.count("\n", 0, m.start()) + 1
                        failures.append(f"{os.path.relpath(path, root)}:{line}: SQL {why}: {args[1]}")
    for f in failures:
        print(f)
    if calls == 0:
        print("no SQL calls found: the check is looking in the wrong place")
        return 1
    print(f"{calls} SQL calls checked, {len(failures)} built from values")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
