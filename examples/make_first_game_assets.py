#!/usr/bin/env python3
"""Draws the pictures and writes the sounds of the tutorial's game
(docs/making-a-game.md) into first-game/: flat shapes and plain tones, made
here for the game and free to copy like the rest of it.

Run it again after changing an asset; the files it writes are committed.
"""
import math
import os
import struct
import wave

import make_sample_images

HERE = os.path.dirname(os.path.abspath(__file__))
GAME = os.path.join(HERE, "first-game")


def write_png(name, width, height, pixel):
    path = os.path.join(GAME, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    make_sample_images.write_png(path, width, height, pixel)


def write_wav(name, seconds, tone):
    path = os.path.join(GAME, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    rate = 22050
    frames = bytearray()
    for i in range(int(rate * seconds)):
        frames += struct.pack("<h", int(tone(i / rate) * 12000))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def flat(r, g, b, a=255):
    return lambda x, y: (r, g, b, a)


def main():
    # The title's sky and the scene's room: a dark blue band over a lighter one.
    write_png("image/title_bg.png", 1280, 720, lambda x, y: (20, 30, 70, 255) if y < 500 else (40, 60, 110, 255))
    write_png("image/room.png", 1280, 720, lambda x, y: (150, 120, 90, 255) if y < 480 else (100, 70, 50, 255))
    # The event picture the gallery keeps (a sunset: the sun going down in an
    # orange sky behind a row of dark hill tops) and its tile in the gallery,
    # a quarter of its size.
    def sunset(scale):
        def pixel(x, y):
            across = (x * scale) % 80
            ground = 420 + 2 * min(across, 80 - across)
            if y * scale >= ground:
                return (60, 40, 50, 255)
            if (x * scale - 900) ** 2 + (y * scale - 400) ** 2 < 90 ** 2:
                return (255, 230, 120, 255)
            return (240, 140, 60, 255)
        return pixel
    write_png("image/cg_sunset.png", 1280, 720, sunset(1))
    write_png("image/cg_sunset_thumb.png", 320, 180, sunset(4))
    # The tile lit (under the pointer, or picked with the keys): a pale rim
    # around it.
    def lit(tile):
        return lambda x, y: (255, 240, 190, 255) if x < 6 or y < 6 or x >= 314 or y >= 174 else tile(x, y)
    write_png("image/cg_sunset_thumb_on.png", 320, 180, lit(sunset(4)))
    # The title's two buttons, plain and lit.
    write_png("image/button.png", 240, 60, flat(50, 70, 140))
    write_png("image/button_on.png", 240, 60, flat(90, 120, 200))
    # The character: a round head over a long body, on a clear ground.
    def girl(x, y):
        if (x - 100) ** 2 + (y - 80) ** 2 < 60 ** 2:
            return (240, 210, 180, 255)
        if 50 <= x < 150 and 140 <= y < 400:
            return (200, 60, 80, 255)
        return (0, 0, 0, 0)
    write_png("image/girl.png", 200, 400, girl)
    # The choice's band, plain and lit.
    write_png("image/choice.png", 720, 56, flat(30, 40, 80, 230))
    write_png("image/choice_on.png", 720, 56, flat(80, 90, 160, 230))
    # The message window's quick save (green) and quick load (blue) buttons.
    write_png("image/qsave.png", 72, 28, flat(40, 120, 60))
    write_png("image/qsave_on.png", 72, 28, flat(80, 200, 110))
    write_png("image/qload.png", 72, 28, flat(40, 70, 140))
    write_png("image/qload_on.png", 72, 28, flat(90, 130, 220))
    # Step 2, the 2D stage: one picture for the ground tile (the first 16 x 16
    # cell), the runner and the goal's door; stage.png.txt names its parts.
    def stage(x, y):
        if x < 16 and y < 16:
            return (110, 80, 40, 255) if y >= 3 else (60, 160, 60, 255)
        if 16 <= x < 32 and y < 24:
            return (240, 200, 60, 255) if 2 <= x - 16 < 14 else (0, 0, 0, 0)
        if 32 <= x < 64:
            return (150, 90, 200, 255) if 4 <= x - 32 < 28 else (0, 0, 0, 0)
        return (0, 0, 0, 0)
    write_png("image/game2d/stage.png", 64, 32, stage)
    # Step 3, the RPG town: a wall tile, a floor tile and the battle's foe (a
    # purple blob) on the top row, and under them the hero facing down, right
    # and up, each with a walking frame; town.png.txt names the parts.
    def town(x, y):
        if y < 16:
            if x < 16:
                return (120, 120, 130, 255)
            if x < 32:
                return (90, 150, 80, 255)
            if x < 48 and (x - 40) ** 2 + (y - 9) ** 2 < 36:
                return (150, 60, 170, 255)
            return (0, 0, 0, 0)
        if y < 40 and x < 96:
            cx = x % 16
            if 3 <= cx < 13 and y >= 18:
                return (60, 90, 200, 255) if y >= 28 else (240, 210, 180, 255)
        return (0, 0, 0, 0)
    write_png("image/game2d/town.png", 96, 40, town)
    # Step 5, the sim week: the planner's back and its buttons in their four
    # looks (plain, under the pointer, pressed, not to be pressed).
    write_png("image/sim/planner_bg.png", 1280, 720, flat(225, 230, 240))
    looks = {"normal": (60, 90, 150), "rollover": (90, 130, 210), "active": (120, 160, 230), "inactive": (70, 70, 80)}
    for look, colour in looks.items():
        write_png("image/sim/btn_cmd_%s.png" % look, 250, 56, flat(*colour))
        write_png("image/sim/btn_small_%s.png" % look, 180, 50, flat(*colour))
    # Music: a slow two-note loop; a sound: a short high beep.
    write_wav("sound/bgm/theme.wav", 2.0,
              lambda t: 0.5 * math.sin(2 * math.pi * (440 if t < 1 else 330) * t))
    write_wav("sound/se/bell.wav", 0.25, lambda t: math.sin(2 * math.pi * 1320 * t) * (1 - t * 4))


if __name__ == "__main__":
    main()
