#!/bin/sh
# The sample run's script, with stand-ins for the app and the sample services in a build folder of
# the test's own. A signal, sent to the script alone or to its process group as a terminal does,
# reaches the app once; the run ends with the app's status once the services (and the private
# keyring) are gone. It lists the services the app uses, read as the app reads its file. Without a
# keyring on the desktop's bus that can keep a login (none, one without a default keyring, a keyring
# or a bus that does not answer) the app runs on a private one, and is told the desktop's bus, where
# the desktop's screen saver is. A signal to the script while it asks a bus or a keyring that does not
# answer ends the run at once.
#   tst_runsample.sh <run-sample.sh> <run-with-keyring.sh>
set -eu
if [ "${1:-}" = app ]; then
  # The app: it tells its buses, its process group and a private keyring's daemons, and quits in
  # order on INT, HUP or TERM, which takes a moment (a second signal meanwhile is recorded too), with
  # status $TEST_RUN_STATUS.
  out=$TEST_RUN_OUT quitting=0
  printf '%s\n%s\n' "${TAVIO_DESKTOP_BUS_ADDRESS:-none}" "$DBUS_SESSION_BUS_ADDRESS" >"$out/buses"
  ps -o pgid= -p $$ | tr -d ' ' >"$out/group"
  if [ -n "${TAVIO_TEST_KEYRING_PID:-}" ]; then
    bus=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.DBus | awk '/uint32/ { print $2 }')
    echo "$bus $TAVIO_TEST_KEYRING_PID" >"$out/daemons"
  fi
  got() {
    echo "$1" >>"$out/signals"
    quitting=1
  }
  trap 'got INT' INT
  trap 'got HUP' HUP
  trap 'got TERM' TERM
  : >"$out/ready"
  until [ "$quitting" -eq 1 ]; do sleep 0.05 || true; done
  sleep 0.5 || true
  exit "$TEST_RUN_STATUS"
fi
if [ "${1:-}" = services ]; then
  # The sample services: two of them and a setting, ready at once.
  echo $$ >"$TEST_RUN_OUT/services"
  printf 'catalogue http://127.0.0.1:1\nwebshare http://127.0.0.1:2\nsetting gitlab/project 4242\nready\n'
  exec sleep 600
fi

script=$1 wrapper=$2
work=$(mktemp -d)
desktops=''
# Each desktop's bus with the services it started (a stopped one is continued first).
stop_desktops() {
  for p in $desktops; do
    kill -s CONT -- "-$p" 2>/dev/null || :
    kill -- "-$p" 2>/dev/null || :
  done
}
trap 'stop_desktops; rm -rf "$work"' EXIT
. "$(dirname "$0")/shell-checks.sh"

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export DISPLAY=:99 # the stand-in app needs none; no virtual display is started
mkdir -p "$HOME" "$XDG_CACHE_HOME/tavio/sample-media" "$work/build/Tavio_tvOS" "$work/build/tests/fakes"
echo clip >"$XDG_CACHE_HOME/tavio/sample-media/sample.mp4"
printf '#!/bin/sh\nexec sh "%s" app "$@"\n' "$(realpath "$0")" >"$work/build/Tavio_tvOS/tavio"
printf '#!/bin/sh\nexec sh "%s" services\n' "$(realpath "$0")" >"$work/build/tests/fakes/tavio-sample-services"
chmod +x "$work/build/Tavio_tvOS/tavio" "$work/build/tests/fakes/tavio-sample-services"

# The viewer's own file, with comments the app skips in its services section.
export TAVIO_CONFIG="$work/user.ini"
cat >"$TAVIO_CONFIG" <<'EOF'
; the viewer's own
[services]
; catalogue=https://commented.example.org
  # webshare = https://commented.example.org
catalogue = https://catalogue.example.org
fanart="https://fanart.example.org"
[secrets]
catalogue=not-a-service
EOF

