#!/usr/bin/env bash
# The .deb and `cmake --install`, both from the existing build folder: the
# control fields, exactly the expected files (no development server), the
# extracted program runs, and the desktop entry and AppStream metadata are valid.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

build=$(realpath -m "${BUILD:-build}")
app_id=com.zembra.desktop
version=$(sed -n 's/^project(zembra VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# A message only the development server carries; the installed program has no dev transport.
dev_marker="the bridge token is missing or wrong"

passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok   $1"; }
fail() {
  failed=$((failed + 1))
  echo "FAIL $1"
  [ $# -lt 2 ] || printf '%s\n' "$2" | sed 's/^/     /'
}
# expect NAME ACTUAL WANTED
expect() { if [ "$2" = "$3" ]; then ok "$1"; else fail "$1" "got:  $2"$'\n'"want: $3"; fi; }
# expect_files NAME ACTUAL WANTED: two sorted lists of paths; on failure names the extra and missing ones.
expect_files() {
  local difference
  if difference=$(diff <(printf '%s\n' "$3") <(printf '%s\n' "$2")); then ok "$1"
  else fail "$1" "$(grep '^[<>]' <<<"$difference" | sed 's/^</missing/; s/^>/extra  /')"; fi
}
# check NAME COMMAND...: passes when the command succeeds, shows its output when not.
check() {
  local name=$1 output
  shift
  if output=$("$@" 2>&1); then ok "$name"; else fail "$name" "$output"; fi
}
not() { ! "$@"; }
has_debug_info() { readelf -S --wide "$1" | grep -q '\.debug_info'; }
finish() {
  echo
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if [ ! -f "$build/CPackConfig.cmake" ]; then
  fail "build folder $build is configured (run make build first)"
  finish
fi

# Files under the install prefix (/usr in the package), one icon per size the interface ships.
expected_files() {
  {
    echo bin/zembra
    echo libexec/zembra/zembra-script
    echo libexec/zembra/zembra-window.so
    echo share/applications/$app_id.desktop
    echo share/man/man1/zembra.1
    echo share/metainfo/$app_id.metainfo.xml
    echo share/icons/hicolor/scalable/apps/$app_id.svg
    for icon in web/public/icons/icon-*.png; do
      size=${icon##*/icon-}
      size=${size%.png}
      echo "share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    done
  } | sort
}
files_under() { (cd "$1" && find . -type f -o -type l) | sed 's|^\./||' | sort; }

# --- the package ---------------------------------------------------------------------------------

if ! cpack_log=$(cd "$build" && cpack --config CPackConfig.cmake -G DEB -B "$tmp/out" 2>&1); then
  fail "cpack builds the .deb" "$cpack_log"
  finish
fi
deb=$(find "$tmp/out" -maxdepth 1 -name '*.deb' | head -n 1)
if [ -z "$deb" ]; then
  fail "cpack builds the .deb" "$cpack_log"
  finish
fi
ok "cpack builds ${deb##*/}"

field() { dpkg-deb -f "$deb" "$1"; }
expect "package name" "$(field Package)" zembra
expect "package version" "$(field Version)" "$version"
expect "package architecture" "$(field Architecture)" "$(dpkg --print-architecture)"
check "maintainer is a name and an address" grep -Eq '^[^<]+ <[^@ ]+@[^> ]+>$' <<<"$(field Maintainer)"
check "section is set" test -n "$(field Section)"
check "description has a synopsis and a body" test "$(field Description | wc -l)" -ge 2

depends=$(field Depends)
depend_names=$(tr ',|' '\n' <<<"$depends" | sed 's/(.*)//; s/[[:space:]]//g' | grep -v '^$' | sort -u)
missing=""
for library in libwebkit2gtk-4.1-0 libgtk-3-0 libcurl4 libsecret-1-0 libsqlite3-0 libssl3 libjavascriptcoregtk-4.1-0 libseccomp2; do
  grep -qx "$library" <<<"$depend_names" || missing+="$library "
done
expect "depends on the runtime libraries" "$missing" ""
# This machine is the reference Debian 12: every dependency is a real package of it, none a -dev one.
unknown=""
for name in $depend_names; do
  case $name in *-dev) unknown+="$name " ;; esac
  dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" || unknown+="$name "
done
expect "dependencies are installed Debian runtime packages" "$unknown" ""

package_files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | sort)
expect_files "package holds exactly the program, desktop entry, icons and metadata" "$package_files" "$(expected_files)"

# --- the extracted package -----------------------------------------------------------------------

root=$tmp/root
check "dpkg-deb extracts the package" dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/zembra
expect "zembra --version" "$(env -u ZEMBRA_DATA_DIR "$program" --version 2>&1)" "Zembra $version"
help=$(env -u ZEMBRA_DATA_DIR "$program" --help 2>&1)
check "zembra --help lists the options" grep -q -- '--version' <<<"$help"
check "zembra --help lists --help" grep -q -- '--help' <<<"$help"
if [ -x "$build/zembra-devserver" ]; then
  check "the development server carries the marker message" grep -qaF "$dev_marker" "$build/zembra-devserver"
fi
check "the installed program has no dev transport" not grep -qaF "$dev_marker" "$program"
check "the installed program is stripped" not has_debug_info "$program"
check "the program links no window library, so zembra run needs no display" not grep -q 'libgtk\|libwebkit2gtk' <<<"$(readelf -d "$program")"
check "zembra run --help lists the run options" grep -q -- '--reporter-junit-export' <<<"$(env -u ZEMBRA_DATA_DIR "$program" run --help 2>&1)"
check "the window module is stripped" not has_debug_info "$root/usr/libexec/zembra/zembra-window.so"
helper=$root/usr/libexec/zembra/zembra-script
check "the script helper is stripped" not has_debug_info "$helper"
check "the script helper links no window library" not grep -q 'libgtk\|libwebkit2gtk' <<<"$(readelf -d "$helper")"
# Started as the core starts it (its channel on descriptor 3), it gets ready.
helper_says() {
  python3 - "$1" <<'EOF'
import os, socket, struct, subprocess, sys
ours, theirs = socket.socketpair()
child = subprocess.Popen([sys.argv[1]], close_fds=False, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         preexec_fn=lambda: os.dup2(theirs.fileno(), 3))
theirs.close()
ours.settimeout(20)
try:
    header = ours.recv(4, socket.MSG_WAITALL)
    print(ours.recv(struct.unpack(">I", header)[0], socket.MSG_WAITALL).decode() if len(header) == 4 else "nothing")
finally:
    child.kill()
    child.wait()
EOF
}
expect "the installed script helper gets ready" "$(helper_says "$helper" 2>&1)" '{"type":"ready"}'

for icon in "$root"/usr/share/icons/hicolor/*x*/apps/"$app_id".png; do
  folder=${icon#"$root"/usr/share/icons/hicolor/}
  folder=${folder%%/*}
  actual=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8]==b"\x89PNG\r\n\x1a\n" else "not a PNG")' "$icon")
  expect "icon in $folder has that size" "$actual" "$folder"
done

desktop=$root/usr/share/applications/$app_id.desktop
check "desktop-file-validate" desktop-file-validate "$desktop"
key() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
expect "desktop Name" "$(key Name)" "Zembra"
expect "desktop Comment" "$(key Comment)" "A fast, lightweight API client."
expect "desktop Terminal" "$(key Terminal)" "false"
expect "desktop StartupWMClass is the application id" "$(key StartupWMClass)" "$app_id"
check "desktop Categories" grep -qx 'Categories=Development;Network;' "$desktop"
exec_program=$(key Exec | cut -d' ' -f1)
check "desktop Exec names the installed program" test -x "$root/usr/bin/$exec_program"
icon_name=$(key Icon)
check "desktop Icon names an installed icon" test -f "$root/usr/share/icons/hicolor/scalable/apps/$icon_name.svg" \
  -a -f "$root/usr/share/icons/hicolor/256x256/apps/$icon_name.png"

metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
check "appstreamcli validate" appstreamcli validate --no-net "$metainfo"
metadata() {
  python3 - "$metainfo" <<'EOF'
import sys, xml.etree.ElementTree as tree
component = tree.parse(sys.argv[1]).getroot()
release = component.find("releases/release")
print(component.findtext("id"), component.findtext("launchable[@type='desktop-id']"),
      release.get("version") if release is not None else None)
EOF
}
expect "metainfo id, launchable and newest release" "$(metadata 2>&1)" "$app_id $app_id.desktop $version"

# --- cmake --install -----------------------------------------------------------------------------

prefix=$tmp/prefix
check "cmake --install into a prefix" cmake --install "$build" --prefix "$prefix"
expect_files "the prefix holds the same files as the package" "$(files_under "$prefix")" "$(expected_files)"
expect "installed zembra --version" "$(env -u ZEMBRA_DATA_DIR "$prefix/bin/zembra" --version 2>&1)" "Zembra $version"
check "installed desktop entry is valid" desktop-file-validate "$prefix/share/applications/$app_id.desktop"

finish
