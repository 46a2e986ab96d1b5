#!/usr/bin/env bash
# Printing a picture in the real program to a real printer: a PDF printer
# (a CUPS daemon of the test's own with cups-pdf, scripts/pdf-printer.sh),
# which wine finds as its default printer. On a copy of the sample notebook
# the keyboard first opens a note: wine's rich-edit control lays no text out
# for a printer, so File > Print Preview and File > Print (OK in its dialog)
# must each say that the note could not be printed, not blame the printer,
# the log must say why, and no job may reach the printer (no spool file left
# in the prefix, no PDF); Print Setup and Print open centred over the main
# window. Then the keyboard opens the picture, File > Print Preview shows it (photographed:
# the picture must be on the preview's page), Print... in the preview and OK
# in the Print dialog send it to the printer. The PDF that cups-pdf writes
# must hold one page with the sample's 320 x 200 picture in the middle of
# the page, its sun, roof, door and tree in their colours.
#
#   PrintEndToEndTest.sh <program folder> <wine prefix> <artifacts folder>
#
# Needs an X display ($DISPLAY), xdotool, ImageMagick, poppler's pdfinfo,
# pdfimages and pdftoppm, and the packages cups and printer-driver-cups-pdf
# (scripts/deps.sh installs them); without a display the test is skipped
# (exit 77).
set -uo pipefail

BIN=$1 PREFIX=$2 ARTIFACTS=$3
SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
TAG="print end-to-end"
DESK="QlcPrint$$"
NAME="printcheck$$"
FAIL_SHOT=$ARTIFACTS/print-failed.png
. "$(dirname "${BASH_SOURCE[0]}")/EndToEndSupport.sh"
mkdir -p "$ARTIFACTS"
resource_ids AFX_ID_PREVIEW_PRINT
PREVIEW='title=Print Preview'
PRINT_DIALOG='class=#32770,title=Print'
MENU='class=#32768'
for tool in pdfinfo pdfimages pdftoppm; do
  command -v $tool >/dev/null || fail "$tool is missing (package poppler-utils)"
done

# The printer's state lives under /tmp: its filters run as another user.
PRINTER_DIR=$(mktemp -d "${TMPDIR:-/tmp}/qlc-printer.XXXXXX")
PDF_DIR=$(getent passwd "$(id -un)" | cut -d: -f6)/PDF
# Wine looks for printers once per session of its server, when a program
# first prints or asks for printers: this test runs a session of its own
# (it runs alone), and the tests after it get a session without the
# printer. The persistent session of scripts/test.sh is started again.
WINE_EXEC=$SRC/scripts/wine-exec.sh
PERSISTENT=0
pgrep -f -- "$PREFIX/qlc-desktop.exe" >/dev/null && PERSISTENT=1
finish() {
  "$WINE_EXEC" --prefix "$PREFIX" --stop
  [ $PERSISTENT = 1 ] && "$WINE_EXEC" --prefix "$PREFIX" --boot
  "$SRC/scripts/pdf-printer.sh" stop "$PRINTER_DIR"
  rm -rf "$PRINTER_DIR"
  rm -f "$PDF_DIR/$NAME"*.pdf
  cleanup
}
trap finish EXIT
"$WINE_EXEC" --prefix "$PREFIX" --stop
printer=$("$SRC/scripts/pdf-printer.sh" start "$PRINTER_DIR") || fail "the PDF printer did not start"
export "$printer"

copy_program quillapp.exe qlccrypt.dll textconv.dll lmBroker.dll lmEngine.dll
cp "$BIN/Sample.qlc" "$WORK/$NAME.qlc" || fail "no sample notebook in $BIN"
cd "$WORK/program"
fresh_settings
start_program "..\\$NAME.qlc"
wait_tree

