#!/bin/sh
# `cmake --install` into a DESTDIR with a prefix of its own lays out exactly the listed files under
# that prefix and nothing elsewhere; the programs run from there, the manual pages are gzip files
# of this version, and each desktop entry names a program and an icon that were installed.
#   check_install_layout.sh BUILD-DIR VERSION EXPECTED-LIST WITH-CLI(0|1)
set -eu
build=$1 version=$2 list=$3 with_cli=$4
cmake=${CMAKE:-cmake}
prefix=/opt/velunka-layout-check
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$dest "$cmake" --install "$build" --prefix "$prefix" >/dev/null

expected=$dest/expected
grep -v '^#' "$list" >"$expected"
if [ "$with_cli" = 1 ]; then
    printf '%s\n' bin/velunka-cli share/man/man1/velunka-cli.1.gz >>"$expected"
fi
sort -o "$expected" "$expected"
(cd "$dest$prefix" && find . ! -type d | sed 's|^\./||' | sort) >"$dest/found"
if ! diff -u "$expected" "$dest/found"; then
    fail "installed files differ from $list (- missing, + not expected)"
fi
outside=$(cd "$dest" && find . ! -type d ! -path ".$prefix/*" ! -name expected ! -name found)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

for program in "$dest$prefix"/bin/*; do
    [ -x "$program" ] || fail "not executable: $program"
done
"$dest$prefix/bin/pio-board-sim" --help | grep -q -- '--link' || fail "the installed pio-board-sim does not run"

for page in "$dest$prefix"/share/man/man1/*.1.gz; do
    gzip -t "$page" || fail "not a gzip file: $page"
    gzip -dc "$page" | grep -q "^\.TH .*\"velunka $version\"" || fail "$page is not of version $version"
done

share=$dest$prefix/share
for entry in "$share"/applications/*.desktop; do
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -x "$dest$prefix/bin/$exec" ] || fail "$(basename "$entry") starts $exec, which was not installed"
    [ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$(basename "$entry")'s icon $icon was not installed"
done
grep -q "<release version=\"$version\"" "$share/metainfo/org.velunka.Velunka.metainfo.xml" \
    || fail "the metainfo has no release $version"
gzip -dc "$share/doc/velunka/changelog.gz" | head -1 | grep -q "^velunka ($version)" \
    || fail "the changelog does not start with version $version"
echo "install layout: $(wc -l <"$dest/found") files as listed"
