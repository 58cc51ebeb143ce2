#!/usr/bin/env bash
# Installs what Melodrift needs, builds everything (the programs, the demo, the tests, the
# benchmarks and the fuzzers) and runs the whole test suite.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/tools/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$top/build" -j2
cd "$top/build"
ctest --output-on-failure -j2
