#!/usr/bin/env bash
# Configures the build folder `build/` as every script and the README's by-hand build do, so that
# switching between them rebuilds nothing: Ninja, optimised as the default build is (-O2),
# without debug information (the tests need none, and it makes compiling half as long again).
# Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" "$@"
