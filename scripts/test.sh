#!/usr/bin/env bash
# Builds lineweave and runs every test: the C++ tests through ctest, then, for every CPython from
# 3.10 up found on the machine, the module installed with `pip install .` into a virtual
# environment of that version and its pytest tests (the type stub checked with mypy among them).
# The machine's python3 uses the project's `.venv`; other versions get build/venv/<version>.
# Versions are looked for as python3 and python3.N in PATH and under pyenv's versions folder.
#
#   scripts/test.sh              C++ tests, then the Python tests on every version found
#   scripts/test.sh --sanitize   C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer
#                                (the Python tests are left out there: the interpreters are not
#                                built with the sanitizers)
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=OFF
build=build/release
if [[ "${1:-}" == "--sanitize" ]]; then
  sanitize=ON
  build=build/sanitize
fi

bash scripts/deps.sh test

# The module itself is compiled by the pip builds below, once per Python version.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLINEWEAVE_WERROR=ON -DLINEWEAVE_SANITIZE="$sanitize" -DLINEWEAVE_PYTHON=OFF >/dev/null
cmake --build "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
[[ "$sanitize" == ON ]] && exit 0

# "X.Y X.Y.Z EXECUTABLE" of each CPython 3.10 or later among the candidates, one per X.Y, the
# first found winning (python3 in PATH comes first).
find_pythons() {
  local candidates=(python3)
  local n
  for n in $(seq 10 20); do candidates+=("python3.$n"); done
  candidates+=("${PYENV_ROOT:-$HOME/.pyenv}"/versions/*/bin/python3)
  local seen=" " c line
  for c in "${candidates[@]}"; do
    command -v "$c" >/dev/null 2>&1 || [[ -x "$c" ]] || continue
    line=$("$c" -c 'import platform, sys
v = sys.version_info
if sys.implementation.name == "cpython" and v >= (3, 10):
    print(f"{v.major}.{v.minor} {platform.python_version()} {sys.executable}")' 2>/dev/null) || continue
    [[ -n "$line" && "$seen" != *" ${line%% *} "* ]] || continue
    seen+="${line%% *} "
    echo "$line"
  done
}

# Extra interpreters need their headers and venv support to take part.
usable() {
  "$1" - <<'PY' 2>/dev/null
import ensurepip, os, sys, sysconfig, venv
sys.exit(0 if os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h")) else 1)
PY
}

tested=()
failed=()
skipped=()
mapfile -t pythons < <(find_pythons)
first=1
for entry in "${pythons[@]}"; do
  read -r minor full executable <<<"$entry"
  if ((first)); then
    venv=.venv
    first=0
  else
    venv="build/venv/$minor"
    if ! usable "$executable"; then
      skipped+=("$full ($executable: no headers or venv support)")
      continue
    fi
    bash scripts/venv.sh "$venv" "$executable" test
  fi
  echo "== Python $full ($executable) in $venv"
  # Built with warnings as errors here (a user's `pip install .` is not), in a build folder of its
  # own so that the main job's build stays as it is. The folder is shared by all versions: the
  # core does not depend on the interpreter, so each further version recompiles only the binding.
  if "$venv/bin/python" -m pip install -q --no-build-isolation --disable-pip-version-check \
       --config-settings=cmake.define.LINEWEAVE_WERROR=ON \
       --config-settings=build-dir=build/python-test . &&
     "$venv/bin/python" -m pytest -q -p no:cacheprovider lineweave/tests/python; then
    tested+=("$full")
  else
    failed+=("$full")
  fi
done

echo "Python tests passed on CPython ${tested[*]:-(none)}"
((${#skipped[@]} == 0)) || printf 'skipped: %s\n' "${skipped[@]}"
if ((${#failed[@]})); then
  echo "Python tests FAILED on CPython ${failed[*]}" >&2
  exit 1
fi
((${#tested[@]})) || { echo "no Python tested" >&2; exit 1; }

# The same build and tests with Debian unstable's compiler, CMake and CPython, in a Debian root
# of their own (made once, then kept in build/unstable/).
bash scripts/test_unstable.sh

# The core built for Windows and its tests run under Wine (scripts/test_windows.sh).
bash scripts/test_windows.sh
