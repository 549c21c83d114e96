#!/usr/bin/env bash
# Installs what is missing (Debian 12, as root), builds, and then either runs
# the sample game (`setup.sh run`) or every test (`setup.sh test`).
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  mesa-vulkan-drivers vulkan-validationlayers libvulkan-dev libshaderc-dev glslang-tools spirv-tools
  qt6-base-dev qt6-image-formats-plugins libsdl2-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg
  libssl-dev libcurl4-openssl-dev zlib1g-dev libzstd-dev liblz4-dev liblzma-dev
  libogg-dev libvorbis-dev libopus-dev libopusfile-dev libtheora-dev libboost-regex-dev vorbis-tools sox oggz-tools
  fonts-ipafont-gothic xvfb xauth ninja-build ccache cmake g++ pkg-config binutils
  libgtest-dev libgmock-dev libbenchmark-dev
)

mode=${1:-run}
case "$mode" in
  run|test) ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi

build=${TORVEX_BUILD_DIR:-build}
# Compiler cache hits across clones of the project in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

if [ "$mode" = run ]; then
  exec "$build/game/torvex"
fi

# No display, software Vulkan, no sound card: the same environment as CI.
export QT_QPA_PLATFORM=offscreen
export SDL_AUDIODRIVER=dummy
export VK_DRIVER_FILES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
