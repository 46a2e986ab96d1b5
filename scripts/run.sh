#!/usr/bin/env bash
# Builds the program for 64-bit Windows and starts it under wine.
#
#   scripts/run.sh [--i686] [program arguments]
#
#   --i686   the 32-bit program instead: build/i686 in place of build/x86_64
#            below, run by 32-bit Wine in a 32-bit prefix; 32-bit Wine is
#            installed first where the machine runs 32-bit programs
#            (scripts/wine32.sh)
#
# Installs what is missing first (apt packages, the dependency cache: see
# scripts/deps.sh), builds the program and everything it loads into
# build/x86_64/bin (the encryption library qlccrypt.dll, the text converter
# textconv.dll, the spell broker lmBroker.dll and its engine lmEngine.dll with
# the English dictionary, the licence, and the sample notebook Sample.qlc),
# registers the text converter in a wine prefix of its own
# (build/x86_64/wine-app), starts a PDF printer for it (a CUPS daemon of its
# own with cups-pdf, scripts/pdf-printer.sh: the files go to ~/PDF), and runs
# bin/quillapp.exe with wine64 in that prefix, inside a wine virtual desktop
# so its windows have frames. Without arguments it opens the sample
# notebook; arguments go to the program instead. The window opens on your X
# display when $DISPLAY works; otherwise on a virtual one (Xvfb), and this
# script says how to look at it. Ctrl-C ends the program. Linux paths among
# the arguments (relative to the current folder or absolute) reach the
# program as Wine paths.
set -uo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SRC=$(cd "$HERE/.." && pwd)
target=x86_64
if [ "${1:-}" = --i686 ]; then
  target=i686
  shift
fi
BUILD=$SRC/build/$target
export WINEPREFIX=$BUILD/wine-app
export WINEDEBUG=${QLC_WINEDEBUG:--all}
export WINEDLLOVERRIDES="mshtml=d;winemenubuilder.exe=d;winedbg.exe=d"
WINESERVER=${QLC_WINESERVER:-/usr/lib/wine/wineserver}
if [ $target = i686 ]; then
  export WINEARCH=win32
  WINE=$("$HERE/wine32.sh" loader)
  if ! why=$("$HERE/wine32.sh" install); then
    echo "run: the 32-bit program cannot run here: ${why:-32-bit Wine could not be installed}" >&2
    exit 1
  fi
else
  export WINEARCH=win64
  WINE=${QLC_WINE64:-/usr/lib/wine/wine64}
fi

"$HERE/build.sh" $target --target qlc_program || exit 1
for f in quillapp.exe qlccrypt.dll textconv.dll lmBroker.dll lmEngine.dll LICENSE.txt; do
  if [ ! -f "$BUILD/bin/$f" ]; then
    echo "run: $BUILD/bin/$f was not built; see the build output above." >&2
    exit 1
  fi
done
if [ $# -eq 0 ]; then
  if [ ! -f "$BUILD/bin/Sample.qlc" ]; then
    echo "run: the sample notebook was not made; see the build output above." >&2
    exit 1
  fi
  set -- "$BUILD/bin/Sample.qlc"
  echo "run: opening the sample notebook $BUILD/bin/Sample.qlc"
fi

XVFB_PID=""
PRINTER_DIR=""
cleanup() {
  "$WINESERVER" -k >/dev/null 2>&1
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  if [ -n "$PRINTER_DIR" ]; then
    "$HERE/pdf-printer.sh" stop "$PRINTER_DIR"
    rm -rf "$PRINTER_DIR"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

DISPLAY_WAS=${DISPLAY:-}
if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "run: starting the $target quillapp.exe on display $DISPLAY"
else
  for n in $(seq 100 299); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    XVFB_PID=$!
    for i in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$XVFB_PID" 2>/dev/null; then break; fi
    kill "$XVFB_PID" 2>/dev/null; XVFB_PID=""
  done
  [ -n "$XVFB_PID" ] || { echo "run: no usable display and Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$n
  echo "run: no usable X display (DISPLAY='$DISPLAY_WAS'): running on the virtual display $DISPLAY (Xvfb)."
  echo "run: to see it: xwd -root -display $DISPLAY | convert xwd:- screen.png"
fi

# A PDF printer (CUPS with cups-pdf, a daemon of this run's own), so that
# File > Print and Print Preview have a printer.
PRINTER_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quillcrest-printer.XXXXXX")
if printer=$("$HERE/pdf-printer.sh" start "$PRINTER_DIR"); then
  export "$printer"
  echo "run: printer Quillcrest_PDF prints to PDF files in ~/PDF"
else
  echo "run: warning: no PDF printer; the program will have no printer" >&2
fi

# First start: create the prefix quietly, its output kept away from ours.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "run: preparing the wine prefix $WINEPREFIX (first start only)"
  mkdir -p "$WINEPREFIX"
  "$WINE" wineboot -i </dev/null >/dev/null 2>&1
fi
# Wine's own fonts (Marlett for the caption buttons, Tahoma for the bars).
"$HERE/wine-fonts.sh" "$WINEPREFIX"
# Text files open in Notepad (the licence, from Help > About).
"$HERE/wine-text-files.sh" "$WINEPREFIX"

# The program finds text converters through the registry: the Markdown
# converter built beside it, for import and export.
CONVERTER=$("$WINE" winepath -w "$BUILD/bin/textconv.dll" 2>/dev/null </dev/null)
if [ -n "$CONVERTER" ]; then
  KEY='HKLM\Software\Microsoft\Shared Tools\Text Converters'
  for dir in Import Export; do
    ext="md markdown"; [ $dir = Export ] && ext="md"
    sub="$KEY\\$dir\\Quillcrest Markdown"
    for value in "Name=Markdown" "Extensions=$ext" "Path=$CONVERTER"; do
      "$WINE" reg add "$sub" /v "${value%%=*}" /d "${value#*=}" /f </dev/null >/dev/null 2>&1
    done
  done
else
  echo "run: warning: the text converter could not be registered" >&2
fi
# The program is a Windows program: it reads "/home/me/notes.qlc" as a
# switch, and a name relative to this shell's folder from its own. Every
# argument that names a file or folder (an existing one, or one with a
# slash in it or a notebook's extension) goes over as Wine's full path
# (Z:\home\me\notes.qlc); the program's own switches ("/reg") as they are.
args=()
for arg in "$@"; do
  if [ -e "$arg" ] || { [[ "$arg" == */* || "$arg" == *.[qQ][lL][cC] ]] && [[ ! "$arg" =~ ^/[A-Za-z]+$ ]]; }; then
    full=$(realpath -m -- "$arg")
    wine_path=$("$WINE" winepath -w "$full" 2>/dev/null </dev/null)
    if [ -z "$wine_path" ]; then
      echo "run: wine cannot name $full; passing it as it is" >&2
      wine_path=$arg
    fi
    args+=("$wine_path")
  else
    args+=("$arg")
  fi
done
# What wine and the programs it starts print (the web browser that Help >
# Quillcrest on the Web starts through xdg-open, for one) goes to a file, not
# into this terminal.
OUTPUT=$WINEPREFIX/output.log
echo "run: the messages of wine and of the programs it starts go to $OUTPUT"
cd "$BUILD/bin" && "$WINE" explorer /desktop=Quillcrest,1024x768 quillapp.exe "${args[@]}" >"$OUTPUT" 2>&1
status=$?
if [ $status -ne 0 ] && [ -s "$OUTPUT" ]; then
  echo "run: wine ended with status $status; the last of its messages ($OUTPUT):" >&2
  tail -n 20 "$OUTPUT" >&2
fi
exit $status
