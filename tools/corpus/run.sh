#!/usr/bin/env bash
# Regenerates the reading corpus and reads it with tesmo, zbar and zxing-cpp.
# Usage: bash tools/corpus/run.sh [--before] [--reps N] [--only CATEGORY] [--details FILE]
# BUILD_DIR (default build/corpus) is the build folder; the images go to $BUILD_DIR/corpus.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${BUILD_DIR:-build/corpus}"
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target corpus_runner corpus_symbol >/dev/null
rm -rf "$build/corpus"
python3 tools/corpus/generate.py --out "$build/corpus" --symbol-tool "$PWD/$build/bench/corpus_symbol" \
  --count "${CORPUS_COUNT:-30}"
"$build/bench/corpus_runner" "$build/corpus" "$@"
