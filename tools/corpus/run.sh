#!/usr/bin/env bash
# Regenerates the reading corpus and reads it with tesmo, zbar and zxing-cpp.
# Usage: bash tools/corpus/run.sh [--before] [--reps N] [--only CATEGORY] [--details FILE]
# BUILD_DIR (default build/corpus) is the build folder; the images go to $BUILD_DIR/corpus.
# CORPUS_COUNT images per category (30), CORPUS_JOBS generator processes and BUILD_JOBS
# compile jobs (both default to the number of cores).
# TESMO_ZXING3_BUILD: a build folder of zxing-cpp 3.1.1 (../shared/peers/README.md); the
# zxing column then reads with it, as "zxing3", instead of Debian's zxing-cpp 1.4.
# TESMO_SAMPLES: the folder of zxing-cpp's sample photographs (qrcode-1 ... qrcode-7), read in
# place as categories zx1 ... zx7 (default: ../shared/peers/zxing-cpp-samples beside the source).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${BUILD_DIR:-build/corpus}"
zxing3="${TESMO_ZXING3_BUILD:-}"
if [ -n "$zxing3" ]; then zxing3="$(realpath "$zxing3")"; fi
samples=()
if [ -n "${TESMO_SAMPLES:-}" ]; then samples=(-DTESMO_SAMPLES_DIR="$(realpath "$TESMO_SAMPLES")"); fi
cmake --preset bench -B "$build" -DTESMO_ZXING3_BUILD="$zxing3" "${samples[@]}" >/dev/null
cmake --build "$build" -j "${BUILD_JOBS:-$(nproc)}" --target corpus_runner corpus_symbol >/dev/null
rm -rf "$build/corpus"
python3 tools/corpus/generate.py --out "$build/corpus" --symbol-tool "$PWD/$build/bench/corpus_symbol" \
  --count "${CORPUS_COUNT:-30}" --jobs "${CORPUS_JOBS:-$(nproc)}"
"$build/bench/corpus_runner" "$build/corpus" "$@"
