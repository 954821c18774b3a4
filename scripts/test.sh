#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/configure.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build build -j"$(nproc)"
# Most tests wait on the tools and windows they start, so twice as many as there are cores
# keep the cores busy.
ctest --test-dir build --output-on-failure -j"$(($(nproc) * 2))"
