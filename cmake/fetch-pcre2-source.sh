#!/usr/bin/env bash
# Fetches Debian's source package of PCRE2 into DEST (its unpacked tree in
# DEST/src) with apt-get source, through a source list and apt state of its
# own under DEST, so that the system's apt configuration stays as it is.
# Usage: fetch-pcre2-source.sh DEST [SUITE]
set -euo pipefail
dest=$1
suite=${2:-bookworm}
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
if [ -f "$dest/src/CMakeLists.txt" ]; then exit 0; fi

state=$dest/apt
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/etc/preferences.d" "$state/download"
cat >"$state/etc/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main
LIST
: >"$state/status"
apt_options=(
  -o Dir::Etc::SourceList="$state/etc/sources.list"
  -o Dir::Etc::SourceParts=/nonexistent
  -o Dir::Etc::Preferences="$state/etc/preferences"
  -o Dir::Etc::PreferencesParts="$state/etc/preferences.d"
  -o Dir::State="$state"
  -o Dir::State::Lists="$state/lists"
  -o Dir::State::status="$state/status"
  -o Dir::Cache="$state/cache"
  -o APT::Sandbox::User=root
)
apt-get "${apt_options[@]}" -qq update
(cd "$state/download" && apt-get "${apt_options[@]}" -qq source --download-only pcre2)
dsc=$(ls "$state"/download/pcre2_*.dsc | head -n 1)
rm -rf "$dest/src"
dpkg-source --no-check -x "$dsc" "$dest/src" >/dev/null
test -f "$dest/src/CMakeLists.txt"
