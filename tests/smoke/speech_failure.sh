#!/usr/bin/env bash
# The program ends with status 255 (-1), and says why in its log, when the
# speech engine cannot start (espeak-ng pointed at a folder without its data).
# The engine starts on a thread once the window's first frame is shown: the
# program ends right after it, before the first-run steps or the preference
# pages (which need speech) are reached.
#
#   speech_failure.sh PROGRAM
set -euo pipefail

program=${1:?usage: speech_failure.sh PROGRAM}
work=$(mktemp -d "${TMPDIR:-/tmp}/quillory-speech-failure.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/espeak-data" "$work/data" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"

status=0
shown=$(ESPEAK_DATA_PATH="$work/espeak-data" QT_QPA_PLATFORM=offscreen QUILLORY_EXIT_AFTER_SHOW=1 \
  USERNAME=speech HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
  timeout 60 "$program" -n "$work/data" 2>/dev/null) || status=$?
if [ "$status" -ne 255 ]; then
  echo "speech_failure: FAIL: the program ended with status $status, not 255" >&2
  exit 1
fi
if [ "$shown" != "shown" ]; then
  echo "speech_failure: FAIL: expected the first frame and nothing after it, got: $shown" >&2
  exit 1
fi
if ! grep -q "main() - speech->init() failed" "$work/data/speech"/orvane-logfile-*.txt; then
  echo "speech_failure: FAIL: the log does not say why" >&2
  exit 1
fi
echo "speech_failure: the program ended with 255 after its first frame, before it was ready"
