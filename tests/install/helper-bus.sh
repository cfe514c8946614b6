# Shared by the helper's story and its benchmark: a private system bus with a real polkitd on it,
# for the installed package. Needs root. Sourced; defines start_private_bus and run_as.
#   start_private_bus WORK HELPER_ENV...  starts dbus-daemon (its own configuration, including the
#       installed bus policies and service files) and polkitd, exports DBUS_SYSTEM_BUS_ADDRESS.
#       HELPER_ENV (NAME=VALUE) is the environment the bus gives the helper when it starts it.
#   stop_private_bus                     ends both (by their process ids).
#   run_as USER COMMAND...               COMMAND as USER with a clean environment on that bus.

start_private_bus() {
    local work=$1
    shift
    mkdir -p "$work/bus"
    chmod 755 "$work/bus"
    BUS_SOCKET=$work/bus/system_bus_socket
    BUS_LOG=$work/bus/daemon.log
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$BUS_SOCKET
    # Debian's system bus configuration, less what only the machine's own bus does (run as
    # messagebus, fork, its pid file and socket, syslog) and less the set-uid launch helper, which
    # reads the machine's configuration at a fixed path and so cannot serve a second bus. Without it
    # the bus (run as root here) starts the helper itself, as root, from the installed service file.
    cat >"$work/bus/system.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$BUS_SOCKET</listen>
  <auth>EXTERNAL</auth>
  <servicedir>/usr/share/dbus-1/system-services</servicedir>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Introspectable"/>
    <deny send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"
          send_member="UpdateActivationEnvironment"/>
  </policy>
  <includedir>/usr/share/dbus-1/system.d</includedir>
</busconfig>
CONF
    env -i PATH=/usr/bin:/bin DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" "$@" \
        dbus-daemon --config-file="$work/bus/system.conf" --nofork --nosyslog >"$BUS_LOG" 2>&1 &
    BUS_PID=$!
    local i
    for i in $(seq 100); do [ -S "$BUS_SOCKET" ] && break; sleep 0.05; done
    [ -S "$BUS_SOCKET" ] || { cat "$BUS_LOG"; fail "the private bus did not start"; }
    # polkitd as Debian runs it: started as root, it becomes its own user polkitd, whose bus name
    # its installed bus policy allows.
    env -i PATH=/usr/bin:/bin DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" /usr/lib/polkit-1/polkitd --no-debug \
        >"$work/bus/polkitd.log" 2>&1 &
    POLKIT_PID=$!
    for i in $(seq 100); do
        bus_has_owner org.freedesktop.PolicyKit1 && return 0
        sleep 0.05
    done
    cat "$work/bus/polkitd.log" "$BUS_LOG"
    fail "polkitd did not take its name on the private bus"
}

stop_private_bus() {
    local pid
    for pid in ${POLKIT_PID:-} ${BUS_PID:-}; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    POLKIT_PID= BUS_PID=
}

bus_has_owner() {
    dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        "string:$1" 2>/dev/null | grep -q 'boolean true'
}

# run_as USER COMMAND...: as that user (its groups from the group file), home and runtime folder
# from RUN_HOME and RUN_DIR, and the NVML variables of RUN_NVML_* for the program's own reads.
run_as() {
    local user=$1
    shift
    setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups \
        env -i HOME="$RUN_HOME" PATH=/usr/local/bin:/usr/bin:/bin XDG_RUNTIME_DIR="$RUN_DIR" LANG=C.UTF-8 \
        DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" KORVAX_NVML="$RUN_NVML" \
        KORVAX_NVML_SCENARIO="$RUN_NVML_SCENARIO" KORVAX_NVML_LOG="$RUN_NVML_LOG" "$@"
}
