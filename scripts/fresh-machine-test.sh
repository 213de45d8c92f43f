#!/usr/bin/env bash
# The README's main job on a fresh Debian 12: a minimal system (debootstrap's minbase, made once
# and kept as a tarball in ~/.cache/zqrp-fresh), the project's tracked files copied into it, and
# scripts/run.sh run there as root, exactly as the README says. It must install what it needs
# and print the sample receipts. The host's package and compiler caches are lent to it, so that
# a second run downloads and compiles little; nothing else of the host is visible.
#   scripts/fresh-machine-test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
if [ "$(id -u)" -ne 0 ]; then
  echo "scripts/fresh-machine-test.sh: needs root (debootstrap, chroot, mount)" >&2
  exit 2
fi
cache=${ZQRP_FRESH_CACHE:-$HOME/.cache/zqrp-fresh}
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null |
  head -n 1)
mirror=${mirror:-http://deb.debian.org/debian}
base=$cache/bookworm-minbase.tar
mkdir -p "$cache" /var/cache/apt/archives "$cache/ccache"
if [ ! -f "$base" ]; then
  echo "Making a minimal Debian 12 (once): $base"
  made=$(mktemp -d /var/tmp/zqrp-base.XXXXXX)
  debootstrap --variant=minbase bookworm "$made" "$mirror" > "$cache/debootstrap.log"
  tar -C "$made" -cf "$base.part" .
  rm -rf "$made"
  mv "$base.part" "$base"
fi
root=$(mktemp -d /var/tmp/zqrp-fresh.XXXXXX)
mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
  # The host's /dev and caches are mounted inside: the tree is removed only once none is.
  if grep -q " $root/" /proc/mounts; then
    echo "scripts/fresh-machine-test.sh: $root is left in place: something is still mounted in it" >&2
  else
    rm -rf --one-file-system "$root"
  fi
}
trap cleanup EXIT
bind() {
  mkdir -p "$root$2"
  mount --bind "$1" "$root$2"
  mounted+=("$root$2")
}
tar -C "$root" -xf "$base"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The archive with its updates, as the host has it.
rm -f "$root/etc/apt/sources.list"
mkdir -p "$root/etc/apt/sources.list.d"
cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/"
mkdir -p "$root/proc"
mount -t proc proc "$root/proc"
mounted+=("$root/proc")
bind /dev /dev
bind /var/cache/apt/archives /var/cache/apt/archives
bind "$cache/ccache" /root/.cache/ccache
mkdir -p "$root/src"
git -C "$source" ls-files -z | tar -C "$source" --null -T - -cf - | tar -C "$root/src" -xf -
log=$cache/run.log
echo "The main job in a fresh Debian 12 (log: $log)"
if ! chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root LANG=C.UTF-8 bash -c 'cd /src && scripts/run.sh' > "$log" 2>&1; then
  tail -n 40 "$log"
  echo "FAILED: scripts/run.sh in a fresh Debian 12" >&2
  exit 1
fi
# Every call answered, and the printer printed both receipts and the drawer pulse.
status=0
for call in OPEN PRINTFR PRINTNFR OPENDR CLOSE; do
  grep -qx "== $call: status 0" "$log" || { echo "no success of $call" >&2; status=1; }
done
for job in 2 3 4; do
  [ -s "$root/src/out/demo/job-$job.bin" ] || { echo "no job $job printed" >&2; status=1; }
done
grep -q "TOTALE" "$root/src/out/demo/job-2.txt" || { echo "the fiscal receipt has no total" >&2; status=1; }
[ $status = 0 ] || { tail -n 40 "$log"; exit 1; }
echo "The main job printed its receipts on a fresh Debian 12"
