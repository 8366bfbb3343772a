#!/bin/sh
# Runs "$@" (exit status kept) in a private D-Bus session with an unlocked gnome-keyring whose files
# live in a throw-away folder, so the real Secret Service is used and no keyring is left behind.
#   run-with-keyring.sh COMMAND...              also a throw-away HOME and XDG folders (tests)
#   run-with-keyring.sh --keep-home COMMAND...  COMMAND keeps the caller's HOME and XDG folders, so what
#                                              it writes there stays (the sample run's history,
#                                              preferences and log); only the keyring is private
# The keyring's process id is in TAVIO_TEST_KEYRING_PID, so a test can stop it (a stuck keyring).
# Sent SIGINT (Ctrl+C), SIGHUP or SIGTERM with COMMAND, to its process group as a terminal or a
# service stop does, it lets COMMAND quit in order with the session still there, then stops the
# daemons, removes the folder and ends as COMMAND ended: with its status, or by the signal that ended
# it. The daemons run in sessions of their own, so the signal reaches only COMMAND and this script.
set -eu
keep_home=0
if [ "${1:-}" = "--keep-home" ]; then
  keep_home=1
  shift
fi
bus='' keyring=''
# Stops each daemon with whatever it started (the bus starts the services it activates) and waits
# for it, then removes the folder, the keyring in it.
cleanup() {
  for p in $keyring $bus; do
    kill -s CONT -- "-$p" 2>/dev/null || true # a test may have left the keyring stopped
    kill -- "-$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  keyring='' bus=''
  rm -rf "$tmp"
}
# ends by signal $1, as a shell expects of a command that a signal ended
end_by() {
  trap - EXIT
  cleanup
  trap - "$1"
  kill -s "$1" $$
}
# Before the command runs, a signal ends this script. The shell runs a trap only once the command in
# the foreground has ended: then the command's own end is the answer.
running=0
on_signal() {
  [ "$running" -eq 1 ] || end_by "$1"
}
tmp=$(mktemp -d)
trap cleanup EXIT
trap 'on_signal INT' INT
trap 'on_signal HUP' HUP
trap 'on_signal TERM' TERM
# The keyring daemon's own home: its keyring file and control socket, never the caller's.
k="$tmp/keyring"
mkdir -p "$k/run" && chmod 700 "$k/run"
if [ "$keep_home" -eq 0 ]; then
  export HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/.local/share" XDG_CONFIG_HOME="$tmp/home/.config" \
         XDG_CACHE_HOME="$tmp/home/.cache" XDG_RUNTIME_DIR="$tmp/run"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi

# waitfor WHAT COMMAND...: until COMMAND succeeds, for ten seconds at most by the clock (a try may
# itself take a while on a busy machine); status 1 when it did not
waitfor() {
  what=$1
  shift
  end=$(($(date +%s) + 10))
  until "$@"; do
    [ "$(date +%s)" -lt "$end" ] || { echo "$what did not start within 10 s" >&2; return 1; }
    sleep 0.05
  done
}

setsid dbus-daemon --session --nofork --print-address=3 3>"$tmp/bus-address" &
bus=$!
waitfor "the session bus" test -s "$tmp/bus-address" || exit 1
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$tmp/bus-address")
export DBUS_SESSION_BUS_ADDRESS
unset DBUS_SESSION_BUS_PID DBUS_SESSION_BUS_WINDOWID DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE

printf %s "test-keyring-pw" | HOME="$k" XDG_DATA_HOME="$k/data" XDG_CONFIG_HOME="$k/config" \
  XDG_CACHE_HOME="$k/cache" XDG_RUNTIME_DIR="$k/run" \
  setsid gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>"$tmp/keyring.log" &
keyring=$!
# ask DEST PATH METHOD ARG...: the answer of one call on the private bus, in $answer; status 1 for an
# error answer. A bus or keyring that has not answered within 5 s (a stopped or hung daemon answers
# nothing) ends this script; the call stays in this process group, so that a signal to the group
# reaches it.
ask() {
  dest=$1 path=$2
  shift 2
  rc=0
  answer=$(timeout --foreground -k 1 5 dbus-send --session --print-reply --dest="$dest" "$path" "$@" 2>/dev/null) || rc=$?
  case $rc in
    0) return 0 ;;
    124 | 137)
      echo "the private session bus or its keyring did not answer within 5 s" >&2
      exit 1
      ;;
  esac
  return 1
}
# Whether the keyring is ready for COMMAND: on the bus, with a default keyring that is unlocked. Its
# name alone is not enough: COMMAND needs the keyring it saves a login in.
keyring_unlocked() {
  ask org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.secrets || return 1
  case $answer in *"boolean true"*) ;; *) return 1 ;; esac
  ask org.freedesktop.secrets /org/freedesktop/secrets org.freedesktop.Secret.Service.ReadAlias \
    string:default || return 1
  collection=$(printf '%s\n' "$answer" | sed -n 's/^ *object path "\(\/.\+\)"$/\1/p')
  [ -n "$collection" ] || return 1
  ask org.freedesktop.secrets "$collection" org.freedesktop.DBus.Properties.Get \
    string:org.freedesktop.Secret.Collection string:Locked || return 1
  case $answer in *"boolean false"*) return 0 ;; esac
  return 1
}
if ! waitfor "the private keyring, unlocked," keyring_unlocked; then
  [ ! -s "$tmp/keyring.log" ] || sed 's/^/  keyring: /' "$tmp/keyring.log" >&2
  exit 1
fi

running=1 rc=0
TAVIO_TEST_KEYRING_PID=$keyring "$@" || rc=$?
running=0
# COMMAND ended by one of these signals (a second Ctrl+C ends the app at once): so does this script.
case $rc in 129 | 130 | 143) end_by "$(kill -l "$rc")" ;; esac
exit "$rc"
