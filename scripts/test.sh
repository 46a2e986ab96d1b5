#!/usr/bin/env bash
# Builds everything and runs all tests.
#
#   scripts/test.sh [options] [-- extra ctest arguments]
#
# 1. installs what is missing: apt packages and the dependency cache
#    (scripts/deps.sh), and 32-bit Wine where the machine runs 32-bit
#    programs (scripts/wine32.sh)
# 2. builds 64-bit Windows (build/x86_64) and runs its tests under wine64,
#    with an Xvfb display and a booted 64-bit wine prefix of their own
# 3. side by side with 2's tests: builds 32-bit Windows (build/i686) and runs
#    its tests under 32-bit Wine, with a display and a 32-bit wine prefix of
#    their own; on a machine that cannot run 32-bit programs it is built
#    only, and the summary says its tests were skipped and why
# 4. builds the portable parts for Linux under ASan+UBSan (build/native) and
#    runs their tests
#
# Options:
#   --no-x86_64    skip step 2
#   --no-i686      skip step 3
#   --no-native    skip step 4
#   --no-deps      skip the package and dependency-cache check
#   -j N           parallel build jobs (default 4); each suite runs 4 tests
#                  at a time
#
# The output of the 64-bit tests is shown once they are over (it is in
# build/x86_64/ctest.log while they run). The summary gives each target's
# passed and failed tests; the exit status is non-zero if any step failed.
set -uo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SRC=$(cd "$HERE/.." && pwd)

x86_64=1 native=1 i686=1 deps=1 jobs=${QLC_JOBS:-4}
ctest_extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-x86_64) x86_64=0 ;;
    --no-native) native=0 ;;
    --no-i686) i686=0 ;;
    --no-deps) deps=0 ;;
    -j) jobs=$2; shift ;;
    -j*) jobs=${1#-j} ;;
    --) shift; ctest_extra=("$@"); break ;;
    -h|--help) sed -n '2,/^set -uo/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "test: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done

say() { echo "== test: $*"; }
t_all=$SECONDS

# Steps note their outcome in files, as the 64-bit tests run in a process
# of their own: "steps" has a line "name|status|seconds" for each, and
# <target>.count the counts "passed failed" or "skipped: why".
STATE=$(mktemp -d "${TMPDIR:-/tmp}/qlc-test.XXXXXX")
note() {  # note <step> <status> <seconds>
  echo "$1|$2|$3" >>"$STATE/steps"
}

# --- what a suite starts, and its ending ------------------------------------
# Each suite has its own display and wine prefix; stop_suite ends them.
XVFB_PID="" WINE_PREFIX_DIR=""
stop_suite() {
  if [ -n "$WINE_PREFIX_DIR" ]; then
    "$HERE/wine-exec.sh" --prefix "$WINE_PREFIX_DIR" --stop
    WINE_PREFIX_DIR=""
  fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
  fi
}

# start_xvfb <log>: a display of our own in DISPLAY, its server in XVFB_PID.
start_xvfb() {
  local n start log=$1 i
  start=$((100 + BASHPID % 100))
  for n in $(seq "$start" 299) $(seq 100 "$((start - 1))"); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >"$log" 2>&1 &
    XVFB_PID=$!
    for i in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    # Ours only if our server still runs and owns the lock.
    if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$XVFB_PID" 2>/dev/null &&
       [ "$(tr -d ' ' <"/tmp/.X$n-lock" 2>/dev/null)" = "$XVFB_PID" ]; then
      export DISPLAY=:$n
      return 0
    fi
    kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; XVFB_PID=""
  done
  return 1
}

# run_ctest <target> <build dir> [env...]: runs the tests, notes the counts.
run_ctest() {
  local name=$1 dir=$2 log rc line p=0 f=0; shift 2
  log=$dir/ctest.log
  env "$@" ctest --test-dir "$dir" --output-on-failure --no-tests=ignore -j 4 \
    "${ctest_extra[@]}" </dev/null 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  # "100% tests passed, 0 tests failed out of 5"
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1)
  if [ -n "$line" ]; then
    f=$(sed -E 's/.*passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    p=$(( $(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line") - f ))
  elif [ $rc != 0 ]; then
    f=1
  fi
  echo "$p $f" >"$STATE/$name.count"
  return $rc
}

# test_windows <target> <wine arch> <label>: boots the target's wine prefix on
# a display of its own and runs its tests there.
test_windows() {
  local target=$1 arch=$2 label=$3 dir=$SRC/build/$1 t=$SECONDS tb
  if [ ! -f "$dir/CTestTestfile.cmake" ]; then
    note "tests $target" FAILED 0
    echo "0 1" >"$STATE/$target.count"
    return
  fi
  if ! start_xvfb "$dir/xvfb.log"; then
    echo "test: could not start Xvfb for $target" >&2
    note "tests $target" FAILED 0
    echo "0 1" >"$STATE/$target.count"
    return
  fi
  WINE_PREFIX_DIR=$dir/wine
  say "$target: Xvfb on $DISPLAY; booting the $arch prefix $WINE_PREFIX_DIR"
  tb=$SECONDS
  if ! "$HERE/wine-exec.sh" --arch "$arch" --prefix "$WINE_PREFIX_DIR" --boot; then
    note "tests $target ($label)" FAILED $((SECONDS - t))
    echo "0 1" >"$STATE/$target.count"
  else
    say "$target: wine ready in $((SECONDS - tb)) s; running the $target tests"
    if run_ctest "$target" "$dir" DISPLAY="$DISPLAY"; then
      note "tests $target ($label)" passed $((SECONDS - t))
    else
      note "tests $target ($label)" FAILED $((SECONDS - t))
    fi
  fi
  stop_suite
}

