#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need.
# Does nothing (and asks no registry) when all of them are present.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  libssl-dev libdeflate-dev libre2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  unicode-data zip
  clang libclang-rt-14-dev
  hyperfine p7zip-full unzip time
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
