#!/bin/sh
# The program's --help and --version as help2man reads them for the manual
# page: the usage lines give way to the SYNOPSIS of PROGRAM.h2m, one form a
# line, and the options stand under the heading "Options:", which help2man
# makes the OPTIONS section.
#   manual_help.sh PROGRAM --help | --version
set -eu
program="$1"
shift
if [ "${1:-}" != "--help" ]; then exec "$program" "$@"; fi
"$program" --help | awk '
  !options && /^$/ { options = 1; next }
  !options { next }
  !heading { heading = 1; if ($0 != "Options:") print "Options:" }
  { print }'
