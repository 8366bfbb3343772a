# What the shell tests of the scripts share; sourced.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# await WHAT COMMAND...: until COMMAND succeeds, for a minute at most
await() {
  what=$1
  shift
  i=0
  until "$@"; do
    i=$((i + 1))
    [ "$i" -lt 1200 ] || fail "$what"
    sleep 0.05
  done
}
# gone PID...: none of them runs (a zombie no one has reaped yet has ended too)
gone() {
  for p in "$@"; do
    case $(ps -o stat= -p "$p") in "" | Z*) ;; *) return 1 ;; esac
  done
}
