#!/usr/bin/env bash
# A selection of 3,000 files imported in the real program: quillapp.exe
# opens a notebook with the folder "Letters" (made by qlcimportcheck, with
# 3,000 small RTF documents beside it, n0001.rtf to n3000.rtf); a right click
# on the folder, Import > Note(s), the folder typed into the file dialog, a
# click on the first file and Shift+End select all of them, Enter starts the
# import. Once its processing dialog has gone, Ctrl+S saves, Alt+F4 ends the
# program, and the saved file, read back by the program's own core, must
# hold every one of the 3,000 documents as a note of the folder.
#
#   ImportManyEndToEndTest.sh <program folder> <qlcimportcheck.exe> <wine prefix> <artifacts folder>
#
# Needs an X display ($DISPLAY), xdotool and ImageMagick's import; without a
# display the test is skipped (exit 77).
set -uo pipefail

BIN=$1 CHECK=$2 PREFIX=$3 ARTIFACTS=$4
TAG="import many end-to-end"
DESK="QlcImportMany$$"
FAIL_SHOT=$ARTIFACTS/import-many-end-to-end-failed.png
. "$(dirname "${BASH_SOURCE[0]}")/EndToEndSupport.sh"
mkdir -p "$ARTIFACTS"
TREE='class=SysTreeView32'
PICK='title=Import'
COUNT=3000

cp "$BIN/quillapp.exe" "$WORK/" || fail "no quillapp.exe in $BIN"
cd "$WORK"
"$WINE" "$CHECK" make-rtf letters.qlc letters $COUNT </dev/null || fail "the notebook and its documents were not made"
FILES=$("$WINE" winepath -w "$WORK/letters" 2>/dev/null | tr -d '\r')
[ -n "$FILES" ] || fail "no windows path for $WORK/letters"

fresh_settings
start_program letters.qlc
wait_tree

# Tree > right click on the folder > Import > Note(s), the folder, every
# document in it with Shift+End.
locate_row "the folder Letters in the tree" "Letters" "$MAIN" "$TREE"
xdotool mousemove --window "$WIN" "$X" "$Y" click 3
wait_window "the tree's menu" 'class=#32768'
xdotool key i
wait_submenu "the Import submenu"
xdotool key o
wait_window "the file dialog" "$PICK"
wait_focus "the file dialog's name box" 'Edit *' "$PICK"
xdotool type --delay 20 "$FILES"
xdotool key Return
wait_for "the documents of the folder in the file dialog" eval \
  'probe dump 2>/dev/null | grep -q "SysListView32" && [ "$(probe text "$PICK" "id=1148" 2>/dev/null | tr -d "\r")" = "" ]'
locate_row "the first document in the file dialog's list" 'n0001.rtf' "$PICK" 'class=SysListView32'
xdotool mousemove --window "$WIN" "$X" "$Y" click 1
wait_text "the first document chosen" '*n0001.rtf*' "$PICK" 'id=1148'
xdotool key Home shift+End
wait_text "all $COUNT documents chosen" '*"n3000.rtf"*' "$PICK" 'id=1148'
import -window root "$ARTIFACTS/import-many-selected.png" 2>/dev/null
xdotool key Return

# Nothing is left out without a word: no message comes up, and the
# processing dialog counts every document.
PROCESSING='title=,class=#32770'
wait_gone "the file dialog" "$PICK"
wait_window "the processing dialog of the import" "$PROCESSING"
wait_for "the import's count" eval \
  'STATUS=$(probe text "$PROCESSING" "id=1010" 2>/dev/null | tr -d "\r"); [ -n "$STATUS" ]'
case "$STATUS" in
  *" of $COUNT...") ;;
  *) fail "the import takes other than the $COUNT documents selected: '$STATUS'" ;;
esac
import -window root "$ARTIFACTS/import-many-during.png" 2>/dev/null
# 3,000 conversions take minutes on a loaded machine.
DEADLINE=$((DEADLINE * 8))
wait_gone "the processing dialog of the import" "$PROCESSING"
DEADLINE=$((DEADLINE / 8))
if probe find 'class=#32770' >/dev/null 2>&1; then
  fail "a message came up after the import: $(probe dump 2>/dev/null | tr -d '\r' | grep '#32770' | head -3)"
fi

bring_main_to_front
saved=$(file_sum letters.qlc)
xdotool key ctrl+s
wait_file_changed "the notebook saved by Ctrl+S" letters.qlc "$saved"
end_program

"$WINE" "$CHECK" check-rtf letters.qlc letters </dev/null || fail "the saved notebook does not hold every selected document"
echo "$TAG: passed"
