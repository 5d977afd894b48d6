# Starts and stops a private X desktop: Xvfb, a window manager, a D-Bus session bus
# of its own, a tray host (tint2, or the window manager's own panel) and a
# notification daemon. Sourced by scripts/test and
# scripts/run. Everything is stopped by its process id.
#
# The window manager comes from VORLUNE_TEST_WM (openbox when unset): openbox,
# xfwm4, icewm and fluxbox are tested on every run; metacity and kwin can be
# chosen by hand. Each gets a home and config folder of its own. Tests find the
# chosen window manager in VORLUNE_TEST_WM and a command that restarts it in
# VORLUNE_TEST_WM_RESTART.

desktop_window_managers=(openbox xfwm4 icewm fluxbox metacity kwin)
desktop_pids=()
desktop_tmp=""
desktop_bus=""

# Waits up to `$1` tenths of a second for every root property named after it.
wait_for_root_properties() {
    local tries=$1 property
    shift
    for _ in $(seq "$tries"); do
        for property in "$@"; do
            xprop -root "$property" 2>/dev/null | grep -q -e 'window id' -e ' = ' || { sleep 0.1; continue 2; }
        done
        return 0
    done
    return 1
}

# Writes the command that starts the window manager `$1` (with `--replace` when
# `$2` says so) to the script `$3`, run in the window manager's own folders.
write_window_manager_command() {
    local wm=$1 replace=$2 script=$3 home="$desktop_tmp/wm-home" command
    case "$wm" in
        openbox) command="openbox --sm-disable${replace:+ --replace}" ;;
        xfwm4) command="xfwm4 --compositor=off --sm-client-disable${replace:+ --replace}" ;;
        icewm) command="icewm" ;;
        fluxbox) command="fluxbox" ;;
        metacity) command="metacity --sm-disable --no-composite${replace:+ --replace}" ;;
        kwin) command="kwin_x11${replace:+ --replace}" ;;
    esac
    # fluxbox calls a wallpaper setter that, missing, shows a message window on
    # the first desktop: give it one that does nothing.
    cat >"$script" <<EOF
#!/bin/sh
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share"
export PATH="$desktop_tmp/wm-bin:\$PATH" KWIN_COMPOSE=N
exec $command
EOF
    chmod +x "$script"
}

# Frees the combinations the window manager `$1` binds by default that Vorlune's
# defaults and the journeys use, in its own config under the home `$2`, as a user
# who wants them for Vorlune does: icewm binds Ctrl+Alt with a digit to its
# desktops and Ctrl+Alt+Space to its address bar. openbox keeps its defaults and
# gains Ctrl+Shift+F12 for its RemoveDesktop action on the current desktop, the
# one way a window manager here takes out a desktop in the middle.
write_window_manager_config() {
    local wm=$1 home=$2 n
    case "$wm" in
        openbox)
            mkdir -p "$home/.config/openbox"
            sed 's|^\( *\)<chainQuitKey>|\1<keybind key="C-S-F12"><action name="RemoveDesktop"><where>current</where></action></keybind>\n&|' \
                /etc/xdg/openbox/rc.xml >"$home/.config/openbox/rc.xml"
            ;;
        fluxbox)
            # Restarts come as a remote action, read in its event loop: its handler
            # of SIGHUP calls Xlib and hangs when the signal comes during a request.
            mkdir -p "$home/.fluxbox"
            echo 'session.screen0.allowRemoteActions: true' >"$home/.fluxbox/init"
            ;;
        icewm)
            mkdir -p "$home/.icewm"
            {
                echo 'KeySysAddressBar=""'
                for n in $(seq 12); do echo "KeySysWorkspace$n=\"\""; done
            } >"$home/.icewm/preferences"
            ;;
    esac
}

# Writes the script tests run to restart the window manager, in its own way:
# openbox and icewm restart in place, fluxbox by its remote command, the others are
# replaced by a new process, remembered so stop_desktop can end it.
write_window_manager_restart() {
    local wm=$1 script="$desktop_tmp/wm-bin/restart-window-manager"
    case "$wm" in
        openbox | icewm)
            printf '#!/bin/sh\nexec "%s" --restart\n' "$wm" >"$script"
            ;;
        fluxbox)
            printf '#!/bin/sh\nexec fluxbox-remote restart\n' >"$script"
            ;;
        *)
            write_window_manager_command "$wm" replace "$desktop_tmp/wm-bin/replace-window-manager"
            cat >"$script" <<EOF
#!/bin/sh
"$desktop_tmp/wm-bin/replace-window-manager" >>"$desktop_tmp/wm.log" 2>&1 </dev/null &
echo \$! >>"$desktop_tmp/wm-replacements"
EOF
            ;;
    esac
    chmod +x "$script"
    export VORLUNE_TEST_WM_RESTART="$script"
}

