#!/usr/bin/env bash
# Builds lineweave and runs its tests with Debian unstable's compiler, CMake and CPython (newer
# than any the machine has: a standard library header that stops including another one shows up
# here first), in a minimal Debian unstable root of their own: the C++ tests with warnings as
# errors, then the module installed into a virtual environment of the root's python3 and the
# Python tests. scripts/test.sh runs this last.
#
#   scripts/test_unstable.sh
#
# The root is made once (debootstrap from the Debian mirror that apt uses here, then Debian's
# packages of deps.sh's main and test groups and of the Python tests) and kept in
# build/unstable/root with its build folders; later runs copy the checkout's tracked files in
# and build and test alone. A root is used only once it is complete, and only while the package
# list is the same; remove build/unstable for a newer unstable.
#
# Making the root needs the superuser, mount namespaces and the mirror; without one of them the
# script says so in one line and succeeds, unless LINEWEAVE_REQUIRE_PLATFORMS=1 (CI sets it). A
# failure in the root is a failure. Mounts (/proc for the tests) are made only in a mount
# namespace of the script's own, so none stays behind when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
# debootstrap and chroot live in the superuser's folders, which a PATH of /usr/bin:/bin lacks.
export PATH="$PATH:/usr/sbin:/sbin"

cache="$PWD/build/unstable"
root="$cache/root"
partial="$cache/root.partial"
# The checkout's place inside the root; its build/ folder stays from run to run.
source_dir=/lineweave

cannot() {
  if [[ "${LINEWEAVE_REQUIRE_PLATFORMS:-0}" == 1 ]]; then
    echo "unstable: cannot run: $1" >&2
    exit 1
  fi
  echo "unstable: skipped: $1"
  exit 0
}

# The first Debian archive in apt's sources (one-line and deb822 forms), else Debian's own.
debian_mirror() {
  local options='\(\[[^]]*\][[:space:]]\+\)\?'
  local one_line="s/^[[:space:]]*deb[[:space:]]\+$options\([^[:space:]]\+\).*/\2/p"
  local deb822='s/^[[:space:]]*URIs:[[:space:]]*//p'
  local f uris
  uris=$(for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
                  /etc/apt/sources.list.d/*.sources; do
           if [[ -r "$f" ]]; then sed -n -e "$one_line" -e "$deb822" "$f"; fi
         done | tr ' \t' '\n\n' | grep -E '^https?://[^[:space:]]+/debian/?$' || true)
  uris=${uris%%$'\n'*}
  uris=${uris%/}
  echo "${uris:-http://deb.debian.org/debian}"
}

# Runs a command in the root DIR, with its own /proc, in a private mount namespace. The root is
# bind-mounted onto itself so that its / is a mount point: tests that make a namespace of their
# own and mark / private can then run inside too.
in_root() {
  local dir="$1"
  shift
  unshare --mount -- /bin/sh -c '
    dir="$1"; shift
    mount --bind "$dir" "$dir" && mount -t proc proc "$dir/proc" &&
      mount -t devpts -o newinstance,ptmxmode=0666 devpts "$dir/dev/pts" &&
      exec chroot "$dir" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin \
        HOME='"$source_dir"'/build/home LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"' sh "$dir" "$@"
}

apt_in() {
  in_root "$1" apt-get -o Acquire::Check-Valid-Until=false -o APT::Install-Recommends=false \
    -y -qq "${@:2}"
}

((EUID == 0)) || cannot "making and entering a Debian root needs the superuser"
unshare --mount true 2>/dev/null || cannot "no mount namespaces here"

mapfile -t packages < <(bash scripts/deps.sh --list test)
packages+=(python3 python3-dev python3-venv python3-pytest python3-hypothesis python3-numpy
           python3-pil python3-mypy python3-scikit-build-core)
wanted="${packages[*]}"

if [[ ! -f "$root/.lineweave-root" || "$(cat "$root/.lineweave-root")" != "$wanted" ]]; then
  bash scripts/apt_install.sh debootstrap ||
    cannot "debootstrap is missing and apt-get cannot install it"
  mirror=$(debian_mirror)
  wget -q -T 20 -t 1 -O /dev/null "$mirror/dists/sid/Release" ||
    cannot "the Debian mirror $mirror cannot be reached"

  start=$SECONDS
  echo "unstable: making a Debian unstable root from $mirror in $root (once)" >&2
  # A root left by an interrupted run may be half made: start again. Nothing is mounted there
  # (mounts live in namespaces that ended with their process); the flag keeps rm on that disk.
  rm -rf --one-file-system "$root" "$partial"
  mkdir -p "$cache"
  if ! unshare --mount debootstrap --variant=minbase sid "$partial" "$mirror" \
       >"$cache/debootstrap.log" 2>&1; then
    tail -n 20 "$cache/debootstrap.log" >&2
    echo "unstable: debootstrap failed (log: build/unstable/debootstrap.log)" >&2
    exit 1
  fi
  # The mirror may serve a snapshot whose Release file is past its Valid-Until.
  apt_in "$partial" update
  apt_in "$partial" install "${packages[@]}" >/dev/null
  apt_in "$partial" clean
  echo "$wanted" >"$partial/.lineweave-root"
  mv "$partial" "$root"
  echo "unstable: root made in $((SECONDS - start)) s" >&2
fi

# The checkout's tracked files as they are now (changes not yet committed included), in place
# of the last run's copy but for its build/ folder. Unchanged files keep their times, so the
# build folders rebuild only what changed.
mkdir -p "$root$source_dir/build/home"
find "$root$source_dir" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf --one-file-system {} +
git ls-files -z | while IFS= read -r -d '' f; do
  if [[ -e "$f" || -L "$f" ]]; then printf '%s\0' "$f"; fi
done | tar --null -T - -cf - | tar -xf - -C "$root$source_dir"

# The same steps as scripts/test.sh, with the root's tools. Debian marks its python3 as managed
# by apt (PEP 668): the module goes into an environment that also sees Debian's packages (the
# build backend, pytest and the rest), which leaves the root as it was made.
in_root "$root" /bin/bash -euo pipefail -c '
  cd "$1"
  echo "== Debian unstable: $(g++ --version | head -n 1), $(cmake --version | head -n 1)," \
    "$(python3 -V)"
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLINEWEAVE_WERROR=ON -DLINEWEAVE_PYTHON=OFF >/dev/null
  cmake --build build/release
  ctest --test-dir build/release --output-on-failure -j "$(nproc)"
  build/venv/bin/python -c "" 2>/dev/null || python3 -m venv --system-site-packages build/venv
  build/venv/bin/python -m pip install -q --no-build-isolation --no-index \
    --disable-pip-version-check --config-settings=cmake.define.LINEWEAVE_WERROR=ON \
    --config-settings=build-dir=build/python-test .
  build/venv/bin/python -m pytest -q -p no:cacheprovider lineweave/tests/python
' sh "$source_dir"
echo "unstable: C++ and Python tests passed in the Debian unstable root"
