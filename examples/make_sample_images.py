#!/usr/bin/env python3
"""Draws the sample game's pictures (flat shapes) into sample/image/.

Run it again after changing a picture; the PNG files are committed.
"""
import os
import shutil
import struct
import subprocess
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


def pause_shade(x, y):
    # The 2D stages' pause screen: a dark band three quarters opaque across
    # the middle of the stopped game, under the screen's buttons (a gauge
    # would be drawn over them).
    return (16, 24, 40, 192) if 180 <= y < 540 else (0, 0, 0, 0)


def star_log_bg(x, y):
    # The star log's panel on the night sky, nearly opaque, under the
    # screen's buttons and rows.
    sky = title_bg(x, y)
    if not (200 <= x < 1080 and 80 <= y < 640):
        return sky
    return tuple((c * 31 + p * 224 + 127) // 255 for c, p in zip(sky[:3], (24, 32, 48))) + (255,)


def logo(x, y):
    # The game's emblem: a gold crescent moon with a star beside it, over a
    # thin line the title's name stands on (the name is text, drawn by the
    # title screen).
    if in_circle(x, y, 60, 60, 50) and not in_circle(x, y, 80, 48, 42):
        return (240, 200, 60, 255)
    if star(x, y, 112, 30, 11):
        return (250, 230, 150, 255)
    if 130 <= x < 470 and 104 <= y < 108:
        return (240, 200, 60, 255)
    return (0, 0, 0, 0)


def star(x, y, cx, cy, r):
    # A four-pointed star: two thin diamonds crossed.
    dx, dy = abs(x - cx), abs(y - cy)
    return dx * 4 + dy <= r or dy * 4 + dx <= r


def eyecatch(x, y):
    # A break in the story: the emblem large on a night sky sprinkled with stars.
    if in_circle(x, y, 640, 330, 150) and not in_circle(x, y, 700, 292, 128):
        return (240, 200, 60, 255)
    for sx, sy, r in ((780, 230, 26), (260, 140, 14), (1040, 520, 18), (180, 560, 10), (1120, 120, 12),
                      (420, 600, 9), (940, 640, 8)):
        if star(x, y, sx, sy, r):
            return (250, 230, 150, 255)
    if 440 <= x < 840 and 520 <= y < 526:
        return (240, 200, 60, 255)
    shade = 20 + y * 30 // 720
    return (shade // 2, shade, 60 + y * 40 // 720, 255)


def sunset(x, y):
    # The event picture: an evening sky, violet to red across, warming towards
    # the ground.
    return (60 + 159 * x // 1279, 40 + 119 * y // 719, 90 + 89 * y // 719, 255)


def write_event_picture(path):
    # The sky from the pixel function, its caption written near the top by
    # ffmpeg's text filter (Debian's ffmpeg has it) in the game's Japanese
    # font, where the message window never covers it.
    sky = path + ".sky.png"
    write_png(sky, 1280, 720, sunset)
    font = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"
    if shutil.which("ffmpeg") is None or not os.path.exists(font):
        os.replace(sky, path)
        return
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", sky, "-vf",
                    "drawtext=fontfile=" + font + ":text=夕焼けの丘:fontsize=64:fontcolor=white:"
                    "x=(w-tw)/2:y=72:shadowcolor=black@0.35:shadowx=2:shadowy=2",
                    "-frames:v", "1", "-pix_fmt", "rgb24", path], check=True)
    os.remove(sky)


def rule_from_moon(x, y):
    # A rule picture for the scene change to the night sky over the hill:
    # dark pixels turn first, so the new picture spreads outwards from the
    # moon's corner.
    d = ((x - 1040) ** 2 + (y - 160) ** 2) ** 0.5
    v = min(255, int(d * 255 / 1100))
    return (v, v, v, 255)


def band(fill, edge, width, height, edge_width):
    # A flat band with a rim: choice buttons and the settings' marked option.
    def draw(x, y):
        if x < edge_width or y < edge_width or x >= width - edge_width or y >= height - edge_width:
            return edge
        return fill
    return draw


def message_window_bg(x, y):
    # The message window's panel: a dark rounded band with a light rim below
    # the window's buttons, leaving room around the face and the text.
    left, top, right, bottom, radius = 24, 36, 1256, 196, 14
    if not (left <= x < right and top <= y < bottom):
        return (0, 0, 0, 0)
    cx = min(max(x, left + radius), right - 1 - radius)
    cy = min(max(y, top + radius), bottom - 1 - radius)
    d2 = (x - cx) ** 2 + (y - cy) ** 2
    if d2 > radius * radius:
        return (0, 0, 0, 0)
    if d2 > (radius - 2) ** 2 or (cx == x and (y < top + 2 or y >= bottom - 2)) or \
            (cy == y and (x < left + 2 or x >= right - 2)):
        return (150, 170, 220, 255)
    return (12, 20, 40, 255)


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


def mouth(expression, x, y):
    # The mouth below the eyes: a line, a smile, an open "o", a frown or,
    # talking, a mouth wide open (the smile's other frame while a voice
    # speaks).
    cx, cy = 150, 140
    if expression == "talk":
        return ((x - cx) / 16) ** 2 + ((y - cy - 6) / 11) ** 2 <= 1
    if expression == "smile":
        return 20 ** 2 <= (x - cx) ** 2 + (y - cy + 16) ** 2 <= 24 ** 2 and y > cy
    if expression == "surprised":
        return in_circle(x, y, cx, cy + 4, 10) and not in_circle(x, y, cx, cy + 4, 5)
    if expression == "sad":
        return 20 ** 2 <= (x - cx) ** 2 + (y - cy - 24) ** 2 <= 24 ** 2 and y < cy + 10 and abs(x - cx) < 18
    return abs(y - cy) <= 2 and abs(x - cx) <= 16


def eyes(expression, x, y):
    for ex in (120, 180):
        if expression in ("smile", "talk"):
            # Closed, curved eyes.
            if 7 ** 2 <= (x - ex) ** 2 + (y - 104) ** 2 <= 10 ** 2 and y < 102:
                return True
        elif in_circle(x, y, ex, 100, 11 if expression == "surprised" else 8):
            return True
    return False


def hat(x, y):
    # The guide's pointed hat: a triangle over the head and a brim.
    if 20 <= y < 40 and 50 <= x < 250:
        return True
    return y < 40 and abs(x - 150) * 4 < (y + 10) * 3


def scarf(x, y):
    return 182 <= y < 214 and 70 <= x < 230 or 182 <= y < 300 and 190 <= x < 222


def chara(color, expression="normal", extra=None, extra_color=(0, 0, 0, 255)):
    def draw(x, y):
        if extra is not None and extra(x, y):
            return extra_color
        if in_circle(x, y, 150, 110, 80):
            if eyes(expression, x, y) or mouth(expression, x, y):
                return (50, 40, 40, 255)
            return (250, 220, 190, 255)
        if 60 <= x < 240 and 200 <= y < 600:
            return color
        return (0, 0, 0, 0)
    return draw


def face(color, expression, extra=None, extra_color=(0, 0, 0, 255)):
    # The head of a standing picture, framed for the face window.
    body = chara(color, expression, extra, extra_color)

    def draw(x, y):
        if x < 3 or y < 3 or x >= 147 or y >= 147:
            return (255, 255, 255, 200)
        px = body(x * 2, y * 2 - 40) if y >= 20 else (0, 0, 0, 0)
        return px if px[3] else (30, 40, 70, 255)
    return draw


def lerp(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(len(a)))


def hill_bg(x, y):
    # A day sky over a green hill with a path.
    ridge = 430 + ((x - 900) ** 2) // 6000
    if y >= ridge:
        if abs(x - 640 - (y - 720) // 2) < (y - ridge) // 3 + 6:
            return (200, 180, 130, 255)
        return lerp((90, 170, 80), (40, 110, 50), min(1, (y - ridge) / 300)) + (255,)
    if in_circle(x, y, 1060, 140, 60):
        return (255, 250, 210, 255)
    return lerp((120, 180, 240), (210, 230, 250), y / 720) + (255,)


HOUSES = [(120, 200, 150), (330, 170, 210), (560, 240, 170), (860, 190, 230), (1090, 160, 180)]


def town_bg(x, y):
    # A small town at night: roofs, lit windows and a moon.
    for left, width, height in HOUSES:
        top = 720 - 120 - height
        if left <= x < left + width:
            roof = top - (width // 2 - abs(x - left - width // 2)) // 2
            if top <= y < 600:
                wx = (x - left) % 50
                wy = (y - top) % 60
                if 18 <= wx < 36 and 16 <= wy < 38 and y < 580:
                    return (250, 210, 110, 255)
                return (60, 55, 80, 255)
            if roof <= y < top:
                return (110, 50, 60, 255)
    if y >= 600:
        return (40, 45, 55, 255)
    if in_circle(x, y, 200, 110, 50) and not in_circle(x, y, 225, 95, 45):
        return (250, 245, 200, 255)
    if ((x * 73856093) ^ (y * 19349663)) % 1499 == 0:
        return (255, 255, 255, 255)
    return lerp((10, 15, 50), (40, 50, 100), y / 600) + (255,)


def glow(color, radius):
    # A soft round light that fades to transparent at its edge.
    def draw(x, y):
        d = ((x - radius) ** 2 + (y - radius) ** 2) ** 0.5
        if d >= radius:
            return (0, 0, 0, 0)
        return color + (int(255 * (1 - d / radius) ** 2),)
    return draw


def cloud(x, y):
    for cx, cy, r in ((90, 70, 50), (160, 50, 60), (240, 75, 45), (170, 90, 45)):
        if in_circle(x, y, cx, cy, r):
            return (200, 210, 240, 110)
    return (0, 0, 0, 0)


def sunset_thumb(x, y):
    # The evening hill in small: the gallery's tile for it.
    if x < 4 or y < 4 or x >= 316 or y >= 176:
        return (255, 255, 255, 255)
    top = lerp((60, 40, 90), (220, 40, 90), x / 320)
    bottom = lerp((60, 150, 170), (220, 150, 170), x / 320)
    return lerp(top, bottom, y / 180) + (255,)


def starnight_thumb(x, y):
    # The night on the hill in small, with the moon's star: the gallery's
    # tile for the replayed scene.
    if x < 4 or y < 4 or x >= 316 or y >= 176:
        return (255, 255, 255, 255)
    if star(x, y, 240, 50, 14):
        return (250, 230, 150, 255)
    return title_bg(x * 4, y * 4)


def lit_tile(tile):
    # A tile under the pointer or the keyboard's pick: its picture in a wide
    # gold rim, as the lit choice bands have.
    def pixel(x, y):
        if x < 8 or y < 8 or x >= 312 or y >= 172:
            return (255, 210, 90, 255)
        return tile(x, y)
    return pixel


def locked_tile(x, y):
    if x < 4 or y < 4 or x >= 316 or y >= 176:
        return (160, 160, 170, 255)
    # A padlock in the middle.
    if 130 <= x < 190 and 90 <= y < 140:
        return (140, 140, 150, 255)
    if 16 ** 2 <= (x - 160) ** 2 + (y - 90) ** 2 <= 24 ** 2 and y < 90:
        return (140, 140, 150, 255)
    return (50, 50, 60, 255)


def write_labelled_button(path, width, height, pixel, label, color, size=30):
    # A button face from the pixel function with its word centred on it by
    # ffmpeg's text filter in the game's Japanese font (the picture-look
    # question draws no text of its own on its buttons).
    face = path + ".face.png"
    write_png(face, width, height, pixel)
    font = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"
    if shutil.which("ffmpeg") is None or not os.path.exists(font):
        os.replace(face, path)
        return
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", face, "-vf",
                    "drawtext=fontfile=" + font + ":text=" + label + ":fontsize=" + str(size) + ":fontcolor=" + color + ":"
                    "x=(w-tw)/2:y=(h-th)/2",
                    "-frames:v", "1", "-pix_fmt", "rgba", path], check=True)
    os.remove(face)


def write_dialog_pictures():
    # The picture-look question: a dimming backdrop and 200 x 60 buttons,
    # green yes (はい) and blue no (いいえ), lighter while the pointer is on
    # them, their words dark on the lit faces.
    folder = os.path.join(OUT, "dialog")
    os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(folder, "dialog_bg.png"), 1280, 720, lambda x, y: (10, 10, 30, 200))
    for name, color, label, ink in (("yes", (40, 160, 80, 255), "はい", "white"),
                                    ("yes_on", (120, 230, 150, 255), "はい", "0x102010"),
                                    ("no", (50, 80, 180, 255), "いいえ", "white"),
                                    ("no_on", (140, 170, 250, 255), "いいえ", "0x101830")):
        write_labelled_button(os.path.join(folder, name + ".png"), 200, 60,
                              lambda x, y, c=color: (255, 255, 255, 255) if x < 3 or y < 3 or x >= 197 or y >= 57
                              else c, label, ink)


