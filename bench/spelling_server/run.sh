#!/usr/bin/env bash
# Times the local spelling service: one sign-in and two checks of a
# 3200-character text (the longest the editor sends) with 128 misspelled
# words. Usage: bench/spelling_server/run.sh [BUILD_DIR]  (default build/release)
# Ends with one line of key=value figures (seconds).
set -euo pipefail
cd "$(dirname "$0")/../.."
SERVER="${1:-build/release}/spelling_server/quillory-spelling-server"
[ -x "$SERVER" ] || { echo "build $SERVER first" >&2; exit 1; }
D=$(mktemp -d)
trap 'rm -rf "$D"' EXIT
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
  -keyout "$D/key.pem" -out "$D/cert.pem" -days 1 -subj /CN=localhost 2>/dev/null
echo bench-password | "$SERVER" --accounts "$D/accounts" --add-user bench
"$SERVER" --accounts "$D/accounts" --cert "$D/cert.pem" --key "$D/key.pem" --port 0 \
  --stop-after 120 >"$D/out" 2>/dev/null &
PID=$!
for _ in $(seq 1 50); do grep -q https "$D/out" && break; sleep 0.1; done
PORT=$(sed -E 's/.*https 127.0.0.1:([0-9]+).*/\1/' "$D/out")
URL="https://127.0.0.1:$PORT/orvane/cgi"

python3 - >"$D/body.xml" <<'PY'
import re
s = ("The quick brown fox jumps over the lazy dog and teh cat sat on the mat wiht a hat. "
     "We went to gether to see the wrld, becuase it was recieved well. ") * 22
out = ["<submitText><window id='702'/><chunk id='1'/><language val='US'/>"]
n = 1
for tok in re.findall(r"[A-Za-z0-9']+|[^A-Za-z0-9'\s]", s[:3200]):
    if tok[0].isalnum():
        out.append("<wd id='%d' val='%s'/>" % (n, tok.replace("'", "%27")))
        n += 1
    else:
        out.append("<sep val='%%%02X'/>" % ord(tok))
out.append("</submitText>")
print("".join(out), end="")
PY

seconds() { local TIMEFORMAT=%R; { time "$@" >/dev/null 2>&1; } 2>&1; }
login=$(seconds curl -sk -o /dev/null -c "$D/jar" "$URL/login" \
  -d form=signinAction -d user=bench -d password=bench-password)
TOKEN=$(awk '/orvaneRegistration/ {print $7}' "$D/jar")
post() { curl -sk -H "Cookie: orvaneRegistration=$TOKEN" -H "Content-Type: text/xml" \
  --data-binary @"$D/body.xml" "$URL/wizbridge"; }
first=$(seconds post)
second=$(seconds post)
reported=$(post | grep -o "<wd " | wc -l || true)
kill "$PID"; wait "$PID" || true
echo "login_s=$login check3200_first_s=$first check3200_second_s=$second words=$(grep -o '<wd ' "$D/body.xml" | wc -l) reported=$reported"
