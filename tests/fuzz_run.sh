#!/usr/bin/env bash
# Runs one libFuzzer executable for a bounded time from its shipped corpus
# (ctest -L fuzz). New inputs go to a scratch folder that is removed
# afterwards, so the source tree is never written; an input that crashes,
# leaks or hangs is kept in <artifacts>/ and fails the run.
# usage: fuzz_run.sh <fuzzer> <seconds> <corpus folder> <artifacts folder> [libFuzzer flags...]
# Flags after the four arguments follow the defaults, so they override them.
set -euo pipefail
fuzzer=$1 seconds=$2 corpus=$3 artifacts=$4
shift 4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$artifacts"
name=$(basename "$fuzzer")
"$fuzzer" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 \
  -artifact_prefix="$artifacts/$name-" "$@" "$scratch" "$corpus"
