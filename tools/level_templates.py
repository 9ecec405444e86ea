#!/usr/bin/env python3
"""Writes the level templates assets/levels/level01.json .. level12.json from the course plans below.

A plan is a list of steps that lay the course from the start, like a pen: straights, ramps, corners on a
plaza, a turntable (turns right), a lift (goes up), barriers, bombs and the finish. The script places the road
pieces (assets/prefabs/road), the props, the scenery around the course and the hidden driving line the
autopilot follows. Everything is planned in metres at car size; a level the game shrinks (8 to 30 are built at
0.4) is written that much larger, so it plays at car size. Run from the repository root:
    tools/level_templates.py
or write under another assets folder (the tests compare that with the committed files):
    tools/level_templates.py --out /tmp/assets
"""
import argparse
import json
import math
import os
import random

OUT = "assets"
ROAD_WIDTH = 6.0
WALL = 0.35
PLAZA = 14.0
BARRIER_SCALE = 1.3  # the barrier props span 4.6 m; the road is 6 m
BOMB_SIDE = 1.4  # bombs sit this far from the centre line; the line passes on the other side
LINE_SIDE = 1.2
BOMB_SCALE = 1.25
HOLD = 5.5  # the car waits this far before a barrier
# The lift's deck is lengthened and its trigger moved to the far end of the deck, so the lift holds a car only
# once the whole car is on the deck, whichever car it is.
LIFT_STRETCH = 1.3
LIFT_TRIGGER = {"center": [0, 1.2, 2.1], "size": [3, 2, 1.0]}


def level_scale(n):
    """The uniform scale the level controller gives level n."""
    if n <= 7:
        return 1.0
    if n <= 30:
        return 0.4
    if n <= 80:
        return 0.5
    return 0.425


def read_prefab(path):
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "prefabs", path + ".json")) as f:
        return json.load(f)["root"]


def find_path(node, match, prefix=""):
    """The path below `node` of the first object for which match(object) holds."""
    for child in node.get("children", []):
        here = prefix + child.get("name", "")
        if match(child):
            return here
        deeper = find_path(child, match, here + "/")
        if deeper:
            return deeper
    return None


def has_component(node, kind):
    if any(c.get("type") == kind for c in node.get("components", [])):
        return True
    return any(has_component(c, kind) for c in node.get("children", []))


def component_fields(node, kind):
    for c in node.get("components", []):
        if c.get("type") == kind:
            return c.get("fields", {})
    for child in node.get("children", []):
        f = component_fields(child, kind)
        if f is not None:
            return f
    return None


class Props:
    """What the course needs to know of the lift and turntable prefabs."""

    def __init__(self):
        lift = read_prefab("props/lift")
        self.lift_platform = find_path(lift, lambda o: o.get("tag") == "Lifting")
        top = next(c for c in lift["children"] if c.get("name") == "Top")
        self.lift_height = top["position"][1]
        deck = find_path(lift, lambda o: o.get("name") == "Deck")
        assert self.lift_platform and deck, "props/lift: no platform tagged Lifting with a Deck"
        self.lift_length = 6.0 * LIFT_STRETCH
        self.lift_has_process = has_component(lift, "Lifting_Process")
        table = read_prefab("props/turntable")
        roulette = component_fields(table, "Roulette")
        self.table_path = "Table"
        if roulette and isinstance(roulette.get("_roulette"), dict) and "ref" in roulette["_roulette"]:
            ident = roulette["_roulette"]["ref"]
            self.table_path = find_path(table, lambda o: o.get("id") == ident) or "Table"
        self.table_has_roulette = roulette is not None
        self.table_radius = 4.5


DIGITS = 3  # decimals kept in positions, rotations and scales (the generated levels keep 2)


def r(v):
    v = round(v, DIGITS)
    return 0.0 if v == 0 else v


def heading_vectors(h):
    a = math.radians(h)
    return (math.sin(a), math.cos(a)), (math.cos(a), -math.sin(a))  # forward, right (x, z)