def message_window_off_face(x, y):
    # A 72 x 28 message-window button that cannot be used: the pale outer rim
    # of the live ones, a lighter blue inner rim and a grey face.
    if x < 1 or y < 1 or x >= 71 or y >= 27:
        return (119, 188, 238, 255)
    if x < 2 or y < 2 or x >= 70 or y >= 26:
        return (0, 61, 111, 255)
    return (47, 47, 47, 255)


def write_message_window_off_buttons():
    # The off pictures of the message window's scene back and skip buttons
    # (at a line not read yet, with no scene to go back to), their words dim
    # on the grey face as on the quick load's btn_qload_off.
    folder = os.path.join(OUT, "meswnd")
    for name, label in (("btn_sceneback_off", "戻る"), ("btn_skip_off", "スキップ")):
        write_labelled_button(os.path.join(folder, name + ".png"), 72, 28, message_window_off_face, label,
                              "0x5F5F5F", 15)


def skin_panel(fill, frame):
    # An 840 x 480 panel with a rim, a title band and the label boxes the
    # drawn texts land in.
    def draw(x, y):
        if x < 3 or y < 3 or x >= 837 or y >= 477:
            return frame
        if y < 62:
            return (30, 60, 110, 240)
        if 32 <= x < 448 and 78 <= y < 312:
            return (6, 10, 20, 255) if 33 <= x < 447 and 79 <= y < 311 else frame
        return fill
    return draw