# A desktop whose bus has no keyring: a bus without services to start.
cat >"$work/bus.conf" <<EOF
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
EOF
setsid dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3>"$work/bus-address" &
desktops=$!
await "the desktop's bus did not start" test -s "$work/bus-address"
bare_bus=$(head -n 1 "$work/bus-address")
# A desktop whose bus is stopped (a hung daemon): it takes connections and answers nothing.
setsid dbus-daemon --session --nofork --print-address=3 3>"$work/stopped-address" >/dev/null 2>&1 &
desktops="$desktops $!"
await "the stopped desktop's bus did not start" test -s "$work/stopped-address"
kill -STOP $!
stopped_bus=$(head -n 1 "$work/stopped-address")
# A box's own session bus, where the keyring can be started but holds no keyring: a plain session
# bus whose keyring finds no keyring file in its folders.
mkdir -p "$work/nodefault/run" && chmod 700 "$work/nodefault/run"
HOME="$work/nodefault" XDG_DATA_HOME="$work/nodefault/data" XDG_CONFIG_HOME="$work/nodefault/config" \
  XDG_CACHE_HOME="$work/nodefault/cache" XDG_RUNTIME_DIR="$work/nodefault/run" \
  setsid dbus-daemon --session --nofork --print-address=3 3>"$work/nodefault-address" >/dev/null 2>&1 &
desktops="$desktops $!"
await "the keyring-less desktop's bus did not start" test -s "$work/nodefault-address"
nodefault_bus=$(head -n 1 "$work/nodefault-address")
# A desktop with a keyring: the keyring wrapper's bus, while it runs.
setsid "$wrapper" sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$1.tmp" && mv "$1.tmp" "$1" && exec sleep 600' sh \
  "$work/keyring-bus" &
keyring_desktop=$!
run='' out=''
# What a failed case leaves goes first: its run's process group, the app's own group (with the
# keyring wrapper) and the private keyring's daemons; then the desktops.
stop_run() {
  [ -z "$run" ] || kill -- "-$run" 2>/dev/null || :
  [ -z "$out" ] || [ ! -s "$out/group" ] || kill -- "-$(cat "$out/group")" 2>/dev/null || :
  if [ -n "$out" ] && [ -s "$out/daemons" ]; then
    for p in $(cat "$out/daemons"); do
      kill -s CONT -- "-$p" 2>/dev/null || :
      kill -- "-$p" 2>/dev/null || :
    done
  fi
}
trap 'stop_run; stop_desktops
      for p in $keyring_desktop ${stopped_keyring_desktop:-}; do kill -- "-$p" 2>/dev/null || :; wait "$p" 2>/dev/null || :; done
      rm -rf "$work"' EXIT
await "the desktop's keyring did not start" test -s "$work/keyring-bus"
keyring_bus=$(cat "$work/keyring-bus")
# A desktop whose bus answers while its keyring is stopped (a hung keyring): the keyring takes the
# calls the bus hands it and answers none.
setsid "$wrapper" sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS $TAVIO_TEST_KEYRING_PID" >"$1.tmp" && mv "$1.tmp" "$1" &&
  exec sleep 600' sh "$work/stopped-keyring" &
stopped_keyring_desktop=$!
await "the desktop whose keyring is stopped did not start" test -s "$work/stopped-keyring"
read -r stopped_keyring_bus stopped_keyring <"$work/stopped-keyring"
kill -STOP "$stopped_keyring"

# Each case: the desktop, the signal, whom it is sent to (the script alone or its process group),
# the status the run ends with (once the app runs, the app's, which it quits with) and when the
# signal comes: once the app runs, or while the script asks the desktop's bus (or its keyring).
for case in bare:TERM:script:0:app bare:INT:group:1:app keyring:INT:group:0:app keyring:HUP:script:1:app \
  stopped:HUP:group:0:app stopped:TERM:script:143:check nodefault:TERM:script:1:app \
  stoppedkeyring:INT:group:0:app stoppedkeyring:TERM:script:143:check; do
  IFS=: read -r desktop sig target status when <<EOF
