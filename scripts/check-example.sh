#!/usr/bin/env bash
# Installs what is missing, builds the checker alone in the release
# configuration (which also packs the example plugin into greeter.zip), checks
# that package and prints the checker's report. The exit status is the
# checker's own, or 1 when the build fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -eq 0 ]; then
  "$root/scripts/setup.sh"
fi
# The build's own output is shown only when it fails, so that standard output
# holds the report alone.
if ! log=$("$root/scripts/build.sh" release vescora-plugin-check 2>&1); then
  printf '%s\n' "$log" >&2
  exit 1
fi
dir="$root/build/release/cmd/vescora-plugin-check"
exec "$dir/vescora-plugin-check" "$dir/greeter.zip"
