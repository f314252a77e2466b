#!/usr/bin/env bash
# Installs those of the named Debian packages that are missing, with apt-get (through sudo when
# not root). A name "A|B" stands for the first of the two that apt offers, either counting as
# there. Does nothing when all are there; exits with 3, naming what is missing, when apt-get
# cannot be used here (no apt-get, or neither root nor sudo), so that a caller can say so and
# go on.
#
#   scripts/apt_install.sh PACKAGE...
set -euo pipefail

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for entry in "$@"; do
  have=0
  IFS='|' read -r -a choices <<<"$entry"
  for p in "${choices[@]}"; do
    if installed "$p"; then have=1; break; fi
  done
  ((have)) || missing+=("$entry")
done
((${#missing[@]})) || exit 0

sudo=()
((EUID == 0)) || sudo=(sudo)
if ! command -v apt-get >/dev/null || { ((EUID != 0)) && ! command -v sudo >/dev/null; }; then
  echo "apt: cannot install ${missing[*]} here (no apt-get, or neither root nor sudo)" >&2
  exit 3
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
wanted=()
for entry in "${missing[@]}"; do
  IFS='|' read -r -a choices <<<"$entry"
  pick="${choices[0]}"
  for p in "${choices[@]}"; do
    if apt-cache policy "$p" 2>/dev/null | grep -q 'Candidate: [^(]'; then pick="$p"; break; fi
  done
  wanted+=("$pick")
done
echo "apt: installing ${wanted[*]}" >&2
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${wanted[@]}" >/dev/null
