#!/usr/bin/env bash
# Runs one fuzz target of the fuzz build for a while:  scripts/fuzz.sh TARGET [SECONDS]
# (default 600). New inputs go to a working corpus beside the crash, leak and slow-input
# artifacts, in $SIEVER_FUZZ_WORK/TARGET (default /dev/shm/siever-fuzz or /tmp/siever-fuzz);
# the committed inputs under fuzz/corpus/TARGET seed it. SIEVER_FUZZ_BUILD names another fuzz
# build folder (default build-fuzz). Build first:
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
#         -DSIEVER_FUZZ=ON && cmake --build build-fuzz --target fuzz_all
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}
seconds=${2:-600}
binary=${SIEVER_FUZZ_BUILD:-$PWD/build-fuzz}/fuzz/fuzz_$target
[ -x "$binary" ] || { echo "no $binary: build the fuzz build first" >&2; exit 1; }
base=/tmp
[ -d /dev/shm ] && base=/dev/shm
work=${SIEVER_FUZZ_WORK:-$base/siever-fuzz}/$target
mkdir -p "$work/corpus"
cd "$work"
# -timeout: an input that takes longer than 5 s counts as a slow input and is kept.
exec "$binary" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -jobs=1 -workers=1 \
    -close_fd_mask=3 -artifact_prefix="$work/" "$work/corpus" "$OLDPWD/fuzz/corpus/$target"
