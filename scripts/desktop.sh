# Starts and stops a private X desktop: Xvfb, the openbox window manager, a D-Bus
# session bus of its own, a tray host and a notification daemon. Sourced by
# scripts/test and scripts/run. Everything is stopped by its process id.

desktop_pids=()
desktop_tmp=""

start_desktop() {
    desktop_tmp=$(mktemp -d /tmp/vorlune-desktop.XXXXXX)
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$desktop_tmp/display" >"$desktop_tmp/xvfb.log" 2>&1 &
    desktop_pids+=($!)
    for _ in $(seq 100); do [ -s "$desktop_tmp/display" ] && break; sleep 0.05; done
    [ -s "$desktop_tmp/display" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(head -n1 "$desktop_tmp/display")"

    # A bus of our own: never let a client autolaunch one.
    dbus-daemon --session --nofork --print-address=4 4>"$desktop_tmp/bus" >/dev/null 2>&1 &
    desktop_pids+=($!)
    for _ in $(seq 100); do [ -s "$desktop_tmp/bus" ] && break; sleep 0.05; done
    export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$desktop_tmp/bus")"

    openbox --sm-disable >"$desktop_tmp/openbox.log" 2>&1 &
    desktop_pids+=($!)
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
    done
    if [ "${1:-}" != "--no-extras" ]; then
        tint2 >"$desktop_tmp/tint2.log" 2>&1 &
        desktop_pids+=($!)
        dunst >"$desktop_tmp/dunst.log" 2>&1 &
        desktop_pids+=($!)
    fi
}

stop_desktop() {
    local i
    for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do
        kill "${desktop_pids[i]}" 2>/dev/null || true
    done
    for pid in "${desktop_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    desktop_pids=()
    [ -n "$desktop_tmp" ] && rm -rf "$desktop_tmp"
    desktop_tmp=""
}
