#!/usr/bin/env bash
# Smoke test of the whole program on a real X server (Xvfb): starts the editor
# as built with a fresh data directory and home, and acts as a user would,
# with the X keyboard (XTEST) and the clipboard.
#
#   smoke.sh PROGRAM SPELLING_SERVER
#
# Every window and dialog the program shows for the user to act on must take
# the keyboard by itself as it shows (nothing clicks into it), and the main
# window must have it back once a dialog closes, under no window manager
# (starts 1 to 3) and under openbox (start 4).
#
# First start (the first-run steps marked done): the main window maps with
# its title; Ctrl+Q on the unchanged document ends the program at once with
# status 0, and the settings file holds the stored window layout. Second
# start (same data directory): typed text reaches the editor (select all,
# copy, read the clipboard); "Save As" into a folder that cannot be written
# reports the failure and keeps the text modified, so New asks first (a click
# on the main window it blocks leaves the keyboard with the question, Escape
# cancels, the text stays); Escape closes the Preferences window as soon as
# it opens; Ctrl+Q asks whether to save; Escape cancels and the window stays;
# Ctrl+Q again, "Don't Save", and the program ends with status 0 without
# writing a document. Third start, a new user: the local spelling service is
# started the way scripts/run does (scripts/run.d), which makes an account;
# the first-run page takes Enter, the sign-in comes filled in with it, Enter
# signs in, the service accepts it and the program stores the credentials.
# Fourth start, another new user, with openbox running: the welcome and
# English first-run pages each take Enter, then Escape closes the
# Preferences window as soon as it opens; New's question keeps the keyboard
# through a click on the main window; after each restart notice of the
# Prediction page, Preferences has the keyboard back (openbox hands it to the
# main window), and once it is closed typed text reaches the editor again.
# The weekday logs must hold no critical line.
#
# The unwritable folder is a read-only one, or, for root (who may write
# those), a path below a regular file.
#
# Called from outside an X session of its own, the script runs itself under
# xvfb-run. Only the third start talks to a spelling service (on loopback).
set -euo pipefail

program=${1:?usage: smoke.sh PROGRAM SPELLING_SERVER}
server=${2:?usage: smoke.sh PROGRAM SPELLING_SERVER}
hooks="$(cd "$(dirname "$0")/../../scripts/run.d" && pwd)"
say() { echo "smoke: $*"; }

if [ -z "${QUILLORY_XVFB:-}" ]; then
  exec "$(dirname "$0")/../support/xvfb.sh" "$0" "$@"
fi
for tool in xdotool xclip openbox xprop; do
  if ! command -v "$tool" >/dev/null; then
    say "FAIL: $tool is missing (./scripts/setup installs it)" >&2
    exit 1
  fi
done

# Generous limits for a loaded machine; every wait polls and ends early.
WAIT_START=90
WAIT_STEP=30

work=$(mktemp -d "${TMPDIR:-/tmp}/quillory-smoke.XXXXXX")
data="$work/data"
user=smoke
dir="$data/$user"
pid=""
wm_pid=""
watcher_pid=""
run=0
service_env=()
mkdir -p "$data" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
# A program set up already: the first-run pages are not what this test is about.
mkdir -p "$dir"
printf '[InitialConfig]\nenglishDictConfigured=yes\nvoiceConfigured=yes\ncredentailsConfigured=yes\n' \
  >"$dir/Orvane.Quillory.ini"

cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
  [ -z "$watcher_pid" ] || kill "$watcher_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  say "FAIL (start $run): $*" >&2
  for err in "$work"/err.*; do
    [ -s "$err" ] || continue
    echo "--- $(basename "$err"): standard error (last lines)" >&2
    tail -n 40 "$err" >&2
  done
  for log in "$dir"/orvane-logfile-*.txt "$work"/xdg/quillory-spelling-server/server.log; do
    [ -e "$log" ] || continue
    echo "--- $(basename "$log") (last lines)" >&2
    tail -n 40 "$log" >&2
  done
  exit 1
}

# wait_until SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds;
# fails when the time is up.
wait_until() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

running() {
  kill -0 "$pid" 2>/dev/null && [ "$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -c1)" != Z ]
}
ended() { ! running; }

