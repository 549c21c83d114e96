#!/bin/sh
# Makes the sample game's movies into <game folder>/movie/ with ffmpeg
# (setup.sh installs it), from the sample's own pictures:
#
#   opening.mp4   H.264 and AAC
#   opening.ogv   Theora and Vorbis, the same pictures and sound
#   pages.mp4     H.264, silent: the quiet background movie of the NVL page
#   spark_rgb.mp4, spark_alpha.mp4
#                 H.264, silent: a four-pointed spark as a transparent pair,
#                 its colours and its grey alpha (the first ending's effect)
#   wipe.mp4      H.264, silent: the grey mask of a transition movie
#                 (trans_movie movie/wipe)
#
# 6 s at 1280x720, 30 frames a second: for the first 3 s a still card (the
# title background with the logo), so a picture taken in that time is the
# same whenever it is taken; then the hill slowly comes closer. The sound is
# a jingle of two held tones, 660 Hz for the still card and 880 Hz after it.
# The H.264 pictures are lossless, so every frame of the still card decodes
# to the same picture.
# Usage: make_sample_movie.sh <sample folder> <game folder>
set -eu
sample=$1
out=$2/movie
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

ffmpeg -nostdin -loglevel error -y \
  -loop 1 -framerate 30 -t 3 -i "$sample/image/title_bg.png" \
  -i "$sample/image/title_logo.png" \
  -loop 1 -framerate 30 -t 3 -i "$sample/image/hill.png" \
  -f lavfi -t 6 -i "aevalsrc=0.3*sin(2*PI*if(lt(t\,3)\,660\,880)*t):s=48000:c=mono" \
  -filter_complex "[0:v][1:v]overlay=400:160,format=yuv420p,setsar=1[card];\
[2:v]scale=1600:900,zoompan=z='1+0.002*on':x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)':d=1:s=1280x720:fps=30,format=yuv420p,setsar=1[hill];\
[card][hill]concat=n=2:v=1:a=0[v]" \
  -map "[v]" -map 3:a -r 30 -t 6 -c:v ffv1 -c:a pcm_s16le "$tmp/opening.mkv"
ffmpeg -nostdin -loglevel error -y -i "$tmp/opening.mkv" -c:v libx264 -preset veryfast -qp 0 -pix_fmt yuv420p \
  -g 30 -c:a aac -b:a 128k -movflags +faststart "$tmp/opening.mp4"
ffmpeg -nostdin -loglevel error -y -i "$tmp/opening.mkv" -c:v libtheora -q:v 8 -g 30 -c:a libvorbis -q:a 4 \
  "$tmp/opening.ogv"

# The NVL page's background: the hill at dusk, dimmed, 64 s at 640x360 (the
# background layer fits it into the design area). It stays still for 60 s,
# so that a picture taken on the page is the same whenever it is taken
# (the movie runs on the wall clock, even on a slow machine),
# then comes slowly closer before it loops. Lossless, like the opening.
ffmpeg -nostdin -loglevel error -y \
  -loop 1 -framerate 30 -t 64 -i "$sample/image/hill.png" \
  -filter_complex "[0:v]scale=800:450,eq=brightness=-0.25:saturation=0.6,\
zoompan=z='if(lt(on\,1800)\,1\,1+0.0005*(on-1800))':x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)':d=1:s=640x360:fps=30,\
format=yuv420p,setsar=1[v]" \
  -map "[v]" -r 30 -t 64 -an -c:v libx264 -preset veryfast -qp 0 -pix_fmt yuv420p -g 900 -movflags +faststart \
  "$tmp/pages.mp4"

# The spark over the first ending: a warm glow in the colour video, the
# shape (a soft disc with four long rays) in the alpha video's grey. 256x256,
# 2 s at 15 frames a second, looped by the scene; every frame is the same
# picture (lossless), so a picture taken while it plays is the same whenever
# it is taken.
ffmpeg -nostdin -loglevel error -y -f lavfi \
  -i "color=c=black:s=256x256:r=15:d=2,format=rgb24,\
geq=r='255':g='200+55*max(0\,1-hypot(X-128\,Y-128)/60)':b='90+165*max(0\,1-hypot(X-128\,Y-128)/40)',\
format=yuv420p,setsar=1" \
  -an -c:v libx264 -preset veryfast -qp 0 -pix_fmt yuv420p -g 30 -movflags +faststart "$tmp/spark_rgb.mp4"
ffmpeg -nostdin -loglevel error -y -f lavfi \
  -i "color=c=black:s=256x256:r=15:d=2,format=gray,\
geq=lum='255*min(1\,max(pow(max(0\,1-hypot(X-128\,Y-128)/72)\,2)\,\
max(exp(-abs(X-128)/5)*max(0\,1-abs(Y-128)/124)\,exp(-abs(Y-128)/5)*max(0\,1-abs(X-128)/124))))',\
format=yuv420p,setsar=1" \
  -an -c:v libx264 -preset veryfast -qp 0 -pix_fmt yuv420p -g 30 -movflags +faststart "$tmp/spark_alpha.mp4"

# The transition movie: where the mask is white the held scene gives way
# to the new one. 320x180 (stretched over the
# design area), 3 s at 15 frames a second: for the first 2 s the left half
# is white with a soft edge, so a picture taken then is the same whenever it
# is taken; then the white sweeps to the right edge. Lossless.
ffmpeg -nostdin -loglevel error -y -f lavfi \
  -i "color=c=black:s=320x180:r=15:d=3,format=gray,\
geq=lum='255*min(1\,max(0\,(160+max(0\,T-2)*200-X)/16+0.5))',\
format=yuv420p,setsar=1" \
  -an -c:v libx264 -preset veryfast -qp 0 -pix_fmt yuv420p -g 15 -movflags +faststart "$tmp/wipe.mp4"
mv "$tmp/opening.mp4" "$tmp/opening.ogv" "$tmp/pages.mp4" "$tmp/spark_rgb.mp4" "$tmp/spark_alpha.mp4" "$tmp/wipe.mp4" \
  "$out/"
