#!/usr/bin/env bash
# Configures and builds one configuration: release (default) or asan.
# Usage: scripts/build.sh [release|asan]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
config=${1:-release}
jobs=$(nproc)
case "$config" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release -DVESCORA_WERROR=ON) ;;
  asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DVESCORA_WERROR=ON -DVESCORA_SANITIZE=ON -DVESCORA_BENCH=OFF) ;;
  *) echo "usage: scripts/build.sh [release|asan]" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/build/$config" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$root/build/$config" -j "$jobs"
