#!/usr/bin/env bash
# The scripts of scripts/, run in a scratch copy of the tree where cmake, ctest, apt-get, npm,
# dpkg-query and sudo are stand-ins that write their arguments to a log and succeed (dpkg-query
# answers each package installed): the job counts they pass on, the targets scripts/bench builds,
# and what each refuses before it sets up, configures or builds anything. Then, in the configured
# build folder, that each benchmark program that starts the adapter depends on it.
#   scripts_test.sh SOURCE_DIR BUILD_DIR NINJA ADAPTER BENCH
# ADAPTER is the adapter's file in BUILD_DIR; BENCH is ON where BUILD_DIR is a Ninja folder with
# the benchmarks (else their graph is not checked).
set -uo pipefail
export LC_ALL=C
src=$1 build=$2 ninja=$3 adapter=$4 bench_on=$5
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
root="$tmp/root" bin="$tmp/bin" log="$tmp/log"
mkdir -p "$root/bench" "$root/fuzz" "$root/cmake" "$bin"
cp -r "$src/scripts" "$root/"
for f in "$src"/bench/*_bench.cpp "$src"/fuzz/*.cpp; do : >"$root/${f#"$src"/}"; done
# The blst sources in place, so that scripts/setup fetches nothing.
blst_version="$(sed -n 's/^blst_version="\(.*\)"$/\1/p' "$src/scripts/setup")"
mkdir -p "$root/.cache/blst/package/blst/src"
: >"$root/.cache/blst/package/blst/src/server.c"
echo "$blst_version" >"$root/.cache/blst/version"

# A stand-in writes its name and arguments as one line of the log.
stand_in() {
  { echo '#!/usr/bin/env bash'; echo "printf '%s' \"\$(basename \"\$0\")\" >>'$log'"
    echo "[ \$# -eq 0 ] || printf ' %s' \"\$@\" >>'$log'; echo >>'$log'"; cat; } >"$1"
  chmod +x "$1"
}
for tool in ctest apt-get npm sudo program; do stand_in "$bin/$tool" </dev/null; done
stand_in "$bin/dpkg-query" <<<"echo 'install ok installed'"
stand_in "$root/cmake/bench-run.sh" </dev/null
# cmake configures by writing build.ninja, and builds each target as a stand-in.
stand_in "$bin/cmake" <<'EOF'
if [ "$1" = -S ]; then mkdir -p "$4" && : >"$4/build.ninja"; exit 0; fi
dir=$2 targets=0
for a in "$@"; do
  case "$a" in
    --target) targets=1 ;;
    --) targets=0 ;;
    *) if [ "$targets" = 1 ]; then
         case "$a" in tarvek-dap) sub=src ;; fuzz_*) sub=fuzz ;; *) sub=bench ;; esac
         mkdir -p "$dir/$sub" && cp "$(dirname "$0")/program" "$dir/$sub/$a"
       fi ;;
  esac
done
EOF

cores="$(env -i PATH="$PATH" nproc)"
failures=0
# fail NAME WHY: the output of the script and the log follow.
fail() { echo "FAIL $1: $2"; echo "$out" | tail -20; echo "-- log:"; cat "$log"; failures=$((failures + 1)); }
# go VARIABLE=VALUE... -- SCRIPT ARGS...: runs the scratch copy's script with no build folder, no
# standard input and only the variables given; sets $status and $out, and the log.
go() {
  local vars=()
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  rm -rf "$root/build"
  : >"$log"
  out="$(cd "$tmp" && env -i PATH="$bin:$PATH" HOME="$tmp" "${vars[@]}" "$root/scripts/$1" "${@:2}" </dev/null 2>&1)"
  status=$?
}
# refused NAME TEXT VARIABLE=VALUE... -- SCRIPT ARGS...: the script ends with the status 2 saying
# TEXT, and nothing ran before (no stand-in, no build folder).
refused() {
  local name=$1 text=$2
  shift 2
  go "$@"
  if [ "$status" -ne 2 ]; then fail "$name" "status $status, not 2"; return; fi
  if ! grep -qxF -- "$text" <<<"$out"; then fail "$name" "no line \"$text\" in"; return; fi
  if [ -s "$log" ] || [ -e "$root/build" ]; then fail "$name" "something ran before the refusal"; return; fi
  echo "ok $name"
}
# ran NAME LINES VARIABLE=VALUE... -- SCRIPT ARGS...: the script ends with the status 0 and each of
# LINES (one a line, $root for the tree) is a line of the log.
ran() {
  local name=$1 lines=$2 line
  shift 2
  go "$@"
  if [ "$status" -ne 0 ]; then fail "$name" "status $status, not 0"; return; fi
  while IFS= read -r line; do
    line="${line//\$root/$root}"
    if ! grep -qxF -- "$line" "$log"; then fail "$name" "no line \"$line\" in the log"; return; fi
  done <<<"$lines"
  echo "ok $name"
}

# A job count that is no whole number of 1 or more is refused first, by every script.
while IFS='|' read -r script args variable value; do
  kind="build"
  [ "$variable" = CTEST_PARALLEL_LEVEL ] && kind="test"
  read -r -a words <<<"$args"
  refused "scripts/$script ${args:+$args }with $variable='$value'" "$variable is a number of $kind jobs, 1 or more, not '$value'" \
    "$variable=$value" -- "$script" "${words[@]}"
done <<'EOF'
build||CMAKE_BUILD_PARALLEL_LEVEL|0
test||CMAKE_BUILD_PARALLEL_LEVEL|x
test||CTEST_PARALLEL_LEVEL|0
test||CTEST_PARALLEL_LEVEL|1.5
bench|parser_bench|CMAKE_BUILD_PARALLEL_LEVEL|-3
bench||CMAKE_BUILD_PARALLEL_LEVEL|+2
run||CMAKE_BUILD_PARALLEL_LEVEL|05
fuzz|contract 1|CMAKE_BUILD_PARALLEL_LEVEL|4x
EOF
refused "scripts/bench with a name that is no benchmark program" \
  "bench: no benchmark program 'no_such_bench' (see bench/*_bench.cpp)" -- bench parser_bench no_such_bench

# The job counts reach cmake and ctest: those set (other than one a core), else one a core.
b=$((cores + 2)) t=$((cores + 1))
ran "scripts/build with CMAKE_BUILD_PARALLEL_LEVEL" "cmake --build \$root/build/relwithdebinfo --parallel $b -- -l $cores" \
  CMAKE_BUILD_PARALLEL_LEVEL=$b -- build
ran "scripts/build given targets" "cmake --build \$root/build/relwithdebinfo --parallel $cores --target a b -- -l $cores" \
  -- build --target a b
ran "scripts/test with both job counts" "cmake --build \$root/build/relwithdebinfo --parallel $b -- -l $cores
ctest --output-on-failure --parallel $t --timeout 600" CMAKE_BUILD_PARALLEL_LEVEL=$b CTEST_PARALLEL_LEVEL=$t -- test
ran "scripts/test with neither" "cmake --build \$root/build/relwithdebinfo --parallel $cores -- -l $cores
ctest --output-on-failure --parallel $cores --timeout 600" -- test
ran "scripts/run" "cmake --build \$root/build/relwithdebinfo --parallel $b --target tarvek-dap -- -l $cores
tarvek-dap" CMAKE_BUILD_PARALLEL_LEVEL=$b -- run
ran "scripts/fuzz" "cmake --build \$root/build/fuzz --parallel $b --target fuzz_contract fuzz_make_seeds -- -l $cores
fuzz_contract -max_total_time=1 -timeout=120 -rss_limit_mb=4096 -artifact_prefix=\$root/build/fuzz/findings/contract- \$root/build/fuzz/corpus/contract \$root/build/fuzz/seeds/contract" \
  CMAKE_BUILD_PARALLEL_LEVEL=$b -- fuzz contract 1
# scripts/bench builds the programs named (every one when none is) and runs each.
all=()
for f in "$src"/bench/*_bench.cpp; do all+=("$(basename "$f" .cpp)"); done
ran "scripts/bench given programs" "cmake --build \$root/build/release --parallel $b --target dap_launch_bench parser_bench -- -l $cores
bench-run.sh \$root/build/release/bench/dap_launch_bench
bench-run.sh \$root/build/release/bench/parser_bench" CMAKE_BUILD_PARALLEL_LEVEL=$b -- bench dap_launch_bench parser_bench
ran "scripts/bench" "cmake --build \$root/build/release --parallel $cores --target ${all[*]} -- -l $cores
$(printf 'bench-run.sh $root/build/release/bench/%s\n' "${all[@]}")" -- bench
# scripts/setup runs there and finds everything in place: it only checks each package.
go -- bench parser_bench
if ! grep -q '^dpkg-query ' "$log" || grep -q '^apt-get\|^npm\|^sudo' "$log"; then
  fail "scripts/setup checks and installs nothing" "the log is not of a setup that found everything"
else
  echo "ok scripts/setup checks and installs nothing"
fi

# The benchmark programs that start the adapter (those reading its frames with dap_client.hpp)
# depend on it: `scripts/bench dap_launch_bench` in a fresh folder builds it first.
if [ "$bench_on" = ON ]; then
  : >"$log"
  starters=()
  for f in "$src"/bench/*_bench.cpp; do
    grep -q '^#include "dap_client.hpp"' "$f" && starters+=("$(basename "$f" .cpp)")
  done
  if [ ${#starters[@]} -eq 0 ]; then
    out="" && fail "the benchmark programs that start the adapter" "none found in $src/bench"
  fi
  for p in "${starters[@]}"; do
    if ! out="$("$ninja" -C "$build" -t inputs "$p" 2>&1)"; then
      fail "$p depends on the adapter" "ninja -t inputs failed"
      continue
    fi
    if ! grep -qxF -- "${adapter#"$build"/}" <<<"$out"; then
      fail "$p depends on the adapter" "${adapter#"$build"/} is not among its inputs"
      continue
    fi
    echo "ok $p depends on the adapter"
  done
else
  echo "skip: no benchmark programs in this build"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
