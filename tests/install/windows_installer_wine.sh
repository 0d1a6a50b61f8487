#!/usr/bin/env bash
# The Windows installer under Wine, run silently as a user would script it:
#   1. setup /S installs into %LOCALAPPDATA%\Programs\Morvessa with the
#      uninstaller, the Start-menu shortcut and the "Apps & features" entry
#      of the installer's version;
#   2. the installed morvessa-query.exe says that version and queries the
#      Linux stand-in repair server;
#   3. the installed morvessa.exe shows its window, gets a query typed by
#      hand and 选择框1 ticked with the keyboard: the settings go to
#      %APPDATA%\Morvessa\配置.ini, nothing is written beside the program;
#      Esc ends it with 0;
#   4. uninstall.exe /S removes the program files, the shortcut and the entry,
#      and keeps the settings and the watch state;
#   5. installed again, uninstall.exe /S /REMOVEUSERDATA removes those too.
# Usage: windows_installer_wine.sh SETUP.exe LINUX_BUILD_DIR RECORDS_FILE
# Runs inside script/wine-session; exits 77 (skipped) when the stand-in
# server or a tool is missing.
set -euo pipefail

setup=$(realpath "$1")
demo_server=$2/tools/morvessa-demo-server
records=$3
[ -x "$demo_server" ] || { echo "SKIP: no $demo_server (build the Linux build first)"; exit 77; }
source "$(dirname "$0")/../win/wine_x_session.sh"
# A shortcut would otherwise also become a menu entry of this machine's desktop.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winedbg.exe=d};winemenubuilder.exe=d"

version=$(basename "$setup" .exe)
version=${version#morvessa-setup-}
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Morvessa'

# The Unix path of a folder the Windows environment names (APPDATA...).
windows_folder() {
  local folder
  folder=$("$wine_run" cmd.exe /c echo "%$1%" </dev/null | tr -d '\r')
  "$wine_run" winepath.exe -u "$folder" </dev/null | tr -d '\r'
}
programs=$(windows_folder LOCALAPPDATA)/Programs/Morvessa
settings=$(windows_folder APPDATA)/Morvessa/配置.ini
watch_state=$(windows_folder LOCALAPPDATA)/Morvessa/watch-state
shortcut="$(windows_folder APPDATA)/Microsoft/Windows/Start Menu/Programs/Morvessa.lnk"
program_files=(morvessa.exe morvessa-query.exe installed README-Windows.txt uninstall.exe)

install() {
  "$wine_run" "$setup" /S </dev/null || fail "the installer failed"
  for file in "${program_files[@]}"; do
    [ -f "$programs/$file" ] || fail "the installer did not put $file into $programs"
  done
}

# Runs the uninstaller with options $@; it copies itself away and returns at
# once, so its work is awaited.
uninstall() {
  "$wine_run" "$programs/uninstall.exe" /S "$@" </dev/null || fail "the uninstaller failed"
  wait_for 60 test ! -e "$programs" || fail "the uninstaller left $(ls -A "$programs" | tr '\n' ' ')in $programs"
}

# --- 1. silent install
[ ! -e "$programs" ] && [ ! -e "$settings" ] || fail "the prefix is not fresh"
install
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
"$wine_run" reg query "$uninstall_key" /v DisplayVersion </dev/null | tr -d '\r' >"$work/uninstall-entry.log"
grep -q "DisplayVersion.*REG_SZ.*$version\$" "$work/uninstall-entry.log" || fail "no Apps & features entry of $version"
echo "ok: setup /S installed version $version into $programs"

# --- 2. the installed command-line client
query_version=$("$wine_run" "$programs/morvessa-query.exe" --version </dev/null | tr -d '\r')
[ "$query_version" = "morvessa-query $version" ] || fail "morvessa-query.exe --version says '$query_version'"
read -r lot phone < <(first_repair "$records")
start_demo_server "$demo_server" "$records" || fail "the demo server did not start"
"$wine_run" "$programs/morvessa-query.exe" --server "127.0.0.1:$port" "$lot" "$phone" </dev/null \
  >"$work/query.out" 2>"$work/query.log" || fail "the installed morvessa-query.exe failed"
grep -q "目前共有[0-9]*条记录" "$work/query.out" || fail "no summary line: $(cat "$work/query.out")"
echo "ok: the installed morvessa-query.exe answered the query"

# --- 3. the installed window
start_wine_program "$programs/morvessa.exe" "127.0.0.1:$port"
wait_for 40 bash -c "xdotool search --onlyvisible --name '^Morvessa\(' >/dev/null 2>&1" || fail "the window did not appear"
window=$(visible_windows '^Morvessa\(' | head -n 1)
echo "ok: the installed morvessa.exe showed its window"
xdotool windowfocus --sync "$window"
xdotool type --window "$window" --delay 20 "$lot"
xdotool key --window "$window" Tab
xdotool type --window "$window" --delay 20 "$phone"
xdotool key --window "$window" Tab space
wait_for 20 grep -q "LOT=$lot&Type=Tel&Param=$phone" "$work/server.log" || fail "the typed query did not reach the server"
sleep 1
xdotool key --window "$window" Tab Tab space  # past the list to 选择框1
wait_for 10 test -f "$settings" || fail "ticking wrote no $settings"
written=$(iconv -f GBK -t UTF-8 "$settings" | tr -d '\r')
for line in "是否下次自动查询=1" "LOT编号=$lot" "电话后6位=$phone"; do
  grep -qxF "$line" <<<"$written" || fail "配置.ini lacks '$line': $written"
done
[ ! -e "$programs/配置.ini" ] || fail "配置.ini was written beside the installed program"
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers Escape
wait_for_program_exit 20
[ "$status" -eq 0 ] || fail "exit code $status after Esc, expected 0"
[ -f "$watch_state" ] || fail "the query kept no watch state in $watch_state"
echo "ok: ticking 选择框1 wrote %APPDATA%\\Morvessa\\配置.ini, nothing beside the program"

# --- 4. silent uninstall keeps the user's files
uninstall
[ ! -e "$shortcut" ] || fail "the uninstaller left the shortcut"
if "$wine_run" reg query "$uninstall_key" </dev/null >/dev/null 2>&1; then fail "the uninstaller left the Apps & features entry"; fi
[ -f "$settings" ] && [ -f "$watch_state" ] || fail "the uninstaller removed the user's settings or watch state"
echo "ok: uninstall.exe /S removed the program and kept the settings and the watch state"

# --- 5. asked to, it removes them as well
install
uninstall /REMOVEUSERDATA
[ ! -e "$(dirname "$settings")" ] && [ ! -e "$(dirname "$watch_state")" ] ||
  fail "/REMOVEUSERDATA left the settings or the watch state"
echo "PASS: installed, used and uninstalled under Wine"
