#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset, under sanitizers) and the timing target (fuzz-timing
# preset, -O2, no sanitizers) and runs each for SECONDS (default 60).
# Fails on the first finding; the input is left in build/fuzz*/artifacts/. The timing target
# counts any input that takes more than a second as a finding.
# New inputs go to build/fuzz*/corpus/<target>; fuzz/corpus/<target> seeds them and is never written.
#   bash fuzz/run.sh [SECONDS]      e.g. 15 from scripts/test.sh, 300 for a long run
#   bash fuzz/run.sh --regenerate   rewrite the committed seed corpus (make_corpus, make_image_seeds.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j "$(nproc)"

if [ "${1:-}" = "--regenerate" ]; then
  rm -rf fuzz/corpus
  build/fuzz/fuzz/make_corpus fuzz/corpus
  bash fuzz/make_image_seeds.sh fuzz/corpus
  du -sh fuzz/corpus
  exit 0
fi

cmake --preset fuzz-timing >/dev/null
cmake --build build/fuzz-timing -j "$(nproc)"

seconds="${1:-60}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

status=0
# run_targets BUILD_DIR TIMEOUT_SECONDS: every target listed in BUILD_DIR/fuzz_targets.txt.
run_targets() {
  local build="$1" timeout="$2" target work max_len
  mkdir -p "$build/artifacts"
  while read -r target; do
    [ -n "$target" ] || continue
    work="$build/corpus/$target"
    mkdir -p "$work"
    seeds=()
    [ -d "fuzz/corpus/$target" ] && seeds=("fuzz/corpus/$target")
    max_len=8192
    [ "$target" = fuzz_decode_gray ] && max_len=65536
    case "$target" in *_timing) max_len=64 ;; esac  # a few bytes describe a whole image
    echo "== $target for ${seconds}s"
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout" -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$work" "${seeds[@]}" \
        >"$build/$target.log" 2>&1; then
      echo "FINDING in $target (log: $build/$target.log)"
      grep -E 'ERROR|SUMMARY|Test unit written|runtime error|timeout' "$build/$target.log" | head -20 || true
      status=1
    fi
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$build/$target.log" \
      | sed "s/^/  /" || true
  done <"$build/fuzz_targets.txt"
}

run_targets build/fuzz 10
run_targets build/fuzz-timing 1
exit $status
