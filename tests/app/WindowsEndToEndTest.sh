#!/usr/bin/env bash
# The real program's windows, bars and menus, driven by input events inside a
# wine virtual desktop, from a copy of the program's folder:
#   1. started with the splash on, the splash picture shows on the screen
#      while the program starts, then goes, and the program runs on;
#   2. a second notebook opened with Ctrl+O: the Window menu (kept as a
#      screenshot) picks each notebook by its number, and choosing a
#      minimised notebook's entry brings that window back;
#   3. the Help Bar dragged off its dock by its caption floats in front of
#      the main window; after Alt+F4 and a new start it floats there again,
#      in front (kept as a screenshot);
#   4. a notebook window maximised with its button comes back maximised
#      after File > Close and Ctrl+O, and after a restart;
#   5. with the main window maximised, after a restart with the splash, the
#      floating Help Bar is in front once the splash has gone; so it is
#      after the tray (a double click on the icon), and after a "Load
#      Failed" box, after which Ctrl+O opens the Open dialog at once;
#   6. the tray icon's menu takes the keyboard: Escape closes it, R restores
#      the window;
#   7. View > Always On Top makes the main window and its floating Help Bar
#      topmost;
#   8. started in the tray with the last notebook reloaded, the desktop's
#      taskbar has no button for the hidden window, and back from the tray
#      the notebook window has the size it was closed with.
# What the windows are (titles, minimised or not, the active notebook, what
# is in front) is read by the window probe.
#
#   WindowsEndToEndTest.sh <program folder> <wine prefix> <splash.bmp> <artifacts folder>
#
# Needs an X display ($DISPLAY), xdotool and ImageMagick; without a display
# the test is skipped (exit 77).
set -uo pipefail

BIN=$1 PREFIX=$2 PICTURE=$3 ARTIFACTS=$4
TAG="windows end-to-end"
DESK="QlcWindows$$"
FAIL_SHOT=$ARTIFACTS/windows-failed.png
. "$(dirname "${BASH_SOURCE[0]}")/EndToEndSupport.sh"
mkdir -p "$ARTIFACTS"
MENU='class=#32768'
OPEN='class=#32770,title=Open'
# Docked, the Help Bar is a child of the main window; floating, it is in a
# frame of its own that takes its title.
DOCKED_HELP=("$MAIN" 'title=Help Bar')
FLOATING_HELP=('title=Help Bar' 'title=Help Bar')

copy_program quillapp.exe qlccrypt.dll textconv.dll lmBroker.dll lmEngine.dll LICENSE.txt Dictionaries Help
cp "$BIN/Sample.qlc" "$WORK/first.qlc" && cp "$BIN/Sample.qlc" "$WORK/second.qlc" || fail "no sample notebook in $BIN"
identify "$PICTURE" >/dev/null 2>&1 || fail "the splash picture $PICTURE cannot be read"
cd "$WORK/program"

# The notebook window NAME active in the main window and not minimised.
notebook_active() {
  local state
  state=$(probe state "$MAIN" "title=$1*" 2>/dev/null | tr -d '\r') || return 1
  [[ " $state " == *" active "* && " $state " != *" minimized "* ]]
}
wait_notebook() {
  wait_for "the notebook window $1 active and not minimised ($2)" notebook_active "$1"
}

# 1. The splash, in the desktop the run command uses: a shown, untitled
# window of the program's own classes whose place on the screen shows the
# picture, looked for from the start (it may be up only for a moment); then
# it goes.
SPLASH='class=Afx:*,title='
fresh_settings
"$WINE" reg add 'HKCU\Software\Varlosoft\Varlo Quillcrest\Settings' /v ShowSplash /t REG_DWORD /d 1 /f >/dev/null 2>&1
launch_program '..\first.qlc'
probe_wait "the splash picture on the screen in an untitled window of the program" shows "$PICTURE" \
  --shot "$WORK/splash.bmp" "$SPLASH"
