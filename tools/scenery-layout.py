#!/usr/bin/env python3
"""Writes the battlefield looks (assets/prefabs/scenery/<Look>.json): each look
is one object holding its Environment (sky, sun haze, fog, ambient light),
its ground surface and the scenery around the field, laid out from a fixed
seed so the files come out the same on every run.

Nothing here has a collider and nothing stands inside the area the battle
uses (the camera's box, |x| < 120 and |z| < 150, keeps a clear middle), so a
look changes what is seen, never what happens. Run after changing a layout:
    tools/scenery-layout.py
"""

import json
import math
import random
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SCENERY = ROOT / "assets" / "prefabs" / "scenery"

# The part of the field the battle uses, kept free of scenery (x, z half-extents).
CLEAR_HALF_X, CLEAR_HALF_Z = 78.0, 108.0
# Scenery stops where the fog has swallowed everything.
OUTER_RADIUS = 520.0


def instance(prefab, name, position, rotation=(0, 0, 0), scale=None):
    obj = {"prefab": f"prefabs/scenery/{prefab}", "name": name,
           "position": [round(v, 2) for v in position],
           "rotation": [round(v, 1) for v in rotation]}
    if scale is not None:
        obj["scale"] = [round(v, 2) for v in scale]
    return obj


def outside_clear_area(x, z, margin):
    return abs(x) > CLEAR_HALF_X + margin or abs(z) > CLEAR_HALF_Z + margin


def scatter(rng, count, inner_margin, outer_radius, min_spacing, taken):
    """Points outside the clear area, inside the outer radius, apart from each other."""
    points = []
    attempts = 0
    while len(points) < count and attempts < count * 200:
        attempts += 1
        x = rng.uniform(-outer_radius, outer_radius)
        z = rng.uniform(-outer_radius, outer_radius)
        if math.hypot(x, z) > outer_radius or not outside_clear_area(x, z, inner_margin):
            continue
        if any(math.hypot(x - px, z - pz) < min_spacing for px, pz in taken):
            continue
        taken.append((x, z))
        points.append((x, z))
    return points


def fence_line(prefab, name, start, direction_degrees, sections, section_length):
    out = []
    dx, dz = math.sin(math.radians(direction_degrees)), math.cos(math.radians(direction_degrees))
    for i in range(sections):
        x = start[0] + dx * section_length * (i + 0.5)
        z = start[1] + dz * section_length * (i + 0.5)
        out.append(instance(prefab, f"{name}{i}", (x, 0, z), (0, direction_degrees, 0)))
    return out


def look(name, environment, ground, layout):
    rng = random.Random(name)
    children = [{
        "name": "Surface", "scale": [120, 1, 120],
        "components": [{"type": "MeshRenderer", "mesh": "plane",
                        "materials": [f"materials/scenery/{ground}"], "castShadows": False}],
    }]
    taken = []
    for group, description in layout.items():
        if group == "Fences":
            continue
        prefab, count, inner_margin, spacing, scale_range = description
        items = []
        for i, (x, z) in enumerate(scatter(rng, count, inner_margin, OUTER_RADIUS, spacing, taken)):
            s = rng.uniform(*scale_range)
            sy = s * rng.uniform(0.85, 1.15)
            items.append(instance(prefab, f"{prefab}{i}", (x, 0, z), (0, rng.uniform(0, 360), 0), (s, sy, s)))
        children.append({"name": group, "children": items})
    if "Fences" in layout:
        lines = layout["Fences"]
        items = []
        for i, (prefab, start, heading, sections) in enumerate(lines):
            items += fence_line(prefab, f"Fence{i}_", start, heading, sections, 4.0)
        children.append({"name": "Fences", "children": items})
    return {"name": name,
            "components": [dict({"type": "Environment"}, **environment)],
            "children": children}


MEADOW = look(
    "Meadow",
    {"skyZenithColor": [0.22, 0.43, 0.78], "skyHorizonColor": [0.70, 0.81, 0.92],
     "skyGradientSharpness": 2.5, "sunSizeDegrees": 2.0, "sunGlow": 0.4,
     "ambientSkyColor": [0.43, 0.49, 0.58], "ambientGroundColor": [0.28, 0.30, 0.20],
     "fog": True, "fogColor": [0.72, 0.80, 0.86], "fogStartDistance": 230, "fogEndDistance": 600},
    "MeadowGround",
    {
        # group: (prefab, count, margin outside the clear area, spacing, scale range)
        "Hills": ("Hill", 16, 70, 70, (0.8, 1.6)),
        "Trees": ("Tree", 60, 4, 9, (0.8, 1.4)),
        "Pines": ("PineTree", 50, 10, 8, (0.8, 1.5)),
        "Bushes": ("Bush", 40, 2, 5, (0.7, 1.3)),
        "Rocks": ("Rock", 30, 2, 6, (0.6, 1.8)),
        "Fences": [("Fence", (-90, -60), 0, 30), ("Fence", (90, -50), 0, 28), ("Fence", (-60, 122), 90, 30)],
    })

DESERT = look(
    "Desert",
    {"skyZenithColor": [0.30, 0.50, 0.80], "skyHorizonColor": [0.90, 0.84, 0.72],
     "skyGradientSharpness": 3.0, "sunSizeDegrees": 2.4, "sunGlow": 0.6,
     "ambientSkyColor": [0.50, 0.50, 0.52], "ambientGroundColor": [0.40, 0.32, 0.22],
     "fog": True, "fogColor": [0.88, 0.80, 0.66], "fogStartDistance": 210, "fogEndDistance": 580},
    "DesertGround",
    {
        "Dunes": ("Dune", 18, 60, 70, (0.8, 1.8)),
        "Mesas": ("Mesa", 6, 200, 90, (0.8, 1.4)),
        "Cacti": ("Cactus", 45, 4, 8, (0.7, 1.4)),
        "Rocks": ("SandRock", 45, 2, 6, (0.6, 2.0)),
        "Shrubs": ("DryShrub", 35, 2, 5, (0.6, 1.2)),
        "Fences": [("WornFence", (-88, -40), 0, 20), ("WornFence", (70, 118), 90, 16)],
    })


def main():
    for look_object in (MEADOW, DESERT):
        path = SCENERY / f"{look_object['name']}.json"
        path.write_text(json.dumps(look_object, indent=1) + "\n")
        print(f"wrote {path.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
