#!/usr/bin/env python3
"""Writes the sample game's mesh model into sample/model/lantern/.

One textured mesh (a paper lantern on a post, a grid of 3 x 5 points), a
sway parameter that leans the upper rows sideways, and one looping motion
that swings the parameter. Run it again after changing the model; the JSON
and PNG files are committed.
"""
import json
import os

from make_sample_images import in_circle, write_png

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "sample", "model", "lantern")

CANVAS_W, CANVAS_H = 192, 320
TEX_W, TEX_H = 128, 256
LEFT, TOP = 32, 48          # where the texture sits on the canvas
COLS, ROWS = 3, 5           # mesh points across and down
SWAY = 28.0                 # pixels the top row moves at sway -1 and +1


def lantern(x, y):
    if 58 <= x < 70 and y >= 150:
        return (92, 64, 44, 255)                    # the post
    if 40 <= x < 88 and 240 <= y:
        return (70, 52, 40, 255)                    # its foot
    if 60 <= x < 68 and 20 <= y < 40:
        return (60, 50, 44, 255)                    # the hook
    if in_circle(x, y, 64, 90, 52):
        rib = (y - 38) % 18 < 2
        glow = max(0, 255 - int(((x - 64) ** 2 + (y - 90) ** 2) ** 0.5 * 2))
        base = (236, 120 + glow // 4, 60, 255)
        return (190, 80, 40, 255) if rib else base  # the paper with its ribs
    if 48 <= x < 80 and (30 <= y < 40 or 140 <= y < 150):
        return (40, 32, 28, 255)                    # the caps
    return (0, 0, 0, 0)


def grid():
    vertices, triangles = [], []
    for r in range(ROWS):
        for c in range(COLS):
            u, v = c / (COLS - 1), r / (ROWS - 1)
            vertices.append({"x": LEFT + u * TEX_W, "y": TOP + v * TEX_H, "u": u, "v": v})
    for r in range(ROWS - 1):
        for c in range(COLS - 1):
            i = r * COLS + c
            triangles += [[i, i + 1, i + COLS], [i + 1, i + COLS + 1, i + COLS]]
    return vertices, triangles


def leaned(direction):
    # The foot stays put; each row above it leans a little further.
    return [{"x": direction * SWAY * (1 - r / (ROWS - 1)) ** 2, "y": 0.0}
            for r in range(ROWS) for _ in range(COLS)]


def model():
    vertices, triangles = grid()
    return {
        "version": 1,
        "canvas": {"width": CANVAS_W, "height": CANVAS_H},
        "textures": [{"name": "lantern", "path": "lantern.png"}],
        "parameters": [{"name": "ParamSway", "default": 0, "min": -1, "max": 1}],
        "drawables": [{"name": "body", "texture": "lantern", "drawOrder": 0,
                       "vertices": vertices, "triangles": triangles}],
        "paramBindings": [{"param": "ParamSway", "drawable": "body", "keyForms": [
            {"value": -1, "offsets": leaned(-1)},
            {"value": 0, "offsets": leaned(0)},
            {"value": 1, "offsets": leaned(1)},
        ]}],
        "motions": [{"name": "sway", "duration": 3000, "loop": True, "curves": [
            {"param": "ParamSway", "keyframes": [
                {"time": 0, "value": 0}, {"time": 750, "value": 1},
                {"time": 2250, "value": -1}, {"time": 3000, "value": 0}]}]}],
    }


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "lantern.png"), TEX_W, TEX_H, lantern)
    with open(os.path.join(OUT, "lantern.json"), "w", encoding="utf-8") as f:
        json.dump(model(), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
