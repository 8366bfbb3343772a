#!/bin/sh
# The keyring wrapper. With --keep-home the command keeps the caller's HOME and XDG folders, what it
# writes there stays, and the unlocked keyring on the private bus leaves no file in them. Without it
# the command runs in a throw-away home that is gone afterwards. The command's exit status comes back.
#   tst_runwithkeyring.sh <run-with-keyring.sh>
set -eu
if [ "${1:-}" = inside ]; then
  # $2: the caller's work folder; $3: "kept" or "private"
  if [ "$3" = kept ]; then
    [ "$HOME" = "$2/home" ] && [ "$XDG_DATA_HOME" = "$2/data" ] && [ "$XDG_CONFIG_HOME" = "$2/config" ] &&
      [ "$XDG_CACHE_HOME" = "$2/cache" ] || { echo "inside: not the caller's folders: $HOME" >&2; exit 10; }
  else
    case "$HOME" in "$2"*) echo "inside: the caller's home: $HOME" >&2; exit 10 ;; esac
    echo "$HOME" > "$2/private-home"
  fi
  dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets/collection/login \
    org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection string:Locked |
    grep -q "boolean false" || { echo "inside: no unlocked keyring" >&2; exit 11; }
  mkdir -p "$XDG_DATA_HOME/Tavio" "$XDG_CONFIG_HOME/Tavio" "$XDG_CACHE_HOME"
  echo watched > "$XDG_DATA_HOME/Tavio/Watched.sqlite"
  echo layout=poster > "$XDG_CONFIG_HOME/Tavio/preferences.ini"
  exit 3
fi

wrapper=$1
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
fail() { echo "FAIL: $*" >&2; exit 1; }

rc=0; "$wrapper" --keep-home sh "$0" inside "$work" kept || rc=$?
[ "$rc" -eq 3 ] || fail "--keep-home: exit status $rc, not the command's 3"
[ "$(cat "$XDG_DATA_HOME/Tavio/Watched.sqlite")" = watched ] || fail "--keep-home: the data folder was not kept"
[ "$(cat "$XDG_CONFIG_HOME/Tavio/preferences.ini")" = layout=poster ] || fail "--keep-home: the settings were not kept"
left=$(find "$work" -name '*keyring*')
[ -z "$left" ] || fail "--keep-home: the keyring left files in the caller's folders: $left"

rm -rf "$XDG_DATA_HOME/Tavio" "$XDG_CONFIG_HOME/Tavio"
rc=0; "$wrapper" sh "$0" inside "$work" private || rc=$?
[ "$rc" -eq 3 ] || fail "throw-away home: exit status $rc, not the command's 3"
[ ! -e "$XDG_DATA_HOME/Tavio" ] && [ ! -e "$XDG_CONFIG_HOME/Tavio" ] || fail "throw-away home: wrote into the caller's"
[ ! -e "$(cat "$work/private-home")" ] || fail "throw-away home: left behind"
echo "PASS"
