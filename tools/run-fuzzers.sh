#!/usr/bin/env bash
# Runs every built fuzzer for a bounded time on a scratch copy of its seed corpus.
set -euo pipefail
build=$1; seconds=$2
shopt -s nullglob
found=0
for f in "$build"/fuzz/fuzz_*; do
  [ -f "$f" ] && [ -x "$f" ] || continue
  found=1
  name=$(basename "$f")
  work=$(mktemp -d)
  seeds="$build/fuzz/${name}_seeds"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/ 2>/dev/null || true
  echo "fuzzing $name for ${seconds}s"
  "$f" -artifact_prefix="$work.artifact-" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 "$work" > "$work.log" 2>&1 \
    || { tail -50 "$work.log"; exit 1; }
  rm -rf "$work" "$work.log"
done
[ $found -eq 1 ] || echo "no fuzzers built"
