#!/usr/bin/env bash
# Builds the Debian package into a temporary folder and checks it: the files
# it holds, dependencies found from the shared libraries, no maintainer
# scripts (removing it never touches a user's files), and its orvandel-cli run
# from the package unpacked into a temporary root.
#
# Usage: packaging/check-deb.sh BUILD_DIR VERSION_LINE
set -euo pipefail
build=$(cd "$1" && pwd)
expect_version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/orvandel_*.deb)
echo "package: $(basename "$deb") $(stat -c %s "$deb") bytes"

list=$(dpkg-deb -c "$deb" | awk '{print $6}')
id=net.pemberholt.Orvandel
fail=0
for f in ./usr/bin/orvandel ./usr/bin/orvandel-cli \
         ./usr/share/applications/$id.desktop \
         ./usr/share/icons/hicolor/scalable/apps/$id.svg \
         ./usr/share/metainfo/$id.metainfo.xml \
         ./usr/share/man/man1/orvandel.1 ./usr/share/man/man1/orvandel-cli.1 \
         ./usr/share/orvandel/demo/csi-demo.tar.xz ./usr/share/orvandel/demo/demo-plan.json \
         ./usr/share/orvandel/demo/demo-watchlist.txt ./usr/share/orvandel/samples/DivStocks.txt \
         ./usr/share/orvandel/constituents/sp500.html ./usr/share/orvandel/constituents/djia.html; do
  grep -qxF -- "$f" <<<"$list" || { echo "not in the package: $f"; fail=1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libsqlite3-0 libcurl4 liblzma5; do
  grep -q "$d" <<<"$depends" || { echo "Depends lacks $d: $depends"; fail=1; }
done
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'preinst|postinst|prerm|postrm' || true)
[ -z "$scripts" ] || { echo "maintainer scripts in the package: $scripts"; fail=1; }

dpkg -x "$deb" "$work/root"
got=$("$work/root/usr/bin/orvandel-cli" --version)
[ "$got" = "$expect_version" ] || { echo "unpacked --version: '$got'"; fail=1; }
out=$(ORVANDEL_HOME="$work/home" "$work/root/usr/bin/orvandel-cli" create "$work/new.db3")
[ "$out" = "deInitialized" ] || { echo "unpacked create: '$out'"; fail=1; }
exit $fail
