#!/bin/sh
# The sample run's script, with stand-ins for the app and the sample services in a build folder of
# the test's own. A signal, sent to the script alone or to its process group as a terminal does,
# reaches the app once; the run ends with the app's status once the services (and the private
# keyring) are gone. It lists the services the app uses, read as the app reads its file. Without a
# keyring on the desktop's bus the app runs on a private one, and is told the desktop's bus, where
# the desktop's screen saver is.
#   tst_runsample.sh <run-sample.sh> <run-with-keyring.sh>
set -eu
if [ "${1:-}" = app ]; then
  # The app: it tells its buses, and quits in order on INT, HUP or TERM, which takes a moment (a
  # second signal meanwhile is recorded too), with status $TEST_RUN_STATUS.
  out=$TEST_RUN_OUT quitting=0
  printf '%s\n%s\n' "${TAVIO_DESKTOP_BUS_ADDRESS:-none}" "$DBUS_SESSION_BUS_ADDRESS" >"$out/buses"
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
desktop_bus_pid=''
trap 'kill $desktop_bus_pid 2>/dev/null || true; rm -rf "$work"' EXIT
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
desktop_bus_pid=$!
await "the desktop's bus did not start" test -s "$work/bus-address"
bare_bus=$(head -n 1 "$work/bus-address")
# A desktop with a keyring: the keyring wrapper's bus, while it runs.
setsid "$wrapper" sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$1.tmp" && mv "$1.tmp" "$1" && exec sleep 600' sh \
  "$work/keyring-bus" &
keyring_desktop=$!
run=''
# A run left over by a failure goes first, then the desktop.
trap '[ -z "$run" ] || kill -- "-$run" 2>/dev/null || :
      kill $desktop_bus_pid 2>/dev/null || :; kill -- -$keyring_desktop 2>/dev/null || :; wait $keyring_desktop 2>/dev/null || :; rm -rf "$work"' EXIT
await "the desktop's keyring did not start" test -s "$work/keyring-bus"
keyring_bus=$(cat "$work/keyring-bus")

# Each case: the desktop (a bus with a keyring or without), the signal, whom it is sent to (the
# script alone or its process group) and the status the app quits with.
for case in bare:TERM:script:0 bare:INT:group:1 keyring:INT:group:0 keyring:HUP:script:1; do
  IFS=: read -r desktop sig target status <<EOF
$case
EOF
  out="$work/$(echo "$case" | tr : _)"
  mkdir -p "$out/tmp"
  if [ "$desktop" = bare ]; then bus=$bare_bus; else bus=$keyring_bus; fi
  DBUS_SESSION_BUS_ADDRESS=$bus TEST_RUN_OUT=$out TEST_RUN_STATUS=$status TMPDIR="$out/tmp" \
    setsid env --default-signal=INT bash "$script" "$work/build" >"$out/stdout" 2>"$out/stderr" &
  run=$!
  await "$case: the app did not start (see $out/stderr)" test -e "$out/ready"
  if [ "$target" = script ]; then kill -s "$sig" "$run"; else kill -s "$sig" -- "-$run"; fi
  await "$case: the run did not end" gone "$run"
  rc=0
  wait "$run" || rc=$?
  run=''
  [ "$rc" -eq "$status" ] || fail "$case: the run ended with $rc, not the app's $status: $(cat "$out/stderr")"
  [ "$(cat "$out/signals")" = "$sig" ] || fail "$case: the app got $(cat "$out/signals" | tr '\n' ' ')"
  await "$case: the sample services outlived the run" gone "$(cat "$out/services")"
  left=$(ls -A "$out/tmp")
  [ -z "$left" ] || fail "$case: left in the temporary folder: $left"
  { read -r told; read -r own; } <"$out/buses"
  if [ "$desktop" = bare ]; then
    grep -q "using a private one" "$out/stdout" || fail "$case: no private keyring"
    [ "$told" = "$bare_bus" ] && [ "$own" != "$bare_bus" ] ||
      fail "$case: on $own, told of $told, not the desktop's $bare_bus beside a private bus"
  else
    [ "$told" = none ] && [ "$own" = "$keyring_bus" ] || fail "$case: on $own, told of $told with the desktop's keyring"
  fi
done

# What the services list shows: what the app reads, the viewer's hosts and the sample's for the rest.
listed=$(sed -n '/^run: services in use:$/,/^[^ ]/p' "$out/stdout" | grep '^  ')
expected='  catalogue=https://catalogue.example.org
  fanart=https://fanart.example.org
  webshare=http://127.0.0.1:2'
[ "$listed" = "$expected" ] || fail "the services in use: $listed"
echo "PASS"
