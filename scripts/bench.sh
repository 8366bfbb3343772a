#!/usr/bin/env bash
# Builds the benchmarks in Release and runs each one. Extra arguments go to every benchmark
# (for example -iterations 50). TAVIO_BENCH_ONLY="bench_player bench_focus_latency" runs only those.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIO_BENCH_BUILD_DIR:-$root/build-bench}

[ -n "${TAVIO_BENCH_UNDER_XVFB:-}" ] || bash "$root/scripts/setup.sh"
bash "$root/scripts/configure.sh" "$root" "$build" -DCMAKE_BUILD_TYPE=Release -DTAVIO_BUILD_TESTS=OFF -DTAVIO_BUILD_BENCH=ON
cmake --build "$build"

# Frame benchmarks draw through OpenGL: give them a display when there is none.
if [ -z "${DISPLAY:-}" ] && [ -z "${TAVIO_BENCH_UNDER_XVFB:-}" ]; then
  export TAVIO_BENCH_BUILD_DIR=$build TAVIO_BENCH_UNDER_XVFB=1
  exec xvfb-run -a -s '-screen 0 1920x1080x24' "$0" "$@"
fi
# The player benchmarks play for minutes: more than QtTest's five minutes a test function.
export QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-1800000}
# Each runs in a private keyring (the title page's benchmark logs in to the sample Webshare);
# bench_app would start one of its own.
export TAVIO_BENCH_IN_KEYRING=1
rc=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
while read -r name; do
  [ -n "$name" ] || continue
  [ -z "${TAVIO_BENCH_ONLY:-}" ] || [[ " $TAVIO_BENCH_ONLY " == *" $name "* ]] || continue
  exe=$(find "$build/bench" -type f -name "$name" -perm -u+x | head -n 1)
  echo "=== $name"
  "$root/tests/tools/run-with-keyring.sh" "$exe" "$@" 2>&1 | tee -a "$log" || rc=1
done < "$build/benches.txt"
# Every figure that has an aim (or says it has none), with its floor, ratio and verdict, once more.
echo "=== summary: figures against their aims"
grep -E "aim" "$log" || true
exit "$rc"
