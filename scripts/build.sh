#!/usr/bin/env bash
# Configures and builds one configuration: release (default) or asan, every
# target or only the ones named.
# Usage: scripts/build.sh [release|asan] [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
config=${1:-release}
target_flags=()
if [ $# -gt 1 ]; then
  target_flags=(--target "${@:2}")
fi
jobs=$(nproc)
case "$config" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release -DVESCORA_WERROR=ON) ;;
  asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DVESCORA_WERROR=ON -DVESCORA_SANITIZE=ON -DVESCORA_BENCH=OFF) ;;
  *) echo "usage: scripts/build.sh [release|asan] [TARGET...]" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/build/$config" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$root/build/$config" -j "$jobs" "${target_flags[@]}"
