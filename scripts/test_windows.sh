#!/usr/bin/env bash
# Builds the core and its tests for 64-bit Windows with MinGW-w64 and runs the test executable
# under Wine: the same tests as on Linux (the converter is left out: its codec libraries have no
# MinGW build here). Installs what it lacks with apt-get (the cross compiler and Wine are about
# 100 packages on a first run). scripts/test.sh runs it last.
#
#   scripts/test_windows.sh
#
# Where the packages are missing and cannot be installed (no apt-get; neither root nor sudo), it
# says so in one line and succeeds, so that the other tests still count, unless
# LINEWEAVE_REQUIRE_PLATFORMS=1 (CI sets it).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows
packages=(cmake ninja-build libgtest-dev g++-mingw-w64-x86-64-posix wine64)

status=0
bash scripts/apt_install.sh "${packages[@]}" || status=$?
if ((status == 3)); then
  message="windows: tests not run: the packages cannot be installed here"
  if [[ "${LINEWEAVE_REQUIRE_PLATFORMS:-0}" == 1 ]]; then
    echo "$message" >&2
    exit 1
  fi
  echo "$message"
  exit 0
fi
((status == 0)) || exit "$status"

# GoogleTest is built from the sources that libgtest-dev ships: its Linux libraries do not link
# into a Windows executable.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLINEWEAVE_CORE_ONLY=ON -DLINEWEAVE_WERROR=ON \
  -DLINEWEAVE_GTEST_SOURCE_DIR=/usr/src/googletest >/dev/null
cmake --build "$build" --target huemesh_tests

# Debian 12 has the 64-bit loader in Wine's library folder only; later releases name it wine.
wine=
for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
  if [[ -n "$candidate" && -x "$candidate" ]]; then
    wine=$candidate
    break
  fi
done
[[ -n "$wine" ]] || { echo "windows: no Wine loader found" >&2; exit 1; }

# A Wine configuration of its own, made anew on each run: nothing from the user's ~/.wine or
# from an earlier run. Mono and Gecko are not needed and not asked for.
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
if ! "$wine" wineboot --init >"$build/wineboot.log" 2>&1; then
  cat "$build/wineboot.log" >&2
  echo "windows: making the Wine configuration failed" >&2
  exit 1
fi
echo "== Windows (MinGW-w64, Wine: $("$wine" --version))"
"$wine" "$build/huemesh/huemesh_tests.exe" --gtest_brief=1
