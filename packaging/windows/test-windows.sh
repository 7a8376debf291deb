#!/usr/bin/env bash
# Runs the Windows build's tests under Wine (in the build's own Wine prefix,
# made on first use), assembles the folder that runs as it is, builds the
# installer and tests it under Wine on a display of its own:
#   packaging/windows/test-windows.sh <build folder>
# Exits non-zero when a test fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: $0 <build folder>}" && pwd)
[ -x "$build/wine-run.sh" ] || { echo "$build has no wine-run.sh: not a Windows build with Wine found" >&2; exit 1; }
export WINEPREFIX=$build/wineprefix
# The prefix once, before the tests run side by side.
"$build/wine-run.sh" cmd.exe /c exit >/dev/null 2>&1 || true
status=0
# A test program that fails under Wine gets one more run: on a loaded machine
# Wine now and then loses a program in its first run of a fresh prefix, with
# no report at all. A test that fails twice fails the leg.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 --repeat until-pass:2 || status=$?
cmake --build "$build" --target windows_folder >/dev/null || status=1

# The installer: the same folder, packed by NSIS.
rm -f "$build"/quotafon-total-*-win64.exe
if (cd "$build" && cpack -G NSIS >cpack.log 2>&1); then
    installer=$(ls "$build"/quotafon-total-*-win64.exe)
    echo "Installer: $installer ($(du -h "$installer" | cut -f1))"
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$here/test-installer.sh" "$build" "$installer" "$here/../../examples/Gespraeche_Oktober_2004.TXT" || status=1
else
    cat "$build/cpack.log" >&2
    echo "test-windows.sh: cpack -G NSIS failed" >&2
    status=1
fi
wineserver -k 2>/dev/null || true
exit $status
