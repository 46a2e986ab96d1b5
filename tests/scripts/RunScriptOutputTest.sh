#!/usr/bin/env bash
# scripts/run.sh keeps what wine and the programs it starts print out of the
# terminal it runs in (the web commands' browser, started by wine, printed
# its errors there): they go to the prefix's output.log, which the script
# names; when wine fails, the script shows the end of that file. Runs a copy
# of run.sh in a folder of its own, with stand-ins for the build, the
# printer, the display and wine; nothing is built or started.
set -uo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SRC=$(cd "$HERE/../.." && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$T/scripts" "$T/build/x86_64/bin" "$T/tools"
cp "$SRC/scripts/run.sh" "$T/scripts/"
for stub in build.sh wine-fonts.sh wine-text-files.sh; do
  printf '#!/usr/bin/env bash\nexit 0\n' >"$T/scripts/$stub"
done
cat >"$T/scripts/pdf-printer.sh" <<'STUB'
#!/usr/bin/env bash
[ "$1" = start ] && echo "CUPS_SERVER=$2/cups.sock"
exit 0
STUB
for f in quillapp.exe qlccrypt.dll textconv.dll lmBroker.dll lmEngine.dll LICENSE.txt Sample.qlc; do
  : >"$T/build/x86_64/bin/$f"
done
# The display works; wine answers as wine does, and the program's run
# prints what a browser started from it would.
printf '#!/usr/bin/env bash\nexit 0\n' >"$T/tools/xdotool"
printf '#!/usr/bin/env bash\nexit 0\n' >"$T/tools/wineserver"
cat >"$T/tools/wine64" <<'STUB'
#!/usr/bin/env bash
case "$1" in
  wineboot) touch "$WINEPREFIX/system.reg" ;;
  winepath) echo 'Z:\stand-in' ;;
  explorer)
    echo "xdg-open: no method available for opening 'http://www.varlosoft.com/'" >&2
    echo "a line on the standard output"
    exit "${FAKE_STATUS:-0}" ;;
esac
exit 0
STUB
chmod +x "$T"/scripts/*.sh "$T"/tools/*

run() {
  PATH="$T/tools:$PATH" DISPLAY=:0 QLC_WINE64="$T/tools/wine64" QLC_WINESERVER="$T/tools/wineserver" \
    bash "$T/scripts/run.sh" </dev/null 2>&1
}

out=$(run)
status=$?
[ $status = 0 ] || fail "run.sh ended with status $status: $out"
LOG=$T/build/x86_64/wine-app/output.log
[[ $out != *xdg-open* && $out != *"standard output"* ]] || fail "wine's messages reached the terminal: $out"
[[ $out == *"$LOG"* ]] || fail "run.sh does not say where wine's messages go: $out"
grep -q 'xdg-open: no method' "$LOG" 2>/dev/null || fail "wine's messages are not in $LOG"

# Wine failing: the end of its messages is shown, and its status kept.
out=$(FAKE_STATUS=3 run)
status=$?
[ $status = 3 ] || fail "run.sh ended with status $status when wine ended with 3"
[[ $out == *xdg-open* ]] || fail "a failing wine's messages were not shown: $out"

[ $failures = 0 ] || exit 1
echo "run.sh: wine's messages go to the prefix's output.log"
