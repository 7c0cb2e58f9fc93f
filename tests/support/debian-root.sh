# A throwaway Debian root, for the checks that need a machine of their own
# (sourced by the package check and the fresh-machine check):
#   debian_root KEEP_DIR ROOT    make ROOT, with /proc mounted and apt's lists
#                                fresh; 1 with $debian_root_skipped saying why
#                                when this machine cannot (no root, no
#                                debootstrap, no chroot, no mirror)
#   debian_root_release ROOT     unmount whatever is mounted below ROOT, then
#                                remove it (left in place, with a line, when an
#                                unmount fails)
# ROOT is a minbase debootstrap of this machine's suite from its own mirror.
# The first run keeps the pristine root as a tar in KEEP_DIR, so only it waits
# for debootstrap.
debian_root_skipped=""

debian_root() {
  local keep=$1 root=$2 suite mirror pristine log
  if [ "$(id -u)" -ne 0 ]; then debian_root_skipped="a Debian root needs root (debootstrap, chroot)"; return 1; fi
  if ! command -v debootstrap >/dev/null; then debian_root_skipped="debootstrap is not installed"; return 1; fi
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk '$1 == "deb" && $2 !~ /security/ {print $2; exit}')
  if [ -z "$mirror" ]; then
    mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
      awk '$1 == "URIs:" && $2 !~ /security/ {print $2; exit}')
  fi
  if [ -z "$suite" ] || [ -z "$mirror" ]; then
    debian_root_skipped="no Debian suite or mirror found in /etc/os-release and apt's sources"; return 1
  fi
  pristine=$keep/deb-test-root-$suite.tar
  log=$root.log
  mkdir -p "$root"
  if [ ! -f "$pristine" ]; then
    echo "debootstrap $suite from $mirror (once; kept as $pristine)"
    if ! debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$log" 2>&1; then
      tail -5 "$log"; debian_root_skipped="debootstrap could not make a $suite root here (log above)"; return 1
    fi
    tar -C "$root" -cf "$pristine.tmp" . && mv "$pristine.tmp" "$pristine"
  else
    tar -C "$root" -xf "$pristine"
  fi
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null
  if ! chroot "$root" true 2>/dev/null; then debian_root_skipped="chroot is not allowed here"; return 1; fi
  mount -t proc proc "$root/proc" 2>/dev/null
  if ! chroot "$root" env LC_ALL=C apt-get update -qq >"$log" 2>&1; then
    tail -3 "$log"; debian_root_skipped="the Debian root cannot reach $mirror"; return 1
  fi
}

debian_root_release() {
  local root=$1 point
  [ -d "$root" ] || return 0
  # Deepest first, so that /dev/pts goes before /dev.
  for point in $(awk -v r="$root/" 'index($2 "/", r) == 1 {print $2}' /proc/mounts | sort -r); do
    umount "$point" 2>/dev/null || umount -l "$point" 2>/dev/null ||
      { echo "left $root behind: $point is still mounted"; return 1; }
  done
  rm -rf --one-file-system "$root" "$root.log"
}
