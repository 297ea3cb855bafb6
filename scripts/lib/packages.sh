# shellcheck shell=bash
# Sourced by scripts/memcheck.sh and scripts/timebound.sh, which measure the
# release checker on the same packages. Sets root and checker.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck disable=SC2034 # read by the scripts that source this file
checker="$root/build/release/cmd/vescora-plugin-check/vescora-plugin-check"

# Builds the release checker and the two package writers, then writes the
# maximal valid packages (bench/packages.cc) and the worst-case and hostile
# archives (fuzz/worst_packages.cc) into the emptied folder $1.
write_packages() {
  "$root/scripts/build.sh" release >/dev/null
  cmake --build "$root/build/release" --target worst_packages make_packages >/dev/null
  rm -rf "$1" && mkdir -p "$1"
  "$root/build/release/bench/make_packages" "$1" >/dev/null
  "$root/build/release/fuzz/worst_packages" "$1" >/dev/null
}
