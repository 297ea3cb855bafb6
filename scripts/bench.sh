#!/usr/bin/env bash
# Times the checker beside the tools a user would reach for on the same
# package: unzip -tqq, sha256sum, openssl dgst -sha256 and 7z t. Builds the
# release configuration, writes four generated packages, checks that the
# checker accepts each one, runs hyperfine once per package with every command
# side by side, and measures the checker's peak resident memory.
# Prints a table and writes build/bench/results.json (hyperfine's own JSON
# exports sit beside it).
# Usage: scripts/bench.sh [hyperfine run options; default --warmup 3 --min-runs 10]
set -euo pipefail
runs=("$@")
[ ${#runs[@]} -gt 0 ] || runs=(--warmup 3 --min-runs 10)
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/bench"
for tool in hyperfine unzip 7z sha256sum openssl /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "bench: $tool is missing; run scripts/setup.sh" >&2
    exit 2
  fi
done

"$root/scripts/build.sh" release >/dev/null
checker="$root/build/release/cmd/vescora-plugin-check/vescora-plugin-check"
mkdir -p "$out/packages"
"$root/build/release/bench/make_packages" "$out/packages" >"$out/packages.txt"

# Ratios of medians (checker / peer) that the checker is expected to stay
# within, per package; memory must stay within archive + expanded + 16 MiB.
target() {
  case "$1:$2" in
    big-deflate:unzip) echo 0.5 ;;
    big-deflate:7z) echo 0.8 ;;
    many-small:unzip) echo 0.6 ;;
    big-stored:unzip | typical:unzip) echo 1.0 ;;
    *) echo "" ;;
  esac
}

peers=(unzip sha256sum openssl 7z)
revision=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
json="{\"revision\":\"$revision\",\"date\":\"$(date -u +%Y-%m-%dT%H:%M:%SZ)\",\"cpus\":$(nproc),\"packages\":["
separator=""
missed=0
while read -r name archive_bytes expanded_bytes entries; do
  zip="$out/packages/$name.zip"
  report=$("$checker" "$zip") || {
    echo "bench: the checker refused $name: $report" >&2
    exit 1
  }
  case "$report" in
    *'"ok":true'*) ;;
    *) echo "bench: unexpected report for $name: $report" >&2; exit 1 ;;
  esac

  hyperfine -N --style none "${runs[@]}" \
    --export-json "$out/$name.hyperfine.json" --export-csv "$out/$name.csv" \
    -n checker "$checker $zip" \
    -n unzip "unzip -tqq $zip" \
    -n sha256sum "sha256sum $zip" \
    -n openssl "openssl dgst -sha256 $zip" \
    -n 7z "7z t $zip" >/dev/null

  /usr/bin/time -v -o "$out/$name.time" "$checker" "$zip" >/dev/null
  rss_kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$out/$name.time")
  rss_bytes=$((rss_kib * 1024))
  rss_limit=$((archive_bytes + expanded_bytes + 16 * 1048576))

  # CSV columns: command, mean, stddev, median, user, system, min, max (seconds).
  declare -A median=()
  while IFS=, read -r command _ _ med _; do
    [ "$command" = command ] && continue
    median[$command]=$med
  done <"$out/$name.csv"

  printf '\n%s: %d entries, %d archive bytes, %d expanded bytes\n' \
    "$name" "$entries" "$archive_bytes" "$expanded_bytes"
  printf '  %-10s %10s ms\n' checker "$(awk -v m="${median[checker]}" 'BEGIN {printf "%.2f", m * 1000}')"
  peer_json=""
  for peer in "${peers[@]}"; do
    ratio=$(awk -v c="${median[checker]}" -v p="${median[$peer]}" 'BEGIN {printf "%.3f", c / p}')
    want=$(target "$name" "$peer")
    verdict=""
    if [ -n "$want" ]; then
      if awk -v r="$ratio" -v w="$want" 'BEGIN {exit !(r <= w)}'; then
        verdict="target <= $want met"
      else
        verdict="target <= $want MISSED"
        missed=$((missed + 1))
      fi
    fi
    printf '  %-10s %10s ms   checker/peer %s  %s\n' "$peer" \
      "$(awk -v m="${median[$peer]}" 'BEGIN {printf "%.2f", m * 1000}')" "$ratio" "$verdict"
    peer_json+="${peer_json:+,}{\"name\":\"$peer\",\"median_s\":${median[$peer]},\"ratio\":$ratio,\"target\":${want:-null}}"
  done
  if [ "$rss_bytes" -le "$rss_limit" ]; then
    verdict="within archive + expanded + 16 MiB ($((rss_limit / 1048576)) MiB)"
  else
    verdict="ABOVE archive + expanded + 16 MiB ($((rss_limit / 1048576)) MiB)"
    missed=$((missed + 1))
  fi
  printf '  peak resident memory %d MiB, %s\n' $((rss_bytes / 1048576)) "$verdict"

  json+="$separator{\"name\":\"$name\",\"entries\":$entries,\"archive_bytes\":$archive_bytes,"
  json+="\"expanded_bytes\":$expanded_bytes,\"checker_median_s\":${median[checker]},"
  json+="\"checker_peak_rss_bytes\":$rss_bytes,\"rss_limit_bytes\":$rss_limit,\"peers\":[$peer_json]}"
  separator=","
  unset median
done <"$out/packages.txt"
json+="],\"targets_missed\":$missed}"
echo "$json" >"$out/results.json"
printf '\n%d target(s) missed; results in %s\n' "$missed" "$out/results.json"
