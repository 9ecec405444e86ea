#!/usr/bin/env python3
"""Draws a report of level runs as a chart: game time per car and each level's difficulty, by level number.

    tools/levelplot.py REPORT.tsv CHART.png

The report is tab separated with a header naming at least the columns
    level  car  outcome  game_seconds  wall_seconds  difficulty
one row per level and car; the outcome is "won", "failed ..." or "unfinished". Other tools import it:
    sys.path.insert(0, TOOLS_FOLDER); import levelplot; levelplot.plot_report(tsv_path, png_path)
Won runs are dots in the car's colour, joined from level to level; failed runs are red crosses and unfinished
ones red rings (at the top of the chart when the row has no time).
"""
import csv
import math
import os
import sys

if __name__ == "__main__":
    sys.dont_write_bytecode = True  # no __pycache__ in the tools folder
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import raster  # noqa: E402

COLUMNS = ("level", "car", "outcome", "game_seconds", "wall_seconds", "difficulty")
WIDTH, HEIGHT = 1600, 900
LEFT, RIGHT = 120, 1560
TIME_TOP, TIME_BOTTOM = 110, 540
DIFF_TOP, DIFF_BOTTOM = 600, 800

PAPER = (255, 255, 255)
INK = (30, 32, 36)
GRID = (225, 228, 232)
FRAME = (120, 124, 130)
FAILED = (220, 20, 20)
DIFFICULTY = (60, 70, 90)
CAR_COLOURS = [(31, 119, 180), (44, 160, 44), (255, 127, 14), (148, 103, 189), (23, 190, 207), (140, 86, 75),
               (227, 119, 194), (127, 127, 127), (188, 189, 34)]
# The level axis ends at the first of these that holds every level in the report.
LEVEL_SPANS = (10, 20, 40, 80, 160, 280, 560)


def _number(text):
    try:
        value = float(text)
    except (TypeError, ValueError):
        return None
    return value if math.isfinite(value) else None


def read_report(tsv_path):
    """The report's rows as dicts with level (int), car (str), outcome and the numbers (float or None)."""
    with open(tsv_path, newline="") as f:
        reader = csv.DictReader(f, delimiter="\t")
        missing = [c for c in COLUMNS if c not in (reader.fieldnames or [])]
        if missing:
            raise ValueError(f"{tsv_path}: the header lacks column(s) {', '.join(missing)}")
        rows = []
        for line, row in enumerate(reader, start=2):
            level = _number(row["level"])
            if level is None or level < 1:
                print(f"levelplot: {tsv_path}:{line}: no level number, row skipped", file=sys.stderr)
                continue
            rows.append({"level": int(level), "car": (row["car"] or "").strip(),
                         "outcome": (row["outcome"] or "").strip(),
                         "game_seconds": _number(row["game_seconds"]),
                         "wall_seconds": _number(row["wall_seconds"]),
                         "difficulty": _number(row["difficulty"])})
    return rows


def nice_step(span, count):
    """A 1, 2 or 5 times a power of ten that cuts span into about count steps."""
    if span <= 0:
        return 1
    raw = span / count
    power = 10 ** math.floor(math.log10(raw))
    for m in (1, 2, 5, 10):
        if m * power >= raw:
            return m * power
    return 10 * power


def _label(value):
    return f"{value:g}" if abs(value) < 1e6 else f"{value:.3g}"


def _car_key(car):
    return (0, int(car), "") if car.lstrip("-").isdigit() else (1, 0, car)


