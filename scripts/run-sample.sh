#!/usr/bin/env bash
# Runs a built Tavio against the local sample services on 127.0.0.1 (sample catalogue, Webshare
# account "demo"/"demo", artwork, clips); scripts/run.sh builds it first. A host set in the viewer's
# configuration file ([services] catalogue=https://...) replaces its sample service: $TAVIO_CONFIG, else
# $XDG_CONFIG_HOME/Tavio/tavio.ini (~/.config/Tavio/tavio.ini when XDG_CONFIG_HOME is not set).
#   run-sample.sh BUILD_DIR [APP_ARGUMENTS...]
# Ctrl+C, a hang-up or a stop (SIGINT, SIGHUP, SIGTERM), whether sent to this script alone or to its
# process group as a terminal does, reaches the app once; it quits in order, then the services and the
# private keyring go, and the run ends as the app ended: with its status, or by the signal that ended it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift

user_config=${TAVIO_CONFIG:-${XDG_CONFIG_HOME:-$HOME/.config}/Tavio/tavio.ini}
pids=()
work=$(mktemp -d)
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  pids=()
  rm -rf "$work"
}
# ends the run by signal $1, as a shell expects of a command that a signal ended
end_by() {
  trap - EXIT
  cleanup
  trap - "$1"
  kill -s "$1" $$
}
# The app runs in a process group of its own (with the keyring wrapper, when there is one), so that a
# signal reaches it from here alone, once, whoever sent it; before it starts, a signal ends the run,
# and one that comes while it starts is handed on once its group is known.
app_group='' starting=0 pending='' forwarded=0
on_signal() {
  if [ -n "$app_group" ]; then
    forwarded=1
    kill -s "$1" -- "-$app_group" 2>/dev/null || true
  elif [ "$starting" -eq 1 ]; then
    pending=$1
  else
    end_by "$1"
  fi
}
trap cleanup EXIT
trap 'on_signal INT' INT
trap 'on_signal HUP' HUP
trap 'on_signal TERM' TERM

# The sample media: a two-minute clip of our own, made once.
media=${XDG_CACHE_HOME:-$HOME/.cache}/tavio/sample-media
mkdir -p "$media"
if [ ! -s "$media/sample.mp4" ]; then
  echo "run: making the sample clip"
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i testsrc2=size=1280x720:rate=25:duration=120 \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=120 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -b:v 1500k -c:a aac -b:a 96k -shortest \
    -movflags +faststart "$media/sample.tmp.mp4"
  mv "$media/sample.tmp.mp4" "$media/sample.mp4"
fi

# What the sample services keep between runs, as real hosts do: the Webshare's issued tokens, so a
# login kept in a real keyring stays valid after a restart.
state=${XDG_CACHE_HOME:-$HOME/.cache}/tavio/sample-state
services="$build/tests/fakes/tavio-sample-services"
"$services" --media-dir "$media" --state-dir "$state" >"$work/services.txt" 2> >(tee "$work/services.err" >&2) &
pids+=($!)
# The list is whole once the services print "ready" after the last address.
for _ in $(seq 200); do
  grep -qx ready "$work/services.txt" && break
  if ! kill -0 "${pids[-1]}" 2>/dev/null; then
    sleep 0.2 # what it wrote last, through tee
    if grep -q "cannot listen" "$work/services.err"; then
      # Their ports are fixed: taken means another run has them.
      echo "run: another run is using the sample services (Tavio is already running?); close it first" >&2
    else
      echo "run: the sample services did not start" >&2
    fi
    exit 1
  fi
  sleep 0.05
done
grep -qx ready "$work/services.txt" || { echo "run: the sample services did not report in time" >&2; exit 1; }