seen=$(tr -d '\r' <<<"$PROBED")
convert "$WORK/splash.bmp" "$ARTIFACTS/splash-in-desktop.png" 2>/dev/null
wait_gone "the splash window" "$SPLASH"
wait_window "the main window" "$MAIN"
wait_notebook first.qlc "opened at the start"
echo "$TAG: the splash showed at $seen and went"

# 2. Two notebooks and the Window menu. The main window's title bar gets
# the keyboard first.
bring_main_to_front
xdotool key ctrl+o
wait_window "the Open dialog (Ctrl+O)" "$OPEN"
wait_focus "the Open dialog's name box" 'Edit *' "$OPEN"
xdotool type --delay 40 '..\second.qlc'
wait_text "the second notebook's name typed" '..\second.qlc' "$OPEN" 'class=Edit'
xdotool key Return
wait_gone "the Open dialog" "$OPEN"
wait_notebook second.qlc "opened with Ctrl+O"
xdotool key alt+w
wait_window "the Window menu" "$MENU"
import -window root "$ARTIFACTS/window-menu.png" 2>/dev/null
xdotool key Escape Escape
wait_gone "the Window menu" "$MENU"
# The entries pick the notebooks they name.
xdotool key alt+w
wait_window "the Window menu" "$MENU"
xdotool key 1
wait_notebook first.qlc "Window > 1"
xdotool key alt+w
wait_window "the Window menu" "$MENU"
xdotool key 2
wait_notebook second.qlc "Window > 2"
# The active notebook minimised with its minimise button, then chosen again.
probe_wait "the minimise button of second.qlc's window" button min "$MAIN" 'title=second.qlc*'
read -r X Y <<<"$(tr -d '\r' <<<"$PROBED")"
xdotool mousemove --window "$WIN" "$X" "$Y" click 1
wait_state "second.qlc's window minimised (its minimise button)" '* minimized*' "$MAIN" 'title=second.qlc*'
xdotool key alt+w
wait_window "the Window menu" "$MENU"
xdotool key 2
wait_notebook second.qlc "Window > 2 on the minimised window"
echo "$TAG: the Window menu picks both notebooks and brings a minimised one back"

# 3. The Help Bar floated by its caption: pressed there, moved until the bar
# holds the mouse (a drag started), then let go over the middle of the
# notebooks' area.
locate "the docked Help Bar" "${DOCKED_HELP[@]}"
GRIP_X=$((RX + 30)) GRIP_Y=$((RY + 6))
locate "the notebooks' area" "$MAIN" 'class=MDIClient'
xdotool mousemove --window "$WIN" "$GRIP_X" "$GRIP_Y" mousedown 1
for d in 5 10 20 30; do
  xdotool mousemove --window "$WIN" $((GRIP_X + d)) $((GRIP_Y + d))
done
wait_state "the Help Bar dragged (holding the mouse)" '*capture*' "${DOCKED_HELP[@]}"
for step in 4 3 2 1 0; do
  xdotool mousemove --window "$WIN" $((X + 10 * step)) $((Y + 10 * step))
done
xdotool mouseup 1
wait_state "the Help Bar floating in front of the main window" '* front*' "${FLOATING_HELP[@]}"
wait_window "first.qlc's window after the drag" "$MAIN" 'title=first.qlc*'
wait_window "second.qlc's window after the drag" "$MAIN" 'title=second.qlc*'
bring_main_to_front
end_program

"$WINE" reg add 'HKCU\Software\Varlosoft\Varlo Quillcrest\Settings' /v ShowSplash /t REG_DWORD /d 0 /f >/dev/null 2>&1
launch_program '..\first.qlc'
wait_window "the main window after the restart" "$MAIN"
wait_window "first.qlc's window after the restart" "$MAIN" 'title=first.qlc*'
wait_state "the floating Help Bar in front of the main window after the restart" '* front*' "${FLOATING_HELP[@]}"
import -window root "$ARTIFACTS/help-bar-floating.png" 2>/dev/null
bring_main_to_front
echo "$TAG: the floating Help Bar came back in front after a restart"

