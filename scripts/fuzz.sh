#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 (AddressSanitizer and UBSan, all of the project's
# code instrumented) and runs each for a bounded time, starting from its seed corpus and its
# past findings (fuzz/corpus/<name>, fuzz/regressions/<name>). Exit status 1 when a target finds
# a crash, a hang, a leak or a sanitizer report; the input is kept in build/fuzz/findings/<name>/.
#
#   scripts/fuzz.sh [--time SECONDS] [TARGET...]
#
# --time: seconds per target (default 60), the targets one after the other; TARGET: names such
# as decode or convert (default: every fuzz/*_fuzz.cpp).
# New inputs that a run finds interesting stay in build/fuzz/corpus/<name>, never in the sources.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
targets=()
while (($#)); do
  case "$1" in
    --time) seconds="$2"; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if ((${#targets[@]} == 0)); then
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name%_fuzz}")
  done
fi

bash scripts/deps.sh fuzz

build=build/fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLINEWEAVE_FUZZ=ON -DLINEWEAVE_TESTS=OFF -DLINEWEAVE_PYTHON=OFF -DLINEWEAVE_WERROR=ON >/dev/null
cmake --build "$build" --parallel 4 --target "${targets[@]/%/_fuzz}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target: a bounded run from a working copy of its corpus. A single input may take at
# most 10 seconds (a hang otherwise) and allocate at most 2 GB at once; the process at most 4 GB.
# The intake (decode) runs with the limits its regression tests use for hostile files: at most
# 400 MB at once (its pixel limit is lowered to 2^24 in this build, 64 MB of pixels), so a file
# whose cost its size does not allow is a finding.
run_one() {
  local name="$1"
  local malloc_limit=2048
  [[ "$name" == decode ]] && malloc_limit=400
  local work="$build/corpus/$name"
  local findings="$build/findings/$name"
  local log="$build/logs/$name.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  local seeds=("fuzz/corpus/$name")
  [[ -d "fuzz/regressions/$name" ]] && seeds+=("fuzz/regressions/$name")
  if "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -malloc_limit_mb="$malloc_limit" \
      -max_len=8192 -print_final_stats=1 -artifact_prefix="$findings/" \
      "$work" "${seeds[@]}" >"$log" 2>&1; then
    echo "fuzz: $name: nothing found in ${seconds}s ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz: $name: FOUND something; input in $findings/, log $log" >&2
    tail -n 40 "$log" >&2
    return 1
  fi
}

failed=0
for name in "${targets[@]}"; do
  run_one "$name" || failed=1
done
exit "$failed"
