#!/usr/bin/env bash
# Installs what lineweave needs, in groups, when it is missing: Debian packages through apt-get,
# Python packages through pip into the project's virtual environment `.venv` (made with the
# machine's python3; Debian's own Python refuses pip outside one). Safe to run again: it does
# nothing when all is there.
#
#   scripts/deps.sh [GROUP...]
#   scripts/deps.sh --list [GROUP...]   only prints the groups' Debian packages, one a line
#
# main (always): build and run the module: compiler, CMake, Ninja, pkg-config, the codec
#   libraries, Python's headers and venv; in .venv: scikit-build-core.
# test: the C++ and Python tests: GoogleTest, rsvg-convert (the README's pictures are drawn
#   again by their test); in .venv: pytest, hypothesis, Pillow, numpy, mypy.
# bench: the benchmarks and fixture scripts: Google Benchmark, potrace, ImageMagick,
#   rsvg-convert; in .venv: Pillow, numpy.
# fuzz: the fuzz targets: clang 14 and its sanitizer and libFuzzer runtime.
set -euo pipefail
cd "$(dirname "$0")/.."

list=0
if [[ "${1:-}" == "--list" ]]; then
  list=1
  shift
fi
groups=(main "$@")
apt_packages=()
for group in "${groups[@]}"; do
  case "$group" in
    main) apt_packages+=(build-essential cmake ninja-build pkg-config
                         libpng-dev libjpeg-dev libgif-dev libwebp-dev libtiff-dev libstb-dev) ;;
    test) apt_packages+=(libgtest-dev libgmock-dev librsvg2-bin) ;;
    bench) apt_packages+=(libbenchmark-dev potrace imagemagick librsvg2-bin) ;;
    # Ubuntu 22.04 ships clang 14's sanitizer and libFuzzer runtime in libclang-common-14-dev;
    # later releases and Debian in libclang-rt-14-dev. A|B: the first that apt offers.
    fuzz) apt_packages+=(clang-14 "libclang-rt-14-dev|libclang-common-14-dev") ;;
    *) echo "deps: unknown group '$group' (main, test, bench, fuzz)" >&2; exit 2 ;;
  esac
done

# For a root of another Debian release (test_unstable.sh), which brings its own Python.
if ((list)); then
  printf '%s\n' "${apt_packages[@]}"
  exit 0
fi

# The machine's python3 makes the environment; Debian ships its venv support and headers as
# packages of their own. An interpreter of another origin (pyenv, for one) brings both.
if ! command -v python3 >/dev/null; then
  apt_packages+=(python3 python3-venv python3-dev)
else
  python3 -c 'import ensurepip, venv' 2>/dev/null || apt_packages+=(python3-venv)
  python3 - <<'PY' 2>/dev/null || apt_packages+=(python3-dev)
import os, sys, sysconfig
sys.exit(0 if os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h")) else 1)
PY
fi

bash scripts/apt_install.sh "${apt_packages[@]}"

bash scripts/venv.sh .venv python3 "${groups[@]}"
