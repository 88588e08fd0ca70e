#!/usr/bin/env bash
# Builds and runs every test: the threaded tests under ThreadSanitizer, the whole suite as
# released (optimised, where address reuse and timing differ from debug), then the whole suite
# under AddressSanitizer + UndefinedBehaviorSanitizer. Extra arguments go to both whole-suite
# runs (for example `-L engine`).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

cmake --preset tsan >/dev/null
cmake --build --preset tsan --target threaded_tests -j "$jobs"
ctest --preset tsan -j "$jobs"

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs" "$@"

cmake --preset asan-ubsan >/dev/null
cmake --build --preset asan-ubsan -j "$jobs"
ctest --preset asan-ubsan -j "$jobs" "$@"
