#!/usr/bin/env bash
# Writes a PNG of the main window: starts Linkwright in a private X server with its own
# empty home folder, grabs the window by its title, and ends the program.
# FONT_POINTS=16 gives the session a desktop font of that size (through KDE's settings,
# which Qt reads itself); LANG picks the language as for any program.
set -euo pipefail
out=${1:-docs/screenshot.png}
bin=${2:-build/app/linkwright}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$(dirname "$out")"
# The window as a user sees it at a first start, with a home folder that reads like one.
mkdir -p "$home/.config/Corvantis"
printf '[General]\nCreate%%20Folder%%20In=/home/alex/Desktop\n' > "$home/.config/Corvantis/Linkwright.conf"
desktop=()
if [[ -n ${FONT_POINTS:-} ]]; then
    printf '[General]\nfont=DejaVu Sans,%s,-1,5,50,0,0,0,0,0\n' "$FONT_POINTS" > "$home/.config/kdeglobals"
    desktop=(XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5)
fi
# A private X server that picks its own display number.
exec {fd}< <(Xvfb -displayfd 1 -screen 0 800x600x24 -dpi 96 -nolisten tcp 2>/dev/null & echo "PID $!")
read -r word xpid <&$fd
read -r number <&$fd
trap 'kill $xpid 2>/dev/null; rm -rf "$home"' EXIT
env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY HOME=$home XDG_CONFIG_HOME=$home/.config \
    XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home DISPLAY=:$number \
    "${desktop[@]}" "$bin" &
pid=$!
sleep 2
DISPLAY=:$number import -window root "$out.root.png"
kill $pid; wait $pid || true
# No window manager runs here, so the window is the only non-black area.
convert "$out.root.png" -trim +repage "$out"
rm -f "$out.root.png"
echo "wrote $out"