start_desktop() {
    local wm=${VORLUNE_TEST_WM:-openbox}
    if [[ " ${desktop_window_managers[*]} " != *" $wm "* ]]; then
        echo "VORLUNE_TEST_WM: unknown window manager '$wm' (one of: ${desktop_window_managers[*]})" >&2
        return 1
    fi
    desktop_tmp=$(mktemp -d /tmp/vorlune-desktop.XXXXXX)
    mkdir -p "$desktop_tmp/wm-home/.config" "$desktop_tmp/wm-home/.cache" "$desktop_tmp/wm-bin"
    printf '#!/bin/sh\nexit 0\n' >"$desktop_tmp/wm-bin/fbsetbg"
    chmod +x "$desktop_tmp/wm-bin/fbsetbg"
    write_window_manager_config "$wm" "$desktop_tmp/wm-home"

    # Without -noreset the server resets when its last client leaves, and a client
    # that comes meanwhile is turned away: the window manager, when a quick xprop
    # left before it came.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$desktop_tmp/display" >"$desktop_tmp/xvfb.log" 2>&1 &
    desktop_pids+=($!)
    for _ in $(seq 100); do [ -s "$desktop_tmp/display" ] && break; sleep 0.05; done
    [ -s "$desktop_tmp/display" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(head -n1 "$desktop_tmp/display")"

    # A bus of our own: never let a client autolaunch one. The services it starts
    # keep their files in the window manager's folders.
    local home="$desktop_tmp/wm-home"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
        dbus-daemon --session --nofork --print-address=4 4>"$desktop_tmp/bus" >/dev/null 2>&1 &
    desktop_pids+=($!)
    for _ in $(seq 100); do [ -s "$desktop_tmp/bus" ] && break; sleep 0.05; done
    desktop_bus="$(head -n1 "$desktop_tmp/bus")"
    export DBUS_SESSION_BUS_ADDRESS="$desktop_bus"

    write_window_manager_command "$wm" "" "$desktop_tmp/wm-bin/start-window-manager"
    "$desktop_tmp/wm-bin/start-window-manager" >"$desktop_tmp/wm.log" 2>&1 &
    desktop_pids+=($!)
    write_window_manager_restart "$wm"
    export VORLUNE_TEST_WM="$wm"
    if ! wait_for_root_properties 300 _NET_SUPPORTING_WM_CHECK _NET_NUMBER_OF_DESKTOPS; then
        echo "The window manager $wm did not start (see its log below)" >&2
        cat "$desktop_tmp/wm.log" >&2
        return 1
    fi
    if [ "${1:-}" != "--no-extras" ]; then
        # icewm and fluxbox bring a panel with a tray of their own, at the bottom of the
        # screen where tint2 would cover it.
        if [ "$wm" != icewm ] && [ "$wm" != fluxbox ]; then
            tint2 >"$desktop_tmp/tint2.log" 2>&1 &
            desktop_pids+=($!)
            desktop_tray_host=tint2
        else
            desktop_tray_host="$wm's own panel"
        fi
        dunst >"$desktop_tmp/dunst.log" 2>&1 &
        desktop_pids+=($!)
        # Programs started right away find the tray; the notification daemon is started
        # by the bus when called before it is ready.
        if ! wait_for_tray 300; then
            echo "No tray host started on $wm" >&2
            return 1
        fi
    fi
}

# Waits up to `$1` tenths of a second until a tray host holds the tray selection.
# Debian's interpreter, started at once: a wrapper in PATH (pyenv's) costs a second
# or two of a core each time, and every test's desktop starts here.
wait_for_tray() {
    /usr/bin/python3 - "$1" <<'EOF_PYTHON'
import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
display = x.XOpenDisplay(None)
tray = x.XInternAtom(display, b"_NET_SYSTEM_TRAY_S0", 0) if display else 0
for _ in range(int(sys.argv[1]) if display else 0):
    if x.XGetSelectionOwner(display, tray):
        sys.exit(0)
    time.sleep(0.1)
sys.exit(1)
EOF_PYTHON
}

# The processes D-Bus started for this desktop (xfconfd, dconf-service, the
# accessibility bus and its own daemon), and anything else still running with
# this desktop's bus address, found by that address.
desktop_bus_processes() {
    local environ pid
    [ -n "$desktop_bus" ] || return 0
    # One grep reads every process's environment: many desktops stop at a time.
    while read -r environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [ "$pid" = "$$" ] || [ "$pid" = "$BASHPID" ] || echo "$pid"
    done < <(env -u DBUS_SESSION_BUS_ADDRESS grep -lzxF -e "DBUS_SESSION_BUS_ADDRESS=$desktop_bus" \
        -e "DBUS_STARTER_ADDRESS=$desktop_bus" /proc/[0-9]*/environ 2>/dev/null)
}

stop_desktop() {
    local i pid stat helpers=()
    if [ -n "$desktop_tmp" ] && [ -s "$desktop_tmp/wm-replacements" ]; then
        while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$desktop_tmp/wm-replacements"
    fi
    # The window manager, tray and notification daemon first, then what D-Bus started.
    for ((i = ${#desktop_pids[@]} - 1; i >= 2; i--)); do
        kill "${desktop_pids[i]}" 2>/dev/null || true
    done
    mapfile -t helpers < <(desktop_bus_processes)
    for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
    # They are not our children: wait for them to go before their folders do.
    for _ in $(seq 50); do
        for pid in "${helpers[@]}"; do kill -0 "$pid" 2>/dev/null && { sleep 0.1; continue 2; }; done
        break
    done
    # Then the bus, then the X server.
    for i in 1 0; do
        [ -n "${desktop_pids[i]:-}" ] && kill "${desktop_pids[i]}" 2>/dev/null || true
    done
    # fluxbox can deadlock in its SIGTERM handler: what has not ended after five
    # seconds is killed.
    for pid in "${desktop_pids[@]}"; do
        for _ in $(seq 50); do
            { read -r stat <"/proc/$pid/stat"; } 2>/dev/null || break
            stat=${stat##*) }
            [ "${stat%% *}" = Z ] && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    desktop_pids=()
    desktop_bus=""
    [ -n "$desktop_tmp" ] && rm -rf "$desktop_tmp"
    desktop_tmp=""
}