# A key the program answers (the Help menu opened and closed): every event
# the desktop sent it before has been dealt with by then.
keyboard_round_trip() {
  press_until "Help menu" alt+h find "$MENU"
  xdotool key Escape Escape
  wait_gone "the Help menu" "$MENU"
}
open_notebook() {
  xdotool key ctrl+o
  wait_window "the Open dialog (Ctrl+O)" "$OPEN"
  wait_focus "the Open dialog's name box" 'Edit *' "$OPEN"
  xdotool type --delay 40 "$1"
  wait_text "the name typed" "$1" "$OPEN" 'class=Edit'
  xdotool key Return
  wait_gone "the Open dialog" "$OPEN"
}
click_title_button() {
  probe_wait "the $1 button of $2" button "$1" "${@:3}"
  read -r X Y <<<"$(tr -d '\r' <<<"$PROBED")"
  xdotool mousemove --window "$WIN" "$X" "$Y" click 1
}
FIRST=("$MAIN" 'title=first.qlc*')
# Wine's name of a file of the work folder (the Open dialog's folder moves).
wine_name() { printf 'Z:%s' "$(tr '/' '\\' <<<"$WORK/$1")"; }

# 4. The notebook window maximised with its button; File > Close; Ctrl+O.
click_title_button max "first.qlc's window" "${FIRST[@]}"
wait_state "first.qlc's window maximised (its maximise button)" '* maximized*' "${FIRST[@]}"
xdotool key --delay 200 alt+f c
wait_gone "first.qlc's window (File > Close)" "${FIRST[@]}"
open_notebook "$(wine_name first.qlc)"
wait_state "first.qlc's window maximised again after File > Close and Ctrl+O" '* maximized*' "${FIRST[@]}"
echo "$TAG: a maximised notebook window came back maximised after File > Close"

# 5. The main window maximised, a restart with the splash: the notebook
# window is maximised again and, once the splash has gone, the floating
# Help Bar is in front of the main window.
click_title_button max "the main window" "$MAIN"
wait_state "the main window maximised (its maximise button)" '* maximized*' "$MAIN"
end_program
"$WINE" reg add 'HKCU\Software\Varlosoft\Varlo Quillcrest\Settings' /v ShowSplash /t REG_DWORD /d 1 /f >/dev/null 2>&1
launch_program '..\first.qlc'
wait_state "the main window maximised after the restart" '* maximized*' "$MAIN"
wait_state "first.qlc's window maximised after the restart" '* maximized*' "${FIRST[@]}"
wait_gone "the splash window" "$SPLASH"
wait_state "the main window in front after the splash" '*foreground*' "$MAIN"
# No input now (input would give the program idle time, when it looks at
# its windows anyway): two questions the program answers, so that what the
# desktop told it when the splash went is dealt with.
probe text "$MAIN" >/dev/null && probe text "$MAIN" >/dev/null
wait_state "the floating Help Bar in front of the maximised main window once the splash went" '* front*' \
  "${FLOATING_HELP[@]}"
import -window root "$ARTIFACTS/help-bar-after-splash.png" 2>/dev/null
echo "$TAG: the floating Help Bar stayed in front of the maximised window after a restart with the splash"

# ... after the tray: File > Send To Tray, a double click on the icon.
xdotool key --delay 200 alt+f t
wait_gone "the main window (sent to the tray)" "$MAIN"
locate_row "the tray icon" 'Varlo Quillcrest*' --hidden 'class=tooltips_class32'
xdotool mousemove --window "$WIN" "$X" "$Y" click --repeat 2 --delay 80 1
wait_state "the main window back from the tray" '*foreground*' "$MAIN"
keyboard_round_trip
wait_state "the floating Help Bar in front after the tray" '* front*' "${FLOATING_HELP[@]}"

