#!/usr/bin/env bash
# Builds quotafon total and starts it (./build.sh run) or runs every test (./build.sh test).
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-run}
jobs=$(nproc)

runtime_packages=(cmake g++ make qt6-base-dev qt6-translations-l10n libgl-dev)
test_packages=(xvfb xdotool dbus at-spi2-core python3-pyatspi clang libclang-rt-14-dev)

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
    export QT_QPA_PLATFORM=offscreen

    # The call-list import under libFuzzer, briefly, from the seed corpus.
    cmake -S . -B build-fuzz -DQF_FUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER=clang++ >/dev/null
    cmake --build build-fuzz -j "$jobs" --target fuzz_calllist
    corpus=$(mktemp -d)
    if ! ./build-fuzz/fuzz/fuzz_calllist -max_total_time=60 -max_len=8192 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$corpus/" "$corpus" fuzz/seeds >"$corpus.log" 2>&1; then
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
    configure_and_build build-test
    ctest --test-dir build-test --output-on-failure -j "$jobs"
    ;;
*)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac
