#!/usr/bin/env bash
# The install tree: `cmake --install` into a private folder; its file list against the expected one;
# the desktop entry, AppStream file and manual page through Debian's validators; and a first start of
# the installed program as an ordinary user, whose settings must land in that user's home.
#   check-install-tree.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
build=$(cd "${1:?usage: check-install-tree.sh BUILD_DIR}" && pwd)
src=$(cd "$here/../.." && pwd)
for tool in desktop-file-validate appstreamcli man setpriv; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d /tmp/korvax-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null

# The file list.
expected=$work/expected
while read -r line; do
    case "$line" in
    '' | '#'*) ;;
    '?'*) [ -e "$build/bin/$(basename "${line#?}")" ] && echo "${line#?}" ;;
    *) echo "$line" ;;
    esac
done <"$here/expected-files.txt" >"$expected"
awk '$1 == "icon" { print "usr/lib/korvax/Resource/" $2 }' "$src/src/res/art/skin.manifest" >>"$expected"
sort -o "$expected" "$expected"
(
    cd "$root"
    find . -mindepth 1 \( -type d -empty -o -type d -name Resource \) -printf '%P/\n'
    find . -mindepth 1 -type f -printf '%P\n'
    find . -mindepth 1 -type l -printf '%P -> %l\n'
) | sort >"$work/actual"
diff -u "$expected" "$work/actual" || fail "the install tree differs from tests/install/expected-files.txt"
[ "$(stat -c %a "$root/usr/lib/korvax/korvax")" = 755 ] || fail "the executable is not 0755"
for f in "$root"/usr/share/applications/* "$root"/usr/share/metainfo/* "$root"/usr/lib/korvax/Resource/*; do
    [ "$(stat -c %a "$f")" = 644 ] || fail "$f is not 0644"
done
file -b "$root/usr/share/icons/hicolor/48x48/apps/org.korvax.Korvax.png" | grep -q 'PNG image data, 48 x 48' ||
    fail "the 48 x 48 icon is not a 48 x 48 PNG"

# Debian's validators.
desktop-file-validate "$root/usr/share/applications/org.korvax.Korvax.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.korvax.Korvax.metainfo.xml" >"$work/as.log" 2>&1 ||
    { cat "$work/as.log"; fail "AppStream metainfo"; }
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/korvax.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "manual page warnings: $warnings"
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/man1/korvax.1.gz" >"$work/man.txt" 2>/dev/null
for word in --screenshot --help --version KORVAX_NVAPI KORVAX_SIM_SCENARIO XDG_CONFIG_HOME \
    libkorvax-nvml.so 'korvax/' korvax-autostart.desktop korvax-helper 'adduser user korvax'; do
    grep -q -- "$word" "$work/man.txt" || fail "the manual page does not mention $word"
done

# A first start of the installed program, through the link in bin/, as an ordinary user with a
# fresh home, in a program folder that user cannot write.
uid=65534
home=$work/home run=$work/run
mkdir -p "$home" "$run"
chmod 700 "$run"
if [ "$(id -u)" = 0 ]; then
    chown "$uid" "$home" "$run"
else
    chmod -R a-w "$root/usr/lib/korvax"
    trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
fi
korvax=$root/usr/bin/korvax
as_user $uid "$home" "$run" "$korvax" --version | grep -qx 'korvax [0-9.]*' || fail "--version"
as_user $uid "$home" "$run" "$korvax" --help >"$work/help.txt"
grep -q "configuration:  $home/.config/korvax/" "$work/help.txt" || fail "--help names another configuration folder"
grep -q "driver:         $root/usr/lib/korvax/libkorvax-simgpu.so" "$work/help.txt" || fail "--help names another driver"
as_user $uid "$home" "$run" "$korvax" --screenshot "$work/run/shot.png" 2>"$work/err.txt" ||
    { cat "$work/err.txt"; fail "the installed program did not run"; }
[ -s "$work/run/shot.png" ] || fail "no screenshot"
check_first_start "$korvax" "$root/usr/lib/korvax" "$home" "$work/err.txt"

# A home the user cannot write: the start still runs and tells of the two failures the user must
# know about (no start with the session, its setting not saved), and creates nothing.
rohome=$work/readonly-home
mkdir -p "$rohome"
[ "$(id -u)" = 0 ] || chmod 555 "$rohome"
as_user $uid "$rohome" "$run" "$korvax" --screenshot "$work/run/shot2.png" 2>"$work/err2.txt" ||
    { cat "$work/err2.txt"; fail "the installed program did not run with a read-only home"; }
notices=$(grep -v '^QStandardPaths\|^korvax: ' "$work/err2.txt" || true)
[ "$notices" = "Set Windows StartUp Korv Auto Run Fail!
Save configuration of auto run to file fail!" ] || fail "read-only home: notices were: $notices"
[ -z "$(ls -A "$rohome")" ] || fail "read-only home: something was created in it"
grep -q "^korvax: .*Korv_DID1180.cfg was not written" "$work/err2.txt" ||
    fail "read-only home: standard error does not say which file was not written"

# Root, in the program folder it could write: still its own configuration home, never the
# program folder (the package manager owns it).
if [ "$(id -u)" = 0 ]; then
    roothome=$work/root-home rootrun=$work/root-run
    mkdir -p "$roothome" "$rootrun"
    chmod 700 "$rootrun"
    as_user 0 "$roothome" "$rootrun" "$korvax" --screenshot "$work/run/shot3.png" 2>"$work/err3.txt" ||
        { cat "$work/err3.txt"; fail "the installed program did not run as root"; }
    check_first_start "$korvax" "$root/usr/lib/korvax" "$roothome" "$work/err3.txt"
fi

echo "PASS: install tree ($(wc -l <"$expected") entries)"
