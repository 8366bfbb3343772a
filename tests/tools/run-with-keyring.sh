#!/bin/sh
# Runs "$@" (exit status kept) in a private D-Bus session with an unlocked gnome-keyring whose files
# live in a throw-away folder, so the real Secret Service is used and no keyring is left behind.
#   run-with-keyring.sh COMMAND...              also a throw-away HOME and XDG folders (tests)
#   run-with-keyring.sh --keep-home COMMAND...  COMMAND keeps the caller's HOME and XDG folders, so what
#                                              it writes there stays (the sample run's history,
#                                              preferences and log); only the keyring is private
# The keyring's process id is in TAVIO_TEST_KEYRING_PID, so a test can stop it (a stuck keyring).
set -eu
keep_home=0
if [ "${1:-}" = "--keep-home" ]; then
  keep_home=1
  shift
fi
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
# The keyring daemon's own home: its keyring file and control socket, never the caller's.
export TAVIO_KEYRING_HOME="$tmp/keyring"
mkdir -p "$TAVIO_KEYRING_HOME/run" && chmod 700 "$TAVIO_KEYRING_HOME/run"
if [ "$keep_home" -eq 0 ]; then
  export HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/.local/share" XDG_CONFIG_HOME="$tmp/home/.config" \
         XDG_CACHE_HOME="$tmp/home/.cache" XDG_RUNTIME_DIR="$tmp/run"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
dbus-run-session -- sh -c '
  k=$TAVIO_KEYRING_HOME; unset TAVIO_KEYRING_HOME
  printf %s "test-keyring-pw" | HOME="$k" XDG_DATA_HOME="$k/data" XDG_CONFIG_HOME="$k/config" \
    XDG_CACHE_HOME="$k/cache" XDG_RUNTIME_DIR="$k/run" \
    gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  kr=$!; i=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
          org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
    i=$((i + 1)); [ "$i" -lt 200 ] || { echo "secret service did not start" >&2; kill "$kr"; exit 1; }; sleep 0.05
  done
  rc=0; TAVIO_TEST_KEYRING_PID=$kr "$@" || rc=$?
  # a test may have left it stopped (see TAVIO_TEST_KEYRING_PID)
  kill -CONT "$kr" 2>/dev/null; kill "$kr" 2>/dev/null; wait "$kr" 2>/dev/null || true
  exit "$rc"' sh "$@"
