#!/usr/bin/env bash
# Runs a command on a virtual X server of its own (xvfb-run, no window
# manager, 1280x1024), once the server answers: for the tests and benches
# that need a real X server.
#
#   xvfb.sh COMMAND [ARGS...]
#
# QUILLORY_XVFB is set for the command. Should another run take the display
# first (the X server cannot be reached), another display is tried.
set -euo pipefail

if [ -z "${QUILLORY_XVFB:-}" ]; then
  for tool in xvfb-run xauth xdotool; do
    if ! command -v "$tool" >/dev/null; then
      echo "xvfb.sh: FAIL: $tool is missing (./scripts/setup installs it)" >&2
      exit 1
    fi
  done
  export QUILLORY_XVFB=1
  # -a takes the first free display from -n on; a random start keeps runs in
  # other build trees from racing for the same number. -noreset: by default
  # the server resets whenever its last client leaves (between two starts of
  # a program under test), and a client connecting during that reset is
  # refused ("could not connect to display"), which a loaded machine makes
  # likely. -r: no key repeats. A key is pressed and released at once by
  # the tests, yet on a loaded machine its release may reach the server
  # after the repeat delay (660 ms), and the server types the key again.
  for attempt in 1 2 3; do
    status=0
    xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x1024x24 -noreset -r" "$0" "$@" || status=$?
    [ "$status" -eq 75 ] || exit "$status"
    echo "xvfb.sh: the X server could not be reached (attempt $attempt); trying another display"
  done
  exit 1
fi

deadline=$((SECONDS + 15))
until xdotool getdisplaygeometry >/dev/null 2>&1; do
  [ "$SECONDS" -lt "$deadline" ] || exit 75
  sleep 0.1
done
exec "$@"
