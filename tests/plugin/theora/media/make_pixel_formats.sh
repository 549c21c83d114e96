#!/bin/sh
# Makes the small Ogg Theora files of the pixel-format tests with ffmpeg's
# libtheora encoder: one file each for 4:2:0, 4:2:2 and 4:4:4, ten frames of
# a moving test pattern at an odd picture size (75 x 45 in an 80 x 48 coded
# frame). ffmpeg always writes the picture at the top left of the coded
# frame, so the identification header is then given a picture offset of
# (2, 2) and its page checksum is computed again. The tests decode these
# files with ffmpeg at test time and compare frame by frame.
# Usage: make_pixel_formats.sh [output folder]   (default: this folder)
set -eu
out=${1:-$(dirname "$0")}
for fmt in 420 422 444; do
  ffmpeg -v error -y -f lavfi -i "testsrc=size=75x45:rate=10:duration=1" -pix_fmt "yuv${fmt}p" \
    -c:v libtheora -q:v 7 -g 5 "$out/yuv${fmt}.ogv"
  python3 - "$out/yuv${fmt}.ogv" <<'PY'
import struct, sys

def ogg_crc(data):
    crc = 0
    for b in data:
        crc ^= b << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc

path = sys.argv[1]
data = bytearray(open(path, "rb").read())
assert data[:4] == b"OggS"
segments = data[26]
body = 27 + segments
assert data[body:body + 7] == b"\x80theora", "first packet is not a Theora identification header"
frame_h = struct.unpack(">H", data[body + 12:body + 14])[0] * 16
pic_h = int.from_bytes(data[body + 17:body + 20], "big")
pic_x, pic_y = 2, 2
data[body + 20] = pic_x
data[body + 21] = frame_h - pic_h - pic_y  # the header counts rows from the bottom
data[22:26] = b"\0\0\0\0"
data[22:26] = struct.pack("<I", ogg_crc(data[:body + sum(data[27:body])]))
open(path, "wb").write(data)
PY
done