# ... and after a "Load Failed" box; the main window has the keyboard
# again: Ctrl+O opens the Open dialog without a click.
printf 'This is not a notebook.\r\n' >"$WORK/bad.qlc"
open_notebook "$(wine_name bad.qlc)"
LOAD_FAILED='title=Load Failed'
wait_window "the Load Failed box" "$LOAD_FAILED"
xdotool key Return
wait_gone "the Load Failed box" "$LOAD_FAILED"
wait_state "the main window active after the box" '*foreground*' "$MAIN"
xdotool key ctrl+o
wait_window "the Open dialog (Ctrl+O right after the box)" "$OPEN"
xdotool key Escape
wait_gone "the Open dialog" "$OPEN"
keyboard_round_trip
wait_state "the floating Help Bar in front after the Load Failed box" '* front*' "${FLOATING_HELP[@]}"
echo "$TAG: the floating Help Bar stayed in front after the tray and a box; Ctrl+O works after the box"

# 6. The tray icon's menu by the keyboard, once the program's invisible
# window that holds the keyboard for the menu is the foreground window (the
# keys go there; a key sent before went to the desktop).
TRAY_KEYS='class=Afx:*:0:0*:0*:0*'
xdotool key --delay 200 alt+f t
wait_gone "the main window (sent to the tray)" "$MAIN"
locate_row "the tray icon" 'Varlo Quillcrest*' --hidden 'class=tooltips_class32'
xdotool mousemove --window "$WIN" "$X" "$Y" click 3
wait_window "the tray icon's menu" "$MENU"
wait_state "the keyboard with the program while its tray menu is up" '*foreground*' "$TRAY_KEYS"
press_until "end of the tray icon's menu (Escape)" Escape gone "$MENU"
# The last menu's window must be gone, or the wait below could see it.
wait_gone "the tray menu's keyboard window" "$TRAY_KEYS"
xdotool click 3
wait_window "the tray icon's menu" "$MENU"
wait_state "the keyboard with the program while its tray menu is up" '*foreground*' "$TRAY_KEYS"
press_until "end of the tray icon's menu" r gone "$MENU"
wait_state "the main window restored with R in the tray icon's menu" '*foreground*' "$MAIN"
echo "$TAG: the tray icon's menu took Escape and R"

# 7. View > Always On Top: the main window and its floating bar topmost.
xdotool key --delay 200 alt+v p
wait_state "the main window topmost (View > Always On Top)" '*topmost*' "$MAIN"
# (the bar's own frame, a window of the desktop, is what is topmost)
wait_state "the floating Help Bar topmost, in front" '* front*topmost*' 'title=Help Bar'
wait_state "the floating Help Bar in front" '* front*' "${FLOATING_HELP[@]}"
xdotool key --delay 200 alt+v p
echo "$TAG: Always On Top made the main window topmost"
end_program

# 8. Started in the tray with the last notebook reloaded; the notebook
# window was last closed at 500 x 320.
"$WINE" reg add 'HKCU\Software\Varlosoft\Varlo Quillcrest\Settings' /v StartInTray /t REG_DWORD /d 1 /f >/dev/null 2>&1
"$WINE" reg add 'HKCU\Software\Varlosoft\Varlo Quillcrest\Settings' /v ReloadLast /t REG_DWORD /d 1 /f >/dev/null 2>&1
"$WINE" reg add 'HKCU\Software\Varlosoft\Varlo Quillcrest\Settings' /v LastChildPlacement /t REG_BINARY \
  /d 2C0000000000000001000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0A0000000A000000FE0100004A010000 \
  /f >/dev/null 2>&1
launch_program
locate_row "the tray icon (a start in the tray)" 'Varlo Quillcrest*' --hidden 'class=tooltips_class32'
state=$(probe state --hidden "$MAIN" | tr -d '\r')
[[ " $state " == *" taskbar "* ]] && fail "the taskbar has a button for the main window hidden in the tray ($state)"
xdotool mousemove --window "$WIN" "$X" "$Y" click --repeat 2 --delay 80 1
wait_state "the main window back from the tray" '*foreground*' "$MAIN"
locate "first.qlc's window back from the tray" "${FIRST[@]}"
[ "$RW" = 500 ] && [ "$RH" = 320 ] ||
  fail "first.qlc's window is $RW x $RH back from the tray, not 500 x 320 as it was closed"
echo "$TAG: a start in the tray left no taskbar button, and the notebook window came back at its size"
bring_main_to_front
end_program
echo "$TAG: passed"
