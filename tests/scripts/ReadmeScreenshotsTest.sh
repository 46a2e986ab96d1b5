#!/usr/bin/env bash
# The screenshots the README names: each named once (a line repeated while
# editing shows as a second mention), and each one an end-to-end script
# really writes (tests/app/*.sh, which name them without ".png").
set -uo pipefail

SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
README=$SRC/README.md
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mapfile -t shots < <(grep -o '`[^`]*\.png`' "$README" | tr -d '`' | sort -u)
[ ${#shots[@]} -gt 0 ] || fail "the README names no screenshots"
for shot in "${shots[@]}"; do
  n=$(grep -o -F "\`$shot\`" "$README" | wc -l)
  [ "$n" = 1 ] || fail "the README names $shot $n times"
  grep -q -F -- "${shot%.png}" "$SRC"/tests/app/*.sh || fail "no end-to-end script writes $shot"
done

[ $failures = 0 ] || exit 1
echo "README screenshots: ${#shots[@]} named once each and written by the scripts"