class Course:
    def __init__(self, number, props, seed):
        self.n = number
        self.k = 1.0 / level_scale(number)  # authoring units per metre
        self.props = props
        self.rng = random.Random(seed)
        self.x, self.y, self.z, self.h = 0.0, 0.0, 0.0, 0
        self.course = []  # prefab instances of the road
        self.things = []  # props: barriers, bombs, the lift, turntables
        self.scenery = []
        self.line = []  # (x, y, z, speed, wait, target path)
        self.footprint = []  # (xmin, zmin, xmax, zmax) of the course, for the scenery
        self.counts = {}
        self.spawn = None
        self.speeds = []  # Animation_Speed entries: (animation path, speed)
        self.water = []
        self.buildings, self.trees = 14 + number, 40 + 3 * number  # scenery round the course
        self.corner_piece = False  # lay corners as one road/corner instance instead of a plaza and walls
        self.names = True  # name the waypoints

    # ---- helpers ----
    def name(self, kind):
        self.counts[kind] = self.counts.get(kind, 0) + 1
        return f"{kind}{self.counts[kind]}"

    def root(self):
        return f"Level{self.n:02d}"

    def at(self, s, lateral=0.0, dy=0.0):
        (fx, fz), (rx, rz) = heading_vectors(self.h)
        return (self.x + fx * s + rx * lateral, self.y + dy, self.z + fz * s + rz * lateral)

    def instance(self, prefab, pos, rotation=(0, 0, 0), scale=(1, 1, 1), name=None, **extra):
        k = self.k
        o = {"prefab": prefab}
        if name:
            o["name"] = name
        o["position"] = [r(pos[0] * k), r(pos[1] * k), r(pos[2] * k)]
        if any(rotation):
            o["rotation"] = [r(a) for a in rotation]
        o["scale"] = [r(s * k) for s in scale]
        o.update(extra)
        return o

    def mark(self, p0, p1, margin=0.0):
        xs, zs = (p0[0], p1[0]), (p0[2], p1[2])
        self.footprint.append((min(xs) - margin, min(zs) - margin, max(xs) + margin, max(zs) + margin))

    def waypoint(self, pos, speed, wait="none", target=None):
        # A point on top of the last one merges with it: the slower speed, and the wait of either.
        if self.line:
            last = self.line[-1]
            if math.dist(last[0], pos) < 1.0 and (wait == "none" or last[2] == "none"):
                if wait == "none":
                    wait, target = last[2], last[3]
                self.line[-1] = (pos, min(speed, last[1]), wait, target)
                return
        self.line.append((pos, speed, wait, target))

    def piece(self, length, pitch=0.0):
        """A road piece from the pen along the heading; raised ones are bridges on pillars."""
        raised = self.y > 0.05 or pitch != 0
        prefab = "road/bridge" if raised else "road/straight"
        slope = length / math.cos(math.radians(pitch))
        self.course.append(self.instance(prefab, (self.x, self.y, self.z), (pitch, self.h, 0),
                                         (1, 1, slope / 10.0)))
        start = (self.x, self.y, self.z)
        rise = -length * math.tan(math.radians(pitch))
        end = self.at(length, 0, rise)
        self.mark(self.at(0, -ROAD_WIDTH / 2 - WALL), self.at(length, ROAD_WIDTH / 2 + WALL))
        # Pillars every 12 m under anything higher than 2 m.
        if raised:
            steps = max(1, int(length // 12))
            for i in range(steps + 1):
                s = length * (i + 0.5) / (steps + 1)
                top = start[1] + rise * s / length - 1.2
                if top > 0.8:
                    p = self.at(s, 0, top - self.y)
                    self.course.append(self.instance("road/pillar", p, (0, self.h, 0), (1, top + 0.1, 1)))
        self.x, self.y, self.z = end
        return start

    # ---- the steps of a plan ----
    def start(self):
        self.course.append(self.instance("road/straight", self.at(-10), (0, self.h, 0), (1, 1, 1.2)))
        cap = self.at(-10, -ROAD_WIDTH / 2 - WALL)
        self.course.append(self.instance("road/wall", cap, (0, self.h + 90, 0), (1, 1, ROAD_WIDTH + 2 * WALL)))
        self.course.append(self.instance("road/start", self.at(-7), (0, self.h, 0)))
        self.mark(self.at(-10, -3.5), self.at(2, 3.5))
        self.spawn = self.at(-4, 0, 0.6)
        self.x, self.y, self.z = self.at(2)

    def straight(self, length, speed=12.0, bombs=(), gates=(), lamps=True, lamp_step=24):
        """A straight with bombs [(s, side)] (side -1 left, 1 right) and gates [(s, kind, a, b)]: kind "bar"
        (a seconds shown, b hidden) or "swing" (a the playback speed, b the start time in the clip)."""
        s0 = (self.x, self.y, self.z)
        events = sorted([(s, "bomb", side) for s, side in bombs] + [(g[0], "gate", g) for g in gates])
        for s, kind, what in events:
            if kind == "bomb":
                side = what
                # A little larger than the prop, on a yellow and black plate, so it reads from the chase camera.
                self.things.append(self.instance(
                    "props/bomb", self.at(s, side * BOMB_SIDE), (0, self.h, 0), (BOMB_SCALE,) * 3,
                    name=self.name("Bomb"),
                    overrides=[{"path": "Base", "component": "MeshRenderer", "fields": {"materials": ["hazard"]}}]))
                self.waypoint(self.at(s - 6, -side * LINE_SIDE), min(speed, 9.0))
                self.waypoint(self.at(s + 3, -side * LINE_SIDE), min(speed, 9.0))
            else:
                self.gate(s, what[1], what[2], what[3], speed)
        self.waypoint(self.at(length), speed)
        if lamps and self.y < 0.05:
            for s in range(8, int(length), lamp_step):
                side = 1 if (s // lamp_step) % 2 == 0 else -1
                self.scenery.append(self.instance("road/lamp", self.at(s, side * 4.0), (0, self.h - side * 90, 0)))
        self.x, self.y, self.z = s0
        self.piece(length)

    def gate(self, s, kind, a, b, speed):
        name = self.name("Gate")
        pos = self.at(s)
        if kind == "bar":
            o = self.instance("props/barrier", pos, (0, self.h, 0), (BARRIER_SCALE,) * 3, name=name,
                              overrides={"Bar": {"disableime": a, "enableTime": b}})
        else:
            o = self.instance("props/barrier_swing", pos, (0, self.h, 0), (BARRIER_SCALE,) * 3, name=name)
            if b:
                o["overrides"] = [{"path": "Hinge", "component": "Animation", "fields": {"time": b}}]
            if a != 1:
                self.speeds.append((f"{self.root()}/Props/{name}/Hinge", a))
        self.things.append(o)
        self.waypoint(self.at(s - HOLD), min(speed, 8.0), "barrier", f"{self.root()}/Props/{name}")
        self.waypoint(self.at(s + 7), speed)

    def ramp(self, length, rise, speed=9.0):
        pitch = -math.degrees(math.atan2(rise, length))
        self.waypoint(self.at(0), speed)
        self.piece(length, pitch)
        self.waypoint((self.x, self.y, self.z), speed)

    def jump(self, gap, rise, run=12.0, speed=14.0):
        """A ramp up `rise` metres over `run`, a gap of `gap` metres over water, and a longer ramp back down
        on the far side: the car flies the gap."""
        self.ramp(run, rise, speed)
        self.river(gap / 2, width=gap + 8, length=40)
        self.x, self.y, self.z = self.at(gap)
        self.ramp(run + 6, -rise, speed)

    def corner(self, turn, speed=6.0):
        """A left (-1) or right (1) turn across a plaza."""
        half = PLAZA / 2
        centre = self.at(half)
        self.mark(self.at(0, -half - WALL), self.at(PLAZA, half + WALL))
        if self.corner_piece:
            # road/corner opens behind and to the right; turned a quarter further it opens to the left.
            self.course.append(self.instance("road/corner", centre, (0, (self.h + (90 if turn < 0 else 0)) % 360, 0)))
        else:
            self.course.append(self.instance("road/plaza", centre, (0, self.h, 0)))
        # Walls: the far side and the side away from the turn are whole; the entry and exit sides open in
        # the middle.
        h0 = self.h
        for side, open_side in () if self.corner_piece else ((0, True), (1, False), (2, turn == 1), (3, turn == -1)):
            # side 0 entry, 1 far, 2 right, 3 left; each wall runs from one corner to the next.
            corners = {0: (self.at(0, half), -90), 1: (self.at(PLAZA, -half), 90),
                       2: (self.at(PLAZA, half), 180), 3: (self.at(0, -half), 0)}
            p, dh = corners[side]
            heading = h0 + dh
            (fx, fz), (rx, rz) = heading_vectors(heading)
            # Walls sit just outside the square.
            outward = (-rx, -rz)
            base = (p[0] + outward[0] * WALL / 2, p[1], p[2] + outward[1] * WALL / 2)
            pieces = [(-WALL, PLAZA + WALL)] if not open_side else [(-WALL, half - ROAD_WIDTH / 2),
                                                                    (half + ROAD_WIDTH / 2, PLAZA + WALL)]
            for a, b in pieces:
                start = (base[0] + fx * a, base[1], base[2] + fz * a)
                self.course.append(self.instance("road/wall", start, (0, heading, 0), (1, 1, b - a)))
        # The line: an arc about the inner corner.
        (fx, fz), (rx, rz) = heading_vectors(self.h)
        ex, ez = rx * turn, rz * turn  # towards the exit
        entry = self.at(0)
        cx, cz = entry[0] + ex * half, entry[2] + ez * half
        for deg in (20, 45, 70, 90):
            t = math.radians(deg)
            px = cx - ex * half * math.cos(t) + fx * half * math.sin(t)
            pz = cz - ez * half * math.cos(t) + fz * half * math.sin(t)
            self.waypoint((px, self.y, pz), speed)
        self.h = (self.h + 90 * turn) % 360
        self.x, self.z = centre[0], centre[2]
        self.x, self.y, self.z = self.at(half)

    def turntable(self):
        """The car stops on the table, which turns it (and its blocks) a quarter to the right."""
        assert self.h != 270, "a turntable stops when its heading passes h + 90, which must stay below 360"
        rad = self.props.table_radius
        centre = self.at(rad)
        name = self.name("Turntable")
        o = self.instance("props/turntable", centre, (0, self.h, 0), name=name)
        if self.props.table_has_roulette:
            o["overrides"] = {"Roulette": {"to": self.h + 90, "is_loop": False, "is_start": False}}
        self.things.append(o)
        box = rad + 0.5
        near, far = rad - box, rad + box  # the square round the table, along the way in
        self.mark(self.at(near, -box - WALL), self.at(far, box + WALL))
        # A square of walls around the table, open where the car comes in and where it leaves.
        h0 = self.h
        for heading, corner, opening in ((h0 - 90, self.at(near, box), True), (h0, self.at(near, -box), False),
                                         (h0 + 90, self.at(far, -box), False),
                                         (h0 + 180, self.at(far, box), True)):
            (fx, fz), (rx, rz) = heading_vectors(heading)
            base = (corner[0] - rx * WALL / 2, corner[1], corner[2] - rz * WALL / 2)
            length = 2 * box
            parts = [(-WALL, length + WALL)] if not opening else [(-WALL, box - ROAD_WIDTH / 2),
                                                                  (box + ROAD_WIDTH / 2, length + WALL)]
            for a, b in parts:
                start = (base[0] + fx * a, base[1], base[2] + fz * a)
                self.course.append(self.instance("road/wall", start, (0, heading, 0), (1, 1, b - a)))
        self.course.append(self.instance("road/plaza", (centre[0], self.y - 0.02, centre[2]), (0, self.h, 0),
                                         (2 * box / PLAZA, 1, 2 * box / PLAZA)))
        self.waypoint(self.at(0), 8.0)
        self.waypoint(centre, 3.0, "turntable", f"{self.root()}/Props/{name}/{self.props.table_path}")
        self.h = (self.h + 90) % 360
        self.x, self.z = centre[0], centre[2]
        self.waypoint(self.at(box + 1.5), 5.0)
        self.x, self.y, self.z = self.at(box)

    def lift(self):
        """The car stops on the lift's deck and rides up to the road above."""
        length = self.props.lift_length
        centre = self.at(length / 2)
        name = self.name("Lift")
        self.things.append(self.instance("props/lift", centre, (0, self.h, 0), (1, 1, LIFT_STRETCH), name=name,
                                         overrides=[{"path": self.props.lift_platform, "component": "BoxCollider",
                                                     "fields": LIFT_TRIGGER}]))
        self.mark(self.at(0, -3), self.at(length, 3))
        self.waypoint(self.at(0), 8.0)
        # The lift holds the car once its nose reaches the trigger; the car aims a little past the middle.
        self.waypoint(self.at(length / 2 + 1.0), 3.0, "lift", f"{self.root()}/Props/{name}/{self.props.lift_platform}")
        self.y += self.props.lift_height
        self.x, self.y, self.z = self.at(length)
        self.waypoint(self.at(4), 4.0)

    def finish(self):
        self.waypoint(self.at(0), 10.0)
        start = (self.x, self.y, self.z)
        self.piece(30)
        self.x, self.y, self.z = start
        self.course.append(self.instance("road/finish", self.at(10), (0, self.h, 0)))
        self.waypoint(self.at(16), 8.0)
        self.waypoint(self.at(26), 4.0)
        cap = self.at(30, -ROAD_WIDTH / 2 - WALL)
        self.course.append(self.instance("road/wall", cap, (0, self.h + 90, 0), (1, 1, ROAD_WIDTH + 2 * WALL)))
        self.x, self.y, self.z = self.at(30)

    def narrow(self, length, width, speed=10.0):
        """A bridge `width` metres between its walls across a river; short walls close the ends of the wider
        road on either side."""
        sx = width / ROAD_WIDTH
        self.river(length / 2, width=max(12, length - 12), length=70)
        self.waypoint(self.at(0), speed)
        self.course.append(self.instance("road/bridge", (self.x, self.y, self.z), (0, self.h, 0),
                                         (sx, 1, length / 10)))
        self.mark(self.at(0, -ROAD_WIDTH / 2 - WALL), self.at(length, ROAD_WIDTH / 2 + WALL))
        span = ROAD_WIDTH / 2 + WALL - width / 2
        for s in (-WALL / 2, length + WALL / 2):
            for lateral in (-ROAD_WIDTH / 2 - WALL, width / 2):
                self.course.append(self.instance("road/wall", self.at(s, lateral), (0, self.h + 90, 0),
                                                 (1, 1, span)))
        self.x, self.y, self.z = self.at(length)
        self.waypoint(self.at(4), speed)

    def river(self, s, width=24, length=160):
        """Water across the course s metres ahead, under a bridge."""
        self.water.append((self.at(s), self.h, width, length))
        self.footprint.append(self.rect(self.at(s - width / 2, -length / 2), self.at(s + width / 2, length / 2)))

    @staticmethod
    def rect(p0, p1):
        return (min(p0[0], p1[0]), min(p0[2], p1[2]), max(p0[0], p1[0]), max(p0[2], p1[2]))

    # ---- the template ----
    def dress(self):
        """Buildings, trees and hills around the course, kept off it."""
        xs = [f[0] for f in self.footprint] + [f[2] for f in self.footprint]
        zs = [f[1] for f in self.footprint] + [f[3] for f in self.footprint]
        self.bounds = (min(xs), min(zs), max(xs), max(zs))
        taken = list(self.footprint)

        def free(x0, z0, x1, z1, margin):
            for a in taken:
                if x0 - margin < a[2] and x1 + margin > a[0] and z0 - margin < a[3] and z1 + margin > a[1]:
                    return False
            return True

        rng = self.rng
        colours = ["building_white", "building_sand", "building_brick", "building_blue"]
        bx0, bz0, bx1, bz1 = self.bounds
        tries = 0
        placed = 0
        target = self.buildings
        while placed < target and tries < 3000:
            tries += 1
            w, d, h = rng.uniform(8, 16), rng.uniform(8, 16), rng.choice([9, 12, 15, 18, 24, 30])
            x = rng.uniform(bx0 - 45, bx1 + 45)
            z = rng.uniform(bz0 - 45, bz1 + 45)
            if not free(x - w / 2, z - d / 2, x + w / 2, z + d / 2, 9):
                continue
            taken.append((x - w / 2, z - d / 2, x + w / 2, z + d / 2))
            o = self.instance("road/building", (x, 0, z), (0, 0, 0), (w, h, d))
            o["overrides"] = [{"path": "Body", "component": "MeshRenderer",
                               "fields": {"materials": [rng.choice(colours)]}}]
            self.scenery.append(o)
            placed += 1
        tries = placed = 0
        while placed < self.trees and tries < 4000:
            tries += 1
            x = rng.uniform(bx0 - 40, bx1 + 40)
            z = rng.uniform(bz0 - 40, bz1 + 40)
            if not free(x - 1.8, z - 1.8, x + 1.8, z + 1.8, 2.5):
                continue
            taken.append((x - 1.8, z - 1.8, x + 1.8, z + 1.8))
            size = rng.uniform(0.8, 1.4)
            self.scenery.append(self.instance("road/tree", (x, 0, z), (0, rng.uniform(0, 360), 0), (size,) * 3))
            placed += 1
        cx, cz = (bx0 + bx1) / 2, (bz0 + bz1) / 2
        radius = max(bx1 - bx0, bz1 - bz0) / 2 + 170
        for i in range(9):
            a = 2 * math.pi * (i + rng.uniform(-0.3, 0.3)) / 9
            size = rng.uniform(70, 130)
            self.scenery.append(self.instance("road/hill", (cx + math.cos(a) * radius, -size * 0.05,
                                                            cz + math.sin(a) * radius), (0, 0, 0),
                                              (size, size * rng.uniform(0.3, 0.45), size)))

    def template(self, sky):
        self.dress()
        bx0, bz0, bx1, bz1 = self.bounds
        cx, cz = (bx0 + bx1) / 2, (bz0 + bz1) / 2
        size = max(bx1 - bx0, bz1 - bz0) + 700
        ground = self.instance("road/ground", (cx, -0.06, cz), (0, 0, 0), (size / 10, 1, size / 10))
        water = [self.instance("road/water", pos, (0, h, 0), (length / 10, 1, width / 10))
                 for pos, h, width, length in self.water]
        for o in water:
            o["position"][1] = r(-0.03 * self.k)
        k = self.k
        line = []
        for i, (pos, speed, wait, target) in enumerate(self.line):
            fields = {"speed": speed}
            if wait != "none":
                fields["wait"] = wait
                fields["target"] = {"path": target}
            point = {"name": f"Waypoint{i + 1:02d}"} if self.names else {}
            point["position"] = [r(pos[0] * k), r(pos[1] * k), r(pos[2] * k)]
            point["components"] = [{"type": "Waypoint", "fields": fields}]
            line.append(point)
        props = list(self.things)
        if self.speeds:
            props.append({"name": "AnimationSpeeds", "components": [{"type": "Animation_Speed", "fields": {
                "currentAnimator": [{"path": p} for p, _ in self.speeds],
                "animatorSpeed": [s for _, s in self.speeds]}}]})
        sx, sy, sz = self.spawn
        root = {"name": self.root(), "children": [
            {"name": "Sky", "components": [{"type": "Sky", "fields": sky}]},
            {"name": "Course", "components": [{"type": "Batching"}], "children": [ground] + water + self.course},
            {"name": "Scenery", "components": [{"type": "Batching"}], "children": self.scenery},
            {"name": "Props", "children": props},
            {"name": "Spawn_Point", "tag": "Spawn_Point", "position": [r(sx * k), r(sy * k), r(sz * k)],
             "rotation": [0, 0, 0]},
            {"name": "DrivingLine", "children": line},
        ]}
        return {"root": root}


SKIES = {
    "day": {"zenith": [0.2, 0.42, 0.8, 1], "horizon": [0.74, 0.84, 0.94, 1], "ground": [0.45, 0.5, 0.42, 1],
            "sun": [1, 0.94, 0.78, 1], "fogStart": 90, "fogEnd": 480, "fogMax": 0.85},
    "haze": {"zenith": [0.32, 0.52, 0.8, 1], "horizon": [0.82, 0.87, 0.9, 1], "ground": [0.5, 0.52, 0.46, 1],
             "sun": [1, 0.92, 0.7, 1], "fogStart": 60, "fogEnd": 380, "fogMax": 0.9},
    "evening": {"zenith": [0.16, 0.26, 0.55, 1], "horizon": [0.98, 0.72, 0.5, 1], "ground": [0.4, 0.36, 0.34, 1],
                "sun": [1, 0.7, 0.4, 1], "fogStart": 80, "fogEnd": 450, "fogMax": 0.8},
}


# Each plan lays one course; later ones add timed obstacles, lifts and turntables.
def plans():
    def level1(c):
        c.start()
        c.straight(60)
        c.straight(50, gates=[(25, "bar", 3, 4)])
        c.finish()

    def level2(c):
        c.start()
        c.straight(50, bombs=[(30, 1)])
        c.corner(-1)
        c.straight(60, bombs=[(20, -1), (44, 1)])
        c.finish()

    def level3(c):
        c.start()
        c.straight(40)
        c.straight(50, gates=[(25, "bar", 3, 3)])
        c.corner(1)
        c.straight(60, bombs=[(20, 1), (40, -1)])
        c.straight(40, gates=[(20, "swing", 1, 0)])
        c.finish()

    def level4(c):
        c.start()
        c.straight(40, bombs=[(25, -1)])
        c.ramp(40, 6)
        c.straight(40, gates=[(20, "bar", 3, 3)])
        c.river(-20)
        c.ramp(40, -6)
        c.straight(60, bombs=[(15, 1), (30, -1)], gates=[(46, "swing", 1, 0)])
        c.finish()

    def level5(c):
        c.start()
        c.straight(50, gates=[(30, "bar", 3, 3)])
        c.turntable()
        c.straight(50, bombs=[(18, 1), (36, -1)])
        c.corner(-1)
        c.straight(40, gates=[(22, "swing", 1, 0)])
        c.finish()

    def level6(c):
        c.start()
        c.straight(50, bombs=[(30, 1)])
        c.lift()
        c.straight(50, gates=[(26, "bar", 3, 3)])
        c.river(10)
        c.ramp(44, -6)
        c.straight(70, bombs=[(16, -1), (32, 1)], gates=[(52, "swing", 1, 1)])
        c.finish()

    def level7(c):
        c.start()
        c.straight(40, gates=[(22, "swing", 1, 0)])
        c.corner(1)
        c.straight(50, bombs=[(15, -1), (30, 1)])
        c.turntable()
        c.straight(50, gates=[(26, "bar", 3, 2.5)])
        c.corner(-1)
        c.straight(40, bombs=[(14, 1), (28, -1)])
        c.finish()

    def level8(c):
        c.start()
        c.straight(50, gates=[(28, "bar", 3, 3)])
        c.lift()
        c.straight(30)
        c.ramp(44, -6)
        c.turntable()
        c.straight(80, bombs=[(16, 1), (32, -1)], gates=[(58, "swing", 1, 0)])
        c.finish()

    def level9(c):
        c.start()
        c.straight(70, gates=[(25, "bar", 3, 3), (50, "bar", 2.5, 3)])
        c.corner(1)
        c.straight(50, bombs=[(14, -1), (28, 1), (42, -1)])
        c.turntable()
        c.straight(50, gates=[(26, "swing", 0.9, 1)])
        c.finish()

    def level10(c):
        c.start()
        c.straight(50, gates=[(30, "swing", 1, 0)])
        c.lift()
        c.straight(60, bombs=[(18, 1), (36, -1)])
        c.river(20)
        c.straight(30, gates=[(16, "bar", 3, 2.5)])
        c.ramp(44, -6)
        c.corner(1)
        c.straight(70, bombs=[(14, -1), (28, 1)], gates=[(50, "bar", 3, 3)])
        c.finish()

    def level11(c):
        c.start()
        c.straight(60, gates=[(20, "bar", 2.5, 3), (44, "swing", 1, 2)])
        c.turntable()
        c.straight(50, bombs=[(14, 1), (28, -1), (42, 1)])
        c.lift()
        c.straight(40, gates=[(22, "bar", 3, 2.5)])
        c.ramp(44, -6)
        c.straight(30, bombs=[(15, -1)])
        c.finish()

    def level12(c):
        c.start()
        c.straight(70, gates=[(22, "bar", 2.5, 2.5), (48, "swing", 1.1, 0)])
        c.corner(1)
        c.straight(50, bombs=[(14, -1), (28, 1), (42, -1)])
        c.turntable()
        c.straight(60, gates=[(20, "bar", 3, 2.5), (44, "swing", 1, 2.5)])
        c.lift()
        c.straight(50, bombs=[(16, 1), (34, -1)])
        c.straight(30, gates=[(16, "bar", 2.5, 2.5)])
        c.ramp(44, -6)
        c.corner(-1)
        c.straight(40, bombs=[(14, 1), (28, -1)])
        c.finish()

    skies = ["day", "day", "haze", "day", "evening", "day", "haze", "day", "evening", "day", "haze", "evening"]
    return [(i + 1, p, skies[i]) for i, p in enumerate(
        [level1, level2, level3, level4, level5, level6, level7, level8, level9, level10, level11, level12])]


# ---- levels 13 onwards: laid by a seeded generator ----
FIRST_GENERATED = 13
LAST_LEVEL = 560
# Every level past the twelfth has a theme that weighs the sections it draws (a level never shares its theme
# with the one before it) and one of five skies in turn.
THEMES = ["gates", "bombs", "hills", "bends", "machines", "bridges"]
GENERATED_SKIES = ["day", "haze", "evening", "dusk", "overcast"]
SKIES.update({
    "dusk": {"zenith": [0.1, 0.14, 0.34, 1], "horizon": [0.86, 0.5, 0.42, 1], "ground": [0.3, 0.28, 0.3, 1],
             "sun": [1, 0.58, 0.36, 1], "fogStart": 70, "fogEnd": 420, "fogMax": 0.85},
    "overcast": {"zenith": [0.5, 0.55, 0.6, 1], "horizon": [0.78, 0.8, 0.82, 1], "ground": [0.46, 0.48, 0.45, 1],
                 "sun": [0.9, 0.9, 0.88, 1], "fogStart": 50, "fogEnd": 340, "fogMax": 0.9},
})
# How much a level asks, in points (docs/levels.md): a timed barrier 2, a bomb 1, a lift or a turntable 3, a
# corner 1, a narrow bridge 2, a ramp 1.
WEIGHTS = {"barrier": 2, "bomb": 1, "lift": 3, "turntable": 3, "corner": 1, "narrow": 2, "ramp": 1}
CLEARANCE = 4.0  # metres between parts of the course that do not follow one another


def difficulty_parts(template, n):
    """What the template of level n asks of the driver, counted from the file: {kind: count}."""
    root = template["root"]
    kids = {c["name"]: c for c in root["children"]}
    k = 1.0 / level_scale(n)
    parts = dict.fromkeys(WEIGHTS, 0)
    for p in kids["DrivingLine"].get("children", []):
        wait = p["components"][0]["fields"].get("wait")
        if wait in parts:
            parts[wait] += 1
    for o in kids["Props"].get("children", []):
        if o.get("prefab") == "props/bomb":
            parts["bomb"] += 1
    plazas = 0
    for o in kids["Course"].get("children", []):
        prefab, scale, rot = o.get("prefab"), o.get("scale", [k, k, k]), o.get("rotation", [0, 0, 0])
        if prefab in ("road/plaza", "road/corner"):
            plazas += 1
        if prefab in ("road/straight", "road/bridge"):
            if rot[0] != 0:
                parts["ramp"] += 1
            elif scale[0] < 0.99 * k:
                parts["narrow"] += 1
    parts["corner"] = plazas - parts["turntable"]
    return parts


def difficulty(template, n):
    return sum(WEIGHTS[kind] * count for kind, count in difficulty_parts(template, n).items())


def difficulty_target(n):
    """Points a generated level aims at: from about 24 at level 13 to about 90 at 560, with a breather (a
    little over half) every tenth level, 15, 25, 35 and so on."""
    p = (n - FIRST_GENERATED) / (LAST_LEVEL - FIRST_GENERATED)
    target = 24 + 66 * p ** 0.85
    return round(target * (0.55 if n % 10 == 5 else 1.0))


def theme_of(n):
    # One step on within each run of six, two across: never the theme of the level before.
    return THEMES[(n + n // 6) % len(THEMES)]


class Planner:
    """Lays a generated course on a Course one section at a time. A section that would run into the course
    already laid (closer than CLEARANCE to any part but the one it joins) is taken back."""

    def __init__(self, course, n, rng):
        self.c, self.n, self.rng = course, n, rng
        self.p = (n - FIRST_GENERATED) / (LAST_LEVEL - FIRST_GENERATED)  # 0 at level 13, 1 at 560
        self.owner = []  # the step each footprint rectangle belongs to
        self.step_no = 0
        self.score = 0
        self.after_corner = False  # the section before ended on a corner
        self.plan = []  # the steps as called, for the record

    # ---- laying steps, checked against the footprint ----
    def snapshot(self):
        c = self.c
        return (c.x, c.y, c.z, c.h, list(c.course), list(c.things), list(c.scenery), list(c.line),
                list(c.footprint), dict(c.counts), list(c.speeds), list(c.water), list(self.owner), self.step_no,
                self.score, list(self.plan))

    def restore(self, s):
        c = self.c
        (c.x, c.y, c.z, c.h, c.course, c.things, c.scenery, c.line, c.footprint, c.counts, c.speeds, c.water,
         self.owner, self.step_no, self.score, self.plan) = s

    def step(self, name, *args, **kwargs):
        c = self.c
        before = len(c.footprint)
        getattr(c, name)(*args, **kwargs)
        self.plan.append((name, args, kwargs))
        self.step_no += 1
        fresh = c.footprint[before:]
        self.owner.extend([self.step_no] * len(fresh))
        for a in fresh:
            for b, who in zip(c.footprint[:before], self.owner[:before]):
                if who >= self.step_no - 1:
                    continue
                if (a[0] - CLEARANCE < b[2] and a[2] + CLEARANCE > b[0] and a[1] - CLEARANCE < b[3]
                        and a[3] + CLEARANCE > b[1]):
                    raise Overlap()

    def section(self, steps, points):
        """Lays the steps [(name, args, kwargs)]; True if they fit."""
        s = self.snapshot()
        try:
            for name, args, kwargs in steps:
                self.step(name, *args, **kwargs)
        except Overlap:
            self.restore(s)
            return False
        self.score += points
        return True

    # ---- what a section holds ----
    def speed(self):
        return round(12.0 + 2.0 * self.p, 1)

    def gates(self, length, count):
        """count gates spread along a straight of `length` metres, at least 22 m apart."""
        rng, p = self.rng, self.p
        slots = max(1, int((length - 24) // 24) + 1)
        count = min(count, slots)
        out = []
        for i in sorted(rng.sample(range(slots), count)):
            at = 14 + i * 24 + rng.randint(0, 4)
            if rng.random() < 0.5:
                out.append((at, "bar", round(rng.uniform(2.5, 3.0 + 1.0 * p), 1), round(rng.uniform(2.5, 3.2), 1)))
            else:
                out.append((at, "swing", round(rng.uniform(0.9, 1.0 + 0.25 * p), 2), round(rng.uniform(0, 4.5), 1)))
        return out

    def bombs(self, start, end, count):
        """A field of bombs between start and end metres: alternating sides 14 m apart, or runs on one side
        10 m apart."""
        rng = self.rng
        out, at, side = [], start, rng.choice([-1, 1])
        while len(out) < count and at <= end:
            out.append((at, side))
            if rng.random() < 0.65:
                side, at = -side, at + 14
            else:
                at += 10
        return out

    def turn(self):
        """A corner's way: back towards the course's general direction (+z) more often than not."""
        h, rng = self.c.h, self.rng
        if h == 90:
            return -1 if rng.random() < 0.8 else 1
        if h == 270:
            return 1 if rng.random() < 0.8 else -1
        return rng.choice([-1, 1])

    def options(self, kind):
        """Ways to lay one section of a kind: [(steps, points)], tried in turn until one fits."""
        rng, p, v = self.rng, self.p, self.speed()
        # Sections start with a straight (the way out of the one before) and end on their last feature.
        # Out of a corner the car needs a longer run before it swerves round the first bomb.
        lead = 20 if self.after_corner else 14
        S = lambda length, **k: ("straight", (length,), dict(k, speed=v, lamps=length >= 30, lamp_step=40))  # noqa: E731
        out = []
        if kind == "plain":
            out.append(([S(rng.choice([30, 40, 50]))], 0))
        elif kind == "gates":
            count = 1 + int(p * 2.5 * rng.random() + rng.random() * 1.2)
            length = 24 * max(count, 1) + 26 + rng.choice([0, 10])
            g = self.gates(length, count)
            out.append(([S(length, gates=g)], 2 * len(g)))
        elif kind == "bombs":
            count = 2 + int(rng.random() * (2 + 5 * p))
            length = 20 + 14 * count + (lead - 14)
            b = self.bombs(lead, length - 8, count)
            out.append(([S(length, bombs=b)], len(b)))
        elif kind == "mixed":
            b = self.bombs(lead, 40, 2 + int(2 * p * rng.random()))
            g = [(62, *self.gates(40, 1)[0][1:])]
            out.append(([S(80, bombs=b, gates=g)], len(b) + 2))
        elif kind in ("corner", "sbend", "hairpin"):
            first = self.turn()
            for d in (first, -first):
                lead = S(rng.choice([16, 20, 26]))
                if kind == "corner":
                    steps, points = [lead, ("corner", (d,), {})], 1
                elif kind == "sbend":
                    mid = rng.choice([16, 22, 30])
                    b = self.bombs(12, mid - 6, 1) if mid >= 22 and rng.random() < p else []
                    steps = [lead, ("corner", (d,), {}), S(mid, bombs=b), ("corner", (-d,), {})]
                    points = 2 + len(b)
                else:
                    steps = [lead, ("corner", (d,), {}), S(rng.choice([8, 10, 12])), ("corner", (d,), {})]
                    points = 2
                out.append((steps, points))
        elif kind == "turntable" and self.c.h != 270 and self.c.y < 0.05:
            g = self.gates(44, 1) if rng.random() < 0.3 + 0.5 * p else []
            steps = [S(rng.choice([20, 26])), ("turntable", (), {}), S(44 if g else 26, gates=g)]
            out.append((steps, 3 + 2 * len(g)))
        elif kind == "lift" and self.c.y < 0.05:
            g = self.gates(50, 1 + int(p * 1.5 * rng.random()))
            b = self.bombs(14, 40, 1 + int(2 * p * rng.random())) if rng.random() < 0.5 else []
            top = 74 if len(g) > 1 else 50
            if b:
                g = [(at + 40, *rest) for at, *rest in g]
                top += 40
            steps = [S(20), ("lift", (), {}), S(top, gates=g, bombs=b), ("ramp", (44, -6), {})]
            out.append((steps, 3 + 2 * len(g) + len(b) + 1))
        elif kind == "hill" and self.c.y < 0.05:
            g = self.gates(40, 1) if rng.random() < 0.5 + 0.4 * p else []
            top = 40 if g else rng.choice([16, 24])
            steps = [S(20), ("ramp", (40, 6), {}), S(top, gates=g), ("ramp", (40, -6), {})]
            out.append((steps, 2 + 2 * len(g)))
        elif kind == "hump" and self.c.y < 0.05:
            rise = rng.choice([2, 3])
            steps = [S(16), ("ramp", (24, rise), {}), S(8), ("ramp", (24, -rise), {})]
            out.append((steps, 2))
        elif kind == "jump" and self.c.y < 0.05:
            gap = round(2.0 + 1.5 * p * rng.random(), 1)
            steps = [S(24), ("jump", (gap, 1.5), {})]
            out.append((steps, 2))
        elif kind == "bridge" and self.c.y < 0.05:
            width = round(4.8 - 1.0 * p * rng.uniform(0.6, 1.0), 2)
            steps = [S(20), ("narrow", (rng.choice([30, 40]), width), {"speed": min(v, 10.0)})]
            out.append((steps, 2))
        return out

    MENU = {"plain": 1, "gates": 3, "bombs": 3, "mixed": 1.5, "corner": 1.5, "sbend": 2, "hairpin": 1,
            "turntable": 1.2, "lift": 1, "hill": 1, "hump": 1, "jump": 1, "bridge": 1}
    FAVOURS = {"gates": ["gates", "mixed"], "bombs": ["bombs", "mixed"], "hills": ["hill", "hump", "jump", "lift"],
               "bends": ["sbend", "hairpin", "corner"], "machines": ["turntable", "lift"],
               "bridges": ["bridge", "hump"]}

    def lay(self, target, theme, second):
        rng = self.rng
        c = self.c
        c.start()
        self.section([("straight", (rng.choice([30, 40]),), {"speed": self.speed()})], 0)
        weights = dict(self.MENU)
        for kind in self.FAVOURS[theme]:
            weights[kind] *= 3
        for kind in self.FAVOURS[second]:
            weights[kind] *= 1.6
        kinds = list(weights)
        last = None
        sections = 0
        while self.score < target:
            sections += 1
            if sections > 200:
                return False
            kind = rng.choices(kinds, [0 if k == last else weights[k] for k in kinds])[0]
            self.after_corner = last in ("corner", "sbend", "hairpin")
            if any(self.section(steps, points) for steps, points in self.options(kind)):
                last = kind
        # The way in to the finish, and the finish, need room too.
        return (self.section([("straight", (rng.choice([20, 30]),), {"speed": self.speed()})], 0)
                and self.section([("finish", (), {})], 0))


class Overlap(Exception):
    pass


def generated(n, props):
    """The course of level n (13 onwards), its theme and its sky."""
    theme = theme_of(n)
    rng = random.Random(n)
    second = rng.choice([t for t in THEMES if t != theme])
    for attempt in range(100):
        c = Course(n, props, seed=1000 + n)
        c.buildings, c.trees = 12 + (8 if theme == "bends" else 0), 30
        c.corner_piece, c.names = True, False
        planner = Planner(c, n, random.Random(n * 1009 + attempt))
        if planner.lay(difficulty_target(n), theme, second):
            return c, GENERATED_SKIES[n % len(GENERATED_SKIES)]
    raise RuntimeError(f"level {n}: no course fits")


def dumps(value, indent=0, compact=False):
    """JSON with short values on one line and longer lists and objects spread one entry a line; compact (the
    generated levels) keeps lines up to 200 columns without spaces."""
    flat = json.dumps(value, separators=(",", ":")) if compact else json.dumps(value)
    if len(flat) <= (200 if compact else 110) - indent or not isinstance(value, (dict, list)):
        return flat
    pad, inner = " " * indent, " " * (indent + 1)
    colon = ":" if compact else ": "
    if isinstance(value, list):
        return "[\n" + ",\n".join(inner + dumps(v, indent + 1, compact) for v in value) + "\n" + pad + "]"
    items = [inner + json.dumps(k) + colon + dumps(v, indent + 1, compact) for k, v in value.items()]
    return "{\n" + ",\n".join(items) + "\n" + pad + "}"


def main():
    global OUT, DIGITS
    parser = argparse.ArgumentParser(description="Writes the level templates.")
    parser.add_argument("--out", default="assets", help="assets folder to write into (default: assets)")
    OUT = parser.parse_args().out
    os.makedirs(os.path.join(OUT, "levels"), exist_ok=True)
    props = Props()
    for n, plan, sky in plans():
        c = Course(n, props, seed=1000 + n)
        plan(c)
        with open(os.path.join(OUT, "levels", f"level{n:02d}.json"), "w") as f:
            f.write(dumps(c.template(SKIES[sky])) + "\n")
    write_corner(props)
    DIGITS = 2
    for n in range(FIRST_GENERATED, LAST_LEVEL + 1):
        c, sky = generated(n, props)
        with open(os.path.join(OUT, "levels", f"level{n:02d}.json"), "w") as f:
            f.write(dumps(c.template(SKIES[sky]), compact=True) + "\n")
    write_level_list(LAST_LEVEL)


def write_corner(props):
    """assets/prefabs/road/corner.json: a plaza walled for a right turn, centred on its origin, the way in
    from -z and the way out to +x (a Course corner laid at scale 1)."""
    c = Course(1, props, seed=0)
    c.z = -PLAZA / 2
    c.corner(1)
    root = {"name": "Corner", "children": [dict(o, name=f"{o['prefab'].split('/')[1].title()}{i}")
                                           for i, o in enumerate(c.course)]}
    os.makedirs(os.path.join(OUT, "prefabs", "road"), exist_ok=True)
    with open(os.path.join(OUT, "prefabs", "road", "corner.json"), "w") as f:
        f.write(dumps({"root": root}) + "\n")


def write_level_list(count):
    """The level scene's CurrentLevel: every template in order. Only that line of the scene changes."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "scenes", "level.json")
    with open(source) as f:
        lines = f.read().split("\n")
    key = '"CurrentLevel": ['
    at = next(i for i, line in enumerate(lines) if line.lstrip().startswith(key))
    indent = lines[at][:len(lines[at]) - len(lines[at].lstrip())]
    names = ", ".join(f'"levels/level{n:02d}"' for n in range(1, count + 1))
    lines[at] = f"{indent}{key}{names}],"
    os.makedirs(os.path.join(OUT, "scenes"), exist_ok=True)
    with open(os.path.join(OUT, "scenes", "level.json"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
