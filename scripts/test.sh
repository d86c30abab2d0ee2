#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything, and runs every test: the normal build,
# then the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer (debug
# information kept for the reports). Each phase prints one line; the full output of a phase
# is in its log, and is printed when the phase fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/quiet.sh
bash scripts/install-deps.sh
jobs=$(nproc)
# The summary ctest ends with: the count passed, and any test that failed.
tests() {
  local folder=$1
  quietly "$folder/logs/ctest.log" "tests in $folder" ctest --test-dir "$folder" --output-on-failure -j "$jobs"
  grep -E '^[0-9]+% tests passed' "$folder/logs/ctest.log"
}
quietly build/logs/configure.log "configure build" bash scripts/configure.sh
quietly build/logs/build.log "build" cmake --build build -j "$jobs"
tests build
if [ "${SIEVER_SKIP_SANITIZE:-0}" != 1 ]; then
  quietly build-asan/logs/configure.log "configure build-asan" \
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSIEVER_SANITIZE=ON -DSIEVER_BENCH=OFF
  quietly build-asan/logs/build.log "build-asan" cmake --build build-asan -j "$jobs"
  tests build-asan
fi
