#!/usr/bin/env python3
"""Makes the sample game's sounds into <game folder>/sound/ with sox, oggenc,
opusenc and espeak-ng (setup.sh installs them):

  bgm/title.ogg      the looping title theme; LOOPSTART/LOOPLENGTH tags loop
                     it from its second bar to its end
  bgm/chapter.wav    the chapter theme with a "smpl" loop over its second half
  se/click.wav       the hover and click sound of the title buttons
  se/decide.wav      the decide sound
  se/cursor.wav      the 2D menus' cursor sound (a short C7, 2093 Hz)
  se/cancel.wav      their cancel sound
  se/buzzer.wav      their refusal sound
  se/attack.wav      a blow struck in a tactics battle (a short E7, 2637 Hz)
  se/chime.ogg       a chime
  voice/*.opus       the two characters' lines, spoken by espeak-ng

The title theme opens on a held A (440 Hz) so that its first note is easy to
find in what the game plays. Usage: make_sample_sounds.py <game folder>.
"""
import os
import struct
import subprocess
import sys
import tempfile

RATE = 44100

# The lines of the guide (案内役) and the traveller, as the scenarios name them.
VOICES = {
    "guide_001": "ようこそ、トーベックスのサンプルへ。",
    "traveller_001": "よろしくおねがいします。",
    "guide_002": "たびのしたくはできていますか。",
}


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def tone_wav(path, notes, gain_db=-6):
    """Notes are (frequency, seconds); each fades in and out a little."""
    parts = []
    for i, (freq, seconds) in enumerate(notes):
        part = path + ".%d.wav" % i
        run("sox", "-n", "-r", str(RATE), "-c", "2", "-b", "16", part, "synth", str(seconds), "sine", str(freq),
            "fade", "0.01", str(seconds), "0.05", "gain", str(gain_db))
        parts.append(part)
    run("sox", *parts, path)
    for part in parts:
        os.remove(part)


def frames_of(path):
    with open(path, "rb") as f:
        data = f.read()
    pos = 12
    while pos + 8 <= len(data):
        kind, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if kind == b"data":
            return size // 4  # 16-bit stereo
        pos += 8 + size + (size & 1)
    raise ValueError("no data chunk in " + path)


def add_smpl_loop(path, start, end):
    """Appends a "smpl" chunk with one forward loop [start, end] (inclusive)."""
    loop = struct.pack("<IIIIII", 0, 0, start, end, 0, 0)
    body = struct.pack("<IIIIIIIII", 0, 0, 1000000000 // RATE, 60, 0, 0, 0, 1, 0) + loop
    with open(path, "r+b") as f:
        f.seek(0, os.SEEK_END)
        f.write(b"smpl" + struct.pack("<I", len(body)) + body)
        size = f.tell() - 8
        f.seek(4)
        f.write(struct.pack("<I", size))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_sample_sounds.py <game folder>")
    out = os.path.join(sys.argv[1], "sound")
    for sub in ("bgm", "se", "voice"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        # Title theme: a held A, then a rising phrase that loops.
        title = os.path.join(tmp, "title.wav")
        tone_wav(title, [(440, 1.0), (554.37, 0.5), (659.25, 0.5), (880, 0.5), (659.25, 0.5), (554.37, 1.0)])
        loop_start = RATE  # the second bar
        run("oggenc", "-Q", "-q", "3", "-s", "1", "-c", "LOOPSTART=%d" % loop_start,
            "-c", "LOOPLENGTH=%d" % (frames_of(title) - loop_start), "-o", os.path.join(out, "bgm", "title.ogg"),
            title)

        chapter = os.path.join(out, "bgm", "chapter.wav")
        tone_wav(chapter, [(392, 0.75), (493.88, 0.75), (587.33, 0.75), (493.88, 0.75)], gain_db=-9)
        frames = frames_of(chapter)
        add_smpl_loop(chapter, frames // 2, frames - 1)

        tone_wav(os.path.join(out, "se", "click.wav"), [(1760, 0.06)])
        tone_wav(os.path.join(out, "se", "decide.wav"), [(987.77, 0.08), (1318.51, 0.12)])
        # The UI sounds the RPG and tactics menus play by name.
        tone_wav(os.path.join(out, "se", "cursor.wav"), [(2093, 0.09)])
        tone_wav(os.path.join(out, "se", "cancel.wav"), [(1318.51, 0.06), (987.77, 0.08)])
        tone_wav(os.path.join(out, "se", "buzzer.wav"), [(233.08, 0.18)])
        tone_wav(os.path.join(out, "se", "attack.wav"), [(2637.02, 0.09)])
        chime = os.path.join(tmp, "chime.wav")
        tone_wav(chime, [(1046.5, 0.3), (784, 0.5)])
        run("oggenc", "-Q", "-q", "3", "-s", "2", "-o", os.path.join(out, "se", "chime.ogg"), chime)

        for name, text in VOICES.items():
            spoken = os.path.join(tmp, name + ".wav")
            run("espeak-ng", "-v", "ja", "-s", "150", "-w", spoken, text)
            run("opusenc", "--quiet", "--serial", "3", spoken, os.path.join(out, "voice", name + ".opus"))


if __name__ == "__main__":
    main()
