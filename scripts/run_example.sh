#!/usr/bin/env bash
# The main job: installs the `lineweave` module (pip install .) and converts the bundled sample
# picture to SVG through it, printing where the drawing was written.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
python3 -m pip install -q --no-build-isolation --disable-pip-version-check \
  --root-user-action=ignore .
mkdir -p out
python3 - <<'PY'
import pathlib

import lineweave

source = pathlib.Path("examples/sample.png")
target = pathlib.Path("out/sample.svg")
lineweave.convert_image_to_svg_py(str(source), str(target))
paths = target.read_text().count("<path")
print(f"lineweave: converted {source} to {paths} filled paths; SVG written to {target.resolve()}")
PY
