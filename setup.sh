#!/usr/bin/env bash
# Installs what is missing (Debian 12, as root), builds, and then either runs
# the sample game (`setup.sh run`), every test (`setup.sh test`), or the tests
# of the code that reads outside input under AddressSanitizer and UBSan
# (`setup.sh sanitize`, build folder build-asan), or builds every libFuzzer
# target with clang and runs each briefly from its corpus (`setup.sh fuzz`,
# build folder build-fuzz), or both of the last two from that one clang
# build and then the check that every member and static acts
# (`setup.sh checks`, what CI runs after the tests), or the programs
# of code shared between threads under ThreadSanitizer (`setup.sh tsan`,
# build folder build-tsan).
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  mesa-vulkan-drivers vulkan-validationlayers libvulkan-dev libshaderc-dev glslang-tools spirv-tools
  qt6-base-dev qt6-base-private-dev qt6-wayland weston qt6-image-formats-plugins libsdl2-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg
  libssl-dev libcurl4-openssl-dev zlib1g-dev libzstd-dev liblz4-dev liblzma-dev
  libogg-dev libvorbis-dev libopus-dev libopusfile-dev libtheora-dev libboost-regex-dev vorbis-tools opus-tools sox oggz-tools
  fonts-ipafont-gothic adwaita-icon-theme xvfb xauth xdotool openbox xcompmgr x11-utils ninja-build ccache mold cmake g++ clang pkg-config binutils locales
  libxcb1-dev libxcb-shm0-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev liblua5.4-dev libespeak-ng-dev espeak-ng libmecab-dev mecab-ipadic-utf8 kanjidic-xml
  python3 openssl
)

# The fuzz build needs clang's sanitizer and libFuzzer runtime too; the
# checks read the sources through libclang's Python bindings as well.
FUZZ_PACKAGES=(libclang-rt-14-dev)
CHECKS_PACKAGES=(python3-clang-14)

mode=${1:-run}
case "$mode" in
  run|test|sanitize|tsan) ;;
  fuzz) PACKAGES+=("${FUZZ_PACKAGES[@]}") ;;
  checks) PACKAGES+=("${FUZZ_PACKAGES[@]}" "${CHECKS_PACKAGES[@]}") ;;
  *) echo "usage: $0 run|test|sanitize|tsan|fuzz|checks" >&2; exit 2 ;;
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

# The number tests run under a German locale too.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
  locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8' || echo "warning: could not generate the de_DE.UTF-8 locale" >&2
fi

# CI (TORVEX_CI=1, set by .ci/run) compiles everything once: unity batches
# and no debug information. A developer build keeps both off so that touching
# one file recompiles that file only.
if [ "${TORVEX_CI:-0}" = 1 ]; then
  ci_flags=(-DTORVEX_UNITY_BUILD=ON -DTORVEX_DEBUG_INFO=OFF)
  unity=ON
else
  ci_flags=(-DTORVEX_UNITY_BUILD=OFF -DTORVEX_DEBUG_INFO=ON)
  unity=OFF
fi

# The game and its tests build with clang unless CC and CXX name another
# compiler: the test programs' own sources, most of that build, compile in a
# third less time than with gcc (docs/testing.md). A build folder keeps the
# compiler it was first configured with.
if [ "$mode" = run ] || [ "$mode" = test ]; then
  export CC=${CC:-clang} CXX=${CXX:-clang++}
fi

# Compiler cache hits across clones of the project in other folders; the
# unity batches (CI) name their sources by absolute path and hit only in the
# folder that filled the cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