def skin_button(color, rim):
    # A 200 x 46 button face; the label is drawn on it at run time.
    def draw(x, y):
        if x < 2 or y < 2 or x >= 198 or y >= 44:
            return rim
        return color
    return draw


def skin_check(ticked, lit):
    # A 260 x 36 strip: the box at the left, the label drawn beside it.
    rim = (200, 230, 255, 255) if lit else (120, 160, 200, 255)
    def draw(x, y):
        if 6 <= x < 34 and 4 <= y < 32:
            if x < 8 or y < 6 or x >= 32 or y >= 30:
                return rim
            if ticked and 12 <= x < 28 and 10 <= y < 26:
                return (120, 230, 150, 255)
            return (10, 20, 40, 255)
        return (0, 0, 0, 0)
    return draw


def write_dialog_skin():
    # The skin of the dialogs composed on pictures (the detailed backlog
    # jump and the update notice): panels of exactly 840 x 480, the full
    # design-size veil, the "_btn" faces in four states and the "_check"
    # pictures of the don't-ask box.
    folder = os.path.join(OUT, "dialog", "dialog")
    os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(folder, "bldlg_panel.png"), 840, 480,
              skin_panel((12, 20, 40, 235), (120, 190, 240, 255)))
    write_png(os.path.join(folder, "upddlg_panel.png"), 840, 480,
              skin_panel((24, 40, 64, 235), (240, 200, 120, 255)))
    write_png(os.path.join(folder, "dialog_overlay.png"), 1280, 720, lambda x, y: (0, 0, 20, 150))
    for state, color, rim in (("normal", (46, 110, 184, 255), (120, 190, 240, 255)),
                              ("rollover", (82, 146, 220, 255), (191, 230, 255, 255)),
                              ("pressed", (16, 80, 154, 255), (120, 190, 240, 255)),
                              ("inactive", (80, 88, 96, 255), (120, 128, 136, 255))):
        write_png(os.path.join(folder, "sldlg_btn_" + state + ".png"), 200, 46, skin_button(color, rim))
    for name, ticked, lit in (("off", False, False), ("on", True, False),
                              ("off_rollover", False, True), ("on_rollover", True, True)):
        write_png(os.path.join(folder, "sldlg_check_" + name + ".png"), 260, 36, skin_check(ticked, lit))


def hover_pointer(x, y):
    # A gold arrow with a dark rim, its tip at the top-left corner.
    if x <= y < 22 - x // 2 and x < 14:
        inner = x >= 2 and y >= x + 3 and y < 19 - x // 2
        return (250, 210, 70, 255) if inner else (40, 30, 10, 255)
    if 9 <= x < 14 and 16 <= y < 28 and y - x < 16:
        return (40, 30, 10, 255)
    return (0, 0, 0, 0)


def write_cursor(path, width, height, hot_x, hot_y, pixel):
    # A .cur file: an icon directory of type 2 whose one entry carries the
    # hot spot and a PNG picture.
    png_path = path + ".png"
    write_png(png_path, width, height, pixel)
    with open(png_path, "rb") as f:
        png = f.read()
    os.remove(png_path)
    entry = struct.pack("<BBBBHHII", width, height, 0, 0, hot_x, hot_y, len(png), 22)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 2, 1) + entry + png)


def gesture_arrow(direction):
    # A light arrow on a clear 64x64 square, pointing the gesture's way: drawn
    # pointing up, the square turned for the others.
    def draw(x, y):
        u, v = {"up": (x, y), "down": (63 - x, 63 - y), "left": (63 - y, x), "right": (y, 63 - x)}[direction]
        head = 8 <= v < 34 and abs(u - 31.5) <= (v - 8) * 0.9
        shaft = 34 <= v < 56 and 24 <= u < 40
        return (250, 245, 230, 255) if head or shaft else (0, 0, 0, 0)
    return draw


def gesture_ring(x, y):
    # A pale band of radius 150 around the centre of a 360x360 square.
    d2 = (x - 179.5) ** 2 + (y - 179.5) ** 2
    return (200, 220, 255, 200) if 142 ** 2 <= d2 <= 158 ** 2 else (0, 0, 0, 0)


def gesture_disc(size, color):
    def draw(x, y):
        c = (size - 1) / 2
        return color if (x - c) ** 2 + (y - c) ** 2 <= (size / 2) ** 2 else (0, 0, 0, 0)
    return draw


def write_gesture_pictures():
    # The mouse-gesture ring: one arrow per direction, and the decorations
    # (backdrop, ring, hub, plate, lit plate).
    folder = os.path.join(OUT, "gesture")
    os.makedirs(folder, exist_ok=True)
    for direction in ("up", "down", "left", "right"):
        write_png(os.path.join(folder, direction + ".png"), 64, 64, gesture_arrow(direction))
    write_png(os.path.join(folder, "backdrop.png"), 8, 8, lambda x, y: (10, 10, 30, 110))
    write_png(os.path.join(folder, "ring.png"), 360, 360, gesture_ring)
    write_png(os.path.join(folder, "hub.png"), 40, 40, gesture_disc(40, (240, 200, 60, 255)))
    write_png(os.path.join(folder, "plate.png"), 96, 96, gesture_disc(96, (40, 60, 120, 220)))
    write_png(os.path.join(folder, "plate_lit.png"), 96, 96, gesture_disc(96, (220, 150, 40, 240)))


def window_icon(size, background):
    # The game's window icon: a pale moon on a ground of its own colour for
    # each size, so that the picture the desktop shows tells its size apart.
    def pixel(x, y):
        cx = cy = (size - 1) / 2
        if (x - cx) ** 2 + (y - cy) ** 2 <= (size * 0.3) ** 2:
            return (250, 240, 190, 255)
        return background
    return pixel


# Ground colours of the window icon's pictures by size.
ICON_GROUNDS = {16: (200, 60, 60, 255), 32: (60, 150, 80, 255), 48: (50, 80, 190, 255)}


def write_icon(path):
    # An .ico file: an icon directory of type 1 with one PNG picture for
    # each size.
    pictures = []
    for size, ground in ICON_GROUNDS.items():
        png_path = path + ".png"
        write_png(png_path, size, size, window_icon(size, ground))
        with open(png_path, "rb") as f:
            pictures.append((size, f.read()))
        os.remove(png_path)
    offset = 6 + 16 * len(pictures)
    head = struct.pack("<HHH", 0, 1, len(pictures))
    for size, png in pictures:
        head += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    with open(path, "wb") as f:
        f.write(head + b"".join(png for _, png in pictures))