# The program's visible top-level windows.
visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true; }
# --all: the window must match the name as well as the process.
window_named() { xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n 1; }
# The title carries the modified mark once something was typed.
main_window() { window_named '^Orvane Quillory 4\**$'; }
has_main_window() { main_window=$(main_window) && [ -n "$main_window" ]; }
shown_or_ended() { has_main_window || ended; }
# A visible window of the program besides the main window (the question).
other_window() { visible_windows | grep -vx "$main_window" | head -n 1; }
has_question() { question=$(other_window) && [ -n "$question" ]; }
no_question() { ! has_question; }

# A pop-up window of the program is open (a menu, a completion list).
popup_open() {
  local window
  for window in $(visible_windows); do
    xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_\(DROPDOWN_\|POPUP_\)\?MENU\|_NET_WM_WINDOW_TYPE_COMBO' \
      && return 0
  done
  return 1
}
no_popup() { ! popup_open; }
# menu KEY WHAT: opens a menu of the menu bar (alt+KEY) and waits until it
# shows: a key pressed before it has the keyboard would reach the window.
menu() {
  keys "alt+$1"
  wait_until "$WAIT_STEP" popup_open || fail "alt+$1 opened no $2 menu"
}

# log_count PATTERN: how many lines of the program's logs match PATTERN.
log_count() { cat "$dir"/orvane-logfile-*.txt 2>/dev/null | grep -c "$1" || true; }
# logged_again COUNT PATTERN: more than COUNT lines of the logs match PATTERN.
logged_again() { [ "$(log_count "$2")" -gt "$1" ]; }

# Nothing clicks into a window: the program's windows and dialogs must take
# the keyboard by themselves as they show, and the main window must have it
# back once a dialog is closed.
has_keyboard() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# takes_keyboard WINDOW WHAT: fails unless WINDOW gets the keyboard by itself.
takes_keyboard() {
  wait_until "$WAIT_STEP" has_keyboard "$1" || fail "$2 did not take the keyboard focus when shown"
}
keys() { xdotool key --clearmodifiers "$@"; }
# keeps_keyboard WINDOW WHAT: fails unless WINDOW gets the keyboard and keeps
# it for a second (ten polls in a row): a window manager may hand it on to
# another window just after a dialog closed.
keeps_keyboard() {
  local deadline=$((SECONDS + WAIT_STEP)) held=0
  while [ "$held" -lt 10 ]; do
    if has_keyboard "$1"; then held=$((held + 1)); else held=0; fi
    [ "$SECONDS" -lt "$deadline" ] || fail "$2 did not keep the keyboard focus"
    sleep 0.1
  done
}

