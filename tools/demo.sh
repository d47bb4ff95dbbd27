#!/usr/bin/env bash
# Shows the whole flow without a real account: starts the service stand-in with a demo
# account, then Linkwright with a configuration of its own that points at the stand-in.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/app/linkwright}
home=$(mktemp -d)
cleanup() { [[ -n ${standin:-} ]] && kill "$standin" 2>/dev/null; rm -rf "$home"; }
trap cleanup EXIT

mkdir -p "$home/config/Corvantis" "$home/data" "$home/Desktop"
coproc STANDIN { exec python3 "$here/service_standin.py" --accounts "$here/demo_account.json" --port 0; }
standin=$STANDIN_PID
read -r word port <&"${STANDIN[0]}"
[[ $word == PORT ]] || { echo "the stand-in did not start" >&2; exit 1; }

conf=$home/config/Corvantis/Linkwright.conf
cat > "$conf" <<CONF
[General]
Create%20Folder%20In=$home/Desktop
File%20Name=$home/Desktop/bookmarks.html

[Service]
Base%20URL=http://127.0.0.1:$port
API%20Base%20URL=http://127.0.0.1:$port

[Sign-in]
Application%20Key=demo-key

[HTTP%20Proxy]
Mode=None
CONF
chmod 600 "$conf"

cat <<TEXT
Demo service on http://127.0.0.1:$port
  E-mail and password:  demo@example.com / demo
  In the browser:       Sign-in... > In the browser (OAuth 2), application key demo-key
                        (filled in), application secret demo-secret; Create opens the
                        demo's authorize page, which approves at once.
Output goes to $home/Desktop (removed when Linkwright ends).
TEXT
# The demo keeps its passwords away from the desktop's keyring, where they would replace
# the ones a real Linkwright stored: a session bus of its own (which a screen reader can
# still reach: it starts the accessibility bus in the demo's runtime folder), a home and a
# runtime folder of its own (so it also runs beside a real Linkwright). A Wayland socket is
# named by its full path then.
mkdir -m 700 "$home/runtime"
if [[ -n ${WAYLAND_DISPLAY:-} && ${WAYLAND_DISPLAY:0:1} != / && -n ${XDG_RUNTIME_DIR:-} ]]; then
    export WAYLAND_DISPLAY=$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY
fi
command -v dbus-run-session >/dev/null || { echo "dbus-run-session is missing (Debian package dbus-bin)" >&2; exit 1; }
env -u DBUS_SESSION_BUS_ADDRESS HOME=$home XDG_CONFIG_HOME=$home/config \
    XDG_DATA_HOME=$home/data XDG_DESKTOP_DIR=$home/Desktop XDG_RUNTIME_DIR=$home/runtime \
    dbus-run-session -- "$bin"
