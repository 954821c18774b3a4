#!/usr/bin/env bash
# Installs what is needed, builds the program with its application folder, and starts it.
# Only the program is built (not the tests and benchmarks, whatever BUILD_TESTING says):
# scripts/test.sh builds everything.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/configure.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target ondavell
exec build/app/ondavell
