#!/bin/sh
# Shows how it was started: program, arguments, directory, APP and EXTRA, with the
# case's directory written as {T}.
base=$(cd "$TOP" && pwd -P)
{
  printf 'program: <%s>\n' "$0"
  for a in "$@"; do printf 'arg: <%s>\n' "$a"; done
  printf 'cwd: <%s>\n' "$(pwd -P)"
  printf 'APP: <%s>\n' "${APP-unset}"
  printf 'EXTRA: <%s>\n' "${EXTRA-unset}"
} | sed "s|$base|{T}|g"
