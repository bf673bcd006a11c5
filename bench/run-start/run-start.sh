#!/usr/bin/env bash
# run-start: how long `./scripts/run` takes from the command to the main
# window on the screen, for a new user, twice in a row: the first start sets
# up, builds and makes the local spelling account; the second is what the
# user waits for every day after.
#
#   bench/run-start/run-start.sh [CHECKOUT]     (default: this checkout)
#
# Runs on a virtual X server (tests/support/xvfb.sh). The user's data, settings and
# the spelling service's files go to a fresh temporary folder; the service
# listens on free ports of its own. Each start ends once the window is shown.
# Last line: first_start_ms=… second_start_ms=… (the time to the window).
set -euo pipefail
checkout=$(cd "${1:-$(dirname "$0")/../..}" && pwd)

if [ -z "${QUILLORY_XVFB:-}" ]; then
  exec "$(dirname "$0")/../../tests/support/xvfb.sh" "$0" "$checkout"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quillory-run-start.XXXXXX")
trap 'rm -rf "$work"' EXIT
data="$work/data"
mkdir -p "$data/$(id -un)"
# The first-run steps that ask about the dictionary and the voice are done.
printf '[InitialConfig]\nenglishDictConfigured=yes\nvoiceConfigured=yes\n' \
  >"$data/$(id -un)/Orvane.Quillory.ini"
export XDG_DATA_HOME="$work/xdg" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime" && mkdir -m 700 "$XDG_RUNTIME_DIR"
export QUILLORY_SPELLING_PORT=$((20000 + RANDOM % 20000))
export QUILLORY_SPELLING_HTTP_PORT=$((QUILLORY_SPELLING_PORT + 1))

now_ms() { date +%s%3N; }

# start N: runs scripts/run, returns the milliseconds to the main window.
start() {
  local n=$1 begin pid
  begin=$(now_ms)
  (cd "$checkout" && exec ./scripts/run -n "$data") >"$work/run.$n.out" 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --name '^Orvane Quillory' >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "run-start: start $n ended without a window:" >&2
      tail -n 20 "$work/run.$n.out" >&2
      exit 1
    fi
    sleep 0.02
  done
  elapsed=$(($(now_ms) - begin))
  echo "run-start: start $n: window after $elapsed ms" >&2
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # The service stops once the editor has ended (within a second).
  sleep 1.5
}

start 1
first=$elapsed
start 2
second=$elapsed
echo "first_start_ms=$first second_start_ms=$second"
