#!/usr/bin/env bash
# Installs what building and testing lineweave needs, when it is missing: Debian packages
# through apt, Python packages through pip. Safe to run again; does nothing when all is there.
set -euo pipefail

apt_packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  libpng-dev libjpeg62-turbo-dev libgif-dev libwebp-dev libtiff-dev libstb-dev
  librsvg2-bin imagemagick potrace
)
missing=()
for p in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "deps: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

python3 - <<'PY' || python3 -m pip install -q --disable-pip-version-check pytest hypothesis Pillow numpy scikit-build-core
import importlib.util, sys
needed = ["pytest", "hypothesis", "PIL", "numpy", "scikit_build_core"]
sys.exit(0 if all(importlib.util.find_spec(m) for m in needed) else 1)
PY
