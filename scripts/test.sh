#!/usr/bin/env bash
# Builds and runs every test: the threaded tests under ThreadSanitizer, then the whole suite
# under AddressSanitizer + UndefinedBehaviorSanitizer. Extra arguments go to the last ctest
# (for example `-L engine`).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

cmake --preset tsan >/dev/null
cmake --build --preset tsan --target threaded_tests -j "$jobs"
ctest --preset tsan -j "$jobs"

cmake --preset asan-ubsan >/dev/null
cmake --build --preset asan-ubsan -j "$jobs"
ctest --preset asan-ubsan -j "$jobs" "$@"
