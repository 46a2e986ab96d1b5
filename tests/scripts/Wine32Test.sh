#!/usr/bin/env bash
# scripts/wine32.sh: on this machine the kernel's answer agrees with what
# the machine is (an amd64 or i386 Debian whose kernel starts 32-bit
# programs), a missing 32-bit loader is reported as not installed with the
# command that installs it, and the reasons go to standard output so that
# scripts/test.sh can name them in its summary.
set -uo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WINE32=$HERE/../../scripts/wine32.sh

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The kernel's own view: a 32-bit personality it can switch to.
arch=$(dpkg --print-architecture)
kernel_runs_32=0
case $arch in
  i386) kernel_runs_32=1 ;;
  amd64) grep -q ' ia32_sys_call_table\| ia32_sys_' /proc/kallsyms 2>/dev/null && kernel_runs_32=1
         [ -e /proc/sys/abi/vsyscall32 ] && kernel_runs_32=1 ;;
esac

out=$(bash "$WINE32" check)
rc=$?
if [ -x /usr/lib/wine/wine ] && [ $kernel_runs_32 = 1 ]; then
  [ $rc = 0 ] || fail "check failed on a machine that has 32-bit Wine and runs 32-bit programs: $out"
  [ -z "$out" ] || fail "check said something although all is there: $out"
elif [ $rc = 0 ]; then
  fail "check passed, but this machine has no 32-bit Wine or does not run 32-bit programs"
fi

# A loader that is not there: not installed, and how to install it.
if [ $kernel_runs_32 = 1 ]; then
  out=$(QLC_WINE32=/nonexistent/wine bash "$WINE32" check)
  rc=$?
  [ $rc = 1 ] || fail "check with a missing loader exited $rc, not 1"
  grep -q 'not installed: scripts/wine32.sh install' <<<"$out" || fail "no word of the missing loader: $out"
fi

[ "$(bash "$WINE32" loader)" = /usr/lib/wine/wine ] || fail "the loader is not /usr/lib/wine/wine"
bash "$WINE32" frobnicate >/dev/null 2>&1 && fail "an unknown action was taken"

if [ $failures != 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "32-bit wine check: all checks passed"
