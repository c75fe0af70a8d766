# Shared by the end-to-end tests, the packaging tests that drive a window and
# scripts/screenshots. Source it from a bash script running with
# `set -euo pipefail`, then start what the test needs:
#
#   . "$(dirname "$0")/lib.sh"        (path relative to the caller)
#   e2e_begin about-window            name for messages; work folder $E2E_WORK
#   start_xvfb                        an X server of its own; exports DISPLAY
#   start_background app "$program"   pid in $app, stopped when the script ends
#   main=$(wait_for_window "$MAIN_WINDOW_TITLE")
#
# Everything started here is stopped, and the work folder removed, when the
# script ends, however it ends. Each piece is a small function of its own, so
# a test can add a window manager or another server beside the X server with
# start_background and at_exit.

# The windows' captions, as the program sets them. The message boxes are
# captioned with the program's title, which comes from its executable's name.
MAIN_WINDOW_TITLE='GUI Tonvelk for Sony Clie'
ABOUT_WINDOW_TITLE='About...'
BOX_TITLE='Guitonvelk'

E2E_NAME=${E2E_NAME:-$(basename "$0")}
_e2e_exit_commands=()

# Prints the message on standard error, prefixed with the test's name, and
# ends the script with status 1.
fail() {
  echo "$E2E_NAME: $*" >&2
  exit 1
}

# Runs COMMAND [ARG...] until it succeeds, every tenth of a second, for at
# most SECONDS (whole or decimal); its status is that of the last run. On a
# loaded machine a window, a server or a frame takes as long as it takes:
# tests wait for what they need rather than sleep a fixed time.
# Usage: retry SECONDS COMMAND [ARG...]
retry() {
  local limit start
  limit=$(awk -v s="$1" 'BEGIN { printf "%d", s * 1000000 }')   # in microseconds
  shift
  start=${EPOCHREALTIME/./}
  until "$@"; do
    [ $((${EPOCHREALTIME/./} - start)) -lt "$limit" ] || return 1
    sleep 0.1
  done
}

# Writes a WAV of a gigabyte of silence at 8 kHz (18 hours of sound) as a
# sparse file, without touching the disk: a conversion the converter's
# default setting is minutes at on any machine, which a test stops long
# before it could end. Usage: long_silence PATH
long_silence() {
  printf 'RIFF\x24\x00\x00\x40WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00data\x00\x00\x00\x40' >"$1"
  truncate -s $((1073741824 + 44)) "$1"
}

# Runs COMMAND [ARG...] when the script ends, the latest registered first.
at_exit() {
  _e2e_exit_commands+=("$(printf '%q ' "$@")")
}

