#!/usr/bin/env bash
# Times the checker on the costliest inputs we know of (fuzz/worst_packages.cc)
# against the maximal valid packages (bench/packages.cc: big-deflate fills the
# expanded-size limit, big-stored the archive-size limit). Prints, per
# package, the best of five wall-clock times and the ratio to the slower
# maximal package; fails when a worst case costs more than twice that.
# A measurement, not a test: run it by hand on a quiet machine.
set -euo pipefail
# shellcheck source=lib/packages.sh
source "$(dirname "$0")/lib/packages.sh"
out="$root/build/timebound"
write_packages "$out"

# Best of five runs, in seconds.
best_time() {
  local best=""
  for _ in 1 2 3 4 5; do
    local t
    /usr/bin/time -o "$out/time" -f '%e' "$checker" "$1" >/dev/null 2>&1 || true
    t=$(tail -n 1 "$out/time")
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

reference=0
for p in big-deflate big-stored; do
  t=$(best_time "$out/$p.zip")
  printf '%-28s %6ss  (maximal valid package)\n' "$p" "$t"
  reference=$(awk -v a="$t" -v b="$reference" 'BEGIN { print (a > b) ? a : b }')
done
failed=0
for zip in "$out"/worst-*.zip; do
  name=$(basename "$zip" .zip)
  t=$(best_time "$zip")
  ratio=$(awk -v a="$t" -v b="$reference" 'BEGIN { printf "%.2f", a / b }')
  verdict=$({ "$checker" "$zip" || true; } | sed -n 's/.*"message":"\([^"]*\)".*/\1/p')
  printf '%-28s %6ss  %5sx  %s\n' "$name" "$t" "$ratio" "${verdict:-accepted}"
  if awk -v r="$ratio" 'BEGIN { exit !(r > 2) }'; then failed=1; fi
done
exit $failed
