#!/usr/bin/env bash
# Builds quotafon total and starts it (./build.sh run) or runs every test (./build.sh test).
#   ./build.sh check   the normal build and its tests only, for daily work
#   ./build.sh deb     the Debian package, in build-deb/
#   ./build.sh windows the program for Windows, its tests under Wine and its
#                      installer, in build-windows/ (Qt for Windows is built once
#                      into ~/.cache/quotafon-total)
# Installs the Debian packages it needs when they are missing.
# Each build type has its own folder: build-test (RelWithDebInfo, also what run starts),
# build-asan, build-fuzz, build-deb (Release).
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-run}
jobs=$(nproc)

# fonts-liberation2: the dialogs are laid out for Arial's widths, which Liberation Sans has.
build_packages=(cmake g++ make qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-translations-l10n libgl-dev fonts-liberation2)
test_packages=(xvfb xdotool dbus at-spi2-core python3-pyatspi)
sanitizer_packages=(clang libclang-rt-14-dev)
# cpack's dependency detection runs dpkg-shlibdeps and file.
deb_packages=(dpkg-dev file)
# The Windows build: mingw-w64 (posix threads), Qt's host tools, Wine, NSIS;
# dpkg-dev unpacks Qt's Debian sources, libwine-dev has the tablet headers.
windows_packages=(cmake ninja-build qt6-base-dev-tools qt6-translations-l10n python3 dpkg-dev patch
                  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
                  mingw-w64-x86-64-dev libwine-dev wine wine64 nsis xvfb xauth xdotool locales)

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    # sudo drops DEBIAN_FRONTEND unless it is passed through env; apt and dpkg stay
    # quiet unless they fail.
    local log
    log=$(mktemp)
    if ! { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq update &&
           "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=120 \
               install --no-install-recommends "${missing[@]}"; } >"$log" 2>&1 </dev/null; then
        cat "$log"
        rm -f "$log"
        echo "Installing the packages failed (see above)." >&2
        exit 1
    fi
    rm -f "$log"
}

configure_and_build() { # dir, extra cmake args...
    local dir=$1; shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

# Qt aborts when it finds no display; say so in one line instead.
display_reachable() {
    case "${QT_QPA_PLATFORM:-}" in
    '' | xcb* | wayland*) ;;
    *) return 0 ;; # a platform chosen by hand (offscreen, vnc, ...)
    esac
    if [ -n "${WAYLAND_DISPLAY:-}" ]; then
        local sock=$WAYLAND_DISPLAY
        [ "${sock#/}" != "$sock" ] || sock=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$sock
        [ -S "$sock" ] && return 0
    fi
    [ -n "${DISPLAY:-}" ] || return 1
    case "$DISPLAY" in
    :*) local n=${DISPLAY#:}; [ -S "/tmp/.X11-unix/X${n%%.*}" ] ;;
    *) return 0 ;; # a display over the network (ssh -X) cannot be checked from here
    esac
}

normal_build_and_tests() {
    configure_and_build build-test
    ctest --test-dir build-test --output-on-failure -j "$jobs"
}

case "$mode" in
run)
    install_missing "${build_packages[@]}"
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build-test -j "$jobs" --target quotafon-total
    if ! display_reachable; then
        echo "No display reachable (DISPLAY=${DISPLAY:-unset}): the program needs a desktop session; it is built as build-test/quotafon-total." >&2
        exit 1
    fi
    exec ./build-test/quotafon-total
    ;;
check)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    export QT_QPA_PLATFORM=offscreen
    normal_build_and_tests
    ;;
test)
    install_missing "${build_packages[@]}" "${test_packages[@]}" "${sanitizer_packages[@]}"
    export QT_QPA_PLATFORM=offscreen
    # Any report of UndefinedBehaviorSanitizer fails the run.
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

    # The call-list import under libFuzzer, briefly, from the test fixtures and the example.
    cmake -S . -B build-fuzz -DQF_FUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER=clang++ >/dev/null
    cmake --build build-fuzz -j "$jobs" --target fuzz_calllist fuzz_ubsan_probe
    corpus=$(mktemp -d)
    printf '!' >"$corpus.probe"
    if ./build-fuzz/fuzz/fuzz_ubsan_probe "$corpus.probe" >"$corpus.log" 2>&1; then
        echo "undefined behaviour would not stop the fuzz run"
        exit 1
    fi
    rm -f "$corpus.probe"
    # Leaks are looked for at the end only: Qt's lasting caches would make every input look leaky.
    if ! ./build-fuzz/fuzz/fuzz_calllist -max_total_time=60 -max_len=8192 -timeout=10 -detect_leaks=0 -print_final_stats=1 \
        -artifact_prefix="$corpus/" "$corpus" tests/data examples >"$corpus.log" 2>&1; then
        tail -n 40 "$corpus.log"
        echo "fuzzing found a fault; the input is in $corpus"
        exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units)' "$corpus.log"
    rm -rf "$corpus" "$corpus.log"

    # Every test again under AddressSanitizer and UndefinedBehaviorSanitizer.
    configure_and_build build-asan -DQF_SANITIZE=ON
    ctest --test-dir build-asan --output-on-failure -j "$jobs"

    # The normal build, with the real-display test, last.
    normal_build_and_tests
    ;;
deb)
    install_missing "${build_packages[@]}" "${deb_packages[@]}"
    cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build build-deb -j "$jobs"
    rm -f build-deb/*.deb # one package in the folder, the one just built
    if ! out=$(cd build-deb && cpack -G DEB 2>&1); then
        echo "$out" >&2
        exit 1
    fi
    deb=$(ls build-deb/*.deb)
    if [ "$(id -u)" -eq 0 ]; then
        echo "Built $deb; install it with: apt-get install ./$deb"
    else
        echo "Built $deb; install it with: sudo apt-get install ./$deb"
    fi
    ;;
windows)
    # Qt for Windows from the cache (or built once), the program and its tests
    # for Windows, the tests under Wine, and the installer.
    install_missing "${windows_packages[@]}"
    qt_prefix=$(QF_JOBS=$jobs packaging/windows/build-qt.sh)
    "$qt_prefix/bin/qt-cmake" -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build-windows -j "$jobs"
    ./packaging/windows/test-windows.sh build-windows
    ;;
*)
    echo "usage: $0 [run|check|test|deb|windows]" >&2
    exit 2
    ;;
esac
