#!/usr/bin/env bash
# Installs the Debian packages given as arguments that are not installed yet.
set -euo pipefail
missing=()
for pkg in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
# Another install on this machine holds the package manager's lock for a while: wait. The
# update's own lock (the package lists') knows no time-out, so it is tried again while
# another update holds it.
lock=(-o DPkg::Lock::Timeout=600)
end=$((SECONDS + 600))
until out=$("${sudo[@]}" env LC_ALL=C apt-get "${lock[@]}" update 2>&1); do
    if [[ $out != *"Could not get lock"* ]] || ((SECONDS >= end)); then
        printf '%s\n' "$out" >&2
        exit 1
    fi
    sleep 5
done
printf '%s\n' "$out"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${lock[@]}" install -y \
    --no-install-recommends "${missing[@]}"
