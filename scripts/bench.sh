#!/usr/bin/env bash
# Installs what the benchmarks need (Google Benchmark, potrace, ImageMagick, rsvg-convert, and
# Pillow and numpy in .venv), builds them in build/bench and runs one, or only builds them.
#
#   scripts/bench.sh                                  build only
#   scripts/bench.sh convert_bench [ARGS...]          a Google Benchmark executable of bench/
#   scripts/bench.sh large_bench | runner_bench ...
#   scripts/bench.sh potrace_compare [ARGS...]        bench/potrace_compare.py (installs the module
#                                                     into .venv first)
#   scripts/bench.sh readme_figures [ARGS...]         bench/readme_figures.py, the figures of the
#                                                     README's pictures section (the same way)
#   scripts/bench.sh noisy_gradient [ARGS...]         bench/noisy_gradient.py, colour mode on a
#                                                     gradient with strong noise (the same way)
#   scripts/bench.sh svg_mask_check [ARGS...]         bench/svg_mask_check.py with trace_svg
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh bench

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLINEWEAVE_BENCH=ON \
  -DLINEWEAVE_TESTS=OFF -DLINEWEAVE_PYTHON=OFF >/dev/null
cmake --build "$build"

(($#)) || exit 0
name="$1"
shift
case "$name" in
  potrace_compare | readme_figures | noisy_gradient)
    .venv/bin/python -m pip install -q --no-build-isolation --disable-pip-version-check \
      --config-settings=build-dir=build/python .
    exec .venv/bin/python "bench/$name.py" "$@" ;;
  svg_mask_check)
    exec .venv/bin/python bench/svg_mask_check.py "$build/bench/trace_svg" "$@" ;;
  *)
    exec "$build/bench/$name" "$@" ;;
esac
