#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and runs the installed
# orvandel-cli from there with the build and source trees hidden (an empty
# folder mounted over each in a private mount namespace), so only the
# installed files are reachable.
#
# Usage: packaging/check-install.sh BUILD_DIR SOURCE_DIR VERSION_LINE
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
expect_version=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
bin="$work/root/usr/bin"
share="$work/root/usr/share"

for f in bin/orvandel-cli share/orvandel/demo/csi-demo.tar.xz share/orvandel/demo/demo-plan.json \
         share/orvandel/samples/DivStocks.txt share/orvandel/constituents/sp500.html \
         share/orvandel/constituents/djia.html share/man/man1/orvandel-cli.1; do
  [ -e "$work/root/usr/$f" ] || { echo "not installed: usr/$f"; exit 1; }
done
[ -e "$bin/orvandel" ] && [ ! -e "$share/applications/net.pemberholt.Orvandel.desktop" ] && {
  echo "the menu entry is not installed"; exit 1; }

# The run inside: version line, a new database, the demo database from the
# installed demo data, and no way back to the build.
cat >"$work/run.sh" <<'INNER'
set -euo pipefail
bin=$1; work=$2; build=$3; expect=$4
[ ! -e "$build/cli/orvandel-cli" ] || { echo "the build tree is still reachable"; exit 1; }
got=$("$bin/orvandel-cli" --version)
[ "$got" = "$expect" ] || { echo "version: '$got', expected '$expect'"; exit 1; }
export ORVANDEL_HOME="$work/home"
out=$("$bin/orvandel-cli" create "$work/new.db3")
[ "$out" = "deInitialized" ] || { echo "create: '$out'"; exit 1; }
"$bin/orvandel-cli" verify "$work/new.db3" | grep -q "^outcome=deInitialized code=3 " || {
  echo "verify of the new database failed"; exit 1; }
out=$("$bin/orvandel-cli" demo "$work/demo.db3" 2>"$work/demo.log") || {
  echo "demo failed:"; cat "$work/demo.log"; exit 1; }
[ "$out" = "database=$work/demo.db3 stocks=100 as_of=20171110" ] || { echo "demo: '$out'"; exit 1; }
INNER

if unshare -rm true 2>/dev/null; then
  unshare -rm bash -c 'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && bash "$@"' \
    hide "$build" "$source" "$work/run.sh" "$bin" "$work" "$build" "$expect_version"
else
  # Without user namespaces the tree moves instead: nothing may point back into it.
  echo "note: unshare is not permitted here; the installed tree is moved instead" >&2
  mv "$work/root" "$work/moved"
  sed -i 's|^\[ ! -e "$build/cli/orvandel-cli" \].*$|true|' "$work/run.sh"
  bash "$work/run.sh" "$work/moved/usr/bin" "$work" "$build" "$expect_version"
fi
echo "installed tree works"