$case
EOF
  out="$work/$(echo "$case" | tr : _)"
  mkdir -p "$out/tmp"
  private="using a private one for this run" asking=dbus-send
  case $desktop in
    bare) bus=$bare_bus private="run: no keyring running; $private" ;;
    keyring) bus=$keyring_bus private='' ;;
    stopped)
      bus=$stopped_bus
      private="run: the desktop's session bus did not answer within 5 s; using a private keyring for this run"
      ;;
    nodefault)
      bus=$nodefault_bus
      private="run: the keyring (Secret Service) has no default keyring to keep a login in; $private"
      ;;
    stoppedkeyring)
      bus=$stopped_keyring_bus asking=org.freedesktop.Secret.Service.ReadAlias
      private="run: the keyring (Secret Service) did not answer within 5 s; $private"
      ;;
  esac
  DBUS_SESSION_BUS_ADDRESS=$bus TEST_RUN_OUT=$out TEST_RUN_STATUS=$status TMPDIR="$out/tmp" \
    setsid env --default-signal=INT bash "$script" "$work/build" >"$out/stdout" 2>"$out/stderr" &
  run=$!
  if [ "$when" = check ]; then
    await "$case: the script did not ask the bus (see $out/stderr)" sh -c 'pgrep -s "$1" -f "$2" >/dev/null' sh "$run" "$asking"
    sent=$(date +%s%3N)
  else
    await "$case: the app did not start (see $out/stderr)" test -e "$out/ready"
  fi
  if [ "$target" = script ]; then kill -s "$sig" "$run"; else kill -s "$sig" -- "-$run"; fi
  await "$case: the run did not end" gone "$run"
  ended=$(date +%s%3N)
  session=$run rc=0
  wait "$run" || rc=$?
  run=''
  [ "$rc" -eq "$status" ] || fail "$case: the run ended with $rc, not $status: $(cat "$out/stderr")"
  await "$case: the sample services outlived the run" gone "$(cat "$out/services")"
  left=$(ls -A "$out/tmp")
  [ -z "$left" ] || fail "$case: left in the temporary folder: $left"
  if [ "$when" = check ]; then
    # The bus check waits 5 s at most: a signal that waited for it would end the run only then.
    [ $((ended - sent)) -lt 4000 ] || fail "$case: the run ended $((ended - sent)) ms after the $sig"
    [ ! -e "$out/ready" ] || fail "$case: the app started"
    await "$case: the bus check outlived the run" sh -c '! pgrep -s "$1" >/dev/null' sh "$session"
    continue
  fi
  [ "$(cat "$out/signals")" = "$sig" ] || fail "$case: the app got $(cat "$out/signals" | tr '\n' ' ')"
  { read -r told; read -r own; } <"$out/buses"
  if [ -n "$private" ]; then
    grep -qxF "$private" "$out/stdout" || fail "$case: said not \"$private\" but: $(cat "$out/stdout")"
    [ "$told" = "$bus" ] && [ "$own" != "$bus" ] ||
      fail "$case: on $own, told of $told, not the desktop's $bus beside a private bus"
    read -r private_bus keyring <"$out/daemons"
    await "$case: the private bus ($private_bus) or keyring ($keyring) outlived the run" gone "$private_bus" "$keyring"
  else
    ! grep -q private "$out/stdout" || fail "$case: a private keyring beside the desktop's: $(cat "$out/stdout")"
    [ "$told" = none ] && [ "$own" = "$keyring_bus" ] || fail "$case: on $own, told of $told with the desktop's keyring"
  fi
done

# What the services list shows: what the app reads, the viewer's hosts and the sample's for the rest.
listed=$(sed -n '/^run: services in use:$/,/^[^ ]/p' "$work/bare_TERM_script_0_app/stdout" | grep '^  ')
expected='  catalogue=https://catalogue.example.org
  fanart=https://fanart.example.org
  webshare=http://127.0.0.1:2'
[ "$listed" = "$expected" ] || fail "the services in use: $listed"
echo "PASS"
