#!/bin/sh
# SPDX-License-Identifier: MIT
# What help2man reads to write the manual page: the binary's own help texts, the top level's
# and every command's (commands of commands too), each command under a heading of its usage,
# with the values of its options named in words (tools/man-options.pl).
#   CHORVOX_BINARY=build/chorvox tools/man-help.sh --help|--version
set -eu
bin=${CHORVOX_BINARY:?set CHORVOX_BINARY to the chorvox binary}

# The names listed under "Subcommands:" in one help text.
subcommands() {
  awk '/^Subcommands:/ { on = 1; next } on && /^  [^ ]/ { print $1; next } on { on = 0 }'
}

# One command's help as a section of the page: "chorvox CMD [OPTIONS]:", then its
# description and options indented; the help option and the headings are left out.
command_section() {
  # shellcheck disable=SC2086
  text=$("$bin" $1 --help | perl "$(dirname "$0")/man-options.pl")
  printf '%s\n' "$text" | awk '
    NR == 1 { description = $0; next }
    /^Usage: / { sub(/^Usage: /, ""); print $0 ":"; print "  " description; print ""; next }
    /^(Options|Positionals|Subcommands):$/ || /^  -h,--help / || /^$/ { next }
    { print }'
  echo
  for sub in $(printf '%s\n' "$text" | subcommands); do
    command_section "$1 $sub"
  done
}

case "${1:-}" in
  --version) exec "$bin" --version ;;
  --help)
    top=$("$bin" --help)
    # The top level's usage and options; its description and synopsis are written by hand.
    printf '%s\n' "$top" | awk '/^Subcommands:$/ { exit } NR > 1 { print }'
    echo "*Commands*"
    for sub in $(printf '%s\n' "$top" | subcommands); do
      command_section "$sub"
    done
    ;;
  *)
    echo "usage: CHORVOX_BINARY=BINARY $0 --help|--version" >&2
    exit 2
    ;;
esac
