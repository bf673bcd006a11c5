#!/usr/bin/env bash
# Runs a command on a virtual X server of its own (xvfb-run, no window
# manager), for the tests of the function keys in other applications.
#
#   xvfb.sh COMMAND [ARGS...]
#
# Should another run take the display first (the X server cannot be
# reached), another display is tried.
set -euo pipefail

if [ -z "${QUILLORY_FKEY_XVFB:-}" ]; then
  for tool in xvfb-run xauth xdotool; do
    if ! command -v "$tool" >/dev/null; then
      echo "xvfb.sh: FAIL: $tool is missing (./scripts/setup installs it)" >&2
      exit 1
    fi
  done
  export QUILLORY_FKEY_XVFB=1
  for attempt in 1 2 3; do
    status=0
    xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x1024x24" "$0" "$@" || status=$?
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
