#!/usr/bin/env bash
# Installs what is missing, builds Quirewell and starts it with any PDF paths given.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Only the application: the test command builds the tests and benchmarks.
cmake --build build -j "$(nproc)" --target quirewell
exec build/app/shell/quirewell "$@"