# geometry WINDOW: "X Y WIDTH HEIGHT" of the window on the screen.
geometry() {
  xdotool getwindowgeometry --shell "$1" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=//p' | paste -sd ' '
}
# click_blocked WINDOW DIALOG WHAT: one click on WINDOW, which the modal
# DIALOG blocks, where DIALOG does not cover it; repeated until the window
# system has given WINDOW the keyboard for it (seen by xdotool behave, which
# may start listening late). Then DIALOG must take the keyboard back.
click_blocked() {
  local x y w h dx dy dw dh px py marker="$work/clicked.$run"
  read -r x y w h <<<"$(geometry "$1")"
  read -r dx dy dw dh <<<"$(geometry "$2")"
  # The middle of the left edge, else of the right edge.
  px=$((x + 10))
  py=$((y + h / 2))
  if [ "$px" -ge "$dx" ] && [ "$px" -lt $((dx + dw)) ] && [ "$py" -ge "$dy" ] && [ "$py" -lt $((dy + dh)) ]; then
    px=$((x + w - 10))
    [ "$px" -lt "$dx" ] || [ "$px" -ge $((dx + dw)) ] || fail "$3 covers the window behind it"
  fi
  rm -f "$marker"
  xdotool behave "$1" focus exec touch "$marker" >/dev/null 2>&1 &
  watcher_pid=$!
  local deadline=$((SECONDS + WAIT_STEP))
  until [ -e "$marker" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "a click on the window behind $3 did not give it the keyboard"
    xdotool mousemove "$px" "$py" click 1
    wait_until 3 test -e "$marker" || true
  done
  kill "$watcher_pid" 2>/dev/null || true
  wait "$watcher_pid" 2>/dev/null || true
  watcher_pid=""
  keeps_keyboard "$2" "$3 (after a click on the window behind it)"
}

start() {
  run=$((run + 1))
  # Only what the program needs: no session bus, no sound server, no
  # spelling-service settings of the caller. The generic platform theme fixes
  # the order of the question's buttons (Save, Don't Save, Cancel).
  env -i PATH="$PATH" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" "${service_env[@]}" \
    HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" USERNAME="$user" LANG=C.UTF-8 \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
    QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=generic \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
    "$program" -n "$data" >"$work/out.$run" 2>"$work/err.$run" &
  pid=$!
  wait_until "$WAIT_START" shown_or_ended || fail "no main window titled \"Orvane Quillory 4\" within ${WAIT_START} s"
  running || fail "the program ended at start"
  # A first-run page may come up at once and take the keyboard instead.
  [ "${1:-}" = first-run ] || takes_keyboard "$main_window" "the main window"
}

# expect_exit: waits for the program's end and checks its status.
expect_exit() {
  wait_until "$WAIT_START" ended || fail "the program did not end within ${WAIT_START} s after closing"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# The main window has the keyboard again once the dialog before is closed.
close_window() {
  takes_keyboard "$main_window" "the main window"
  keys ctrl+q
}

clipboard_is() {
  [ "$(timeout 5 xclip -o -selection clipboard 2>/dev/null)" = "$1" ]
}

started_at=$SECONDS

# First start: fresh data directory, nothing to save.
start
say "start 1: main window $main_window mapped"
close_window
deadline=$((SECONDS + WAIT_START))
while running; do
  has_question && fail "a window \"$(xdotool getwindowname "$question")\" came up on closing an unchanged document"
  [ "$SECONDS" -lt "$deadline" ] || fail "the program did not end within ${WAIT_START} s after closing"
  sleep 0.1
done
expect_exit
settings="$dir/Orvane.Quillory.ini"
[ -s "$settings" ] || fail "no settings file $settings"
grep -q '^Geometry=' "$settings" || fail "the settings file holds no window geometry"
say "start 1: ended with status 0, settings written"

# Second start: the settings of the first are read back.
laid_out='TextEdit::on_font_layout_and_color_timer - exited'
before=$(log_count "$laid_out")
start
# As a user takes a moment before typing: the editor's deferred start-up
# step (50 ms after the first show) puts the cursor at the start of the text.
wait_until "$WAIT_STEP" logged_again "$before" "$laid_out" \
  || fail "the editor's deferred start-up step did not run"
text="hello smoke world"
xdotool type --delay 20 "$text"
keys ctrl+a ctrl+c
wait_until "$WAIT_STEP" clipboard_is "$text" \
  || fail "the editor holds \"$(timeout 5 xclip -o -selection clipboard 2>/dev/null)\", not the typed \"$text\""
say "start 2: typed text reached the editor"

# "Save As" into a folder that cannot be written.
if [ "$(id -u)" -eq 0 ]; then
  printf 'a file\n' >"$work/blocker"
  target="$work/blocker/letter.txt"
  say "start 2: saving below a regular file (root may write read-only folders)"
else
  mkdir "$work/readonly"
  chmod 555 "$work/readonly"
  target="$work/readonly/letter.txt"
  say "start 2: saving into a read-only folder"
fi
has_dialog() { dialog=$(window_named "$1") && [ -n "$dialog" ]; }
no_dialog() { ! has_dialog "$1"; }
menu f File
keys a
wait_until "$WAIT_STEP" has_dialog '^Save as' || fail "\"Save As\" showed no file dialog"
takes_keyboard "$dialog" "the file dialog"
keys ctrl+a
xdotool type --delay 20 "$target"
# The file name's completion list may still come up: Return would go to it.
# It shows after the typed keys are handled, from the folder read in a
# thread, so nothing tells when it will not come any more: a moment's grace,
# then Return once no list is open.
sleep 0.5
wait_until "$WAIT_STEP" no_popup || fail "the file dialog's completion list did not close"
keys Return
wait_until "$WAIT_STEP" has_question || fail "the failed save said nothing"
wait_until "$WAIT_STEP" no_dialog '^Save as' || fail "the file dialog stayed open"
wait_until "$WAIT_STEP" has_question || fail "the failed save said nothing"
takes_keyboard "$question" "the message"
keys Return
wait_until "$WAIT_STEP" no_question || fail "the failure message did not close"
[ ! -e "$target" ] || fail "$target was written"
# Still modified: New asks first, and Escape keeps the text.
takes_keyboard "$main_window" "the main window"
keys ctrl+n
wait_until "$WAIT_STEP" has_question || fail "New after the failed save asked nothing: the text would be lost"
takes_keyboard "$question" "the question"
click_blocked "$main_window" "$question" "New's question"
keys Escape
wait_until "$WAIT_STEP" no_question || fail "Escape did not close New's question"
takes_keyboard "$main_window" "the main window"
printf '' | xclip -selection clipboard
keys ctrl+a ctrl+c
wait_until "$WAIT_STEP" clipboard_is "$text" || fail "the text did not stay after the failed save"
say "start 2: failed Save As kept the text modified; New asked first"

# Edit > Preferences... from the keyboard; the window takes the keyboard as
# it opens (no click into it), and Escape closes it (there is no button to).
preferences_close_with_escape() {
  menu e Edit
  keys Up Return
  wait_until "$WAIT_STEP" has_dialog '^Preferences$' || fail "Edit > Preferences... showed no window"
  takes_keyboard "$dialog" "the Preferences window"
  keys Escape
  wait_until "$WAIT_STEP" no_dialog '^Preferences$' || fail "Escape did not close the Preferences window"
  say "start $run: Escape closed the Preferences window as it opened"
}
preferences_close_with_escape

close_window
wait_until "$WAIT_STEP" has_question || fail "closing the changed document asked nothing"
takes_keyboard "$question" "the question"
keys Escape
wait_until "$WAIT_STEP" no_question || fail "Escape did not close the question"
if ! running || ! has_main_window; then
  fail "the window did not stay after the question was cancelled"
fi
say "start 2: save question shown and cancelled, window stayed"

close_window
wait_until "$WAIT_STEP" has_question || fail "closing the changed document again asked nothing"
takes_keyboard "$question" "the question"
# Save is the default button; the next one is "Don't Save".
keys Tab space
expect_exit
say "start 2: \"Don't Save\" ended the program with status 0"

written=$(find "$work" -path "$work/runtime" -prune -o -type f \( -iname 'untitled*' -o -iname 'letter*' \) -print)
[ -z "$written" ] || fail "a document was written: $written"
check_log() {
  local critical
  critical=$(grep -hE '^[^ ]* (Critical|Fatal):' "$dir"/orvane-logfile-*.txt || true)
  [ -z "$critical" ] || fail "critical lines in the log:"$'\n'"$critical"
  grep -hE '^[^ ]* Warning:' "$dir"/orvane-logfile-*.txt | sed 's/^/smoke: log: /' || true
}
# The failed save is logged, with its reason.
grep -qE 'Critical: TextEdit::fileSave - failed output to file: (Not a directory|Permission denied)' \
  "$dir"/orvane-logfile-*.txt || fail "the failed save's reason is not in the log"
sed -i '/TextEdit::fileSave - failed output to file/d' "$dir"/orvane-logfile-*.txt
check_log

# Third start: a new user, with the local spelling service and the account
# that scripts/run makes on its first start.
user=newcomer
dir="$data/$user"
mkdir -p "$dir"
port=$((20000 + RANDOM % 20000))
http_port=$((port + 1))
printf '[InitialConfig]\nenglishDictConfigured=yes\nvoiceConfigured=yes\n[Networking]\nspellingHttpsPort=%s\nspellingHttpPort=%s\n' \
  "$port" "$http_port" >"$dir/Orvane.Quillory.ini"
# Sourced as scripts/run does: the service stops when this script ends.
XDG_DATA_HOME="$work/xdg" QUILLORY_SPELLING_PORT=$port QUILLORY_SPELLING_HTTP_PORT=$http_port
BUILD="$(dirname "$(dirname "$server")")"
# shellcheck source=../../scripts/run.d/spelling-server.sh
source "$hooks/spelling-server.sh" >"$work/hook.out" 2>&1 || fail "the run hook failed: $(cat "$work/hook.out")"
sed 's/^/smoke: run hook: /' "$work/hook.out"
service_data="$work/xdg/quillory-spelling-server"
account="$service_data/local-account"
grep -q "made the account \"$(id -un)\" for you; its password is in $account" "$work/hook.out" \
  || fail "the run hook did not say which account it made and where its password is"
[ "$(stat -c %a "$account")" = 600 ] || fail "$account is not readable by its owner only"
# The hook waits for the service a while; a loaded machine may need longer.
# Listening, with its language data loaded (which takes a minute or more on a
# loaded machine, while sign-ins wait).
listening() {
  grep -q "https" "$service_data/server.out" 2>/dev/null \
    && grep -q "language data loaded" "$service_data/server.log" 2>/dev/null
}
wait_until "$WAIT_START" listening || fail "the spelling service did not start"
service_env=(QUILLORY_SPELLING_CERTIFICATE="${QUILLORY_SPELLING_CERTIFICATE:-}"
             QUILLORY_SPELLING_ACCOUNT="${QUILLORY_SPELLING_ACCOUNT:-}")
start first-run
say "start 3: main window $main_window mapped"
# The first-run page about the credentials, then the sign-in dialog.
wait_until "$WAIT_STEP" has_question || fail "the first start asked for no credentials"
takes_keyboard "$question" "the first-run page"
keys Return
page=$question
another_question() { has_question && [ "$question" != "$page" ]; }
wait_until "$WAIT_STEP" another_question || fail "no sign-in dialog after the first-run page"
takes_keyboard "$question" "the sign-in dialog"
keys Return
signed_in() { grep -q "signed in: user \"\?$(id -un)" "$service_data/server.log" 2>/dev/null; }
wait_until "$WAIT_START" signed_in || fail "the service did not accept the offered account"
stored() { grep -q '^credentailsConfigured=yes' "$dir/Orvane.Quillory.ini" 2>/dev/null; }
wait_until "$WAIT_STEP" stored || fail "the credentials were not kept after the sign-in"
grep -q "$(sed -n 's/^password=//p' "$account")" "$dir/Orvane.Quillory.ini" \
  && fail "the password is in the settings file in the clear"
say "start 3: signed in with the account scripts/run made; credentials kept"
wait_until "$WAIT_STEP" no_question || true
close_window
# The sign-in may have left the document modified: a question, if one comes
# up before the end, is answered "Don't Save".
ended_or_asked() { ended || has_question; }
wait_until "$WAIT_START" ended_or_asked || fail "the program did not end within ${WAIT_START} s after closing"
if running && has_question; then
  takes_keyboard "$question" "the question"
  keys Tab space
fi
expect_exit
check_log

# Fourth start, under a window manager (openbox), which decides itself who
# gets the keyboard: a new user's first-run pages take Enter as they come up,
# and the Preferences window takes Escape as it opens. openbox reads its own
# default settings, none of the caller's.
env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" openbox --sm-disable \
  >"$work/openbox.log" 2>&1 &
wm_pid=$!
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until "$WAIT_STEP" managed || fail "openbox did not start: $(cat "$work/openbox.log")"
user=managed
dir="$data/$user"
mkdir -p "$dir"
printf '[InitialConfig]\nvoiceConfigured=yes\ncredentailsConfigured=yes\n' >"$dir/Orvane.Quillory.ini"
service_env=()
start first-run
gone() { ! visible_windows | grep -qx "$page"; }
for step in welcome English; do
  wait_until "$WAIT_STEP" has_question || fail "no $step page on the first start"
  takes_keyboard "$question" "the $step page"
  page=$question
  keys Return
  wait_until "$WAIT_STEP" gone || fail "Enter did not close the $step page"
done
# The program writes its settings a moment after the page is gone.
recorded() { grep -q '^englishDictConfigured=yes' "$dir/Orvane.Quillory.ini" 2>/dev/null; }
wait_until "$WAIT_STEP" recorded || fail "the first-run pages did not record the dictionary"
say "start 4: the first-run pages took Enter under openbox"
takes_keyboard "$main_window" "the main window"
# Maximised, the main window's corner is the screen's: the Preferences window
# placed there, first shown, keeps its title bar on the screen once openbox
# has framed it.
frame_top() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *[0-9]*, *[0-9]*, *\([0-9]*\),.*/\1/p'; }
client() { xwininfo -id "$1" | sed -n "s/.*$2: *//p"; }
framed() { top=$(frame_top "$main_window") && [ -n "$top" ]; }
wait_until "$WAIT_STEP" framed || fail "openbox gave the main window no frame"
xdotool mousemove $(( $(client "$main_window" 'Absolute upper-left X') + $(client "$main_window" Width) / 2 )) \
  $(( $(client "$main_window" 'Absolute upper-left Y') - top / 2 )) click --repeat 2 --delay 80 1
maximised() { xprop -id "$main_window" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_MAXIMIZED_VERT; }
wait_until "$WAIT_STEP" maximised || fail "a double click on its title bar did not maximise the main window"
menu e Edit
keys Up Return
wait_until "$WAIT_STEP" has_dialog '^Preferences$' || fail "Edit > Preferences... showed no window"
title_on_screen() {
  local extent
  extent=$(frame_top "$dialog")
  [ -n "$extent" ] && [ "$extent" -gt 0 ] && [ $(( $(client "$dialog" 'Absolute upper-left Y') - extent )) -ge 0 ]
}
wait_until "$WAIT_STEP" title_on_screen \
  || fail "over the maximised main window, Preferences' title bar lies above the screen (client at y $(client "$dialog" 'Absolute upper-left Y'), frame $(frame_top "$dialog") above it)"
keys Escape
wait_until "$WAIT_STEP" no_dialog '^Preferences$' || fail "Escape did not close the Preferences window"
say "start 4: over the maximised main window, Preferences opened with its title bar on the screen"
takes_keyboard "$main_window" "the main window"
preferences_close_with_escape

# A click on the main window while New's question blocks it. Questions and
# notices are told by their modal state from the windows beside the typed
# text.
has_modal() {
  local window
  for window in $(visible_windows); do
    if xprop -id "$window" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_MODAL; then
      modal=$window
      return 0
    fi
  done
  return 1
}
modal_gone() { ! visible_windows | grep -qx "$modal"; }
takes_keyboard "$main_window" "the main window"
xdotool type --delay 20 "$text"
keys ctrl+n
wait_until "$WAIT_STEP" has_modal || fail "New on a changed text asked nothing"
takes_keyboard "$modal" "New's question"
click_blocked "$main_window" "$modal" "New's question"
keys Escape
wait_until "$WAIT_STEP" modal_gone || fail "Escape did not close New's question after a click on the main window"
say "start 4: after a click on the main window, New's question kept the keyboard; Escape closed it"

# A notice from a preference page: openbox hands the keyboard to the main
# window as it closes; Preferences must take it back. The window opens on the
# Speech page, with the focus on its first button; two pages on, the focus is
# on "Standalone window", which asks for a restart when switched. Switched on
# and off again with Space (the second Space proves the keyboard back in
# place), then a last Escape closes the window.
menu e Edit
keys Up Return
wait_until "$WAIT_STEP" has_dialog '^Preferences$' || fail "Edit > Preferences... showed no window"
takes_keyboard "$dialog" "the Preferences window"
preferences=$dialog
keys ctrl+Tab ctrl+Tab
for switched in on off; do
  keys space
  wait_until "$WAIT_STEP" has_modal || fail "\"Standalone window\" switched $switched showed no notice"
  takes_keyboard "$modal" "the restart notice"
  keys Escape
  wait_until "$WAIT_STEP" modal_gone || fail "Escape did not close the restart notice"
  keeps_keyboard "$preferences" "the Preferences window (after its notice)"
done
keys Escape
wait_until "$WAIT_STEP" no_dialog '^Preferences$' || fail "Escape did not close the Preferences window after its notices"
say "start 4: after each notice, the Preferences window had the keyboard back"

# The English page, passed on the way, took the keyboard from the text: once
# Preferences is closed, what the user types goes into the text again.
takes_keyboard "$main_window" "the main window (after Preferences)"
xdotool type --delay 20 " again"
keys ctrl+a ctrl+c
clipboard_ends() { [[ "$(timeout 5 xclip -o -selection clipboard 2>/dev/null)" == *"$1" ]]; }
wait_until "$WAIT_STEP" clipboard_ends "$text again" \
  || fail "after Preferences the editor holds \"$(timeout 5 xclip -o -selection clipboard 2>/dev/null)\", not the typed text"
say "start 4: after Preferences closed, typed text reached the editor"

close_window
wait_until "$WAIT_STEP" has_modal || fail "closing the changed document asked nothing"
takes_keyboard "$modal" "the question"
keys Tab space
expect_exit
check_log
kill "$wm_pid" 2>/dev/null || true
wait "$wm_pid" 2>/dev/null || true
wm_pid=""
say "passed in $((SECONDS - started_at)) s"
