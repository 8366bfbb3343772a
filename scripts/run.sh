#!/usr/bin/env bash
# Sets up the machine, builds Tavio in Release and runs it against the local sample services on
# 127.0.0.1 (scripts/run-sample.sh, which takes over this process: a signal sent to it reaches the app).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIO_APP_BUILD_DIR:-$root/build-app}

bash "$root/scripts/setup.sh"
bash "$root/scripts/configure.sh" "$root" "$build" -DCMAKE_BUILD_TYPE=Release -DTAVIO_BUILD_TESTS=OFF
cmake --build "$build" --target tavio tavio-sample-services
exec bash "$root/scripts/run-sample.sh" "$build" "$@"
