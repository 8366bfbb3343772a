#!/usr/bin/env bash
# Sets up the machine, builds a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs the whole suite under one Xvfb. Ends with the plain line "N passed, N failed" (skipped
# tests, if any, are counted on the line before).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIO_TEST_BUILD_DIR:-$root/build-test}

bash "$root/scripts/setup.sh"
bash "$root/scripts/configure.sh" "$root" "$build" -DCMAKE_BUILD_TYPE=Debug -DTAVIO_SANITIZE=ON -DTAVIO_BUILD_TESTS=ON
cmake --build "$build"

export XDG_RUNTIME_DIR
XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

rm -f "$build/ctest-junit.xml"
rc=0
(cd "$build" && xvfb-run -a -s '-screen 0 1920x1080x24' \
    ctest --output-on-failure -j"$(nproc)" --timeout 600 --output-junit ctest-junit.xml "$@") || rc=$?

j="$build/ctest-junit.xml"
if [ -f "$j" ]; then
  n() { grep -oE "$1=\"[0-9]+\"" "$j" | head -1 | tr -dc 0-9; }
  t=$(n tests); f=$(n failures); s=$(n skipped)
  [ "${s:-0}" -eq 0 ] || echo "$s skipped"
  echo "$((t - f - s)) passed, $f failed"
else
  echo "0 passed, 1 failed"
  rc=1
fi
exit "$rc"
