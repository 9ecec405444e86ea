#!/usr/bin/env python3
"""Writes the five car prefabs (assets/prefabs/cars/car0..car4.json) and their materials.

Every car has the same parts; the table below holds what differs. Run from the repository root:
    tools/car_prefabs.py
or write the files under another assets folder (the tests compare that with the committed files):
    tools/car_prefabs.py --out /tmp/assets
"""
import argparse
import json
import os

# Colour names by index, as the analytics texts use them.
COLOUR_NAMES = ["white", "black", "red", "aqua_marine", "blue", "orange", "cyan", "navy_blue", "yellow", "green"]
PALETTE = [
    [240, 240, 240, 255], [28, 28, 32, 255], [200, 24, 28, 255], [127, 255, 212, 255], [24, 72, 200, 255],
    [255, 128, 0, 255], [0, 200, 230, 255], [16, 28, 96, 255], [250, 208, 0, 255], [36, 160, 64, 255],
]
# The candy colour shines through the main one on metallic bodies.
CANDY = [
    [200, 215, 255, 255], [90, 60, 140, 255], [255, 120, 40, 255], [40, 200, 255, 255], [120, 40, 255, 255],
    [255, 220, 60, 255], [200, 255, 255, 255], [60, 120, 255, 255], [255, 255, 180, 255], [200, 255, 60, 255],
]

CARS = [
    # name, price, adverts, metallic, mass, body (w, h, l), wheelbase, track, wheel radius, steer, speed limit,
    # torque, brake, spring, damper, grip (forward, sideways), colour prices, default colour
    dict(name="car0", price=0, adverts=0, metallic=False, mass=1100, size=(1.7, 0.62, 3.8), wheelbase=2.4,
         track=1.5, radius=0.33, steer=30, limit=18, torque=900, brake=700, spring=32000, damper=4200,
         grip=(1.1, 1.1), prices=[0, 0, 0, 100, 150, 200, 250, 300, 400, 500], colour=2),
    dict(name="car1", price=500, adverts=2, metallic=False, mass=1250, size=(1.8, 0.64, 4.2), wheelbase=2.6,
         track=1.56, radius=0.35, steer=28, limit=20, torque=1000, brake=800, spring=36000, damper=4600,
         grip=(1.1, 1.1), prices=[0, 0, 100, 200, 250, 300, 400, 500, 600, 800], colour=4),
    dict(name="car2", price=1500, adverts=3, metallic=True, mass=1200, size=(1.82, 0.58, 4.3), wheelbase=2.65,
         track=1.58, radius=0.35, steer=27, limit=22, torque=1100, brake=850, spring=38000, damper=4800,
         grip=(1.15, 1.15), prices=[0, 200, 300, 400, 500, 600, 700, 800, 900, 1000], colour=5),
    dict(name="car3", price=3000, adverts=4, metallic=False, mass=1500, size=(1.9, 0.72, 4.6), wheelbase=2.8,
         track=1.64, radius=0.38, steer=26, limit=24, torque=1250, brake=1000, spring=44000, damper=5600,
         grip=(1.1, 1.1), prices=[0, 0, 150, 250, 350, 450, 550, 650, 750, 900], colour=9),
    dict(name="car4", price=6000, adverts=5, metallic=True, mass=1150, size=(1.86, 0.54, 4.4), wheelbase=2.7,
         track=1.6, radius=0.36, steer=25, limit=27, torque=1200, brake=900, spring=40000, damper=5000,
         grip=(1.2, 1.2), prices=[0, 300, 400, 500, 600, 700, 800, 900, 1000, 1000], colour=1),
]

TRAVEL = 0.2  # suspension travel below the fully compressed wheel centre
WHEEL_WIDTH = 0.26


OUT = "assets"


def material(name, doc):
    with open(os.path.join(OUT, "materials", name + ".json"), "w") as f:
        json.dump(doc, f, indent=2)
        f.write("\n")


def shape(name, mesh, mat, position, scale, rotation=None, **extra):
    o = {"name": name, "position": position, "scale": scale,
         "components": [{"type": "MeshFilter", "fields": {"mesh": mesh}},
                        {"type": "MeshRenderer", "fields": {"materials": [mat]}}]}
    if rotation:
        o["rotation"] = rotation
    o.update(extra)
    return o


