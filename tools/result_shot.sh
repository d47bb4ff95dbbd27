#!/usr/bin/env bash
# Writes a PNG of what a Create makes: the bookmark file of the demo account, written by
# the command line against the service stand-in and drawn by headless Chromium as a
# browser shows the file before its import.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-docs/result-bookmarks.png}
bin=${2:-$here/../build/app/linkwright}
home=$(mktemp -d)
cleanup() { [[ -n ${standin:-} ]] && kill "$standin" 2>/dev/null; rm -rf "$home"; }
trap cleanup EXIT

mkdir -p "$home/config/Corvantis" "$home/data" "$home/runtime" "$(dirname "$out")"
chmod 700 "$home/runtime"
coproc STANDIN { exec python3 "$here/service_standin.py" --accounts "$here/demo_account.json" --port 0; }
standin=$STANDIN_PID
read -r word port <&"${STANDIN[0]}"
[[ $word == PORT ]] || { echo "the stand-in did not start" >&2; exit 1; }
conf=$home/config/Corvantis/Linkwright.conf
printf '[Service]\nBase%%20URL=http://127.0.0.1:%s\n\n[HTTP%%20Proxy]\nMode=None\n' "$port" >"$conf"
chmod 600 "$conf"

file=$home/bookmarks.html
echo demo | env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY HOME=$home \
    XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/runtime \
    "$bin" --create-html "$file" --group "Tumblr" --email demo@example.com --password-stdin --quiet
chromium=$(command -v chromium || command -v chromium-browser)
# Chromium's sandbox needs user namespaces, which a container or root may not offer.
"$chromium" --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$home/chromium" \
    --window-size=420,560 --screenshot="$home/shot.png" "file://$file" 2>/dev/null
mv "$home/shot.png" "$out"
echo "wrote $out"