_e2e_run_exit_commands() {
  local i
  for ((i = ${#_e2e_exit_commands[@]} - 1; i >= 0; i--)); do
    eval "${_e2e_exit_commands[i]}" || true
  done
}
trap _e2e_run_exit_commands EXIT

# Names the test in messages and makes a work folder, $E2E_WORK, removed at
# the end. Usage: e2e_begin NAME
e2e_begin() {
  E2E_NAME=$1
  E2E_WORK=$(mktemp -d)
  at_exit rm -rf "$E2E_WORK"
}

# Ends a process started in the background and waits for it. Usage: stop PID
stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# Starts COMMAND [ARG...] in the background, stopped when the script ends; its
# pid goes into the variable named VAR. Usage: start_background VAR COMMAND...
start_background() {
  local -n _e2e_pid=$1
  shift
  "$@" &
  _e2e_pid=$!
  at_exit stop "$_e2e_pid"
}

# Starts an X server of its own on a free display number: a virtual screen of
# the given size (default $XVFB_SCREEN, else 1024x768x24). Exports DISPLAY
# and clears every other way a program could find a display, so nothing here
# reaches the caller's desktop. Usage: start_xvfb [WIDTHxHEIGHTxDEPTH]
start_xvfb() {
  local screen=${1:-${XVFB_SCREEN:-1024x768x24}} dir
  dir=$(mktemp -d)
  at_exit rm -rf "$dir"
  start_background _e2e_xvfb \
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log"
  # Xvfb writes the display number once it accepts connections.
  retry 20 test -s "$dir/display" || { cat "$dir/xvfb.log" >&2; fail "Xvfb did not start"; }
  export DISPLAY=":$(head -n1 "$dir/display")"
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
}

# Starts a window manager (openbox) on the X server of start_xvfb and waits
# until it manages the screen. Usage: start_window_manager
start_window_manager() {
  local config=/etc/xdg/openbox/rc.xml
  [ -f "$config" ] || config=/dev/null
  start_background _e2e_wm openbox --sm-disable --config-file "$config" 2>/dev/null
  retry 20 _e2e_window_manager_running || fail "openbox did not take the screen"
}

_e2e_window_manager_running() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# Starts a Wayland compositor of its own: weston without a display
# (headless, software rendering), a 1024x768 output, no panel, and its
# screenshot interface open (--debug). Exports WAYLAND_DISPLAY and
# XDG_RUNTIME_DIR, makes Qt use Wayland and clears DISPLAY, so no program
# falls back to an X server. Headless weston has no input devices; with
# --keyboard it runs in a window on an X server of its own instead, whose
# keyboard and pointer are its own (wayland_type), the pointer parked in the
# corner. Usage: start_weston [--keyboard]
start_weston() {
  local dir backend=headless-backend.so
  dir=$(mktemp -d)
  chmod 700 "$dir"
  at_exit rm -rf "$dir"
  if [ "${1:-}" = --keyboard ]; then
    start_xvfb 1024x768x24
    E2E_WESTON_X=$DISPLAY
    backend=x11-backend.so
  fi
  printf '[core]\nidle-time=0\n[shell]\npanel-position=none\n' >"$dir/weston.ini"
  export XDG_RUNTIME_DIR=$dir WAYLAND_DISPLAY=wayland-e2e
  start_background _e2e_weston weston --backend="$backend" --use-pixman --debug \
    --width=1024 --height=768 --socket="$WAYLAND_DISPLAY" --config="$dir/weston.ini" \
    >"$dir/weston.log" 2>&1
  retry 20 test -S "$dir/$WAYLAND_DISPLAY" || { cat "$dir/weston.log" >&2; fail "weston did not start"; }
  [ -z "${E2E_WESTON_X:-}" ] || DISPLAY=$E2E_WESTON_X xdotool mousemove 1023 767
  export QT_QPA_PLATFORM=wayland
  unset DISPLAY
}

# Types TEXT on the keyboard of the weston of start_weston --keyboard, into
# whatever window it gives the keyboard. Usage: wayland_type TEXT
wayland_type() {
  DISPLAY=$E2E_WESTON_X xdotool type --delay 50 "$1"
}

# Presses keys (xdotool's names) on the keyboard of the weston of
# start_weston --keyboard. Usage: wayland_key KEY...
wayland_key() {
  DISPLAY=$E2E_WESTON_X xdotool key --delay 50 "$@"
}

# Saves what the Wayland compositor shows as a PNG file.
# Usage: wayland_screenshot FILE
wayland_screenshot() {
  local dir
  dir=$(mktemp -d)
  (cd "$dir" && weston-screenshooter >/dev/null 2>&1) || { rm -rf "$dir"; fail "weston-screenshooter failed"; }
  mv "$dir"/*.png "$1"
  rm -rf "$dir"
}

# Starts a D-Bus session bus of its own, so that a program's accessibility
# (AT-SPI, whose bus is started on demand) can be read and driven with
# atspi-tool. Exports DBUS_SESSION_BUS_ADDRESS and turns on Qt's
# accessibility. Usage: start_session_bus
start_session_bus() {
  local dir
  dir=$(mktemp -d)
  at_exit rm -rf "$dir"
  start_background _e2e_bus dbus-daemon --session --nofork --nopidfile --print-address=3 \
    3>"$dir/address" 2>/dev/null
  retry 20 test -s "$dir/address" || fail "the session bus did not start"
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$dir/address")
  export DBUS_SESSION_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# Writes a one-second 440 Hz tone: an uncompressed 16-bit mono 8000 Hz WAV
# file. Usage: write_wav FILE
write_wav() {
  LC_ALL=C awk -v n=8000 '
    function le16(v) { printf "%c%c", v % 256, int(v / 256) % 256 }
    function le32(v) { le16(v % 65536); le16(int(v / 65536)) }
    BEGIN {
      printf "RIFF"; le32(36 + 2 * n); printf "WAVE"
      printf "fmt "; le32(16); le16(1); le16(1); le32(8000); le32(16000); le16(2); le16(16)
      printf "data"; le32(2 * n)
      for (i = 0; i < n; i++) {
        s = int(12000 * sin(2 * 3.14159265358979 * 440 * i / 8000))
        if (s < 0) s += 65536
        le16(s)
      }
    }' >"$1"
}

# The outer rectangle of a window as "X,Y WxH": its client area grown by the
# frame the window manager reports (_NET_FRAME_EXTENTS; none without one).
# Usage: frame_geometry ID
frame_geometry() {
  local x y w h l=0 r=0 t=0 b=0 extents
  read -r x y w h < <(xwininfo -id "$1" | awk -F: '
    /Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
    /^ *Width/ { w = $2 } /^ *Height/ { h = $2 }
    END { print x + 0, y + 0, w + 0, h + 0 }')
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  [ -n "$extents" ] && IFS=, read -r l r t b <<<"$extents"
  echo "$((x - l)),$((y - t)) $((w + l + r))x$((h + t + b))"
}

# The title as an anchored pattern for xdotool search, its dots and other
# pattern characters standing for themselves.
_e2e_title_pattern() {
  printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\\.*^$+?(){}|]/\\&/g')"
}

# Prints the id of a visible window whose title matches the pattern; fails
# when there is none.
_e2e_visible_window() {
  local id
  id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
  [ -n "$id" ] && echo "$id"
}

_e2e_no_visible_window() {
  ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1
}

# Waits until a visible window has exactly this title and prints its id.
# Usage: wait_for_window TITLE [SECONDS]   (default 20)
wait_for_window() {
  retry "${2:-20}" _e2e_visible_window "$(_e2e_title_pattern "$1")"
}

# Waits until no visible window has this title. Usage: wait_until_gone TITLE
wait_until_gone() {
  retry 20 _e2e_no_visible_window "$(_e2e_title_pattern "$1")"
}

# Whether a window's outer rectangle (frame_geometry) lies wholly on a
# screen of the given size. Usage: on_screen ID WIDTH HEIGHT
on_screen() {
  local place size x y w h
  read -r place size < <(frame_geometry "$1")
  IFS=, read -r x y <<<"$place"
  IFS=x read -r w h <<<"$size"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$2" ] && [ $((y + h)) -le "$3" ]
}

# How many visible windows have exactly this title. Usage: count_windows TITLE
count_windows() {
  xdotool search --onlyvisible --name "$(_e2e_title_pattern "$1")" 2>/dev/null | wc -l
}

# Prints a window's position as X,Y. Usage: window_position ID
window_position() {
  xdotool getwindowgeometry "$1" | sed -n 's/^ *Position: \([0-9-]*,[0-9-]*\).*/\1/p'
}

# Clicks at a point in window coordinates, e.g. a button's centre. No --sync
# on the move: it waits in vain when the pointer is there already.
# Usage: click ID X Y
click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Gives each of these keysyms a spare key of its own. Otherwise xdotool
# remaps a spare key for every letter the keyboard map lacks while it types,
# and a busy program can still read the old map and see a different letter.
# Call it before the program starts. Usage: map_keys KEYSYM...
map_keys() {
  local -a free
  mapfile -t free < <(xmodmap -pke | awk 'NF == 3 && $2 > 8 { print $2 }')
  [ ${#free[@]} -gt $# ] || fail "not enough spare keys for $*"
  local i=0 sym
  for sym in "$@"; do
    xmodmap -e "keycode ${free[i]} = $sym"
    i=$((i + 1))
  done
}

# Types text at the caret of the focused window. Usage: type_text TEXT
type_text() {
  xdotool type --delay 20 "$1"
}

# Waits for a message box, gives it the focus and dismisses it with Enter.
# Usage: dismiss_message_box
dismiss_message_box() {
  local box
  box=$(wait_for_window "$BOX_TITLE") || fail "no message box appeared"
  xdotool windowfocus --sync "$box"
  xdotool key Return
  wait_until_gone "$BOX_TITLE" || fail "Enter did not dismiss the message box"
}

# Waits for a message box, prints the text it copies on Ctrl+C (caption, text
# and button), read with the given clipboard reader, and dismisses it.
# Usage: read_message_box CLIPBOARD_READER
read_message_box() {
  local box text
  box=$(wait_for_window "$BOX_TITLE") || fail "no message box appeared"
  xdotool windowfocus --sync "$box"
  xdotool key --clearmodifiers ctrl+c
  text=$("$1") || fail "could not read the message box's text"
  xdotool key Return
  wait_until_gone "$BOX_TITLE" || fail "Enter did not dismiss the message box"
  printf '%s' "$text"
}