def game2d_ships(x, y):
    # Two 32 x 32 frames side by side: a ship pointing up (a yellow wedge
    # with a blue window) and a round pink star.
    if x < 32:
        half = (y - 2) * 0.45
        if 2 <= y <= 29 and abs(x - 15.5) <= half:
            if in_circle(x, y, 15.5, 18, 4):
                return (60, 120, 220, 255)
            return (240, 200, 60, 255)
        return (0, 0, 0, 0)
    if in_circle(x - 32, y, 15.5, 15.5, 12):
        return (240, 110, 170, 255)
    return (0, 0, 0, 0)


def write_game2d_pictures():
    # The 2D test game's sprite sheet and its definition beside it.
    folder = os.path.join(OUT, "game2d")
    os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(folder, "ships.png"), 64, 32, game2d_ships)
    with open(os.path.join(folder, "ships.png.txt"), "w", encoding="utf-8", newline="\n") as f:
        f.write("// The 2D test game's ship and star.\nrect ship 0 0 32 32\nrect star 32 0 32 32\n")


# The shoot-'em-up episode's sheet: one row of pictures, each at its x and
# with its size (name, x, width, height). The enemies face right, as every
# actor but the ship is turned to its heading (90 degrees, down the screen,
# as they come in); the ship's graze ring and hitbox show while the slow
# key is held, and the spark is each kill's burst.
SHOOTER_FRAMES = (("ship", 0, 24, 24), ("shot", 24, 4, 12), ("eshot", 28, 8, 8), ("bat", 36, 20, 24),
                  ("moth", 56, 40, 56), ("gem", 96, 12, 12), ("hud_life", 108, 12, 12), ("hud_bomb", 120, 12, 12),
                  ("graze_ring", 132, 24, 24), ("hitbox", 156, 6, 6), ("spark", 162, 8, 8))
# The pictures drawn facing down, stored turned a quarter to face right.
SHOOTER_FACING_DOWN = ("bat", "moth")


def shooter_frame(name, x, y, w, h):
    if name in SHOOTER_FACING_DOWN:
        # Turned a quarter clockwise on the screen, the stored pixel (x, y)
        # shows the facing-down picture's pixel (h - 1 - y, x).
        return shooter_down_frame(name, h - 1 - y, x, h, w)
    return shooter_down_frame(name, x, y, w, h)


def shooter_down_frame(name, x, y, w, h):
    cx, cy = (w - 1) / 2, (h - 1) / 2
    if name == "ship":
        # A cyan arrowhead pointing up with a white cockpit.
        if in_circle(x, y, cx, 13, 3):
            return (250, 250, 250, 255)
        if y >= 2 and abs(x - cx) <= (y - 2) * 0.5 and y <= 22:
            return (60, 200, 230, 255)
        return (0, 0, 0, 0)
    if name == "shot":
        return (250, 250, 150, 255)
    if name == "eshot":
        if in_circle(x, y, cx, cy, 2):
            return (255, 255, 255, 255)
        return (250, 80, 120, 255) if in_circle(x, y, cx, cy, 4) else (0, 0, 0, 0)
    if name == "bat":
        # Purple wings either side of a round body.
        if in_circle(x, y, cx, cy, 5):
            return (120, 60, 160, 255)
        if abs(y - cy) <= 3 - abs(x - cx) * 0.12 and abs(x - cx) <= 12:
            return (170, 110, 210, 255)
        return (0, 0, 0, 0)
    if name == "moth":
        if in_circle(x, y, cx, cy, 9):
            return (230, 170, 60, 255)
        if in_circle(x, y, cx - 15, cy - 4, 12) or in_circle(x, y, cx + 15, cy - 4, 12):
            return (200, 120, 60, 255)
        return (0, 0, 0, 0)
    if name == "gem":
        return (80, 230, 140, 255) if abs(x - cx) + abs(y - cy) <= 5.5 else (0, 0, 0, 0)
    if name == "graze_ring":
        # A thin white ring with a gap, so that its turn shows.
        d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
        return (255, 255, 255, 255) if 10 <= d <= 11.5 and not (x > cx + 6 and abs(y - cy) < 3) else (0, 0, 0, 0)
    if name == "hitbox":
        return (255, 255, 255, 255) if in_circle(x, y, cx, cy, 1.5) else (
            (240, 60, 80, 255) if in_circle(x, y, cx, cy, 3) else (0, 0, 0, 0))
    if name == "spark":
        return (255, 230, 150, 255) if in_circle(x, y, cx, cy, 3.5) else (0, 0, 0, 0)
    if name == "hud_life":
        if y >= 1 and abs(x - cx) <= (y - 1) * 0.5 and y <= 10:
            return (60, 200, 230, 255)
        return (0, 0, 0, 0)
    return (250, 210, 80, 255) if in_circle(x, y, cx, cy, 5) else (0, 0, 0, 0)


def shooter_sheet(x, y):
    for name, left, w, h in SHOOTER_FRAMES:
        if left <= x < left + w:
            return shooter_frame(name, x - left, y, w, h) if y < h else (0, 0, 0, 0)
    return (0, 0, 0, 0)


def write_shooter_pictures():
    folder = os.path.join(OUT, "game2d")
    os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(folder, "shooter.png"), 170, 56, shooter_sheet)
    with open(os.path.join(folder, "shooter.png.txt"), "w", encoding="utf-8", newline="\n") as f:
        f.write("// The shoot-'em-up episode's ship, shots, enemies (facing right), gem, HUD icons,\n")
        f.write("// the ship's graze ring and hitbox, and the spark of a kill.\n")
        for name, left, w, h in SHOOTER_FRAMES:
            f.write("rect %s %d 0 %d %d\n" % (name, left, w, h))


# The platform episode's sheet (128 x 64): the map's tiles along the top
# row (ground, plank, brick), then the hero's stand, run and jump frames,
# the slime, the checkpoint flag, the goal's door, the lift and the spark
# of the burst a stomp leaves.
HERO_FRAMES = (("ground", 0, 0, 16, 16), ("plank", 16, 0, 16, 16), ("brick", 32, 0, 16, 16),
               ("hero_stand", 0, 16, 16, 24), ("hero_run", 16, 16, 16, 24), ("hero_jump", 32, 16, 16, 24),
               ("slime", 48, 16, 24, 16), ("flag", 72, 16, 16, 32), ("goal", 88, 16, 32, 32),
               ("lift", 0, 48, 48, 16), ("spark", 48, 48, 8, 8))


