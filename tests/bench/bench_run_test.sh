#!/usr/bin/env bash
# cmake/bench-run.sh on benchmark programs that end each way: it passes one whose benchmarks all
# ran, skips (77) one whose benchmarks all need TARVEK_FIXTURES while it is unset, and fails one
# that crashes, runs no benchmark or has a benchmark end with an error, which the program reports
# before it goes on with the next benchmark.
# A program given a size in the environment that is no number ends with the status 2 before any
# benchmark.
#   bench_run_test.sh BENCH_RUN PROBE PARSER_BENCH TYPE_CHECK_BENCH DEBUGGER_BENCH DAP_LAUNCH_BENCH
#                     DAP_NAVIGATE_BENCH
set -uo pipefail
run=$1 probe=$2 parser=$3 type_check=$4 debugger=$5 dap_launch=$6 dap_navigate=$7
empty="$(mktemp -d)"
trap 'rm -rf "$empty"' EXIT
failures=0
# check NAME STATUS TEXT FIXTURES PROGRAM ARGS...: bench-run.sh on the program ends with STATUS
# and prints TEXT (a fixed string; empty: no check). FIXTURES is TARVEK_FIXTURES, or "-": unset.
check() {
  local name=$1 status=$2 text=$3 fixtures=$4
  shift 4
  local out got
  if [ "$fixtures" = - ]; then
    out="$(env -u TARVEK_FIXTURES "$run" "$@" --benchmark_min_time=0 2>&1)"
  else
    out="$(TARVEK_FIXTURES="$fixtures" "$run" "$@" --benchmark_min_time=0 2>&1)"
  fi
  got=$?
  if [ "$got" -ne "$status" ]; then
    echo "FAIL $name: status $got, not $status"; echo "$out" | tail -20; failures=$((failures + 1)); return
  fi
  if [ -n "$text" ] && ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL $name: no \"$text\" in"; echo "$out" | tail -20; failures=$((failures + 1)); return
  fi
  # A benchmark's error is reported by the program, which goes on: it never aborts (134).
  if grep -qF "ended with status 134" <<<"$out"; then
    echo "FAIL $name: the program itself failed"; echo "$out" | tail -20; failures=$((failures + 1)); return
  fi
  echo "ok $name"
}
check "a passing benchmark" 0 "" - "$probe" --benchmark_filter='^BM_Passes$'
check "a crash" 1 "ended with status" - "$probe" --benchmark_filter='^BM_Crashes$'
check "no benchmark" 1 "ran no benchmark" - "$probe" --benchmark_filter='^BM_NoSuchBenchmark$'
check "a refused answer" 1 'BM_Refused" ended with the error "refused: ' - "$probe" --benchmark_filter='^BM_(Refused|Passes)$'
check "the benchmark after an error" 1 "1 of the 2 benchmarks" - "$probe" --benchmark_filter='^BM_(Refused|Passes)$'
check "a fixture that is not there" 1 "ended with the error \"cannot read the fixture $empty/no_such_folder" "$empty" \
  "$probe" --benchmark_filter='^BM_(MissingFixture|Passes)$'
check "the fixtures folder unset" 77 "1 of the 1 benchmarks" - "$probe" --benchmark_filter='^BM_MissingFixture$'
check "the fixtures folder unset beside a passing benchmark" 0 "skipped: TARVEK_FIXTURES is not set" - \
  "$probe" --benchmark_filter='^BM_(MissingFixture|Passes)$'
# The benchmark programs that read fixtures, given an empty folder: each fixture benchmark ends with
# the error, the others still run.
check "parser_bench on an empty fixtures folder" 1 "cannot read the fixture" "$empty" "$parser"
check "parser_bench's benchmarks past the fixtures" 1 "3 of the 7 benchmarks" "$empty" "$parser"
check "type_check_bench on an empty fixtures folder" 1 "4 of the 4 benchmarks" "$empty" "$type_check"
check "debugger_bench on an empty fixtures folder" 1 "2 of the 3 benchmarks" "$empty" "$debugger" \
  --benchmark_filter='^BM_RecordSelfCallingView|^BM_Next$'
# A size in the environment that is no number ends the program before any benchmark, saying so.
check "a size that is no number" 1 "TARVEK_BENCH_STEPS is not a whole number: 1e5" - env TARVEK_BENCH_STEPS=1e5 "$dap_launch"
# Each program that reads a size, run itself: the status 2, the text, and no benchmark ran.
while read -r program variable value; do
  name="${program##*/} with $variable=$value"
  out="$(env "$variable=$value" "$program" --benchmark_min_time=0 2>&1)"
  got=$?
  if [ "$got" -ne 2 ]; then
    echo "FAIL $name: status $got, not 2"; echo "$out" | tail -20; failures=$((failures + 1))
  elif [ "$out" != "$variable is not a whole number: $value" ]; then
    echo "FAIL $name: it printed"; echo "$out" | tail -20; failures=$((failures + 1))
  else
    echo "ok $name"
  fi
done <<EOF
$debugger TARVEK_BENCH_STEPS 1e5
$dap_launch TARVEK_BENCH_STEPS 1e5
$dap_launch TARVEK_BENCH_STEPS -1
$dap_navigate TARVEK_BENCH_DEPTH 2k
EOF
echo "$failures failed"
[ "$failures" -eq 0 ]
