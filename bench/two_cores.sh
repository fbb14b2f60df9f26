#!/usr/bin/env bash
# The README's test command on two cores, measured: clones the checkout into a
# fresh folder, runs the set-up, the sanitizer build and the tests there on
# cores 0 and 1 only (QB_JOBS=2), and prints the wall time of each step, the
# CPU time of the build and the tests (user + system of every process they
# started: on a loaded machine a steadier figure than the wall time), the 20
# slowest compile units and the 20 slowest tests.
#
#   bench/two_cores.sh [WORK_DIR] [--cores LIST] [--keep-cache]
#
# WORK_DIR (default /tmp/qb-two-cores) is emptied first. Without
# --keep-cache the build runs with ccache disabled, as on a fresh machine.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
work=/tmp/qb-two-cores
cores=0,1
cache=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --cores) cores="$2"; shift 2 ;;
    --keep-cache) cache=1; shift ;;
    *) work="$1"; shift ;;
  esac
done
jobs=$(awk -F, '{print NF}' <<<"$cores")

rm -rf "$work"
git clone -q "$src" "$work/qb"
cd "$work/qb"
[[ $cache -eq 1 ]] || export CCACHE_DISABLE=1
export QB_JOBS=$jobs

now() { date +%s.%N; }
span() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f s (%.1f min)", b - a, (b - a) / 60 }'; }
# The children's user and system time from the second line of bash's
# `times` ("1m2.500s 0m3.250s"), in CPU-minutes.
cpu() {
  sed -n 2p "$1" | awk '{ t = 0; for (i = 1; i <= 2; ++i) { split($i, p, "m"); t += p[1] * 60 + p[2] }
                         printf "%.1f CPU-min", t / 60 }'
}

t0=$(now)
taskset -c "$cores" scripts/install-deps >"$work/deps.log" 2>&1
t1=$(now)
# scripts/test's own steps, timed one by one.
taskset -c "$cores" bash -c '
  set -euo pipefail
  source scripts/env.sh
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQB_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS_DEBUG="$(sed -n "s/.*-DCMAKE_CXX_FLAGS_DEBUG=\"\([^\"]*\)\".*/\1/p" scripts/test)" \
    -DQB_BUILD_BENCH=OFF >/dev/null
  cmake --build build/test -j "$QB_JOBS"
  times >"'"$work"'/build.cpu"' >"$work/build.log" 2>&1
t2=$(now)
status=0
(cd build/test && ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  taskset -c "$cores" bash -c 'ctest -j "$1" --output-on-failure; s=$?; times >"$2"; exit $s' ctest "$jobs" \
    "$work/test.cpu" >"$work/test.log" 2>&1) || status=$?
t3=$(now)

# The reports below cut sorted lists short; that is no failure.
set +o pipefail
echo "cores $cores, $jobs jobs, ccache $([[ $cache -eq 1 ]] && echo on || echo off)"
echo "set-up   $(span "$t0" "$t1")"
echo "build    $(span "$t1" "$t2")  $(cpu "$work/build.cpu")"
echo "tests    $(span "$t2" "$t3")  $(cpu "$work/test.cpu")  $(grep -E 'tests passed|tests failed' "$work/test.log" | tail -n 1)"
echo "total    $(span "$t0" "$t3")"
echo
echo "20 slowest compile units (s):"
# A batch of a unity test area is named with the files it holds.
awk 'NR > 1 { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' build/test/.ninja_log | sort -rn | head -n 20 |
  while read -r secs unit; do
    files=""
    if [[ $unit == */Unity/*.cxx.o ]]; then
      files=" ($(sed -n 's/^#include "\(.*\)"$/\1/p' "build/test/${unit%.o}" | xargs -r -n1 basename | paste -sd' '))"
    fi
    printf "%8.1f  %s%s\n" "$secs" "$unit" "$files"
  done
echo
echo "20 slowest tests (s):"
grep -E '^ *[0-9]+/[0-9]+ Test +#' "$work/test.log" |
  sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2  \1/' | sort -rn | head -n 20
exit $status
