#!/usr/bin/env bash
# Installs what is missing, builds the release and the sanitizer configurations
# and runs every test in both. The last lines are CTest's own summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -eq 0 ]; then
  "$root/scripts/setup.sh"
fi
jobs=$(nproc)
"$root/scripts/build.sh" release
"$root/scripts/build.sh" asan
# Each fuzz target runs briefly from its seeds, side by side with the others,
# before the tests, so that the output still ends with CTest's summary.
"$root/scripts/fuzz.sh" all 30
echo "== release tests"
ctest --test-dir "$root/build/release" --output-on-failure -j "$jobs"
echo "== sanitizer tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs"