# kill_tree <pid>: the process and every process it started, by their ids.
kill_tree() {
  local child
  for child in $(pgrep -P "$1"); do kill_tree "$child"; done
  kill -TERM "$1" 2>/dev/null
}

BG_PID=""
finish() {
  if [ -n "$BG_PID" ]; then
    kill_tree "$BG_PID"
    wait "$BG_PID" 2>/dev/null
    BG_PID=""
    "$HERE/wine-exec.sh" --prefix "$SRC/build/x86_64/wine" --stop
  fi
  stop_suite
  rm -rf "$STATE"
}
trap finish EXIT
trap 'exit 130' INT TERM

# --- 1. packages, dependency cache, 32-bit Wine -----------------------------
i686_why=""   # why the 32-bit programs cannot run here
if [ $deps = 1 ]; then
  t=$SECONDS
  say "packages and dependencies"
  # i686's libraries are built beside the x86_64 tests (step 3).
  if "$HERE/deps.sh" x86_64; then
    note "dependencies" passed $((SECONDS - t))
  else
    note "dependencies" FAILED $((SECONDS - t))
    echo "tests: 0 passed, 1 failed"
    exit 1
  fi
  if [ $i686 = 1 ]; then
    t=$SECONDS
    say "32-bit Wine"
    i686_why=$("$HERE/wine32.sh" install)
    case $? in
      0) note "32-bit wine" passed $((SECONDS - t)) ;;
      1) note "32-bit wine" skipped $((SECONDS - t)) ;;
      *) note "32-bit wine" FAILED $((SECONDS - t))
         i686_why="32-bit Wine could not be installed (scripts/wine32.sh install)" ;;
    esac
  fi
elif [ $i686 = 1 ]; then
  i686_why=$("$HERE/wine32.sh" check)
fi
[ -z "$i686_why" ] || say "the 32-bit tests cannot run: $i686_why"

# --- 2. Windows x86_64 under wine64 -----------------------------------------
# A failed build still runs the tests that did build (the others fail in CTest).
if [ $x86_64 = 1 ]; then
  t=$SECONDS
  say "building x86_64"
  if "$HERE/build.sh" x86_64 --no-deps --keep-going -j "$jobs"; then
    note "build x86_64" built $((SECONDS - t))
  else
    note "build x86_64" FAILED $((SECONDS - t))
  fi
  if [ $i686 = 1 ]; then
    # Beside step 3: its output is kept and shown when it is over.
    say "running the x86_64 tests in the background (output in build/x86_64/ctest.log, shown at the end)"
    (
      trap stop_suite EXIT
      test_windows x86_64 win64 wine64 >"$SRC/build/x86_64/test-run.log" 2>&1
    ) &
    BG_PID=$!
  else
    test_windows x86_64 win64 wine64
  fi
else
  note "x86_64" skipped 0
fi

# --- 3. Windows i686 under 32-bit wine --------------------------------------
if [ $i686 = 1 ]; then
  t=$SECONDS
  say "building i686"
  i686_deps=()
  [ $deps = 1 ] || i686_deps=(--no-deps)
  if "$HERE/build.sh" i686 "${i686_deps[@]}" --keep-going -j "$jobs"; then
    note "build i686" built $((SECONDS - t))
  else
    note "build i686" FAILED $((SECONDS - t))
  fi
  if [ -z "$i686_why" ]; then
    test_windows i686 win32 "32-bit wine"
  else
    note "tests i686" skipped 0
    echo "skipped: $i686_why" >"$STATE/i686.count"
  fi
else
  note "i686" skipped 0
fi

if [ -n "$BG_PID" ]; then
  say "waiting for the x86_64 tests"
  wait "$BG_PID"
  BG_PID=""
  say "the x86_64 tests' output"
  cat "$SRC/build/x86_64/test-run.log"
fi

# --- 4. native, sanitizers ----------------------------------------------------
if [ $native = 1 ]; then
  t=$SECONDS
  say "building native (ASan+UBSan)"
  if "$HERE/build.sh" native --no-deps --keep-going -j "$jobs"; then
    note "build native" built $((SECONDS - t))
  else
    note "build native" FAILED $((SECONDS - t))
  fi
  if [ -f "$SRC/build/native/CTestTestfile.cmake" ]; then
    t=$SECONDS
    say "running the native tests"
    if run_ctest native "$SRC/build/native" \
         ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 \
         UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1; then
      note "tests native (asan)" passed $((SECONDS - t))
    else
      note "tests native (asan)" FAILED $((SECONDS - t))
    fi
  fi
else
  note "native" skipped 0
fi

# --- summary -------------------------------------------------------------------
echo
say "summary ($((SECONDS - t_all)) s)"
failed=0
while IFS='|' read -r name status seconds; do
  printf '  %-28s %-8s %5ss\n' "$name" "$status" "$seconds"
  case $status in passed|built|skipped) ;; *) failed=1 ;; esac
done <"$STATE/steps"
passed_total=0 failed_total=0
for target in x86_64 i686 native; do
  [ -f "$STATE/$target.count" ] || continue
  read -r p f <"$STATE/$target.count"
  if [ "$p" = "skipped:" ]; then
    echo "$target tests skipped: $(cut -d' ' -f2- <"$STATE/$target.count")"
    continue
  fi
  echo "$target: $p passed, $f failed"
  passed_total=$((passed_total + p)); failed_total=$((failed_total + f))
  [ "$f" = 0 ] || failed=1
done
echo "tests: $passed_total passed, $failed_total failed"
exit $failed
