#!/usr/bin/env bash
# Builds quotafon total and starts it (./build.sh run) or runs every test (./build.sh test).
#   ./build.sh check   the normal build and its tests only, for daily work
#   ./build.sh deb     the Debian package, in build-deb/
#   ./build.sh distro RELEASE [check|test|deb]   the same in a fresh Debian system of that
#                      release (bookworm, trixie, ...), from the commit checked out: tests/distro.sh
#   ./build.sh windows the program for Windows, its tests under Wine and its
#                      installer, in build-windows/ (Qt for Windows is built once
#                      into ~/.cache/quotafon-total)
# Installs the Debian packages it needs when they are missing.
# Each build type is a preset of CMakePresets.json with a folder of its own: build-test
# (RelWithDebInfo, also what run starts), build-asan, build-fuzz, build-deb (Release).
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-run}
# QF_JOBS: fewer parallel jobs on a shared machine.
jobs=${QF_JOBS:-$(nproc)}

# fonts-liberation2: the dialogs are laid out for Arial's widths, which Liberation Sans has
# (Debian 13 has Liberation 2 in fonts-liberation). A|B: either will do, A is installed.
build_packages=(cmake g++ make qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-translations-l10n libgl-dev
    'fonts-liberation2|fonts-liberation')
test_packages=(xvfb xdotool dbus at-spi2-core python3-pyatspi poppler-utils)
# With the runtime of the clang installed (libFuzzer, the sanitizers), libclang-rt-N-dev.
sanitizer_packages=(clang)
# cpack's dependency detection runs dpkg-shlibdeps and file.
deb_packages=(dpkg-dev file)
# The Windows build: mingw-w64 (posix threads), Qt's host tools, Wine, NSIS;
# dpkg-dev unpacks Qt's Debian sources, libwine-dev has the tablet headers.
windows_packages=(cmake ninja-build qt6-base-dev-tools qt6-translations-l10n python3 dpkg-dev patch
                  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
                  mingw-w64-x86-64-dev libwine-dev wine wine64 nsis xvfb xauth xdotool locales)

# Every package installed, and every name one of them provides (Debian 13's
# qt6-base-dev provides libqt6opengl6-dev).
installed_names() {
    dpkg-query -W -f='${db:Status-Abbrev}|${Package}|${Provides}\n' 2>/dev/null |
        awk -F'|' '$1 ~ /^ii/ { print $2; n = split($3, p, /, */); for (i = 1; i <= n; i++) { sub(/ .*/, "", p[i]); print p[i] } }'
}

install_missing() {
    local missing=() installed p alt
    installed=$(installed_names)
    for p in "$@"; do
        for alt in ${p//|/ }; do
            grep -qxF "$alt" <<<"$installed" && continue 2
        done
        missing+=("${p%%|*}")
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

configure_and_build() { # preset: configures and builds its folder, build-PRESET
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j "$jobs"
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
    configure_and_build test
    ctest --preset test -j "$jobs"
}

case "$mode" in
run)
    install_missing "${build_packages[@]}"
    cmake --preset test >/dev/null
    cmake --build --preset run -j "$jobs"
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
    clang_version=$(clang -dumpversion)
    install_missing "libclang-rt-${clang_version%%.*}-dev"
    export QT_QPA_PLATFORM=offscreen
    # Any report of UndefinedBehaviorSanitizer fails the run.
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

    # The call-list import under libFuzzer, briefly, from the test fixtures and the
    # example: the fuzz build's test labelled fuzz (fuzz/fuzz_run.sh), quiet unless it fails.
    configure_and_build fuzz
    if ! out=$(ctest --preset fuzz 2>&1); then
        echo "$out"
        exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units)' build-fuzz/fuzz/fuzz_calllist.log

    # Every test again under AddressSanitizer and UndefinedBehaviorSanitizer.
    configure_and_build asan
    ctest --preset asan -j "$jobs"

    # The normal build, with the real-display test, last.
    normal_build_and_tests
    ;;
deb)
    install_missing "${build_packages[@]}" "${deb_packages[@]}"
    configure_and_build deb
    rm -f build-deb/*.deb # one package in the folder, the one just built
    if ! out=$(cpack --preset deb 2>&1); then
        echo "$out" >&2
        exit 1
    fi
    deb=$(ls build-deb/*.deb)
    # It depends on the libraries of the system it was built on.
    release=$(. /etc/os-release && echo "${PRETTY_NAME:-this system}")
    if [ "$(id -u)" -eq 0 ]; then
        echo "Built $deb, for $release; install it with: apt-get install ./$deb"
    else
        echo "Built $deb, for $release; install it with: sudo apt-get install ./$deb"
    fi
    ;;
distro)
    shift
    exec tests/distro.sh "$@"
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
    echo "usage: $0 [run|check|test|deb|windows|distro RELEASE]" >&2
    exit 2
    ;;
esac
