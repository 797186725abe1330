#!/usr/bin/env bash
# Runs a benchmark program (with the arguments given) and checks what it ran: it fails when the
# program fails or crashes, when it ran no benchmark, or when a benchmark ended with an error.
# A benchmark that needs $TARVEK_FIXTURES while it is not set is skipped; when every benchmark
# was, the exit status is 77.
set -uo pipefail
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$@" --benchmark_out="$out" --benchmark_out_format=json
status=$?
if [ "$status" -ne 0 ]; then
  echo "bench-run: $1 ended with status $status" >&2
  exit 1
fi
# The JSON output holds a "name" member per benchmark run and an "error_message" after it when
# the run ended with an error.
read -r ran skipped failed < <(awk '
  function text(line) { sub(/^ *"[a-z_]+": /, "", line); sub(/,$/, "", line); return line }
  /^ *"name": / { ran++; name = text($0) }
  /^ *"error_message": / {
    if (text($0) == "\"TARVEK_FIXTURES is not set\"") skipped++
    else { failed++; print "bench-run: " name " ended with the error " text($0) > "/dev/stderr" }
  }
  END { print ran + 0, skipped + 0, failed + 0 }' "$out")
if [ "$ran" -eq 0 ]; then
  echo "bench-run: $1 ran no benchmark" >&2
  exit 1
fi
if [ "$failed" -ne 0 ]; then
  echo "bench-run: $failed of the $ran benchmarks of $1 ended with an error" >&2
  exit 1
fi
if [ "$skipped" -ne 0 ]; then
  echo "bench-run: $skipped of the $ran benchmarks of $1 skipped: TARVEK_FIXTURES is not set"
  [ "$skipped" -eq "$ran" ] && exit 77
fi
exit 0
