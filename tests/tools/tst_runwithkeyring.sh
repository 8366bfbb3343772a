#!/bin/sh
# The keyring wrapper. With --keep-home the command keeps the caller's HOME and XDG folders, what it
# writes there stays, and the unlocked keyring on the private bus leaves no file in them. Without it
# the command runs in a throw-away home that is gone afterwards. The command's exit status comes back.
# Sent Ctrl+C, a hang-up or a stop with the command, it lets the command quit in order with the keyring
# still there, then stops its daemons, removes its folder, the keyring in it, and ends as the command
# ended. A keyring the command left stopped goes too.
#   tst_runwithkeyring.sh <run-with-keyring.sh>
set -eu
secrets_unlocked() {
  dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets/collection/login \
    org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection string:Locked 2>/dev/null |
    grep -q "boolean false"
}
if [ "${1:-}" = app ]; then
  # Behaves as the app does on INT, HUP and TERM: it quits in order, which takes a moment and may still
  # need the keyring, and exits with status $3 (0, or 1 for a save not written); with $3 "dies", it
  # ends by the signal at once, as on a second Ctrl+C. $2: where it reports its daemons and how its
  # quit went.
  quit() {
    kill "$sleeper" 2>/dev/null || true
    sleep 0.3 # the app's last saves
    if secrets_unlocked; then echo "quit in order" >"$2/quit"; else echo "the keyring went first" >"$2/quit"; fi
    exit "$3"
  }
  if [ "$3" = dies ]; then
    trap 'kill "$sleeper"; trap - INT; kill -s INT $$' INT
  else
    trap 'quit "$@"' INT HUP TERM
  fi
  bus=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.DBus | awk '/uint32/ { print $2 }')
  echo "$bus $TAVIO_TEST_KEYRING_PID" >"$2/daemons"
  while :; do
    sleep 60 &
    sleeper=$!
    [ -e "$2/ready" ] || : >"$2/ready"
    wait "$sleeper" || true
  done
fi
if [ "${1:-}" = inside ]; then
  # $2: the caller's work folder; $3: "kept" or "private"
  if [ "$3" = kept ]; then
    [ "$HOME" = "$2/home" ] && [ "$XDG_DATA_HOME" = "$2/data" ] && [ "$XDG_CONFIG_HOME" = "$2/config" ] &&
      [ "$XDG_CACHE_HOME" = "$2/cache" ] || { echo "inside: not the caller's folders: $HOME" >&2; exit 10; }
  else
    case "$HOME" in "$2"*) echo "inside: the caller's home: $HOME" >&2; exit 10 ;; esac
    echo "$HOME" > "$2/private-home"
  fi
  secrets_unlocked || {
    echo "inside: no unlocked keyring; the login keyring's Locked read:" >&2
    dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets/collection/login \
      org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection string:Locked >&2 || :
    exit 11
  }
  mkdir -p "$XDG_DATA_HOME/Tavio" "$XDG_CONFIG_HOME/Tavio" "$XDG_CACHE_HOME"
  echo watched > "$XDG_DATA_HOME/Tavio/Watched.sqlite"
  echo layout=poster > "$XDG_CONFIG_HOME/Tavio/preferences.ini"
  exit 3
fi
if [ "${1:-}" = stops ]; then
  # A test that ends with the keyring stopped, as one that dies holding it stuck does. $2: where it
  # tells the keyring's process id.
  echo "$TAVIO_TEST_KEYRING_PID" >"$2/stopped-keyring"
  kill -s STOP "$TAVIO_TEST_KEYRING_PID"
  exit 4
fi

wrapper=$1
work=$(mktemp -d)
stopped=''
# A wrapper that a stopped keyring held up, with that keyring, goes first.
trap '[ -z "$stopped" ] || kill "$stopped" 2>/dev/null || :
      [ ! -s "$work/stopped-keyring" ] || { kill -s CONT "$(cat "$work/stopped-keyring")"; kill "$(cat "$work/stopped-keyring")"; } 2>/dev/null || :
      rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
. "$(dirname "$0")/shell-checks.sh"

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

"$wrapper" sh "$0" stops "$work" &
stopped=$!
await "a keyring left stopped: the wrapper did not end" gone "$stopped"
rc=0; wait "$stopped" || rc=$?
stopped=''
[ "$rc" -eq 4 ] || fail "a keyring left stopped: exit status $rc, not the command's 4"
await "a keyring left stopped outlived the wrapper" gone "$(cat "$work/stopped-keyring")"

# A terminal's Ctrl+C, hang-up or a service stop signals the whole process group; a closing terminal
# hangs it up twice, and a session's stop sends SIGTERM then SIGHUP, back to back. Here a new session
# stands in for the terminal's group, with SIGINT at its default, as in a terminal's foreground job
# (not ignored, as for a background job of this shell). It ends with the status the command quit
# with, or by the signal that ended the command (status 128 + its number).
# Each case: the signals, then what the command does ("dies", or the status it quits with).
for case in INT:0 HUP:1 TERM:0 HUP,HUP:0 TERM,HUP:1 INT:dies; do
  sig=$(echo "${case%:*}" | tr , ' ') how=${case#*:}
  out="$work/$(echo "$case" | tr :, _-)"
  mkdir -p "$out/tmp"
  TMPDIR="$out/tmp" setsid env --default-signal=INT "$wrapper" --keep-home sh "$0" app "$out" "$how" &
  group=$!
  await "$sig: the command did not start" test -e "$out/ready"
  for s in $sig; do kill -s "$s" -- "-$group"; done
  rc=0; wait "$group" || rc=$?
  want=$how
  [ "$how" != dies ] || want=130 # 128 + SIGINT's number
  [ "$rc" -eq "$want" ] || fail "$case: exit status $rc, not $want"
  [ "$how" = dies ] || [ "$(cat "$out/quit" 2>/dev/null)" = "quit in order" ] ||
    fail "$sig: the command did not quit in order: $(cat "$out/quit" 2>/dev/null || echo "it never finished")"
  read -r bus keyring <"$out/daemons"
  await "$sig: the session's dbus-daemon ($bus) or keyring ($keyring) outlived it" gone "$bus" "$keyring"
  left=$(ls -A "$out/tmp")
  [ -z "$left" ] || fail "$sig: left in the temporary folder: $left"
done
echo "PASS"
