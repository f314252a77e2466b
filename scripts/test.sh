#!/usr/bin/env bash
# Builds lineweave and runs every test. With --sanitize the build and the tests run under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=OFF
build=build/release
if [[ "${1:-}" == "--sanitize" ]]; then
  sanitize=ON
  build=build/sanitize
fi

bash scripts/deps.sh

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLINEWEAVE_WERROR=ON -DLINEWEAVE_SANITIZE="$sanitize" -DLINEWEAVE_PYTHON=OFF >/dev/null
cmake --build "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
