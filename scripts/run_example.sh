#!/usr/bin/env bash
# The main job: installs what building and running lineweave needs, builds and installs the
# module (`pip install .`, keeping its build folder build/python for the next run) into the
# project's virtual environment `.venv`, and converts the bundled sample picture
# (examples/sample.png) to two SVG documents through it: smooth curves (the default) and
# polygons. Prints where they went and how to open them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
.venv/bin/python -m pip install -q --no-build-isolation --disable-pip-version-check \
  --config-settings=build-dir=build/python .
mkdir -p out
.venv/bin/python - <<'PY'
import pathlib

import lineweave

source = pathlib.Path("examples/sample.png")
for target, mode in (("out/sample.svg", "spline"), ("out/sample-polygon.svg", "polygon")):
    target = pathlib.Path(target)
    lineweave.convert_image_to_svg_py(str(source), str(target), mode=mode)
    paths = target.read_text().count("<path")
    print(f"lineweave: {source} -> {target.resolve()} ({paths} filled paths, {mode} outlines)")
svg = pathlib.Path("out/sample.svg").resolve()
print(f"""
Open the documents in a web browser (for example: xdg-open {svg}, or the address
{svg.as_uri()}) or in an SVG editor such as Inkscape.
The module is installed in .venv: `. .venv/bin/activate`, then `python` and `import lineweave`.""")
PY