# The app's configuration: the user's file with the sample services and settings it does not set.
[ -f "$user_config" ] && echo "run: using $user_config; sample services stand in for the hosts it does not set"
bash "$root/scripts/sample-config.sh" "$work/services.txt" "$user_config" >"$work/tavio.ini"
export TAVIO_CONFIG="$work/tavio.ini"
# Read as the app reads it: trimmed lines, ";" and "#" lines are comments, one pair of quotes around a
# value is dropped, and the last of a name counts.
echo "run: services in use:"
awk '
  function trim(t) { gsub(/^[[:space:]]+|[[:space:]]+$/, "", t); return t }
  { line = trim($0) }
  line == "" || line ~ /^[;#]/ { next }
  line ~ /^\[.*\]$/ { group = trim(substr(line, 2, length(line) - 2)); next }
  group == "services" && index(line, "=") > 1 {
    name = trim(substr(line, 1, index(line, "=") - 1)); value = trim(substr(line, index(line, "=") + 1))
    if (length(value) >= 2 && value ~ /^".*"$/) value = substr(value, 2, length(value) - 2)
    if (!(name in used)) order[++n] = name
    used[name] = value
  }
  END { for (i = 1; i <= n; i++) print "  " order[i] "=" used[order[i]] }
' "$TAVIO_CONFIG"

app="$build/Tavio_tvOS/tavio"
# Logins live in the keychain (Secret Service). Where the session bus has none that can keep one (no
# keyring, one without a default keyring, or one that does not answer, or a bus that does not), run
# inside a private session with a throw-away keyring: the login then lasts only for this run, while
# the watch history, the preferences and the log stay in the viewer's own folders. Asking for the
# default keyring starts the session's keyring where its bus can start one; it stays the session's.
# A call on the session bus waits $bus_wait seconds at most: a stopped or hung bus or keyring answers
# nothing. It runs as a job whose wait a signal ends, so that a signal to this script is acted on at
# once (the shell runs a trap only once a command in the foreground has ended).
bus_wait=5
ask_session_bus() {
  timeout -k 1 "$bus_wait" dbus-send --session --print-reply=literal "$@" >"$work/answer" 2>&1 &
  pids+=($!)
  local rc=0
  wait "${pids[-1]}" || rc=$?
  unset 'pids[-1]'
  return "$rc"
}
no_keyring=''
rc=0
ask_session_bus --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.GetId || rc=$?
case $rc in
  0)
    rc=0
    ask_session_bus --dest=org.freedesktop.secrets /org/freedesktop/secrets \
      org.freedesktop.Secret.Service.ReadAlias string:default || rc=$?
    case $rc in
      0)
        # the default keyring's object path; "/" when there is none
        read -r collection <"$work/answer" || true
        case $collection in
          /?*) ;;
          *) no_keyring="the keyring (Secret Service) has no default keyring to keep a login in; using a private one" ;;
        esac
        ;;
      124 | 137) no_keyring="the keyring (Secret Service) did not answer within $bus_wait s; using a private one" ;;
      *) no_keyring="no keyring running; using a private one" ;;
    esac
    ;;
  124 | 137) no_keyring="the desktop's session bus did not answer within $bus_wait s; using a private keyring" ;;
  *) no_keyring="no keyring running; using a private one" ;;
esac
launcher=()
if [ -n "$no_keyring" ]; then
  echo "run: $no_keyring for this run"
  launcher=("$root/tests/tools/run-with-keyring.sh" --keep-home)
  # The app's session bus is then the keyring's; the desktop's screen saver is still asked on the
  # desktop's own bus.
  desktop_bus=${DBUS_SESSION_BUS_ADDRESS:-}
  if [ -z "$desktop_bus" ] && [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
    desktop_bus=unix:path=$XDG_RUNTIME_DIR/bus
  fi
  [ -z "$desktop_bus" ] || export TAVIO_DESKTOP_BUS_ADDRESS=$desktop_bus
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; running on a virtual display (Xvfb)"
  # In a session of its own, so that a Ctrl+C, hang-up or stop of the run does not take the display
  # from the app while it quits; it goes with the services afterwards. Xvfb takes every cookie in its
  # file, whichever display it names, and says which display it took once it is ready.
  cookie=$(mcookie)
  touch "$work/Xauthority"
  xauth -q -f "$work/Xauthority" add :0 . "$cookie"
  setsid Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -auth "$work/Xauthority" \
    3>"$work/display" 2>"$work/xvfb.err" &
  pids+=($!)
  for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$work/display" ] || { echo "run: the virtual display did not start" >&2; cat "$work/xvfb.err" >&2; exit 1; }
  display=:$(cat "$work/display")
  xauth -q -f "$work/Xauthority" add "$display" . "$cookie"
  export DISPLAY=$display XAUTHORITY=$work/Xauthority
fi
starting=1
set -m # the app's own process group
"${launcher[@]}" "$app" "$@" &
app_group=$!
set +m
[ -z "$pending" ] || on_signal "$pending"
# A forwarded signal ends the wait early; the app's status comes once it has ended.
while :; do
  forwarded=0 rc=0
  wait "$app_group" || rc=$?
  [ "$forwarded" -eq 1 ] || break
done
app_group=''
# The app ended by one of these signals (a second Ctrl+C ends it at once): so does the run.
case $rc in 129 | 130 | 143) end_by "$(kill -l "$rc")" ;; esac
exit "$rc"
