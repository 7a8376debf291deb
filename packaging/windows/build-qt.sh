#!/usr/bin/env bash
# Builds Qt 6.4.2 (qtbase and qtcharts) for 64-bit Windows from Debian's own
# source packages with mingw-w64, and prints the folder it is installed in.
#
# The folder is kept in a cache outside the checkout, named by a hash of the
# recipe (this script, its patches and headers, the toolchain file, the Debian
# source versions and the compilers' versions): a machine that built the same
# recipe once takes it from there.
#   QF_QT_CACHE   the cache folder (default ${XDG_CACHE_HOME:-~/.cache}/quotafon-total)
#   QF_JOBS       parallel compile jobs (default: the number of cores)
# Needs the Debian packages that build.sh's windows mode installs. Progress goes
# to stderr, the prefix alone to stdout.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)

qtbase_version=6.4.2+dfsg-10
qtcharts_version=6.4.2-3
# Debian's patches that apply to a Windows build; cross.patch (Debian's own
# cross-building of Linux packages) and force_shared_libzstd (zstd is off) do not.
debian_patches=(
    cve-2023-32762.diff
    cve-2023-32763.diff
    cve-2023-33285.diff
    upstream_Add-HPPA-detection.patch
    upstream_Add-M68k-detection.patch
    cve-2023-24607.patch
    remove_privacy_breaches.diff
    build_path_embedded_qtbuildinternalsextra_cmake.patch
)
# What the program uses: Widgets, Charts, print support and Test; Qt's own copies
# of its third-party libraries, since Debian has none of them for Windows.
qtbase_options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_TESTS=OFF
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF -DFEATURE_system_md4c=OFF
    -DFEATURE_system_textmarkdownreader=OFF
    -DFEATURE_dbus=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_vulkan=OFF
    -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_zstd=OFF -DFEATURE_pkg_config=OFF
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_opengl_dynamic=OFF -DFEATURE_dynamicgl=OFF
    -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_printsupport=ON -DFEATURE_testlib=ON
)

jobs=${QF_JOBS:-$(nproc)}
cache=${QF_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quotafon-total}

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres cmake ninja apt-get dpkg-source patch; do
    command -v "$tool" >/dev/null || { echo "build-qt.sh: $tool is missing (./build.sh windows installs what is needed)" >&2; exit 1; }
done
for header in /usr/include/wine/wine/windows/wintab.h /usr/lib/qt6/libexec/moc; do
    [ -e "$header" ] || { echo "build-qt.sh: $header is missing (libwine-dev, qt6-base-dev-tools)" >&2; exit 1; }
done

recipe_hash=$({
    cd "$top"
    for f in packaging/windows/build-qt.sh cmake/mingw-w64.cmake packaging/windows/qt-patches/* packaging/windows/wintab/*; do
        echo "== $f"
        cat "$f"
    done
    x86_64-w64-mingw32-g++-posix --version | head -n 1
    dpkg-query -W -f='${Version}\n' qt6-base-dev-tools
} | sha256sum | cut -c1-16)
prefix=$cache/qt-mingw-$recipe_hash

if [ -f "$prefix/.complete" ]; then
    echo "Qt for Windows from the cache: $prefix" >&2
    echo "$prefix"
    exit 0
fi

mkdir -p "$cache"
exec 9>"$prefix.lock"
flock 9
if [ -f "$prefix/.complete" ]; then # built meanwhile by another run
    echo "$prefix"
    exit 0
fi

work=$prefix.work
log=$work/build.log
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/parts" "$work/apt/lists/partial" "$work/src"
echo "Building Qt for Windows into $prefix (log: $log)" >&2
start=$(date +%s)
fail() {
    tail -n 60 "$log" >&2
    echo "build-qt.sh: $1 failed; the log is $log" >&2
    exit 1
}

# Debian's source packages, with an apt configuration of this build's own: the
# deb-src lines of the archives the system's deb lines name, in the work folder,
# gone with it, and the system's apt lists left as they are.
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -n '/^Types:.*\bdeb\b/,/^$/p' "$f" | sed 's/^Types:.*/Types: deb-src/' >>"$work/apt/parts/debian-src.sources"
    echo >>"$work/apt/parts/debian-src.sources"
done
if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$work/apt/parts/debian-src.list" || true
fi
apt_options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/apt/parts"
             -o Dir::State::Lists="$work/apt/lists" -o APT::Sandbox::User=root)
{
    apt-get -q "${apt_options[@]}" update &&
    (cd "$work/src" && apt-get -q "${apt_options[@]}" source --download-only \
        "qt6-base=$qtbase_version" "qt6-charts=$qtcharts_version")
} >"$log" 2>&1 || fail "fetching Debian's Qt sources"
rm -rf "$work/apt"

# apt checked the files against the archive's signed index.
(cd "$work/src" &&
    dpkg-source --no-check --skip-patches -x "qt6-base_$qtbase_version.dsc" qtbase &&
    dpkg-source --no-check --skip-patches -x "qt6-charts_$qtcharts_version.dsc" qtcharts) >>"$log" 2>&1 ||
    fail "unpacking the sources"
(
    cd "$work/src/qtbase"
    for p in "${debian_patches[@]}"; do
        echo "patch $p"
        patch -p1 --no-backup-if-mismatch <"debian/patches/$p"
    done
    for p in "$here"/qt-patches/*.patch; do
        echo "patch $(basename "$p")"
        patch -p1 --no-backup-if-mismatch <"$p"
    done
    mkdir -p src/3rdparty/wintab
    cp "$here"/wintab/*.h src/3rdparty/wintab/
) >>"$log" 2>&1 || fail "patching qtbase"

# The toolchain file goes with the installed Qt: its qt-cmake names it.
mkdir -p "$prefix/share/quotafon-total"
cp "$top/cmake/mingw-w64.cmake" "$prefix/share/quotafon-total/mingw-w64.cmake"

{
    cmake -S "$work/src/qtbase" -B "$work/build-qtbase" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/share/quotafon-total/mingw-w64.cmake" \
        -DCMAKE_INSTALL_PREFIX="$prefix" "${qtbase_options[@]}" &&
    nice cmake --build "$work/build-qtbase" --parallel "$jobs" &&
    cmake --install "$work/build-qtbase"
} >>"$log" 2>&1 || fail "building qtbase"
{
    "$prefix/bin/qt-cmake" -S "$work/src/qtcharts" -B "$work/build-qtcharts" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF &&
    nice cmake --build "$work/build-qtcharts" --parallel "$jobs" &&
    cmake --install "$work/build-qtcharts"
} >>"$log" 2>&1 || fail "building qtcharts"

cp "$log" "$prefix/share/quotafon-total/build.log"
rm -rf "$work"
echo "$recipe_hash built in $(($(date +%s) - start)) s" >"$prefix/.complete"
rm -f "$prefix.lock"
echo "Qt for Windows built in $(($(date +%s) - start)) s: $prefix" >&2
echo "$prefix"