# One line per step: wall time and the CPU time (user+sys) of its processes.
cpu_now() { awk -v hz="$(getconf CLK_TCK)" '{ print ($16 + $17) / hz }' "/proc/$$/stat"; }
step_begin() { step_wall=$SECONDS; step_cpu=$(cpu_now); }
step_end() {
  awk -v n="$1" -v w=$((SECONDS - step_wall)) -v a="$step_cpu" -v b="$(cpu_now)" \
    'BEGIN { printf "Step %s: %d s wall, %.0f s CPU\n", n, w, b - a }'
}
if [ "$mode" = fuzz ] || [ "$mode" = checks ]; then
  # The fuzz targets, each run for TORVEX_FUZZ_SECONDS (25 s unless the
  # environment gives another time; CI gives 10) under CTest. The
  # clang build instruments everything with AddressSanitizer and UBSan, so
  # `checks` builds and runs the "sanitize" programs in it as well instead of
  # compiling the same code a second time in build-asan.
  build=${TORVEX_FUZZ_BUILD_DIR:-build-fuzz}
  targets=(torvex_fuzzers)
  [ "$mode" = checks ] && targets=(torvex_sanitizer_tests torvex_fuzzers)
  step_begin
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVEX_BUILD_FUZZ=ON \
    -DTORVEX_FUZZ_SECONDS="${TORVEX_FUZZ_SECONDS:-25}" -DTORVEX_BUILD_BENCH=OFF "${ci_flags[@]}" >/dev/null
  step_end "$mode configure"
  step_begin
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
  step_end "$mode build"
  if [ "$mode" = fuzz ]; then
    exec ctest --test-dir "$build" -L fuzz --output-on-failure -j"$(nproc)"
  fi
elif [ "$mode" = sanitize ] || [ "$mode" = tsan ]; then
  # Only the programs labelled "sanitize" (AddressSanitizer and UBSan) or
  # "tsan" (ThreadSanitizer), cmake/TorvexTesting.cmake.
  if [ "$mode" = sanitize ]; then
    build=${TORVEX_ASAN_BUILD_DIR:-build-asan} sanitizer=-DTORVEX_SANITIZE=ON target=torvex_sanitizer_tests
  else
    build=${TORVEX_TSAN_BUILD_DIR:-build-tsan} sanitizer=-DTORVEX_TSAN=ON target=torvex_tsan_tests
  fi
  step_begin
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$sanitizer" \
    -DTORVEX_BUILD_BENCH=OFF -DTORVEX_UNITY_BUILD="$unity" >/dev/null
  step_end "$mode configure"
  step_begin
  cmake --build "$build" -j"$(nproc)" --target "$target"
  step_end "$mode build"
else
  build=${TORVEX_BUILD_DIR:-build}
  step_begin
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${ci_flags[@]}" >/dev/null
  step_end "$mode configure"
  step_begin
  cmake --build "$build" -j"$(nproc)"
  step_end "$mode build"
fi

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
results="$build/test-results"
rm -rf "$results"
status=0
step_begin
if [ "$mode" = sanitize ] || [ "$mode" = checks ]; then
  # As below, one program more than there are cores: several wait on the
  # clock or a child process for part of their time.
  ctest --test-dir "$build" -L sanitize --output-on-failure -j"$(($(nproc) + 1))" || status=$?
elif [ "$mode" = tsan ]; then
  ctest --test-dir "$build" -L tsan --output-on-failure -j"$(nproc)" || status=$?
else
  # A program that fails is run once more before the run counts as failed:
  # two window-system tests have each aborted once on a heavily shared
  # machine and passed on their own; both attempts stay in the output.
  # The programs wait on the display, the X server and the clock for about a
  # third of their time, so one more runs than there are cores.
  ctest --test-dir "$build" --output-on-failure -j"$(($(nproc) + 1))" --repeat until-pass:2 || status=$?
fi
step_end "$mode tests"

# GoogleTest's skipped tests count as passed for CTest: name them.
skipped=$(grep -h 'result="skipped"' "$results"/*.xml 2>/dev/null |
  sed -n 's/.*<testcase name="\([^"]*\)".*classname="\([^"]*\)".*/\2.\1/p' | sort || true)
if [ -n "$skipped" ]; then
  echo "Skipped tests: $(printf '%s\n' "$skipped" | wc -l)"
  printf '  %s\n' $skipped
else
  echo "Skipped tests: 0"
fi
if [ "$mode" = checks ]; then
  step_begin
  ctest --test-dir "$build" -L fuzz --output-on-failure -j"$(nproc)" || status=$?
  step_end "$mode fuzz"
  # Every member and static of the engine, its tools and plugins is read
  # where it acts and assigned after its initialiser (tests/ci/check_value_use.py,
  # docs/testing.md); the check's own fixture must give its hits first.
  step_begin
  py=python3
  [ -x /usr/bin/python3 ] && py=/usr/bin/python3
  "$py" tests/ci/check_value_use.py --self-test || status=1
  "$py" tests/ci/check_value_use.py --build "$build" --jobs "$(nproc)" || status=1
  step_end "$mode value use"
fi
exit "$status"
