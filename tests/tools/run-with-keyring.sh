#!/bin/sh
# Runs "$@" (exit status kept) in a private D-Bus session with an unlocked gnome-keyring and a
# throw-away HOME, so keychain tests use the real Secret Service and leave nothing behind.
set -eu
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/.local/share" XDG_CONFIG_HOME="$tmp/home/.config" \
       XDG_CACHE_HOME="$tmp/home/.cache" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- sh -c '
  printf %s "test-keyring-pw" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  kr=$!; i=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
          org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
    i=$((i + 1)); [ "$i" -lt 200 ] || { echo "secret service did not start" >&2; kill "$kr"; exit 1; }; sleep 0.05
  done
  rc=0; "$@" || rc=$?
  kill "$kr" 2>/dev/null; wait "$kr" 2>/dev/null || true
  exit "$rc"' sh "$@"
