#!/usr/bin/env bash
# Configures a build folder from the source folder: a new one for Ninja, one made before
# with its own generator. The program's build, the tests' and the package's are all made
# by the same generator, so that the compiler cache serves one the others' objects (the
# generators write different command lines for the same object).
# Usage: bash scripts/configure.sh BUILD_FOLDER [cmake options]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
shift
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
exec cmake -S . -B "$build" "${generator[@]}" "$@"
