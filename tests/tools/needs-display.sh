#!/bin/sh
# Runs "$@" through xcb on an X display of its own: a private Xvfb, so that the windows of tests
# running at the same time never take each other's keyboard focus (a window that loses it loses its
# active focus item, and key presses then go nowhere). Without Xvfb it falls back to $DISPLAY, and
# exits 77 (skipped) when there is no display at all.
set -u
if command -v Xvfb >/dev/null 2>&1; then
    tmp=$(mktemp -d)
    xvfb=
    trap '[ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }; rm -rf "$tmp"' EXIT
    # A display number well above those people pick by hand; another one when it is taken.
    # -displayfd: the server writes the number once it is ready. -terminate: it goes when its last
    # client does, even if this script is killed.
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        number=$((500 + $(od -An -N2 -tu2 /dev/urandom) % 4000))
        : >"$tmp/display"
        Xvfb ":$number" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -terminate \
            3>"$tmp/display" 2>"$tmp/log" &
        xvfb=$!
        i=0
        while [ ! -s "$tmp/display" ] && kill -0 "$xvfb" 2>/dev/null && [ "$i" -lt 1200 ]; do
            i=$((i + 1))
            sleep 0.05
        done
        [ -s "$tmp/display" ] && break
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
        xvfb=
    done
    if [ -z "$xvfb" ]; then
        echo "Xvfb did not start" >&2
        cat "$tmp/log" >&2
        exit 1
    fi
    DISPLAY=":$number"
    export DISPLAY
elif [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: skipped (install Xvfb or run ctest under xvfb-run)"
    exit 77
fi
# Without a session bus, Qt's accessibility bridge on xcb asks D-Bus to autolaunch one, which forks
# inside a process full of threads; under the sanitizers the child can hang and the window with it.
# An address that refuses at once keeps the bridge quiet.
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/no-session-bus"
rc=0
QT_QPA_PLATFORM=xcb "$@" || rc=$?
exit "$rc"