def r(v):
    return round(v, 4)


def car(c):
    w, h, l = c["size"]
    body = c["name"] + "_body"
    half_base, half_track = c["wheelbase"] / 2, c["track"] / 2
    rad = c["radius"]
    # The root sits at the wheels' mounts; the body's floor clears the road by about the wheel radius.
    floor = -rad + 0.12
    cabin_h = 0.5
    mounts = {"FL": (-half_track, half_base), "FR": (half_track, half_base),
              "RL": (-half_track, -half_base), "RR": (half_track, -half_base)}

    wheels, meshes, ids = [], [], {}
    for key, (x, z) in mounts.items():
        ids[key] = "wheel" + key
        wheels.append({
            "id": "wheel" + key, "name": key, "position": [r(x), 0, r(z)],
            "components": [
                {"type": "WheelCollider", "id": "collider" + key, "fields": {
                    "mass": 20, "radius": rad, "suspensionDistance": TRAVEL, "forceAppPointDistance": 0.2,
                    "spring": c["spring"], "damper": c["damper"], "forwardFriction": c["grip"][0],
                    "sidewaysFriction": c["grip"][1], "rollingResistance": 0.015, "wheelDampingRate": 0.25}},
                {"type": "_Wheel", "fields": {"_whellcollider": {"ref": "collider" + key},
                                              "_wheelmesh": {"ref": "mesh" + key}}}]})
        meshes.append({
            "id": "mesh" + key, "name": key, "position": [r(x), -TRAVEL, r(z)],
            "children": [
                shape("Tyre", "cylinder", "car_tyre", [0, 0, 0], [r(2 * rad), WHEEL_WIDTH / 2, r(2 * rad)], [0, 0, 90]),
                shape("Rim", "cylinder", "car_rim", [r(0.01 if x > 0 else -0.01), 0, 0],
                      [r(1.2 * rad), WHEEL_WIDTH / 2 + 0.01, r(1.2 * rad)], [0, 0, 90]),
            ]})

    rear = -l / 2
    lights = lambda name, mat, y, active: {
        "id": name.lower(), "name": name, "active": active, "position": [0, r(y), r(rear - 0.01)],
        "children": [shape("Left", "box", mat, [r(-w / 2 + 0.2), 0, 0], [0.3, 0.12, 0.04]),
                     shape("Right", "box", mat, [r(w / 2 - 0.2), 0, 0], [0.3, 0.12, 0.04])]}

    body_y = floor + h / 2
    cabin_y = floor + h + cabin_h / 2
    collider_h = h + cabin_h * 0.8
    root = {
        "name": c["name"], "tag": "Player",
        "components": [
            {"type": "Rigidbody", "id": "body", "fields": {
                "mass": c["mass"], "drag": 0.2, "angularDrag": 0.5, "interpolation": "Interpolate",
                "automaticCenterOfMass": False, "centerOfMass": [0, -0.15, 0.1]}},
            {"type": "Wheel_Group", "id": "group", "fields": {k: {"ref": v} for k, v in ids.items()}},
            {"type": "AudioSource", "id": "engine", "fields": {
                "clip": "engine_loop", "loop": True, "volume": 0.3, "playOnAwake": False}},
            {"type": "Classic_Car", "fields": {
                "CarPrice": c["price"], "CarRewardedPrice": c["adverts"], "garageMode": False,
                "WG": {"ref": "group"}, "motorTorque": 0, "brakeTorque": 0, "maxSteeringAngle": c["steer"],
                "COM": {"ref": "com"}, "carBody": {"ref": "body"}, "speedLimit": c["limit"],
                "Brake_Lights": {"ref": "brake_lights"}, "Reverse_Lights": {"ref": "reverse_lights"},
                "maxTorque": c["torque"], "smoothTime": 0.25, "velocity": 0, "maxBrake": c["brake"],
                "smoothBrake": 0.3, "speed": 0, "gameWin": False, "blinkObject": None, "blinkMat": "barrier_blink",
                "originalMaterial": None, "startBlinking": False, "Blast": "props/blast",
                "engineSound": {"ref": "engine"}, "accelInput": 60, "resetTime": 0}},
            {"type": "CarColor", "fields": {
                "isMetallicColor": c["metallic"], "defaultColorIndex": c["colour"], "actualColorIndex": 0,
                "tempColorIndex": 0, "carBody": body, "ColorPalet": PALETTE,
                "candyColorPalet": CANDY if c["metallic"] else [], "colorPrice": c["prices"]}},
        ],
        "children": [
            {"name": "Body", "components": [
                {"type": "BoxCollider", "fields": {"center": [0, r(floor + collider_h / 2), 0],
                                                   "size": [w, r(collider_h), l], "friction": 0.4}}],
             "children": [
                 shape("Chassis", "box", body, [0, r(body_y), 0], [w, h, l]),
                 shape("Bonnet", "box", body, [0, r(floor + h + 0.02), r(l * 0.3)], [r(w - 0.1), 0.06, r(l * 0.32)]),
                 shape("Cabin", "box", "car_glass", [0, r(cabin_y), r(-l * 0.08)], [r(w - 0.16), cabin_h, r(l * 0.46)]),
                 shape("Roof", "box", body, [0, r(cabin_y + cabin_h / 2 + 0.03), r(-l * 0.08)],
                       [r(w - 0.2), 0.06, r(l * 0.42)]),
                 shape("Bumper", "box", "car_trim", [0, r(floor + 0.12), r(l / 2 + 0.04)], [r(w - 0.05), 0.16, 0.1]),
                 shape("RearBumper", "box", "car_trim", [0, r(floor + 0.12), r(-l / 2 - 0.04)], [r(w - 0.05), 0.16, 0.1]),
                 shape("HeadLeft", "box", "head_light", [r(-w / 2 + 0.25), r(body_y + 0.08), r(l / 2 + 0.01)], [0.32, 0.12, 0.04]),
                 shape("HeadRight", "box", "head_light", [r(w / 2 - 0.25), r(body_y + 0.08), r(l / 2 + 0.01)], [0.32, 0.12, 0.04]),
             ]},
            {"name": "Wheels", "children": wheels},
            {"name": "WheelMeshes", "children": meshes},
            {"id": "com", "name": "COM", "position": [0, -0.15, 0.1]},
            lights("Brake_Lights", "brake_light", body_y + 0.08, False),
            lights("Reverse_Lights", "reverse_light", body_y - 0.1, False),
        ],
    }
    if c["metallic"]:
        material(body, {"shader": "metallic", "color": [p / 255 for p in PALETTE[c["colour"]]],
                        "colors": {"_CandyColor": [p / 255 for p in CANDY[c["colour"]]]}})
    else:
        material(body, {"shader": "standard", "color": [p / 255 for p in PALETTE[c["colour"]]]})
    return {"root": root}


def main():
    global OUT
    parser = argparse.ArgumentParser(description="Writes the car prefabs and their materials.")
    parser.add_argument("--out", default="assets", help="assets folder to write into (default: assets)")
    OUT = parser.parse_args().out
    os.makedirs(os.path.join(OUT, "prefabs", "cars"), exist_ok=True)
    os.makedirs(os.path.join(OUT, "materials"), exist_ok=True)
    material("car_tyre", {"shader": "standard", "color": [0.07, 0.07, 0.08, 1]})
    material("car_rim", {"shader": "standard", "color": [0.72, 0.74, 0.78, 1]})
    material("car_glass", {"shader": "standard", "color": [0.16, 0.22, 0.3, 1]})
    material("car_trim", {"shader": "standard", "color": [0.12, 0.12, 0.13, 1]})
    material("head_light", {"shader": "unlit", "color": [1, 0.97, 0.85, 1]})
    material("brake_light", {"shader": "unlit", "color": [1, 0.05, 0.05, 1]})
    material("reverse_light", {"shader": "unlit", "color": [0.95, 0.95, 1, 1]})
    for c in CARS:
        with open(os.path.join(OUT, "prefabs", "cars", c["name"] + ".json"), "w") as f:
            json.dump(car(c), f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