def plot_report(tsv_path, png_path):
    """Reads the TSV report at tsv_path and writes its chart, a PNG, to png_path."""
    rows = read_report(tsv_path)
    canvas = raster.Canvas(WIDTH, HEIGHT, PAPER)
    cars = sorted({r["car"] for r in rows}, key=_car_key)
    colour = {car: CAR_COLOURS[i % len(CAR_COLOURS)] for i, car in enumerate(cars)}
    last_level = max((r["level"] for r in rows), default=1)
    span = next((s for s in LEVEL_SPANS if s >= last_level), last_level)

    won = sum(1 for r in rows if r["outcome"] == "won")
    failed = sum(1 for r in rows if r["outcome"].startswith("failed"))
    unfinished = len(rows) - won - failed
    wall = sum(r["wall_seconds"] or 0 for r in rows)
    levels = sorted({r["level"] for r in rows})
    canvas.text(LEFT, 16, "LEVEL RUNS  " + os.path.basename(tsv_path), INK, 3)
    summary = f"{len(levels)} LEVELS, {len(rows)} RUNS: {won} WON, {failed} FAILED, {unfinished} UNFINISHED"
    canvas.text(LEFT, 48, summary + f"   WALL TIME {wall:.0f} S", INK, 2)

    def x_of(level, offset=0.0):
        return LEFT + (level - 0.5 + offset) / span * (RIGHT - LEFT)

    # Several cars on one level sit side by side while there is room.
    slot = min(0.6 / max(1, len(cars)), 8.0 / ((RIGHT - LEFT) / span))
    shift = {car: (i - (len(cars) - 1) / 2) * slot for i, car in enumerate(cars)}

    # Game time panel.
    times = [r["game_seconds"] for r in rows if r["game_seconds"] is not None]
    top_time = max(times, default=1.0) or 1.0
    t_step = nice_step(top_time, 8)
    t_max = math.ceil(top_time / t_step) * t_step
    if t_max <= top_time:
        t_max += t_step

    def y_time(t):
        return TIME_BOTTOM - min(t, t_max) / t_max * (TIME_BOTTOM - TIME_TOP)

    _axes(canvas, TIME_TOP, TIME_BOTTOM, 0, t_max, t_step, y_time, span, x_of, "GAME SECONDS", False)
    dot = 3.0 if (RIGHT - LEFT) / span >= 6 else 2.0
    for car in cars:
        runs = sorted((r for r in rows if r["car"] == car and r["outcome"] == "won"
                       and r["game_seconds"] is not None), key=lambda r: r["level"])
        points = [(x_of(r["level"], shift[car]), y_time(r["game_seconds"])) for r in runs]
        for (a, b), (ra, rb) in zip(zip(points, points[1:]), zip(runs, runs[1:])):
            if rb["level"] == ra["level"] + 1:
                canvas.line(a[0], a[1], b[0], b[1], colour[car], 1.2)
        for x, y in points:
            canvas.disc(x, y, dot, colour[car])
    for r in rows:
        if r["outcome"] == "won":
            continue
        x = x_of(r["level"], shift[r["car"]])
        y = y_time(r["game_seconds"]) if r["game_seconds"] is not None else TIME_TOP + 6
        if r["outcome"].startswith("failed"):
            _cross(canvas, x, y, 5, FAILED)
        else:
            canvas.ring(x, y, 4.5, FAILED, 2.0)

    # Difficulty panel: one value a level (the highest given).
    difficulty = {}
    for r in rows:
        if r["difficulty"] is not None:
            difficulty[r["level"]] = max(difficulty.get(r["level"], r["difficulty"]), r["difficulty"])
    d_top = max(difficulty.values(), default=1.0) or 1.0
    d_step = nice_step(d_top, 4)
    d_max = math.ceil(d_top / d_step) * d_step
    if d_max <= d_top:
        d_max += d_step

    def y_diff(d):
        return DIFF_BOTTOM - max(0.0, min(d, d_max)) / d_max * (DIFF_BOTTOM - DIFF_TOP)

    _axes(canvas, DIFF_TOP, DIFF_BOTTOM, 0, d_max, d_step, y_diff, span, x_of, "DIFFICULTY", True)
    dpoints = [(x_of(n), y_diff(d)) for n, d in sorted(difficulty.items())]
    canvas.polyline(dpoints, DIFFICULTY, 1.5)
    for x, y in dpoints:
        canvas.disc(x, y, dot, DIFFICULTY)
    if not rows:
        canvas.text((LEFT + RIGHT) // 2 - 60, (TIME_TOP + TIME_BOTTOM) // 2, "NO RUNS", FRAME, 3)

    _legend(canvas, cars, colour)
    canvas.save(png_path)


def _axes(canvas, top, bottom, lo, hi, step, y_of, span, x_of, title, level_labels):
    canvas.rect(LEFT, top, RIGHT, bottom, PAPER)
    value = lo
    while value <= hi + step * 1e-9:
        y = round(y_of(value))
        canvas.rect(LEFT, y, RIGHT, y + 1, GRID)
        canvas.rect(LEFT - 6, y, LEFT, y + 1, FRAME)
        label = _label(round(value, 9))
        canvas.text(LEFT - 10 - raster.text_width(label, 2), y - 7, label, INK, 2)
        value += step
    x_step = max(1, int(nice_step(span, 14)))
    ticks = ([1] if x_step >= 5 else []) + list(range(x_step, span + 1, x_step))
    for level in ticks:
        x = round(x_of(level))
        canvas.rect(x, top, x + 1, bottom, GRID)
        canvas.rect(x, bottom, x + 1, bottom + 6, FRAME)
        if level_labels:
            label = str(level)
            canvas.text(x - raster.text_width(label, 2) // 2, bottom + 10, label, INK, 2)
    canvas.frame(LEFT, top, RIGHT + 1, bottom + 1, FRAME)
    canvas.text_vertical(LEFT - 104, (top + bottom) // 2 + raster.text_width(title, 2) // 2, title, INK, 2)
    if level_labels:
        canvas.text((LEFT + RIGHT) // 2 - raster.text_width("LEVEL", 2) // 2, bottom + 34, "LEVEL", INK, 2)


def _cross(canvas, x, y, size, colour):
    canvas.line(x - size, y - size, x + size, y + size, colour, 2.2)
    canvas.line(x - size, y + size, x + size, y - size, colour, 2.2)


def _legend(canvas, cars, colour):
    entries = [(f"CAR {car}", "car", colour[car]) for car in cars]
    entries += [("FAILED", "failed", FAILED), ("UNFINISHED", "unfinished", FAILED),
                ("DIFFICULTY", "difficulty", DIFFICULTY)]
    y = 82
    widths = [24 + raster.text_width(label, 2) + 22 for label, _, _ in entries]
    x = RIGHT - sum(widths)
    for (label, kind, c), w in zip(entries, widths):
        cx, cy = x + 8, y + 7
        if kind == "car":
            canvas.line(cx - 8, cy, cx + 8, cy, c, 1.2)
            canvas.disc(cx, cy, 3.5, c)
        elif kind == "failed":
            _cross(canvas, cx, cy, 5, c)
        elif kind == "unfinished":
            canvas.ring(cx, cy, 4.5, c, 2.0)
        else:
            canvas.line(cx - 8, cy, cx + 8, cy, c, 1.5)
            canvas.disc(cx, cy, 3, c)
        canvas.text(x + 24, y, label, INK, 2)
        x += w


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    try:
        plot_report(argv[1], argv[2])
    except (OSError, ValueError) as e:
        print(f"levelplot: {e}", file=sys.stderr)
        return 1
    print(argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
