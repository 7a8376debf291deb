#!/usr/bin/env bash
# Builds quotafon total and runs its tests in a freshly bootstrapped Debian system of
# a named release, from the commit checked out here (what is committed, not the work
# tree), as a user with sudo would on a new machine.
#
#   tests/distro.sh [--keep] [--new] RELEASE [check|test|deb]    (default: test)
#   ./build.sh distro RELEASE ...                                 (the same)
#
#   --keep   leave the system in build-distro/RELEASE/ afterwards (it is removed otherwise)
#   --new    bootstrap the base system anew instead of taking the one kept from before
#
# Needs root (or sudo) and debootstrap. Everything lives in build-distro/ (QF_DISTRO_DIR):
# RELEASE-base.tar, the bootstrapped base (minbase with git and sudo), kept for later
# runs; RELEASE-apt/, the packages downloaded, kept too; RELEASE/, the system of one
# run, unpacked anew from the base each time; RELEASE.log, the run's output;
# RELEASE-deb/, the package a deb run built and installed there.
# Inside, build.sh installs what it needs with the system's own apt; nothing is
# installed on this machine. The build runs under nice in QF_JOBS jobs (default 6).
# QF_MIRROR names another Debian mirror.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)

keep=0 new=0
while [ $# -gt 0 ]; do
    case "$1" in
    --keep) keep=1; shift ;;
    --new) new=1; shift ;;
    *) break ;;
    esac
done
release=${1:-}
mode=${2:-test}
if [ -z "$release" ] || [ $# -gt 2 ] || ! [[ "$release" =~ ^[a-z]+$ ]] ||
    ! [[ "$mode" =~ ^(check|test|deb)$ ]]; then
    echo "usage: $0 [--keep] [--new] RELEASE [check|test|deb]   (RELEASE: bookworm, trixie, ...)" >&2
    exit 2
fi

if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env=QF_DISTRO_DIR,QF_JOBS,QF_MIRROR "$0" "$@"
fi
if ! command -v debootstrap >/dev/null; then
    echo "debootstrap is missing: install it (apt-get install debootstrap)." >&2
    exit 1
fi

dir=${QF_DISTRO_DIR:-$src/build-distro}
jobs=${QF_JOBS:-6}
mirror=${QF_MIRROR:-http://deb.debian.org/debian}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd -P)
root=$dir/$release
base=$dir/$release-base.tar
cache=$dir/$release-apt
log=$dir/$release.log
commit=$(git -c safe.directory="$src" -C "$src" rev-parse HEAD)

mounts_under() { # the mount points at or below $1, deepest first
    awk -v r="$1" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts | sort -r
}

# Ends what a run left running in the system (a server a test started) and
# unmounts it.
release_system() {
    local pid p
    for p in /proc/[0-9]*; do
        pid=${p#/proc/}
        [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -KILL "$pid" 2>/dev/null
    done
    for p in $(mounts_under "$root"); do
        umount "$p" 2>/dev/null || umount -l "$p"
    done
    if [ -n "$(mounts_under "$root")" ]; then
        echo "still mounted below $root; not removing it" >&2
        return 1
    fi
}

# Also when the run fails or is interrupted.
cleanup() {
    release_system || return 1
    [ "$keep" -eq 1 ] || rm -rf --one-file-system "$root"
}

started=$(date +%s)
: >"$log"
if [ -e "$root" ]; then # an earlier run's system
    release_system
    rm -rf --one-file-system "$root"
fi
if [ "$new" -eq 1 ] || [ ! -f "$base" ]; then
    echo "Bootstrapping $release from $mirror ..."
    boot=$dir/$release-boot
    rm -rf --one-file-system "$boot"
    if ! debootstrap --variant=minbase --include=git,sudo,ca-certificates \
        "$release" "$boot" "$mirror" >>"$log" 2>&1; then
        tail -n 20 "$log"
        echo "debootstrap failed (see $log)" >&2
        exit 1
    fi
    tar -C "$boot" -cf "$base.part" .
    mv "$base.part" "$base"
    rm -rf --one-file-system "$boot"
    echo "Bootstrapped in $(($(date +%s) - started)) s."
fi

trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
mkdir "$root"
tar -C "$root" -xf "$base"

# The release's updates and security fixes, as an installed system has them.
{
    echo "deb $mirror $release main"
    case "$release" in
    sid | unstable) ;;
    *)
        echo "deb $mirror $release-updates main"
        echo "deb http://deb.debian.org/debian-security $release-security main"
        ;;
    esac
} >"$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# No package's service starts inside.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
chroot "$root" useradd --create-home --shell /bin/bash builder
echo 'builder ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/builder"
chmod 440 "$root/etc/sudoers.d/builder"

mount -t proc proc "$root/proc"
mount -t sysfs -o ro sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
mount -t tmpfs -o mode=755 tmpfs "$root/run"
mkdir -p "$cache"
mount --bind "$cache" "$root/var/cache/apt/archives"

# A fresh clone of the commit checked out here.
work=/home/builder/quotafon-total
git init -q "$root$work"
git -c safe.directory="$src" -C "$root$work" fetch -q "$src" HEAD
git -C "$root$work" checkout -q --detach FETCH_HEAD
chroot "$root" chown -R builder:builder "$work"

echo "Running ./build.sh $mode on $release ($(sed -n 's/^PRETTY_NAME="\(.*\)"/\1/p' "$root/etc/os-release"), commit ${commit:0:12}), $jobs jobs; output in $log"
ran=$(date +%s)
status=0
nice -n 10 chroot --userspec=builder:builder "$root" /usr/bin/env -i \
    HOME=/home/builder USER=builder LOGNAME=builder LANG=C.UTF-8 \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin QF_JOBS="$jobs" \
    bash -c "cd $work && ./build.sh $mode" </dev/null >>"$log" 2>&1 &
wait $! || status=$? # in the background, so that a signal reaches the traps at once
took=$(($(date +%s) - ran))
tail -n 25 "$log"
if [ "$mode" = deb ] && [ "$status" -eq 0 ]; then
    # The package installs on the system it was built for, with what it depends on.
    deb=$(cd "$root$work/build-deb" && ls ./*.deb)
    if chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "$work/build-deb/$deb" >>"$log" 2>&1 </dev/null && chroot "$root" test -x /usr/bin/quotafon-total; then
        mkdir -p "$dir/$release-deb"
        cp "$root$work/build-deb/$deb" "$dir/$release-deb/"
        echo "The package installs on $release; it is in $dir/$release-deb/."
    else
        tail -n 20 "$log"
        echo "The package does not install on $release." >&2
        status=1
    fi
fi
if [ "$status" -eq 0 ]; then
    echo "$release: ./build.sh $mode passed in $took s ($(($(date +%s) - started)) s in all)."
else
    echo "$release: ./build.sh $mode FAILED (exit $status) after $took s; the whole output is in $log" >&2
fi
exit "$status"
