#!/usr/bin/env bash
# Saves an image on a real exFAT volume, mounted through FUSE, as a
# handheld's SD card is: with a backup, without one, and with the backup
# folder on the card itself (refused, leaving nothing behind).
# Usage: exfat_save.sh TARNWICK_CLI SEED_IMAGE
# Skipped (77) where the machine cannot mount one: not root, no /dev/fuse,
# no loop devices, or Debian's exfat-fuse and exfatprogs missing.
set -uo pipefail
cli="$1"
seed="$2"
skip() { echo "skipped: $1"; exit 77; }
[ "$(id -u)" = 0 ] || skip "mounting a volume needs root"
[ -e /dev/fuse ] || skip "this machine has no /dev/fuse"
for tool in mkfs.exfat mount.exfat-fuse losetup fusermount; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is missing (apt-get install exfat-fuse exfatprogs)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-exfat.XXXXXX")
loop=""
cleanup() {
    mountpoint -q "$work/card" && { fusermount -u "$work/card" 2>/dev/null || umount "$work/card"; }
    [ -n "$loop" ] && losetup -d "$loop"
    rm -rf "$work"
}
trap cleanup EXIT
truncate -s 16M "$work/card.img"
mkfs.exfat "$work/card.img" >/dev/null || skip "mkfs.exfat failed"
loop=$(losetup -f --show "$work/card.img" 2>/dev/null) || skip "no free loop device"
mkdir "$work/card" "$work/state"
mount.exfat-fuse "$loop" "$work/card" >/dev/null 2>&1 || skip "the exFAT volume could not be mounted"

fail=0
check() { # what, wanted, got
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1: got $3, wanted $2"
        fail=1
    fi
}
image="$work/card/g.sav"
cp "$seed" "$image"
before=$("$cli" list "$image" | wc -l)

XDG_STATE_HOME="$work/state" "$cli" delete "$image" 1 >/dev/null
check "a save with its backup" 0 $?
XDG_STATE_HOME="$work/state" "$cli" delete --no-backup "$image" 1 >/dev/null
check "a save without a backup" 0 $?
after=$("$cli" list "$image" | wc -l)
check "the entries left" $((before - 2)) "$after"
backups=$(XDG_STATE_HOME="$work/state" "$cli" backups "$image" | grep -c '^1 ')
check "the backup kept" 1 "$backups"

# Every folder on the card is open to all, so a backup folder there is refused.
XDG_STATE_HOME="$work/card/state" "$cli" delete "$image" 1 2>"$work/err" >/dev/null
check "a save with its backup folder on the card" 3 $?
grep -q "other users may write to a folder above it" "$work/err" || { echo "FAIL: $(cat "$work/err")"; fail=1; }
[ ! -e "$work/card/state" ] || { echo "FAIL: the refused backup folder left $(find "$work/card/state")"; fail=1; }
leftover=$(find "$work/card" -name '.*tarnwick-*')
[ -z "$leftover" ] || { echo "FAIL: left behind: $leftover"; fail=1; }
exit $fail
