#!/usr/bin/env bash
# The Debian package on this machine, as a user gets it: build it with cpack, install it with
# apt-get, and start the installed korvax as an ordinary user with a fresh home. Its configuration
# file and autostart entry must land in that home, and no notice may come up. Needs root (apt-get,
# useradd); removes the package and the user again afterwards.
#   check-package.sh [BUILD_DIR]      (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
build=$(cd "${1:-$here/../../build}" && pwd)
[ "$(id -u)" = 0 ] || fail "run as root: the package is installed with apt-get"

work=$(mktemp -d /tmp/korvax-package.XXXXXX)
chmod 755 "$work"
user=korvax-ci-$$
cleanup() {
    userdel --remove "$user" >/dev/null 2>&1 || true
    [ -n "${installed:-}" ] && DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq korvax >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

# Build the package; its dependencies come from dpkg-shlibdeps.
(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/korvax_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "package: $(basename "$deb"), Depends: $depends"
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done

# Debian's own checks of the package, where lintian is installed: no error and no warning.
if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
    ! grep -E '^(E|W): ' "$work/lintian.log" || fail "lintian"
fi

# Install it as a user would.
cp "$deb" "$work/"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$work/$(basename "$deb")" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get install"; }
installed=1
[ "$(readlink -f /usr/bin/korvax)" = /usr/lib/korvax/korvax ] || fail "/usr/bin/korvax does not start /usr/lib/korvax/korvax"
desktop-file-validate /usr/share/applications/org.korvax.Korvax.desktop || fail "installed desktop entry"
appstreamcli validate --no-net /usr/share/metainfo/org.korvax.Korvax.metainfo.xml >/dev/null || fail "installed metainfo"
man -w korvax >/dev/null || fail "man korvax finds no page"

# An ordinary user with a fresh home starts it.
home=$work/home
useradd --create-home --home-dir "$home" --shell /bin/sh "$user"
uid=$(id -u "$user")
run=$work/run
mkdir -m 700 "$run"
chown "$user" "$run"
as_user "$uid" "$home" "$run" korvax --screenshot "$run/shot.png" 2>"$work/err.txt" ||
    { cat "$work/err.txt"; fail "the installed korvax did not run"; }
[ -s "$run/shot.png" ] || fail "no screenshot"
check_first_start /usr/bin/korvax /usr/lib/korvax "$home" "$work/err.txt"
echo "PASS: Debian package installed and started by an ordinary user"

# The root helper the package installs, on a private system bus with polkit.
bash "$here/check-helper.sh" "$build"
