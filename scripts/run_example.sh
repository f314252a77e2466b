#!/usr/bin/env bash
# The main job: builds lineweave and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLINEWEAVE_PYTHON=OFF >/dev/null
cmake --build build/release
./build/release/huemesh/huemesh_tests --gtest_brief=1
