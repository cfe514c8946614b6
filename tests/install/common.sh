# Shared by the install checks: failing with a message, running a command as an ordinary user with a
# fresh home, and the checks of what a first start of an installed Korvax leaves behind.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# as_user USER_ID HOME RUNTIME_DIR COMMAND...: COMMAND with a clean environment, as that user
# (as ourselves when we are not root), with KORVAX_SIM_SCENARIO=offset and no display.
as_user() {
    local uid=$1 home=$2 run=$3
    shift 3
    local env=(env -i "HOME=$home" "PATH=/usr/local/bin:/usr/bin:/bin" "XDG_RUNTIME_DIR=$run"
        "KORVAX_SIM_SCENARIO=offset" "LANG=C.UTF-8")
    if [ "$(id -u)" = 0 ]; then
        setpriv --reuid="$uid" --regid="$(id -g "$uid" 2>/dev/null || echo "$uid")" --clear-groups \
            "${env[@]}" "$@"
    else
        "${env[@]}" "$@"
    fi
}

# check_first_start KORVAX APPDIR HOME STDERR: the run of KORVAX --screenshot left its
# configuration file and autostart entry under HOME, nothing in APPDIR, and showed no notice.
check_first_start() {
    local korvax=$1 appdir=$2 home=$3 err=$4
    local cfg=$home/.config/korvax/Korv_DID1180.cfg
    local entry=$home/.config/autostart/korvax-autostart.desktop
    [ -f "$cfg" ] || fail "no configuration file under the home ($cfg)"
    grep -qx 'Initialized=1' "$cfg" || fail "the configuration file was not created whole"
    grep -qx 'AutoRun=1' "$cfg" || fail "the autostart registration was not recorded"
    [ "$(stat -c %a "$home/.config/korvax")" = 700 ] || fail "the configuration folder is not private"
    [ -f "$entry" ] || fail "no autostart entry ($entry)"
    # The path the program was started by (the link in bin/), so the entry outlives a reinstall, and
    # TryExec= so that a desktop skips it once the program is gone.
    grep -qx "Exec=$korvax" "$entry" || fail "the autostart entry starts $(grep Exec= "$entry")"
    grep -qx "TryExec=$korvax" "$entry" || fail "the autostart entry has $(grep TryExec= "$entry" || echo no TryExec=)"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$entry" || fail "the autostart entry is not a valid desktop entry"
    fi
    ! ls "$appdir"/*.cfg >/dev/null 2>&1 || fail "a configuration file was written into $appdir"
    local notices
    notices=$(grep -v '^QStandardPaths\|^korvax: ' "$err" || true)
    [ -z "$notices" ] || fail "the start showed notices: $notices"
}
