#!/usr/bin/env bash
# The Windows installer under Wine, on an X display of its own (xvfb-run):
#   packaging/windows/test-installer.sh <build folder> <installer.exe> <call list>
# Installs silently into the build's Wine prefix, checks the program, its
# Start menu entry and its "Open with" entry, starts the installed program with
# the call list on its command line and waits for the period's window (whose
# caption names the period: the list was imported), then uninstalls silently
# and checks that the folder, the entry and the registry keys are gone.
set -euo pipefail
build=$(cd "${1:?usage: $0 <build folder> <installer.exe> <call list>}" && pwd)
installer=$(realpath "${2:?}")
calls=$(realpath "${3:?}")
: "${DISPLAY:?needs an X display (run it under xvfb-run)}"
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export LOCPATH=$build/locale LANG=de_DE.UTF-8
unset LC_ALL
# A Wine started before without a display (the tests run offscreen) would
# leave this one's windows nowhere: end it, so that this run starts its own.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
fail() { echo "test-installer.sh: $*" >&2; exit 1; }
winpath() { winepath -w "$1" 2>/dev/null; }

# Where it installs by default, a folder name with a blank as most have (Wine
# quotes an argument with a blank, and NSIS takes /D= only unquoted).
installed="$WINEPREFIX/drive_c/Program Files/quotafon total"
# What an earlier run left goes first: the installer would offer to uninstall
# it, and stop with a message when its uninstaller is gone.
if [ -f "$installed/Uninstall.exe" ]; then
    wine "$installed/Uninstall.exe" /S >/dev/null 2>&1 || true
    for _ in $(seq 1 60); do
        [ -e "$installed" ] || break
        sleep 1
    done
fi
wine reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\quotafon total' /f >/dev/null 2>&1 || true
rm -rf "$installed"
wine "$installer" /S || fail "the silent installation failed"
for f in quotafon-total.exe Uninstall.exe libqf_verlauf.dll Qt6Core.dll plugins/platforms/qwindows.dll translations/qtbase_de.qm LICENSE.txt; do
    [ -f "$installed/$f" ] || fail "$f was not installed"
done
shortcut=$(find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/quotafon total/quotafon total.lnk' -print -quit)
[ -n "$shortcut" ] || fail "no Start menu entry"
wine reg query 'HKCR\Applications\quotafon-total.exe\shell\open\command' 2>/dev/null | grep -qi 'quotafon-total.exe" "%1"' ||
    fail "no \"Open with\" entry"

# The installed program, with the call list as "Open with" passes it.
wine "$installed/quotafon-total.exe" -platform windows "$(winpath "$calls")" >/dev/null 2>&1 &
program=$!
imported=
for _ in $(seq 1 60); do
    if xdotool search --name 'Abrechnungszeitraum von [0-9]' >/dev/null 2>&1; then
        imported=yes
        break
    fi
    kill -0 $program 2>/dev/null || break
    sleep 1
done
if [ -z "$imported" ]; then
    # What the screen showed, for whoever looks into it.
    import -window root "$build/installer-test.png" 2>/dev/null || true
    echo "Windows on the screen:" >&2
    xdotool search --name . getwindowname %@ >&2 2>/dev/null || true
fi
wine taskkill /F /IM quotafon-total.exe >/dev/null 2>&1 || true
wait $program 2>/dev/null || true
[ -n "$imported" ] || fail "the installed program showed no period's window for $calls (screen: $build/installer-test.png)"

wine "$installed/Uninstall.exe" /S || fail "the silent uninstallation failed"
# The uninstaller copies itself away and runs from there: wait for it.
for _ in $(seq 1 60); do
    [ -e "$installed" ] || break
    sleep 1
done
[ ! -e "$installed" ] || fail "the program's folder is left after uninstalling: $(ls -A "$installed")"
[ ! -e "$shortcut" ] || fail "the Start menu entry is left after uninstalling"
if wine reg query 'HKCR\Applications\quotafon-total.exe' >/dev/null 2>&1; then
    fail "the \"Open with\" entry is left after uninstalling"
fi
echo "The installer installed, the installed program imported $(basename "$calls"), and the uninstaller removed it."
