#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset) and runs each for SECONDS (default 60).
# Fails on the first finding; the crashing input is left in build/fuzz/artifacts/.
# New inputs go to build/fuzz/corpus/<target>; fuzz/corpus/<target> seeds them and is never written.
#   bash fuzz/run.sh [SECONDS]      e.g. 15 from scripts/test.sh, 300 for a long run
#   bash fuzz/run.sh --regenerate   rewrite the committed seed corpus (make_corpus, make_image_seeds.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/fuzz

cmake --preset fuzz >/dev/null
cmake --build "$build" -j "$(nproc)"

if [ "${1:-}" = "--regenerate" ]; then
  rm -rf fuzz/corpus
  "$build/fuzz/make_corpus" fuzz/corpus
  bash fuzz/make_image_seeds.sh fuzz/corpus
  du -sh fuzz/corpus
  exit 0
fi

seconds="${1:-60}"
mkdir -p "$build/artifacts"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

status=0
while read -r target; do
  [ -n "$target" ] || continue
  work="$build/corpus/$target"
  mkdir -p "$work"
  seeds=()
  [ -d "fuzz/corpus/$target" ] && seeds=("fuzz/corpus/$target")
  max_len=8192
  [ "$target" = fuzz_decode_gray ] && max_len=65536
  echo "== $target for ${seconds}s"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$work" "${seeds[@]}" \
      >"$build/$target.log" 2>&1; then
    echo "FINDING in $target (log: $build/$target.log)"
    grep -E 'ERROR|SUMMARY|Test unit written|runtime error' "$build/$target.log" | head -20 || true
    status=1
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$build/$target.log" \
    | sed "s/^/  /" || true
done <"$build/fuzz_targets.txt"
exit $status
