#!/usr/bin/env bash
# Writes a PNG of the main window: starts Linkwright in a private X server with its own
# empty home folder, grabs the window by its title, and ends the program.
set -euo pipefail
out=${1:-docs/screenshot.png}
bin=${2:-build/app/linkwright}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$(dirname "$out")"
# The window as a user sees it at a first start, with a home folder that reads like one.
mkdir -p "$home/.config/Corvantis"
printf '[General]\nCreate%%20Folder%%20In=/home/alex/Desktop\n' > "$home/.config/Corvantis/Linkwright.conf"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
XDG_RUNTIME_DIR=$home DBUS_SESSION_BUS_ADDRESS= \
xvfb-run -a -s "-screen 0 800x600x24 -dpi 96" bash -c '
    "$0" & pid=$!
    sleep 2
    import -window root "$1.root.png"
    kill $pid; wait $pid || true
    # No window manager runs here, so the window is the only non-black area.
    convert "$1.root.png" -trim +repage "$1"
    rm -f "$1.root.png"
' "$bin" "$out"
echo "wrote $out"
