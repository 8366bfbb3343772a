#!/bin/sh
# Runs "$@" on $DISPLAY through xcb; exits 77 (skipped) when there is no display.
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: skipped (run ctest under xvfb-run)"; exit 77; }
# Without a session bus, Qt's accessibility bridge on xcb asks D-Bus to autolaunch one, which forks
# inside a process full of threads; under the sanitizers the child can hang and the window with it.
# An address that refuses at once keeps the bridge quiet.
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/no-session-bus"
QT_QPA_PLATFORM=xcb exec "$@"
