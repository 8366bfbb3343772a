#!/usr/bin/env bash
# Writes the sample run's configuration to stdout: the user's file as written, with each sample
# service and setting that it does not set added to its section, so each section comes once. A real
# host set there replaces its sample service, one by one.
#   sample-config.sh SERVICES [USER_INI]
# SERVICES is what tavio-sample-services printed: "NAME URL" lines, "setting KEY VALUE" lines, "ready".
set -euo pipefail
services=$1
user_file=${2:-/dev/null}
[ -f "$user_file" ] || user_file=/dev/null
{
  grep -vx ready "$services" | grep -v '^setting ' | while read -r name url; do echo "services/$name $url"; done
  grep '^setting ' "$services" | while read -r _ key value; do echo "$key $value"; done
} | awk -v user="$user_file" '
  function trim(t) { gsub(/^[[:space:]]+|[[:space:]]+$/, "", t); return t }
  function section(line) { line = trim(line); return trim(substr(line, 2, length(line) - 2)) }
  function emit(g) { printf "%s", more[g]; more[g] = "" }
  BEGIN { # what the user file sets, by "section/key"
    while ((getline line < user) > 0) {
      if (line ~ /^[[:space:]]*[;#]/) continue
      if (line ~ /^[[:space:]]*\[.*\][[:space:]]*$/) { g = section(line); continue }
      if (index(line, "=")) set[g "/" trim(substr(line, 1, index(line, "=") - 1))] = 1
    }
    close(user); g = ""
  }
  pass != 2 { # the sample settings, "section/key value", in order
    k = substr($0, 1, index($0, " ") - 1); s = substr(k, 1, index(k, "/") - 1)
    if (!(s in known)) { known[s] = 1; order[++n] = s }
    if (!(k in set)) more[s] = more[s] substr(k, length(s) + 2) "=" substr($0, index($0, " ") + 1) "\n"
    next
  }
  /^[[:space:]]*\[.*\][[:space:]]*$/ { emit(g); g = section($0) }
  { print }
  END {
    emit(g)
    for (i = 1; i <= n; i++) if (more[order[i]] != "") { print ""; print "[" order[i] "]"; emit(order[i]) }
  }
' - pass=2 "$user_file"
