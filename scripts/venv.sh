#!/usr/bin/env bash
# Makes (or reuses) a virtual environment and installs into it the Python packages of the given
# groups that it lacks (groups as in deps.sh; fuzz needs none).
#
#   scripts/venv.sh DIR INTERPRETER [GROUP...]
#
# An environment whose interpreter no longer runs (its Python was removed) is made anew.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"
interpreter="$2"
shift 2

if ! "$dir/bin/python" -c 'import sys' 2>/dev/null; then
  rm -rf "$dir"
  "$interpreter" -m venv "$dir"
fi

modules=()
packages=()
add() { modules+=("$1"); packages+=("$2"); }
add scikit_build_core scikit-build-core
for group in "$@"; do
  case "$group" in
    test) add pytest pytest; add hypothesis hypothesis; add PIL Pillow; add numpy numpy; add mypy mypy ;;
    bench) add PIL Pillow; add numpy numpy ;;
  esac
done

missing=$("$dir/bin/python" - "${modules[@]}" "${packages[@]}" <<'PY'
import importlib.util, sys
names = sys.argv[1:]
half = len(names) // 2
modules, packages = names[:half], names[half:]
print(" ".join(sorted({p for m, p in zip(modules, packages) if importlib.util.find_spec(m) is None})))
PY
)
if [[ -n "$missing" ]]; then
  echo "venv: installing into $dir: $missing" >&2
  # shellcheck disable=SC2086
  "$dir/bin/python" -m pip install -q --disable-pip-version-check $missing
fi
