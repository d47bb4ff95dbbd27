#!/usr/bin/env bash
# package_test.sh <folder with the .deb> <RibboltStub>
# Checks the Linkwright .deb with lintian (any error or warning fails), installs it into
# this machine, starts the installed program the way its menu entry does (offscreen, in a
# home of its own), checks that the main window comes up and that the program quits
# cleanly on SIGTERM, then that xdg-open of a written .URL
# file under GNOME, KDE and no desktop opens its link in the user's default browser, and
# removes the package again. Whatever happens, the machine is left with the packages it
# had before.
set -euo pipefail

debDir=$(realpath "$1")
stub=$(realpath "$2")
id=com.corvantis.Linkwright
guid='{BB08FC89-52B3-48E4-AED1-0E1EFB7A9FC7}'
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
# Another install on this machine (a CI step, the daily upgrade) holds the package
# manager's lock for a while: wait for it rather than fail.
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=600)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

status() { dpkg-query -W -f='${Status}' linkwright 2>/dev/null || true; }
isPresent() {
    local s
    s=$(status)
    [[ -n $s && $s != *not-installed && $s != *config-files ]]
}
installedPackages() {
    dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' |
        awk '$1 ~ /^.i/ { print $2 }' | sort
}

shopt -s nullglob
debs=("$debDir"/linkwright_*.deb)
shopt -u nullglob
[[ ${#debs[@]} -eq 1 ]] || fail "expected one linkwright_*.deb in $debDir, found ${#debs[@]}"
deb=${debs[0]}
[[ -x $stub ]] || fail "no toolbar stub at $stub"
command -v dbus-daemon >/dev/null || fail "dbus-daemon is not installed (Debian package dbus-daemon)"
# Removing a copy that somebody installed on purpose is not ours to do.
isPresent && fail "linkwright is installed on this machine already; remove it before running this test"

tmp=$(mktemp -d)
before=$tmp/before.txt
installedPackages >"$before"
busPid='' stubPid='' app=''

cleanup() {
    local rc=$?
    set +e
    for pid in $app $stubPid $busPid; do
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    if isPresent; then
        echo "Removing linkwright"
        "${apt[@]}" remove linkwright >"$tmp/remove.log" 2>&1 || {
            cat "$tmp/remove.log" >&2
            rc=1
        }
    fi
    # Whatever the install pulled in goes too.
    mapfile -t extra < <(comm -13 "$before" <(installedPackages))
    if [[ ${#extra[@]} -gt 0 ]]; then
        echo "Removing what the install brought in: ${extra[*]}"
        "${apt[@]}" purge "${extra[@]}" >"$tmp/purge.log" 2>&1 || cat "$tmp/purge.log" >&2
    fi
    if ! cmp -s "$before" <(installedPackages); then
        echo "FAIL: the installed packages differ from before the test" >&2
        diff "$before" <(installedPackages) >&2
        rc=1
    fi
    rm -rf "$tmp"
    if [[ $rc -eq 0 ]]; then
        echo "package-test: 1 passed, 0 failed"
    else
        echo "package-test: 0 passed, 1 failed"
    fi
    exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Until "$@" succeeds, for at most $1 seconds.
waitFor() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < end)) || return 1
        sleep 0.1
    done
}
running() { kill -0 "$1" 2>/dev/null; }

# Before anything is installed, so a failure here leaves nothing to clean up. Lintian's
# complaint about running as root is no finding.
command -v lintian >/dev/null || fail "lintian is not installed (Debian package lintian)"
lintian --fail-on error,warning --info "$deb" >"$tmp/lintian.out" 2>&1 || {
    grep -v 'running with root privileges' "$tmp/lintian.out" >&2
    fail "lintian reports errors or warnings for $(basename "$deb")"
}
echo "lintian: no errors or warnings for $(basename "$deb")"

# No ELF file of the package has an empty or relative run path: the loader would look for
# its libraries in the working folder.
mkdir "$tmp/contents"
dpkg-deb -x "$deb" "$tmp/contents"
python3 "$(dirname "$0")/check_runpath.py" --expect linkwright --expect liblinkwright-network.so \
    --expect liblinkwright-keyring.so "$tmp/contents" ||
    fail "an ELF file of $(basename "$deb") has an empty or relative run path"

echo "Installing $(basename "$deb")"
"${apt[@]}" install "$deb" >"$tmp/install.log" 2>&1 || {
    cat "$tmp/install.log" >&2
    fail "apt-get install failed"
}
isPresent || fail "dpkg does not list linkwright after the install"

desktop=/usr/share/applications/$id.desktop
[[ -f $desktop ]] || fail "$desktop is missing"
[[ -f /usr/share/metainfo/$id.metainfo.xml ]] || fail "the metainfo is missing"
[[ -f /usr/share/icons/hicolor/48x48/apps/$id.png ]] || fail "the icon is missing"
[[ -f /usr/share/icons/hicolor/scalable/mimetypes/application-x-mswinurl.svg ]] ||
    fail "the icon of Internet Shortcut files is missing"
[[ $(man -w linkwright 2>/dev/null) == /usr/share/man/man1/linkwright.1.gz ]] ||
    fail "man does not find the manual page"
depends=$(dpkg-query -W -f='${Depends}' linkwright)
[[ $depends == *libqt6widgets6* ]] || fail "Depends lacks the Qt libraries: $depends"
# The account reply is read with expat; dpkg-shlibdeps finds it in the program.
[[ $depends == *libexpat1* ]] || fail "Depends lacks libexpat1: $depends"
# Qt's display plugins are loaded at run time; without them no window can open.
[[ $depends == *qt6-qpa-plugins* ]] || fail "Depends lacks qt6-qpa-plugins: $depends"
# Where a Wayland session has no XWayland, only Qt's Wayland plugin shows the window.
recommends=$(dpkg-query -W -f='${Recommends}' linkwright)
[[ $recommends == *qt6-wayland* ]] || fail "Recommends lacks qt6-wayland: $recommends"

# The program runs with nothing of this shell's environment but a private home and bus.
for sub in home/Desktop config data cache runtime; do mkdir -p "$tmp/$sub"; done
chmod 700 "$tmp/runtime"
dbus-daemon --session --nofork --nopidfile --print-address=1 \
    --address="unix:path=$tmp/runtime/bus" >"$tmp/bus.out" 2>&1 &
busPid=$!
waitFor 10 grep -q . "$tmp/bus.out" || fail "dbus-daemon did not start"
address=$(head -n 1 "$tmp/bus.out")
runEnv=(env -i PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen
    HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
    XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/runtime"
    DBUS_SESSION_BUS_ADDRESS="$address")

"${runEnv[@]}" "$stub" >"$tmp/stub.out" 2>&1 &
stubPid=$!
waitFor 10 grep -qx ready "$tmp/stub.out" || fail "the toolbar stub did not start"

# Start it as the menu entry does: its Exec line, found on PATH, without files (a field
# code with nothing to stand for goes away).
execLine=$(sed -n 's/^Exec=//p' "$desktop" | sed 's/ %[fFuU]//g')
[[ $("${runEnv[@]}" sh -c "command -v $execLine") == /usr/bin/linkwright ]] ||
    fail "Exec=$execLine does not start /usr/bin/linkwright"
# shellcheck disable=SC2086 # the Exec line is a command line
"${runEnv[@]}" $execLine >"$tmp/app.out" 2>&1 &
app=$!

windowUp() { grep -qE '^MarkForm [1-9][0-9]*$' "$tmp/stub.out" || ! running "$app"; }
waitFor 20 windowUp || fail "no main window within 20 s"
running "$app" || fail "the program ended at start-up: $(cat "$tmp/app.out")"
[[ -f $tmp/runtime/$guid.lock ]] || fail "the start-up guard's lock file is missing"
sleep 2
running "$app" || fail "the program ended by itself: $(cat "$tmp/app.out")"

kill -TERM "$app"
rc=0
wait "$app" || rc=$?
app=
[[ $rc -eq 0 ]] || fail "exit code $rc after SIGTERM: $(cat "$tmp/app.out")"
waitFor 5 grep -q '^UnMarkForm ' "$tmp/stub.out" || fail "the window did not unload"
conf=$tmp/config/Corvantis/Linkwright.conf
[[ -f $conf ]] || fail "no settings were saved on the way out"
[[ $(stat -c %a "$conf") == 600 ]] || fail "the settings file is not readable by its owner only"

# The network and keyring libraries are loaded late, from the package's own folder: a
# Create from the command line reaches the network (here a port where nothing listens)
# instead of failing to load it.
dpkg -L linkwright | grep -q '/linkwright/liblinkwright-network\.so$' ||
    fail "the package lacks the network library"
dpkg -L linkwright | grep -q '/linkwright/liblinkwright-keyring\.so$' ||
    fail "the package lacks the keyring library"
printf '[Service]\nBase URL=http://127.0.0.1:9\n' >>"$conf"
cli=$( (echo secret | "${runEnv[@]}" /usr/bin/linkwright --create-html "$tmp/a.html" \
    --email user@example.com --password-stdin --quiet) 2>&1 || true)
[[ $cli == "linkwright: Can't authenicate on Tumblr. ("* && $cli != *"could not be loaded"* ]] ||
    fail "the installed program did not reach the network: $cli"
echo "The installed linkwright started, showed its window, quit cleanly and reached the network"

# A double-click on a written shortcut, the way each desktop's opener does it: xdg-open
# hands the .URL file to the program that declares application/x-mswinurl (found through
# the desktop database that the package's triggers update), and the program hands the
# link to the user's browser, here a stand-in that records what it was given.
sc=$tmp/shortcut
mkdir -p "$sc/home/.local/share/applications" "$sc/runtime"
chmod 700 "$sc/runtime"
cat >"$sc/standin" <<STANDIN
#!/bin/sh
printf '%s\n' "\$@" >>"$sc/received"
STANDIN
chmod +x "$sc/standin"
cat >"$sc/home/.local/share/applications/standin.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Stand-in browser
Exec=$sc/standin %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
NoDisplay=true
ENTRY
url='https://www.tumblr.com/blog/ca%20ts?a=1&b=%C3%BC'
printf '[Default]\r\nBaseURL=%s\r\n[InternetShortcut]\r\nURL=%s\r\n' "$url" "$url" \
    >"$sc/home/Dash board.URL"
# No display and no session bus: what a file manager on a bare machine would give.
scEnv=(env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$sc/home" XDG_RUNTIME_DIR="$sc/runtime")
"${scEnv[@]}" xdg-mime default standin.desktop x-scheme-handler/https
[[ $("${scEnv[@]}" xdg-mime query filetype "$sc/home/Dash board.URL") == application/x-mswinurl ]] ||
    fail "a .URL file is not application/x-mswinurl here"

# Without a desktop, xdg-open looks programs up only where it sees a display variable; the
# program itself needs none (it opens no window), so a display that is not there will do.
for desktop in GNOME KDE ''; do
    extra=()
    case $desktop in
    GNOME) extra=(XDG_CURRENT_DESKTOP=GNOME) ;;
    # kde-open5 is a Qt 5 program that wants a display of its own; a KDE session has one.
    KDE) extra=(XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 QT_QPA_PLATFORM=offscreen) ;;
    '') extra=(DISPLAY=:99) ;;
    esac
    label=${desktop:-no desktop}
    rm -f "$sc/received"
    "${scEnv[@]}" "${extra[@]}" xdg-open "$sc/home/Dash board.URL" >"$sc/open.out" 2>&1 ||
        fail "xdg-open ($label) failed: $(cat "$sc/open.out")"
    waitFor 20 test -s "$sc/received" ||
        fail "the browser stand-in got nothing ($label): $(cat "$sc/open.out")"
    sleep 0.5 # a second delivery would show up by now
    got=$(cat "$sc/received")
    # KDE's launcher hands a browser the URL in its decoded display form, as it does for
    # every link; that is the same address, and it is all KDE's own doing.
    if [[ $desktop == KDE ]]; then
        decoded=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(sys.argv[1]))' "$url")
        [[ $got == "$url" || $got == "$decoded" ]] ||
            fail "the browser stand-in got '$got' ($label), not '$url'"
    else
        [[ $got == "$url" ]] || fail "the browser stand-in got '$got' ($label), not '$url'"
    fi
    echo "xdg-open of a .URL file ($label) opened its link in the default browser"
done
[[ ! -e $sc/runtime/$guid.lock && ! -e $sc/home/.config/Corvantis ]] ||
    fail "opening a shortcut left a lock or settings behind"
