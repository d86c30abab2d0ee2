#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything, and runs every test: the normal build,
# then the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
# The normal build is optimised as the default build is (-O2), without debug information: the
# tests need none, and it makes compiling them half as long again. The sanitizer
# build keeps its debug information for the reports.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
phase() {
  local started=$SECONDS
  "$@"
  echo "== $* : $((SECONDS - started)) s"
}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
phase cmake --build build -j "$jobs"
(cd build && phase ctest --output-on-failure -j "$jobs")
if [ "${SIEVER_SKIP_SANITIZE:-0}" != 1 ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSIEVER_SANITIZE=ON -DSIEVER_BENCH=OFF
  phase cmake --build build-asan -j "$jobs"
  (cd build-asan && phase ctest --output-on-failure -j "$jobs")
fi
