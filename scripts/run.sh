#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the desktop app with the
# bundled server and sample course. Arguments go to `zintra` (see `zintra --help`).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec build/release/apps/desktop/zintra "$@"
