#!/usr/bin/env bash
# Builds lineweave and runs every test: the C++ tests through ctest, then the Python module
# installed with `pip install .` and its pytest tests. With --sanitize the C++ build and tests run
# under AddressSanitizer and UndefinedBehaviorSanitizer (the Python tests are left out there: the
# interpreter is not built with the sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=OFF
python=ON
build=build/release
if [[ "${1:-}" == "--sanitize" ]]; then
  sanitize=ON
  python=OFF
  build=build/sanitize
fi

bash scripts/deps.sh

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLINEWEAVE_WERROR=ON -DLINEWEAVE_SANITIZE="$sanitize" -DLINEWEAVE_PYTHON="$python" >/dev/null
cmake --build "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

if [[ "$sanitize" == OFF ]]; then
  python3 -m pip install -q --no-build-isolation --disable-pip-version-check \
    --root-user-action=ignore .
  python3 -m pytest -q -p no:cacheprovider lineweave/tests/python
fi
