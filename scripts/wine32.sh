#!/usr/bin/env bash
# 32-bit Wine, which runs the 32-bit (i686) build: Debian's wine32:i386.
#
#   scripts/wine32.sh check     exit 0 when this machine runs 32-bit programs
#                               and 32-bit Wine is installed; otherwise says
#                               why on standard output and exits 1
#   scripts/wine32.sh install   installs wine32:i386 when it is missing and
#                               the machine can run 32-bit programs (adds the
#                               i386 architecture to dpkg first); exit 0 when
#                               32-bit Wine is there afterwards, 1 (with the
#                               reason on standard output) when the machine
#                               cannot run 32-bit programs, 2 when the
#                               install failed
#   scripts/wine32.sh loader    prints the 32-bit loader's path
#
# Whether the kernel runs 32-bit programs is asked of the kernel itself: a
# 96-byte 32-bit Linux program that only exits with status 42 is started
# (a kernel without 32-bit support refuses it). Installed here rather than
# in deps.sh's list, whose every change rebuilds the dependency cache.
# Runs as root, or as a user with sudo for the install.
set -uo pipefail

LOADER=${QLC_WINE32:-/usr/lib/wine/wine}

# Why 32-bit programs cannot run here (empty when they can).
cannot_run_why() {
  local arch dir status
  arch=$(dpkg --print-architecture 2>/dev/null)
  case $arch in
    amd64|i386) ;;
    *) echo "this is a ${arch:-non-Debian} machine; 32-bit x86 programs need amd64 or i386"; return ;;
  esac
  dir=$(mktemp -d) || { echo "no temporary folder for the 32-bit check"; return; }
  # ELF header, one loadable segment, then: mov ebx,42; mov eax,1; int 0x80.
  printf '%b' \
    '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00' \
    '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00' \
    '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00' \
    '\x00\x00\x00\x00' \
    '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08' \
    '\x60\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00' \
    '\xbb\x2a\x00\x00\x00\xb8\x01\x00\x00\x00\xcd\x80' >"$dir/exit42"
  chmod +x "$dir/exit42"
  "$dir/exit42" 2>/dev/null
  status=$?
  rm -rf "$dir"
  [ $status = 42 ] || echo "the kernel does not run 32-bit programs (a 32-bit test program ended with status $status, not 42)"
}

installed() {
  [ -x "$LOADER" ] && dpkg-query -W -f='${db:Status-Abbrev}' wine32:i386 2>/dev/null | grep -q '^ii'
}

case "${1:-}" in
  loader)
    echo "$LOADER"
    ;;
  check)
    why=$(cannot_run_why)
    [ -z "$why" ] || { echo "$why"; exit 1; }
    installed || { echo "32-bit Wine (wine32:i386) is not installed: scripts/wine32.sh install"; exit 1; }
    ;;
  install)
    why=$(cannot_run_why)
    [ -z "$why" ] || { echo "$why"; exit 1; }
    installed && exit 0
    sudo=()
    if [ "$(id -u)" != 0 ]; then
      command -v sudo >/dev/null || { echo "wine32: not root and no sudo: cannot install wine32:i386" >&2; exit 2; }
      sudo=(sudo)
    fi
    echo "wine32: installing 32-bit Wine (wine32:i386)" >&2
    if ! dpkg --print-foreign-architectures | grep -qx i386 && [ "$(dpkg --print-architecture)" != i386 ]; then
      "${sudo[@]}" dpkg --add-architecture i386 || { echo "wine32: dpkg --add-architecture i386 failed" >&2; exit 2; }
    fi
    "${sudo[@]}" apt-get update -q >/dev/null || { echo "wine32: apt-get update failed" >&2; exit 2; }
    # With recommends, as wine64: its X extensions and fonts draw the windows.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q wine32:i386 >/dev/null ||
      { echo "wine32: apt-get install wine32:i386 failed" >&2; exit 2; }
    installed || { echo "wine32: wine32:i386 installed, but $LOADER is missing" >&2; exit 2; }
    ;;
  *)
    echo "usage: scripts/wine32.sh check|install|loader" >&2
    exit 2
    ;;
esac