# The dialogs open centred over the main window.
expect_centred() {
  local what=$1 dx dy
  shift
  locate "the main window" "$MAIN"
  local mx=$X my=$Y
  locate "$what" "$@"
  dx=$((X - mx)) dy=$((Y - my))
  [ ${dx#-} -le 3 ] && [ ${dy#-} -le 3 ] ||
    fail "$what is not centred over the main window: its middle is at $X,$Y, the window's at $mx,$my"
}
SETUP_DIALOG='class=#32770,title=Print Setup'
xdotool key alt+f
wait_window "the File menu" "$MENU"
xdotool key u
wait_window "the Print Setup dialog" "$SETUP_DIALOG"
expect_centred "the Print Setup dialog" "$SETUP_DIALOG"
xdotool key Escape
wait_gone "the Print Setup dialog" "$SETUP_DIALOG"
wait_tree

# The last note, "Welcome to Quillcrest": preview and print fail as told.
MSGBOX='class=#32770,title=Varlo Quillcrest'
SPOOL=$PREFIX/drive_c/windows/system32/spool/printers
spool_files() { ls "$SPOOL" 2>/dev/null | sort; }
SPOOL_BEFORE=$(spool_files)
xdotool key --delay 150 End Return
wait_window "the note open" "$MAIN" "title=$NAME.qlc - Welcome*"
note_not_printed() {
  local what=$1
  wait_text "the message after $what" 'The note could not be printed*' "$MSGBOX" 'class=Static,id=65535'
  xdotool key Return
  wait_gone "the message after $what" "$MSGBOX"
}
xdotool key alt+f
wait_window "the File menu" "$MENU"
xdotool key v
note_not_printed "File > Print Preview of the note"
probe gone "$PREVIEW" >/dev/null 2>&1 || fail "a preview opened for a note that cannot be laid out"
xdotool key ctrl+p
wait_window "the Print dialog (Ctrl+P on the note)" "$PRINT_DIALOG"
wait_state "the Print dialog in front" '*foreground*' "$PRINT_DIALOG"
expect_centred "the Print dialog" "$PRINT_DIALOG"
xdotool key Return
note_not_printed "File > Print of the note"
[ "$(spool_files)" = "$SPOOL_BEFORE" ] ||
  fail "printing the note left a spool file in the prefix: $(comm -13 <(echo "$SPOOL_BEFORE") <(spool_files) | tr '\n' ' ')"
ls "$PDF_DIR/$NAME"*.pdf >/dev/null 2>&1 && fail "printing the note sent a job to the printer"
wait_tree

# The picture, two items above the last two notes.
xdotool key --delay 150 End Up Up Return
wait_window "the picture's node open" "$MAIN" "title=$NAME.qlc - Garden sketch"
xdotool key alt+f
wait_window "the File menu" "$MENU"
xdotool key v
wait_window "the Print Preview (File > Print Preview)" "$PREVIEW"
# The picture's sky on the preview's page: light blue, nowhere else on the
# screen (the desktop's blue is darker).
sky_in_preview() {
  import -window root "$ARTIFACTS/print-preview.png" 2>/dev/null || return 1
  SKY=$(convert "$ARTIFACTS/print-preview.png" -depth 8 txt:- 2>/dev/null |
    awk -F'[(),]' 'NR > 1 && $3 >= 80 && $3 <= 200 && $4 >= 140 && $5 >= 225 { n++ } END { print n + 0 }')
  [ "$SKY" -gt 20 ]
}
wait_for "the picture's sky on the preview's page (more than 20 light blue pixels)" sky_in_preview

# Print... in the preview's bar, OK in the Print dialog.
click "the preview's Print... button" "$PREVIEW" "id=$AFX_ID_PREVIEW_PRINT"
wait_window "the Print dialog (Print... in the preview)" "$PRINT_DIALOG"
wait_state "the Print dialog in front" '*foreground*' "$PRINT_DIALOG"
xdotool key Return

PDF=""
pdf_written() {
  PDF=$(ls "$PDF_DIR/$NAME"*.pdf 2>/dev/null | head -1)
  [ -n "$PDF" ] && [ -s "$PDF" ] && pdfinfo "$PDF" >/dev/null 2>&1
}
wait_for "a whole PDF of $NAME in $PDF_DIR (the printer's log: $PRINTER_DIR/log/error_log)" pdf_written
cp "$PDF" "$ARTIFACTS/printed-picture.pdf"
end_program
grep -q 'The note could not be printed: the rich-text control laid out none of its text' "$WORK/program/Logs/"*.log ||
  fail "the log does not say why the note could not be printed"
grep -q 'The note could not be previewed: the rich-text control laid out none of its text' "$WORK/program/Logs/"*.log ||
  fail "the log does not say why the note could not be previewed"

PAGES=$(pdfinfo "$PDF" | awk '/^Pages:/ { print $2 }')
[ "$PAGES" = 1 ] || fail "the PDF has $PAGES pages, not 1"
# The picture is the page's one image; drawn at the image's own resolution
# it is its 320 x 200 pixels, in the middle of the page.
read -r W H PPI < <(pdfimages -list "$PDF" | awk 'NR > 2 { print $4, $5, $13; exit }')
[ "$W" = 320 ] && [ "$H" = 200 ] || fail "the printed image is ${W}x${H}, not 320x200"
pdftoppm -r "$PPI" -png -singlefile "$PDF" "$WORK/page" || fail "the PDF cannot be drawn"
cp "$WORK/page.png" "$ARTIFACTS/printed-page.png"
read -r PW PH < <(identify -format '%w %h' "$WORK/page.png")
read -r BW BH BX BY < <(convert "$WORK/page.png" -trim -format '%w %h %X %Y' info: | tr -d '+')
[ $((BW - 320)) -le 2 ] && [ $((320 - BW)) -le 2 ] && [ $((BH - 200)) -le 2 ] && [ $((200 - BH)) -le 2 ] ||
  fail "the printed picture covers ${BW}x${BH} pixels"
CX=$(( (PW - 320) / 2 )) CY=$(( (PH - 200) / 2 ))
[ $((BX - CX)) -le 3 ] && [ $((CX - BX)) -le 3 ] && [ $((BY - CY)) -le 3 ] && [ $((CY - BY)) -le 3 ] ||
  fail "the picture is at $BX,$BY, not in the middle of the page ($CX,$CY)"
# Points of the sample's drawing (x y red green blue): sun, roof, door,
# the tree's crown, the sky's top left.
while read -r x y r g b what; do
  read -r pr pg pb < <(convert "$WORK/page.png" -format "%[fx:int(255*p{$((BX + x)),$((BY + y))}.r)] %[fx:int(255*p{$((BX + x)),$((BY + y))}.g)] %[fx:int(255*p{$((BX + x)),$((BY + y))}.b)]" info:)
  for d in $((pr - r)) $((pg - g)) $((pb - b)); do
    [ "${d#-}" -le 8 ] || fail "the $what at $x,$y is $pr,$pg,$pb, not $r,$g,$b"
  done
done <<'EOF'
260 40 255 215 60 sun
105 80 170 50 40 roof
105 135 110 70 40 door
232 95 40 120 40 crown
3 3 91 151 235 sky
EOF
echo "$TAG: the picture was previewed and printed to $PDF"
