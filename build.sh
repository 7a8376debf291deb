#!/usr/bin/env bash
# Builds quotafon total and starts it (./build.sh run) or runs every test (./build.sh test).
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-run}
jobs=$(nproc)

runtime_packages=(cmake g++ make qt6-base-dev qt6-translations-l10n libgl-dev)
test_packages=(xvfb xauth xdotool dbus dbus-x11 at-spi2-core python3-pyatspi clang libclang-rt-14-dev)

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure_and_build() { # dir, extra cmake args...
    local dir=$1; shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

case "$mode" in
run)
    install_missing "${runtime_packages[@]}"
    configure_and_build build -DBUILD_TESTING=OFF
    exec ./build/quotafon-total
    ;;
test)
    install_missing "${runtime_packages[@]}" "${test_packages[@]}"
    configure_and_build build-test
    QT_QPA_PLATFORM=offscreen ctest --test-dir build-test --output-on-failure -j "$jobs"
    ;;
*)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac
