#!/usr/bin/env bash
# A plain-text file of one long line imported as a note in the real program:
# quillapp.exe opens a small notebook (made by qlcimportcheck); a right click
# below the tree's rows, Import > Note(s) and the file's path typed into the
# file dialog import a text of 64 KB without a line break (made by
# qlcimportcheck: words of 1 to 9 letters). Once the note shows in the tree
# it is opened in the editor, Ctrl+S saves, Alt+F4 ends the program, and the
# saved notebook, read back
# by the program's own core, must hold the note with the whole text. Such a
# file used to take minutes and gigabytes, every word laid out as a line of
# its own. The time from Enter in the file dialog to the note in the tree
# and the time to open it, with the program's peak memory, are printed.
#
#   TextImportEndToEndTest.sh <program folder> <qlcimportcheck.exe> <wine prefix> <artifacts folder>
#
# QLC_E2E_TEXT_BYTES sets the size of the text (65536 by default). Needs an
# X display ($DISPLAY), xdotool and ImageMagick's import; without a display
# the test is skipped (exit 77).
set -uo pipefail

BIN=$1 CHECK=$2 PREFIX=$3 ARTIFACTS=$4
TAG="text import end-to-end"
DESK="QlcText$$"
FAIL_SHOT=$ARTIFACTS/text-import-end-to-end-failed.png
. "$(dirname "${BASH_SOURCE[0]}")/EndToEndSupport.sh"
mkdir -p "$ARTIFACTS"
TREE='class=SysTreeView32'
PICK='title=Import'
BYTES=${QLC_E2E_TEXT_BYTES:-65536}
NAME=line$BYTES

cp "$BIN/quillapp.exe" "$WORK/" || fail "no quillapp.exe in $BIN"
cd "$WORK"
"$WINE" "$CHECK" make small.qlc files 1 0 </dev/null || fail "the notebook was not made"
"$WINE" "$CHECK" text "$NAME.txt" "$BYTES" </dev/null || fail "the text file was not made"
TEXT=$("$WINE" winepath -w "$WORK/$NAME.txt" 2>/dev/null | tr -d '\r')
[ -n "$TEXT" ] || fail "no windows path for $WORK/$NAME.txt"

# The program's peak memory (kB) so far: its wine process runs in $WORK.
peak_kb() {
  local pid
  for pid in $(pgrep -x 'quillapp\.exe'); do
    if [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$WORK" ]; then
      awk '$1 == "VmHWM:" { print $2 }' "/proc/$pid/status" 2>/dev/null
      return
    fi
  done
  echo "?"
}

# A top-level row of the tree named after the text file.
note_in_tree() {
  probe items "$MAIN" "$TREE" 2>/dev/null | tr -d '\r' | grep -q "^$NAME"
}

fresh_settings
start_program small.qlc
wait_tree

# A right click below the rows: Import > Note(s) into the top level.
locate "the tree" "$MAIN" "$TREE"
xdotool mousemove --window "$WIN" "$X" $((RY + RH - 30)) click 3
wait_window "the tree's menu" 'class=#32768'
xdotool key i
wait_submenu "the Import submenu"
xdotool key o
wait_window "the file dialog" "$PICK" 'id=1148'
wait_focus "the file dialog's name box" 'Edit *' "$PICK"
xdotool type --delay 20 "$TEXT"
before=$(peak_kb)
start=$(date +%s%N)
xdotool key Return

# The tree is filled again once the import has ended.
wait_for "the imported note in the tree" note_in_tree
ms=$((($(date +%s%N) - start) / 1000000))
after=$(peak_kb)
echo "$TAG: $BYTES bytes in one line imported in $ms ms; the program's peak memory ${before} kB before, ${after} kB after"

# The note opens in the editor, wrapped to the window.
locate_row "the imported note in the tree" "$NAME*" "$MAIN" "$TREE"
start=$(date +%s%N)
xdotool mousemove --window "$WIN" "$X" "$Y" click --repeat 2 1
wait_window "the imported note open" "$MAIN" "title=small.qlc - $NAME*" 'class=RichEdit20A'
ms=$((($(date +%s%N) - start) / 1000000))
echo "$TAG: the note opened in $ms ms; the program's peak memory $(peak_kb) kB"
import -window root "$ARTIFACTS/text-import-end-to-end.png" 2>/dev/null

bring_main_to_front
saved=$(file_sum small.qlc)
xdotool key ctrl+s
wait_file_changed "the notebook saved by Ctrl+S" small.qlc "$saved"
end_program

"$WINE" "$CHECK" note small.qlc "$NAME.txt" </dev/null || fail "the saved notebook does not hold the note with the whole text"
echo "$TAG: passed"