def hero_frame(name, x, y, w, h):
    cx, cy = (w - 1) / 2, (h - 1) / 2
    if name == "ground":
        return (90, 200, 90, 255) if y < 4 else (120, 80, 50, 255)
    if name == "plank":
        return (200, 150, 80, 255) if y < 5 else (0, 0, 0, 0)
    if name == "brick":
        return (60, 40, 30, 255) if y % 8 == 7 or (x + (y // 8) * 8) % 16 == 15 else (170, 90, 60, 255)
    if name.startswith("hero"):
        lean = {"hero_stand": 0, "hero_run": 2, "hero_jump": -1}[name]
        if in_circle(x, y, cx + lean, 5, 4):
            return (250, 210, 170, 255)
        if 10 <= y <= 18 and abs(x - cx - lean * 0.5) <= 4:
            return (220, 60, 60, 255)
        if y > 18 and (abs(x - cx + 2 + lean) <= 1 or abs(x - cx - 2 - lean) <= 1):
            return (40, 60, 160, 255)
        return (0, 0, 0, 0)
    if name == "slime":
        if in_circle(x, y, cx - 4, 7, 1.5) or in_circle(x, y, cx + 4, 7, 1.5):
            return (255, 255, 255, 255)
        return (80, 200, 120, 255) if y >= 4 and ((x - cx) / 12) ** 2 + ((y - 16) / 12) ** 2 <= 1 else (0, 0, 0, 0)
    if name == "flag":
        if x <= 2:
            return (200, 200, 200, 255)
        return (250, 210, 80, 255) if y < 12 and x - 2 <= 12 - y * 0.5 + 6 else (0, 0, 0, 0)
    if name == "goal":
        if x < 3 or x > w - 4 or y < 3:
            return (120, 120, 140, 255)
        return (250, 240, 160, 255)
    if name == "spark":
        return (255, 240, 170, 255) if in_circle(x, y, cx, cy, 3.5) else (0, 0, 0, 0)
    return (70, 130, 200, 255) if y < 8 else (40, 80, 140, 255)


def hero_sheet(x, y):
    for name, left, top, w, h in HERO_FRAMES:
        if left <= x < left + w and top <= y < top + h:
            return hero_frame(name, x - left, y - top, w, h)
    return (0, 0, 0, 0)


def write_hero_pictures():
    folder = os.path.join(OUT, "game2d")
    os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(folder, "hero.png"), 128, 64, hero_sheet)
    with open(os.path.join(folder, "hero.png.txt"), "w", encoding="utf-8", newline="\n") as f:
        f.write("// The platform episode's hero, slime, flag, goal, lift and spark (the map's tiles\n")
        f.write("// along the top row come from the same picture as a tileset).\n")
        for name, left, top, w, h in HERO_FRAMES[3:]:
            # The hero and the slime stand on their feet.
            pivot = " pivot %d %d" % (w // 2, h) if name.startswith("hero") or name == "slime" else ""
            f.write("rect %s %d %d %d %d%s\n" % (name, left, top, w, h, pivot))


# The RPG town's hero walking (16 x 24 frames standing on their feet, no left
# set: the field mirrors the right one) and a window skin of nine 8 x 8 parts.
RPG_FIELD_DIRECTIONS = ("down", "right", "up")


def rpg_field_hero(direction, walking, x, y):
    step = 1 if walking else 0
    if direction == "up":
        if in_circle(x, y, 8, 6, 5):
            return (90, 50, 30, 255)
    elif in_circle(x, y, 8, 6, 5):
        if y <= 2 or (direction == "right" and x <= 4):
            return (90, 50, 30, 255)
        eyes = (10, 12) if direction == "right" else (6, 10)
        if y == 6 and x in eyes:
            return (20, 20, 40, 255)
        return (250, 210, 170, 255)
    if 11 <= y <= 18 and 4 <= x <= 11:
        if direction == "right" and y == 14 and x >= 10:
            return (250, 210, 170, 255)
        return (60, 110, 200, 255)
    if y >= 19:
        left_leg, right_leg = (5 - step, 10 + step) if direction != "right" else (6 + step, 9 - step)
        if x in (left_leg, left_leg + 1) or x in (right_leg, right_leg + 1):
            return (70, 50, 40, 255)
    return (0, 0, 0, 0)


def rpg_skin_part(x, y):
    edge_x = 0 if x < 8 else (2 if x >= 16 else 1)
    edge_y = 0 if y < 8 else (2 if y >= 16 else 1)
    inner_x, inner_y = x % 8, y % 8
    rim = ((edge_x == 0 and inner_x < 3) or (edge_x == 2 and inner_x > 4) or
           (edge_y == 0 and inner_y < 3) or (edge_y == 2 and inner_y > 4))
    if rim:
        gold = (edge_x == 0 and inner_x == 1) or (edge_x == 2 and inner_x == 6) or \
               (edge_y == 0 and inner_y == 1) or (edge_y == 2 and inner_y == 6)
        return (250, 210, 80, 255) if gold else (120, 40, 30, 255)
    return (130, 40, 50, 230)


def rpg_field_sheet(x, y):
    if y < 24:
        column = x // 16
        if column < 6:
            return rpg_field_hero(RPG_FIELD_DIRECTIONS[column // 2], column % 2 == 1, x % 16, y)
        return (0, 0, 0, 0)
    if y < 48 and x < 24:
        return rpg_skin_part(x, y - 24)
    return (0, 0, 0, 0)


def write_rpg_field_pictures():
    os.makedirs(os.path.join(OUT, "game2d"), exist_ok=True)
    write_png(os.path.join(OUT, "game2d", "rpg_field.png"), 128, 48, rpg_field_sheet)
    with open(os.path.join(OUT, "game2d", "rpg_field.png.txt"), "w", encoding="utf-8") as f:
        f.write("// The RPG town's hero walking (no left set: the field mirrors the right\n")
        f.write("// one) and the RPG windows' skin in nine parts.\n")
        for index, direction in enumerate(RPG_FIELD_DIRECTIONS):
            f.write("rect town_hero_%s %d 0 16 24 pivot 8 24\n" % (direction, 32 * index))
            f.write("rect town_hero_walk_%s %d 0 16 24 pivot 8 24\n" % (direction, 32 * index + 16))
        for index, part in enumerate(("tl", "t", "tr", "l", "c", "r", "bl", "b", "br")):
            f.write("rect rpg_skin_%s %d %d 8 8\n" % (part, 8 * (index % 3), 24 + 8 * (index // 3)))


# The RPG town's people, chests and slimes, and the tactics battle's units,
# drawn as pixel grids: each letter is a colour of RPG_PALETTE, "." is clear.
RPG_PALETTE = {
    ".": (0, 0, 0, 0), "s": (248, 208, 160, 255), "k": (24, 24, 32, 255), "h": (120, 60, 160, 255),
    "H": (90, 40, 130, 255), "r": (140, 80, 200, 255), "R": (100, 56, 150, 255), "y": (240, 210, 80, 255),
    "w": (236, 236, 236, 255), "g": (60, 130, 70, 255), "G": (40, 96, 52, 255), "b": (90, 60, 40, 255),
    "B": (60, 40, 28, 255), "o": (200, 150, 60, 255), "O": (150, 100, 30, 255), "c": (120, 40, 40, 255),
    "C": (90, 28, 28, 255), "l": (120, 200, 120, 255), "L": (70, 160, 80, 255), "u": (110, 160, 240, 255),
    "U": (60, 100, 200, 255), "n": (30, 50, 120, 255), "e": (255, 255, 255, 255), "p": (200, 200, 210, 255),
    "P": (140, 140, 160, 255), "t": (80, 80, 96, 255), "x": (180, 60, 60, 255), "m": (96, 80, 120, 255),
    "M": (60, 50, 80, 255),
}

MAGE_HAT = ("......h.........",
            ".....hhh........",
            ".....hhhh.......",
            "....hhhhh.......",
            "....hhhhhh......",
            "...hhhhhhhh.....",
            "..HHHHHHHHHHH...")
MAGE_HEADS = {"down": ("...ssssssss.....",
                       "...skkssskk.....",
                       "...ssssssss.....",
                       "....ssssss......"),
              "right": ("...sssssssss....",
                        "...ssssssk.k....",
                        "...sssssssss....",
                        "....sssssss....."),
              "up": ("...bbbbbbbb.....",
                     "...bbbbbbbb.....",
                     "...bbbbbbbb.....",
                     "....bbbbbb......")}
MAGE_ROBE = ("...rrrrrrrr.....",
             "..rrrrrrrrrr....",
             "..rrrryrrrrr....",
             "..rrrrrrrrrr....",
             "..rrrrrrrrrr....",
             "..rrrrrrrrrr....",
             "..RRRRRRRRRR....",
             "..RRRRRRRRRR....")


def mage(direction, walking):
    # The mage in a pointed hat and a purple robe, 16 x 24 standing on the
    # frame's foot; facing right a hand shows at the robe's side.
    robe = list(MAGE_ROBE)
    if direction == "right":
        robe[3] = robe[3][:12] + "ss.."
    if not walking:
        legs = ["....BB..BB......", "....BB..BB......", "...BBB..BBB....."]
    elif direction == "right":
        legs = ["....BBB.BB......", "...BB....BB.....", "..BBB.....BBB..."]
    else:
        legs = ["...BB....BB.....", "...BB.....BB....", "..BBB.....BBB..."]
    rows = list(MAGE_HAT) + list(MAGE_HEADS[direction]) + robe + legs
    return rows + ["." * 16] * (24 - len(rows))


# The elder: a white beard, a green robe and a staff.
ELDER = ("................",
         "....pppppp......",
         "...pppppppp.....",
         "...ssssssss.....",
         "...skkssskk..o..",
         "...ssssssss..o..",
         "...wwwsswww..o..",
         "...wwwwwwww..o..",
         "....wwwwww...o..",
         "..gggwwwwggg.o..",
         ".gggggwwgggggo..",
         ".gggggggggggsO..",
         ".ggggggggggg.O..",
         ".ggggyyyyggg.O..",
         ".ggggggggggg.O..",
         ".ggggggggggg.O..",
         ".ggggggggggg.O..",
         ".GGGGGGGGGGG.O..",
         ".GGGGGGGGGGG.O..",
         ".GGGGGGGGGGG.O..",
         "..GGGGGGGGG..O..",
         "...BBB..BBB..O..",
         "...BBB..BBB..O..",
         "................")
# The chests, shut (with its lock) and opened, over one lower box.
CHEST_BOX = (".oCCCCCCCCCCCCO.",) * 4 + (".oooooooooooooo.", ".OOOOOOOOOOOOOO.", "." * 16)
CHEST = ("." * 16, "." * 16, "..oooooooooooo..", ".occccccccccccO.", ".occccccccccccO.", ".occccccccccccO.",
         ".ooooooyyoooooo.", ".oCCCCCykCCCCCO.", ".oCCCCCyyCCCCCO.") + CHEST_BOX
CHEST_OPEN = ("..oooooooooooo..", ".oCCCCCCCCCCCCO.", ".oCCCCCCCCCCCCO.", ".oooooooooooooO.", ".okkkkkkkkkkkkO.",
              ".okkkkkkkkkkkkO.", ".oooooooooooooo.", ".oCCCCCCCCCCCCO.", ".oCCCCCCCCCCCCO.") + CHEST_BOX


def in_slime(size, x, y):
    # A drop: a dome narrowing to its top over a flat, slightly drawn-in foot.
    across = (x + 0.5 - size / 2) / (size * 0.46)
    down = (y + 0.5 - size * 0.14) / (size * 0.8)
    if not 0 <= down <= 1:
        return False
    half = down ** 0.55 * (1.0 if down < 0.85 else 1 - (down - 0.85) * 1.2)
    return abs(across) <= half and not (down < 0.08 and abs(across) > 0.15)


def slime(body, dark, shine, size=42):
    # A slime of size x size with a dark outline, two eyes, a mouth, a shine
    # at the upper left and a shaded right side and foot.
    rows = []
    for y in range(size):
        row = ""
        for x in range(size):
            if not in_slime(size, x, y):
                row += "."
                continue
            if not all(in_slime(size, x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                row += "k"
                continue
            down = (y + 0.5 - size * 0.14) / (size * 0.8)
            right = x + 0.5 - size / 2
            if 0.50 < down < 0.66 and 0.16 * size < abs(right) < 0.24 * size:
                row += "k"
            elif 0.76 < down < 0.80 and abs(right) < 0.10 * size:
                row += "k"
            elif 0.22 < down < 0.36 and -0.30 * size < right < -0.16 * size:
                row += shine
            elif down > 0.82 or right > 0.30 * size * down ** 0.55:
                row += dark
            else:
                row += body
        rows.append(row)
    return rows


# The tactics units, 16 x 16: the hero and the soldier with a sword (the
# soldier in a helmet, with a shield), the bat, and the slime drawn small.
def tac_fighter(head, coat, belt, boots, shield):
    arm = ("...s", "...s", "....") if shield is None else shield
    rows = list(head) + [".....skssks.....", ".....ssssss..p..", "......ssss...p..",
                         "....%s.p.." % (coat * 8), "...%ssp.." % (coat * 9)]
    rows += ["%s%s%s" % (side, coat * (12 - len(side)), tail) for side, tail in zip(arm, (".P..", "....", "...."))]
    rows += ["....%s...." % (belt * 8)] + [".....%s..%s....." % (boots * 2, boots * 2)] * 2
    return rows + ["....%s..%s...." % (boots * 3, boots * 3), "." * 16]


TAC_HERO = tac_fighter(("......bbbb......", ".....bbbbbb.....", ".....ssssss....."), "U", "n", "B", None)
TAC_SOLDIER = tac_fighter((".....PPPPPP.....", "....PppppppP....", "....PPPPPPPP...."), "x", "t", "t",
                          ("..PPP", "..PpP", "..PPP"))
TAC_BAT = ("................",
           "................",
           "................",
           "M.....m..m.....M",
           "MM....mmmm....MM",
           "MmM..mmmmmm..MmM",
           "MmmMmmmmmmmmMmmM",
           "MmmmmmexmexmmmmM",
           ".MmmmmmmmmmmmmM.",
           ".MmmM.mmmm.MmmM.",
           "..MM...mm...MM..",
           "................",
           "................",
           "................",
           "................",
           "................")
TAC_SOLDIER = (".....PPPPPP.....",
               "....PppppppP....",
               "....PPPPPPPP....",
               ".....skssks.....",
               ".....ssssss..p..",
               "......ssss...p..",
               "....xxxxxxxx.p..",
               "...xxxxxxxxxsp..",
               "..PPPxxxxxxx.P..",
               "..PpPxxxxxxx....",
               "..PPPxxxxxxx....",
               "....tttttttt....",
               ".....tt..tt.....",
               ".....tt..tt.....",
               "....ttt..ttt....",
               "................")


def grid_sheet(width, height, pieces):
    # The pieces (left, top, rows) laid over a clear sheet.
    pixels = [[(0, 0, 0, 0)] * width for _ in range(height)]
    for left, top, rows in pieces:
        for y, row in enumerate(rows):
            for x, letter in enumerate(row):
                if letter != ".":
                    pixels[top + y][left + x] = RPG_PALETTE[letter]
    return lambda x, y: pixels[y][x]


RPG_FOLK_FRAMES = (("elder", 0, 0, 16, 24, " pivot 8 24"), ("chest", 16, 8, 16, 16, " pivot 8 16"),
                   ("chest_open", 32, 8, 16, 16, " pivot 8 16")) + tuple(
    ("mage_%s%s" % ("walk_" if walking else "", direction), 32 * index + 16 * walking, 24, 16, 24, " pivot 8 24")
    for index, direction in enumerate(RPG_FIELD_DIRECTIONS) for walking in (0, 1)) + (
    ("enemy_slime", 96, 3, 42, 42, ""), ("enemy_blue_slime", 140, 3, 42, 42, ""))


def write_rpg_folk_pictures():
    pieces = [(0, 0, ELDER), (16, 8, CHEST), (32, 8, CHEST_OPEN), (96, 3, slime("l", "L", "e")),
              (140, 3, slime("u", "U", "e"))]
    for index, direction in enumerate(RPG_FIELD_DIRECTIONS):
        for walking in (0, 1):
            pieces.append((32 * index + 16 * walking, 24, mage(direction, walking)))
    write_png(os.path.join(OUT, "game2d", "rpg_folk.png"), 192, 48, grid_sheet(192, 48, pieces))
    with open(os.path.join(OUT, "game2d", "rpg_folk.png.txt"), "w", encoding="utf-8", newline="\n") as f:
        f.write("// The RPG town's elder, its chests (shut and opened), the mage walking\n")
        f.write("// behind the hero (no left set: the field mirrors the right one) and the\n")
        f.write("// battle's two slimes.\n")
        for name, left, top, w, h, pivot in RPG_FOLK_FRAMES:
            f.write("rect %s %d %d %d %d%s\n" % (name, left, top, w, h, pivot))


def write_tac_unit_pictures():
    pieces = [(0, 0, TAC_HERO), (16, 0, slime("l", "L", "e", 16)), (32, 0, TAC_BAT), (48, 0, TAC_SOLDIER)]
    write_png(os.path.join(OUT, "game2d", "tac_units.png"), 64, 16, grid_sheet(64, 16, pieces))
    with open(os.path.join(OUT, "game2d", "tac_units.png.txt"), "w", encoding="utf-8", newline="\n") as f:
        f.write("// The tactics battle's units, one cell each, standing on the cell's foot.\n")
        for index, name in enumerate(("hero", "slime", "bat", "soldier")):
            f.write("rect tac_%s %d 0 16 16 pivot 8 16\n" % (name, 16 * index))


# The 2D maps' tilesets (16 x 16 cells in one row, a map's tile 1 is the
# first cell). They load by the names the maps give, from sample/game2d/.
MAP_OUT = os.path.join(HERE, "sample", "game2d")


def dither(x, y, a, b):
    # Two colours in a fixed scatter, so a field of one tile is not flat.
    return a if (x * 7 + y * 13 + (x * y) % 5) % 11 else b


def town_tile(tile, x, y):
    if tile == 0:
        # A wall of grey stone blocks, offset every other row.
        row = y // 8
        if y % 8 == 7 or (x + row * 8) % 16 == 15:
            return (70, 70, 80, 255)
        return (150, 145, 140, 255) if y % 8 else (180, 175, 170, 255)
    # A floor of sandy flagstones.
    if x % 8 == 7 or y % 8 == 7:
        return (170, 140, 100, 255)
    return dither(x, y, (210, 185, 140, 255), (196, 170, 126, 255))


def field_tile(tile, x, y):
    if tile == 0:
        # A round tree on the meadow: green crown, brown trunk.
        if in_circle(x, y, 7.5, 6.5, 6):
            return (30, 110, 40, 255) if in_circle(x, y, 6, 5, 3) else (20, 80, 30, 255)
        if 12 <= y and 6 <= x <= 9:
            return (100, 70, 40, 255)
        return (90, 160, 70, 255)
    if tile == 1:
        # The dirt road.
        return dither(x, y, (180, 150, 100, 255), (160, 130, 85, 255))
    # Tall grass: blades of a darker green over the meadow.
    if (x % 4 == 1 and y % 8 >= 3) or (x % 4 == 2 and (y + 4) % 8 >= 5):
        return (40, 120, 40, 255)
    return (90, 160, 70, 255)


# ground.png: 1 earth under grass (solid), 2 a plank (one-way), 3 brick,
# 4 a thin shelf, 5-7 a flickering lamp's frames, then the tactics board's
# ground: 8 plain, 9 hill, 10 fort.
def ground_tile(tile, x, y):
    if tile == 0:
        return (90, 190, 80, 255) if y < 4 else dither(x, y, (120, 80, 50, 255), (100, 66, 40, 255))
    if tile == 1:
        if y < 5:
            return (60, 40, 20, 255) if y == 4 or x % 8 == 7 else (200, 150, 80, 255)
        return (0, 0, 0, 0)
    if tile == 2:
        return (60, 40, 30, 255) if y % 8 == 7 or (x + (y // 8) * 8) % 16 == 15 else (170, 90, 60, 255)
    if tile == 3:
        return (140, 140, 150, 255) if y < 3 else (0, 0, 0, 0)
    if tile in (4, 5, 6):
        glow = (250, 220, 120, 255), (250, 180, 80, 255), (240, 140, 60, 255)
        if 4 <= x <= 11 and 3 <= y <= 12:
            return glow[tile - 4]
        return (40, 40, 50, 255) if 7 <= x <= 8 else (0, 0, 0, 0)
    if tile == 7:
        return dither(x, y, (110, 170, 80, 255), (95, 155, 70, 255))
    if tile == 8:
        # A hill: a brown mound with a light top on the grass.
        if y >= 3 and abs(x - 7.5) <= (y - 3) * 0.75 + 1:
            return (170, 140, 90, 255) if y < 7 else (130, 100, 60, 255)
        return dither(x, y, (110, 170, 80, 255), (95, 155, 70, 255))
    # A fort: grey walls round a dark gate.
    if 6 <= x <= 9 and y >= 9:
        return (50, 40, 40, 255)
    if 2 <= x <= 13 and y >= 4 or (y >= 1 and (x in (1, 2, 13, 14) or x in (5, 6, 9, 10) and y < 4)):
        return (150, 150, 160, 255) if y % 4 else (110, 110, 120, 255)
    return dither(x, y, (110, 170, 80, 255), (95, 155, 70, 255))


def tile_row(draw):
    def pixel(x, y):
        return draw(x // 16, x % 16, y)
    return pixel


def deco_sheet(x, y):
    # Three 16 x 32 pieces two pixels in from the edge and one pixel apart:
    # a lamp post, a vine and a banner.
    if x < 2 or y < 2 or y >= 34 or (x - 2) % 17 == 16:
        return (0, 0, 0, 0)
    piece, u, v = (x - 2) // 17, (x - 2) % 17, y - 2
    if piece == 0:
        if in_circle(u, v, 7.5, 5, 4):
            return (250, 220, 120, 255)
        return (60, 60, 70, 255) if 7 <= u <= 8 and v > 8 else (0, 0, 0, 0)
    if piece == 1:
        return (50, 140, 60, 255) if abs(u - 7.5 - 3 * ((v // 6) % 2 * 2 - 1)) <= 2 else (0, 0, 0, 0)
    if 2 <= u <= 13 and v < 24 - abs(u - 7.5) * 0.6:
        return (200, 60, 60, 255) if v % 8 else (250, 210, 80, 255)
    return (0, 0, 0, 0)


def sky_bg(x, y):
    # A 64 x 64 piece of sky that repeats without a seam: one blue and a
    # small cloud.
    if in_circle(x, y, 20, 24, 7) or in_circle(x, y, 30, 22, 8) or in_circle(x, y, 38, 26, 6):
        return (240, 245, 250, 255)
    return (110, 160, 225, 255)


def write_map_tile_pictures():
    tiles = os.path.join(MAP_OUT, "tiles")
    os.makedirs(tiles, exist_ok=True)
    os.makedirs(os.path.join(MAP_OUT, "bg"), exist_ok=True)
    write_png(os.path.join(tiles, "town.png"), 32, 16, tile_row(town_tile))
    write_png(os.path.join(tiles, "field.png"), 48, 16, tile_row(field_tile))
    write_png(os.path.join(tiles, "ground.png"), 160, 16, tile_row(ground_tile))
    write_png(os.path.join(tiles, "deco.png"), 2 + 3 * 17 - 1 + 2, 36, deco_sheet)
    write_png(os.path.join(MAP_OUT, "bg", "sky.png"), 64, 64, sky_bg)


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "title_bg.png"), 1280, 720, title_bg)
    write_png(os.path.join(OUT, "title_logo.png"), 480, 120, logo)
    write_png(os.path.join(OUT, "pause_shade.png"), 1280, 720, pause_shade)
    write_png(os.path.join(OUT, "starlog_bg.png"), 1280, 720, star_log_bg)
    write_png(os.path.join(OUT, "button_start.png"), 240, 60, button((60, 120, 200, 255)))
    write_png(os.path.join(OUT, "button_start_on.png"), 240, 60, button((90, 160, 240, 255)))
    write_png(os.path.join(OUT, "button_exit.png"), 240, 60, button((160, 60, 60, 255)))
    write_png(os.path.join(OUT, "button_exit_on.png"), 240, 60, button((210, 90, 90, 255)))
    write_png(os.path.join(OUT, "room.png"), 1280, 720, scene_bg)
    write_png(os.path.join(OUT, "hill.png"), 1280, 720, hill_bg)
    write_png(os.path.join(OUT, "town.png"), 1280, 720, town_bg)
    # The two characters: the guide in a hat, the traveller in a scarf, each
    # with a plain look and two expressions (and the guide's faces beside the
    # text); the traveller's smile has an open-mouthed frame for speaking.
    guide = ((40, 140, 80, 255), hat, (30, 90, 50, 255))
    traveller = ((150, 60, 150, 255), scarf, (230, 180, 60, 255))
    for name, (color, extra, extra_color), looks in (("guide", guide, ("smile", "surprised")),
                                                     ("traveller", traveller, ("smile", "sad", "talk"))):
        write_png(os.path.join(OUT, name + ".png"), 300, 600, chara(color, "normal", extra, extra_color))
        for look in looks:
            write_png(os.path.join(OUT, name + "_" + look + ".png"), 300, 600,
                      chara(color, look, extra, extra_color))
    os.makedirs(os.path.join(OUT, "face"), exist_ok=True)
    for look in ("smile", "surprised"):
        write_png(os.path.join(OUT, "face", "guide_" + look + ".png"), 150, 150, face(*guide[:1], look, *guide[1:]))
    # The title's moving lights: a moon glow and a drifting cloud.
    write_png(os.path.join(OUT, "title_glow.png"), 240, 240, glow((255, 240, 180), 120))
    # The cloud's picture holds its puffs with a few clear pixels around them
    # (a moving picture redraws its whole box).
    write_png(os.path.join(OUT, "title_cloud.png"), 252, 152, lambda x, y: cloud(x + 37, y - 12))
    os.makedirs(os.path.join(OUT, "gallery"), exist_ok=True)
    write_png(os.path.join(OUT, "gallery", "ev_sunset.png"), 320, 180, sunset_thumb)
    write_png(os.path.join(OUT, "gallery", "locked.png"), 320, 180, locked_tile)
    write_png(os.path.join(OUT, "gallery", "starnight.png"), 320, 180, starnight_thumb)
    write_png(os.path.join(OUT, "gallery", "ev_sunset_on.png"), 320, 180, lit_tile(sunset_thumb))
    write_png(os.path.join(OUT, "gallery", "starnight_on.png"), 320, 180, lit_tile(starnight_thumb))
    write_event_picture(os.path.join(OUT, "ev_sunset.png"))
    write_png(os.path.join(OUT, "rule_moon.png"), 1280, 720, rule_from_moon)
    write_png(os.path.join(OUT, "eyecatch.png"), 1280, 720, eyecatch)
    # Choice buttons: dark with a pale rim, lit blue with a gold rim under the
    # pointer or the keyboard's pick, grey when they cannot be taken.
    write_png(os.path.join(OUT, "choice.png"), 720, 56, band((20, 32, 70, 235), (150, 170, 220, 255), 720, 56, 2))
    write_png(os.path.join(OUT, "choice_on.png"), 720, 56, band((50, 90, 180, 245), (250, 210, 80, 255), 720, 56, 3))
    write_png(os.path.join(OUT, "choice_off.png"), 720, 56, band((60, 60, 70, 220), (110, 110, 120, 255), 720, 56, 2))
    # The settings screen marks the option in use with a gold rim.
    write_png(os.path.join(OUT, "button_pick.png"), 240, 60, band((40, 90, 170, 255), (250, 210, 80, 255), 240, 60, 4))
    write_png(os.path.join(OUT, "button_pick_on.png"), 240, 60, band((90, 160, 240, 255), (250, 210, 80, 255), 240, 60, 4))
    write_png(os.path.join(OUT, "meswnd", "window_bg.png"), 1280, 200, message_window_bg)
    write_message_window_off_buttons()
    write_dialog_pictures()
    write_gesture_pictures()
    write_dialog_skin()
    write_game2d_pictures()
    write_shooter_pictures()
    write_hero_pictures()
    write_rpg_field_pictures()
    write_rpg_folk_pictures()
    write_tac_unit_pictures()
    write_map_tile_pictures()
    # The pointer over something that can be pressed.
    write_cursor(os.path.join(OUT, "hover.cur"), 32, 32, 0, 0, hover_pointer)
    write_icon(os.path.join(OUT, "icon.ico"))


if __name__ == "__main__":
    main()
