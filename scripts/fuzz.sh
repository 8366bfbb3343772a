#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 14, AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-fuzz/) and runs each one over its corpus, niced, a few targets at a time.
#
#   scripts/fuzz.sh [-r RUNS] [-j JOBS] [--merge] [TARGET...]
#     -r RUNS   inputs per target (default 1000000)
#     -j JOBS   targets fuzzed at once (default 2)
#     --merge   afterwards, add the inputs that reached new code to tests/fuzz/corpus/<target>/
#     TARGET    e.g. catalogue_page webshare_xml (default: every target)
#
# The seeds are tests/fuzz/corpus/<target>/; what a run finds on top of them stays in
# build-fuzz/corpus/<target>/. A crash leaves its input in build-fuzz/crashes/<target>/ and makes the
# script fail; copy that input into the target's corpus folder (tst_fuzz_replay then replays it in
# every build) and add a regression test beside the decoder's own tests. The last lines are a
# table: target, inputs run, seconds, crashes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIO_FUZZ_BUILD_DIR:-$root/build-fuzz}
runs=1000000
jobs=2
max_len=4096 # longer seeds are cut; decoders' faults rarely need more, and short inputs run fast
merge=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -r) runs=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    --merge) merge=1; shift ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ "${#targets[@]}" -eq 0 ]; then
  for dir in "$root"/tests/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

bash "$root/scripts/setup.sh" --fuzz
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVIO_FUZZ=ON -DTAVIO_BUILD_TESTS=OFF >/dev/null
nice -n 10 cmake --build "$build" --target "${targets[@]/#/fuzz_}" -- -j"${TAVIO_FUZZ_BUILD_JOBS:-3}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/logs"

fuzz_one() {
  local t=$1
  mkdir -p "$build/corpus/$t" "$build/crashes/$t"
  local start end
  start=$(date +%s)
  nice -n 10 "$build/tests/fuzz/fuzz_$t" -runs="$runs" -max_len="$max_len" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$t/" "$build/corpus/$t" "$root/tests/fuzz/corpus/$t" \
    >"$build/logs/$t.log" 2>&1 || true
  end=$(date +%s)
  local done crashes
  done=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$build/logs/$t.log" | grep -oE '[0-9]+$' || echo 0)
  crashes=$(find "$build/crashes/$t" -type f | wc -l)
  printf '%-20s %10s %8s %8s\n' "$t" "${done:-0}" "$((end - start))" "$crashes" >"$build/logs/$t.row"
  if [ "$merge" -eq 1 ]; then
    "$build/tests/fuzz/fuzz_$t" -merge=1 "$root/tests/fuzz/corpus/$t" "$build/corpus/$t" \
      >"$build/logs/$t.merge.log" 2>&1 || true
  fi
}

for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "fuzzing $t ($runs inputs)"
  fuzz_one "$t" &
done
wait

printf '%-20s %10s %8s %8s\n' target inputs seconds crashes
failed=0
for t in "${targets[@]}"; do
  cat "$build/logs/$t.row"
  [ "$(find "$build/crashes/$t" -type f | wc -l)" -eq 0 ] || failed=1
  if ! grep -q 'Done [0-9]* runs' "$build/logs/$t.log"; then
    echo "  $t did not finish its runs: see $build/logs/$t.log"
    failed=1
  fi
done
exit "$failed"
