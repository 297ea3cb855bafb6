#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz and runs them.
#   scripts/fuzz.sh build                 configure and build only
#   scripts/fuzz.sh list                  the target names
#   scripts/fuzz.sh TARGET SECONDS [ARGS] run one target (ARGS go to libFuzzer)
#   scripts/fuzz.sh all SECONDS [ARGS]    run every target side by side, as many
#                                         at a time as there are cores
#   scripts/fuzz.sh campaign SECONDS [ARGS]  run every target at once, one core each
# Each run starts from the generated seeds plus the corpus that earlier runs
# kept in build/fuzz/corpus/TARGET. A crash, leak, time-out or broken
# invariant fails the script; its input is left in build/fuzz/artifacts/TARGET/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"

usage() {
  echo "usage: scripts/fuzz.sh build | list | TARGET SECONDS [ARGS] | all|campaign SECONDS [ARGS]" >&2
  exit 2
}

targets() {
  for src in "$root"/fuzz/*_fuzzer.cc; do
    basename "$src" _fuzzer.cc
  done
}

build_fuzzers() {
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESCORA_FUZZ=ON -DVESCORA_BENCH=OFF >/dev/null
  local names=(fuzz_seeds)
  for t in $(targets); do names+=("${t}_fuzzer"); done
  cmake --build "$build" -j "$(nproc)" --target "${names[@]}"
}

# The dictionary that fits a target's input: JSON, ZIP or argument lists.
dictionary() {
  case "$1" in
    verify) echo "$root/fuzz/zip.dict" ;;
    flags | run) echo "$root/fuzz/flags.dict" ;;
    regexp) echo "$root/fuzz/regexp.dict" ;;
    *) echo "$root/fuzz/json.dict" ;;
  esac
}

# Largest input tried: a manifest may be 1 MiB, an archive is kept smaller so
# that executions stay fast; libFuzzer grows inputs towards this bound.
max_len() {
  case "$1" in
    verify) echo 262144 ;;
    flags | run) echo 1024 ;;
    regexp) echo 4096 ;;
    *) echo 65536 ;;
  esac
}

run_one() {
  local target=$1 seconds=$2
  shift 2
  local corpus="$build/corpus/$target" artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  cp -n "$build/seeds/$target"/* "$corpus"/ 2>/dev/null || true
  echo "== fuzz $target for ${seconds}s"
  # Leaks are reported, and each input must finish within 25 s even for the
  # slowest legitimate case under the sanitizers.
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz/${target}_fuzzer" "$corpus" \
    -dict="$(dictionary "$target")" -max_len="$(max_len "$target")" \
    -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$@" \
    >"$build/$target.log" 2>&1 || {
    tail -n 60 "$build/$target.log" >&2
    echo "fuzz $target: failed; inputs in $artifacts" >&2
    return 1
  }
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|peak_rss_mb)' "$build/$target.log"
}

# Runs every target, at most SLOTS at a time. Each target's output is kept
# apart and shown in target order once all have ended, its failure report on
# standard error as when the target runs alone; any failure fails the whole.
run_side_by_side() {
  local slots=$1 seconds=$2
  shift 2
  local names running=0 failed=0 t
  mapfile -t names <<<"$(targets)"
  for t in "${names[@]}"; do
    if [ "$running" -ge "$slots" ]; then
      wait -n || failed=1
      running=$((running - 1))
    fi
    run_one "$t" "$seconds" "$@" >"$build/$t.summary" 2>"$build/$t.failure" &
    running=$((running + 1))
  done
  for ((; running > 0; running--)); do wait -n || failed=1; done
  for t in "${names[@]}"; do
    cat "$build/$t.summary"
    cat "$build/$t.failure" >&2
  done
  return "$failed"
}

[ $# -ge 1 ] || usage
case "$1" in
  list) targets; exit 0 ;;
  build) build_fuzzers; exit 0 ;;
esac
[ $# -ge 2 ] || usage
what=$1 seconds=$2
shift 2
build_fuzzers >/dev/null
rm -rf "$build/seeds"
"$build/fuzz/fuzz_seeds" "$build/seeds"
if [ "$what" = all ]; then
  # libFuzzer runs on one thread: with no more targets at a time than cores,
  # each still gets a core of its own for the whole time, however few cores.
  run_side_by_side "$(nproc)" "$seconds" "$@"
elif [ "$what" = campaign ]; then
  run_side_by_side "$(targets | wc -l)" "$seconds" "$@"
elif [[ " $(targets | tr '\n' ' ') " == *" $what "* ]]; then
  run_one "$what" "$seconds" "$@"
else
  usage
fi
