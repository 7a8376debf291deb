#!/usr/bin/env bash
# Runs the Windows build's tests under Wine (in the build's own Wine prefix,
# made on first use) and assembles the folder that runs as it is:
#   packaging/windows/test-windows.sh <build folder>
# Exits non-zero when a test fails.
set -euo pipefail
build=${1:?usage: $0 <build folder>}
[ -x "$build/wine-run.sh" ] || { echo "$build has no wine-run.sh: not a Windows build with Wine found" >&2; exit 1; }
export WINEPREFIX=$build/wineprefix
# The prefix once, before the tests run side by side.
"$build/wine-run.sh" cmd.exe /c exit >/dev/null 2>&1 || true
status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 || status=$?
cmake --build "$build" --target windows_folder >/dev/null || status=1
wineserver -k 2>/dev/null || true
exit $status
