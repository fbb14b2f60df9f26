#!/usr/bin/env bash
# The large run of the random-program tester (tools/qbsmith): COUNT programs
# from seed FIRST, each built at the three optimisation settings for
# ATmega328P, ATtiny85 and ATmega2560 with the release build and run in both
# simulators, JOBS programs at a time.
#
#   bench/smith_large.sh [FIRST] [COUNT] [JOBS] [OUTDIR]
#   (defaults: 100000 10000 3 build/smith-large)
#
# The seeds run in chunks of 500 (QB_SMITH_CHUNK); every finished seed is one line of
# OUTDIR/results.log, so a run that was stopped starts again where it ended
# (the same command line). Failing programs are kept in OUTDIR/failed/<seed>/
# (source and the failing builds); OUTDIR/summary.txt gives programs, builds,
# failed builds by level, device and kind, the failing seeds and the rate of
# the last chunk. Each compile and each run has a time limit; temporary
# folders are removed also when a run is interrupted.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
FIRST="${1:-100000}"
COUNT="${2:-10000}"
JOBS="${3:-${QB_JOBS:-3}}"
OUT="${4:-$ROOT/build/smith-large}"
CHUNK=${QB_SMITH_CHUNK:-500}
export QB_BUILD="${QB_BUILD:-$ROOT/build/release}"
if [[ ! -x "$QB_BUILD/qbavr/qbavr" || ! -x "$QB_BUILD/tools/qbsmith_run" ]]; then
  echo "smith_large: no release build in $QB_BUILD (run QB_JOBS=$JOBS scripts/build)" >&2
  exit 2
fi
mkdir -p "$OUT/failed"
LAST=$((FIRST + COUNT - 1))
touch "$OUT/results.log"
BEFORE=$(wc -l < "$OUT/results.log")
START=$(date +%s)
status=0
for ((a = FIRST; a <= LAST; a += CHUNK)); do
  b=$((a + CHUNK - 1))
  ((b > LAST)) && b=$LAST
  python3 "$ROOT/tools/qbsmith/qbsmith.py" run --seeds "$a-$b" --jobs "$JOBS" \
    --log "$OUT/results.log" --keep "$OUT/failed" --compile-timeout 120 --run-timeout 300 \
    > "$OUT/chunk-$a.txt" 2>&1 || status=1
  tail -n 1 "$OUT/chunk-$a.txt" | sed "s/^/seeds $a-$b: /"
done
python3 "$ROOT/tools/qbsmith/qbsmith.py" run --seeds "$FIRST-$LAST" --jobs "$JOBS" \
  --log "$OUT/results.log" --summary "$OUT/summary.txt" > /dev/null 2>&1 || true
END=$(date +%s)
RAN=$(( $(wc -l < "$OUT/results.log") - BEFORE ))
python3 -c "import sys; n, s, j = int(sys.argv[1]), max(1, int(sys.argv[2])), int(sys.argv[3]); \
print('this invocation: %d programs in %d min %d s with %d jobs: %.1f programs/min, %.2f per job' % (n, s // 60, s % 60, j, n * 60 / s, n * 60 / s / j))" \
  "$RAN" "$((END - START))" "$JOBS" >> "$OUT/summary.txt"
cat "$OUT/summary.txt"
exit $status
