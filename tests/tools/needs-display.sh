#!/bin/sh
# Runs "$@" on $DISPLAY through xcb; exits 77 (skipped) when there is no display.
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: skipped (run ctest under xvfb-run)"; exit 77; }
QT_QPA_PLATFORM=xcb exec "$@"
