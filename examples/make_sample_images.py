#!/usr/bin/env python3
"""Draws the sample game's pictures (flat shapes) into sample/image/.

Run it again after changing a picture; the PNG files are committed.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "sample", "image")


def write_png(path, width, height, pixel):
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            row += bytes(pixel(x, y))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def in_circle(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def title_bg(x, y):
    # Night sky over a dark hill.
    if y > 560 - (x - 640) ** 2 // 4000:
        return (30, 60, 40, 255)
    return (20, 30, 90, 255)


def logo(x, y):
    # A gold bar with a ring.
    if in_circle(x, y, 60, 60, 50) and not in_circle(x, y, 60, 60, 30):
        return (240, 200, 60, 255)
    if 120 <= x < 460 and 40 <= y < 80:
        return (240, 200, 60, 255)
    return (0, 0, 0, 0)


def button(color):
    def draw(x, y):
        if x < 4 or y < 4 or x >= 236 or y >= 56:
            return (255, 255, 255, 255)
        return color
    return draw


def scene_bg(x, y):
    # A room: wall and floor.
    if y >= 520:
        return (120, 80, 50, 255)
    return (200, 190, 160, 255)


def chara(color):
    def draw(x, y):
        if in_circle(x, y, 150, 110, 80):
            return (250, 220, 190, 255)
        if 60 <= x < 240 and 200 <= y < 600:
            return color
        return (0, 0, 0, 0)
    return draw


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "title_bg.png"), 1280, 720, title_bg)
    write_png(os.path.join(OUT, "title_logo.png"), 480, 120, logo)
    write_png(os.path.join(OUT, "button_start.png"), 240, 60, button((60, 120, 200, 255)))
    write_png(os.path.join(OUT, "button_start_on.png"), 240, 60, button((90, 160, 240, 255)))
    write_png(os.path.join(OUT, "button_exit.png"), 240, 60, button((160, 60, 60, 255)))
    write_png(os.path.join(OUT, "button_exit_on.png"), 240, 60, button((210, 90, 90, 255)))
    write_png(os.path.join(OUT, "room.png"), 1280, 720, scene_bg)
    write_png(os.path.join(OUT, "guide.png"), 300, 600, chara((40, 140, 80, 255)))
    write_png(os.path.join(OUT, "traveller.png"), 300, 600, chara((150, 60, 150, 255)))


if __name__ == "__main__":
    main()
