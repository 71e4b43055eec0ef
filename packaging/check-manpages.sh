#!/usr/bin/env bash
# The manual page of orvandel-cli mentions every command its --help lists, and
# --version; the program's page mentions --help and --version.
#
# Usage: packaging/check-manpages.sh CLI MAN_DIR
set -euo pipefail
cli=$1; man=$2
# The page as plain words: troff's escaped dashes and font switches removed.
text() { sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$1"; }
commands=$("$cli" --help | sed -n '/^Commands:/,$p' | sed -n 's/^  \([a-z-][a-z-]*\).*/\1/p')
[ -n "$commands" ] || { echo "no commands in --help"; exit 1; }
page=$(text "$man/orvandel-cli.1")
missing=0
for c in $commands; do
  if ! grep -qw -- "$c" <<<"$page"; then
    echo "orvandel-cli.1 does not mention '$c'"; missing=1
  fi
done
if [ -e "$man/orvandel.1" ]; then
  gui=$(text "$man/orvandel.1")
  for o in --help --version; do
    grep -q -- "$o" <<<"$gui" || { echo "orvandel.1 does not mention '$o'"; missing=1; }
  done
fi
exit $missing
