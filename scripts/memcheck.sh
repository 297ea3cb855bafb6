#!/usr/bin/env bash
# Runs the release checker under /usr/bin/time -v on the maximal valid
# packages (bench/packages.cc), the worst-case and the hostile archives
# (fuzz/worst_packages.cc) and fails when a run's peak resident memory
# exceeds the archive's bytes + 134217728 (the expanded-size limit) + 32 MiB.
# A measurement, not a test: run it by hand.
set -euo pipefail
# shellcheck source=lib/packages.sh
source "$(dirname "$0")/lib/packages.sh"
out="$root/build/memcheck"
write_packages "$out"

failed=0
for zip in "$out"/*.zip; do
  name=$(basename "$zip" .zip)
  status=0
  /usr/bin/time -v -o "$out/time" "$checker" "$zip" >"$out/report" 2>/dev/null || status=$?
  peak_kib=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out/time")
  archive=$(stat -c %s "$zip")
  bound_kib=$(((archive + 134217728 + 33554432) / 1024))
  verdict=$(sed -n 's/.*"message":"\([^"]*\)".*/\1/p' "$out/report")
  printf '%-28s status %d  peak %7d KiB  bound %7d KiB  %s\n' "$name" "$status" "$peak_kib" \
    "$bound_kib" "${verdict:-accepted}"
  if [ "$peak_kib" -gt "$bound_kib" ]; then
    echo "memcheck: $name exceeds its bound" >&2
    failed=1
  fi
done
exit $failed
