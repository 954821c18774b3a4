#!/usr/bin/env bash
# Builds the Debian package: configures a build of its own with the tests and benchmarks
# off (build-package/ unless a folder is given), builds the program, and runs
# `cpack -G DEB` there. Prints the package's path on the last line.
# Usage: bash scripts/package.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build-package}")
bash scripts/configure.sh "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/ondavell_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/ondavell_*.deb)
[ -f "${debs[0]}" ] || { echo "package.sh: cpack made no package" >&2; exit 1; }
echo "${debs[0]}"
