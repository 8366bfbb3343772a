#!/usr/bin/env bash
# Configures a build folder with Ninja and the given -DNAME=VALUE options, only when it needs it:
# a folder without a CMakeCache.txt, one made from another source folder or generator, or an option
# whose cached value differs. Otherwise the build step re-configures by itself when a CMake file
# changed, so nothing is done here.
#   configure.sh SOURCE BUILD -DNAME=VALUE...
set -euo pipefail
source=$1
build=$2
shift 2

cache="$build/CMakeCache.txt"
cached() { # the cached value of $1, or nothing
  sed -n "s/^$1:[A-Z]*=//p" "$cache" 2>/dev/null | head -n 1
}
needed=0
if [ ! -f "$cache" ] || [ "$(cached CMAKE_HOME_DIRECTORY)" != "$(cd "$source" && pwd)" ] ||
   [ "$(cached CMAKE_GENERATOR)" != Ninja ]; then
  needed=1
else
  for option in "$@"; do
    name=${option#-D}
    name=${name%%=*}
    name=${name%%:*}
    [ "$(cached "$name")" = "${option#*=}" ] || { needed=1; break; }
  done
fi
[ "$needed" -eq 0 ] || cmake -S "$source" -B "$build" -G Ninja "$@"
