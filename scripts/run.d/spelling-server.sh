# Sourced by scripts/run before the editor starts: runs the local spelling
# service on 127.0.0.1 for as long as the editor runs. Its files live in
# ${XDG_DATA_HOME:-~/.local/share}/quillory-spelling-server: a self-signed
# certificate and key (made once), the accounts file, the account made for
# the user on the first start (local-account) and the service's log.
# Ports: QUILLORY_SPELLING_PORT (HTTPS, default 8443) and
# QUILLORY_SPELLING_HTTP_PORT (plain HTTP for spelling requests, default 8080).
# Nothing here stops the editor from starting.

quillory_spelling_server_start() {
  local server="${BUILD:-build/release}/spelling_server/quillory-spelling-server"
  local data="${XDG_DATA_HOME:-${HOME:-/tmp}/.local/share}/quillory-spelling-server"
  local port="${QUILLORY_SPELLING_PORT:-8443}"
  local http_port="${QUILLORY_SPELLING_HTTP_PORT:-8080}"
  local say="spelling service:"

  if [ ! -x "$server" ]; then
    echo "$say not built ($server missing); correction will not work." >&2
    return 0
  fi
  if ! mkdir -p "$data" || ! chmod 700 "$data"; then
    echo "$say cannot create $data; correction will not work." >&2
    return 0
  fi
  if [ ! -s "$data/cert.pem" ] || [ ! -s "$data/key.pem" ]; then
    if ! command -v openssl >/dev/null; then
      echo "$say openssl is missing, cannot make a certificate; correction will not work." >&2
      return 0
    fi
    if ! (umask 077 && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 \
          -nodes -keyout "$data/key.pem" -out "$data/cert.pem" -days 3650 \
          -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
          >/dev/null 2>&1); then
      rm -f "$data/key.pem" "$data/cert.pem"
      echo "$say could not make a certificate; correction will not work." >&2
      return 0
    fi
    echo "$say made a self-signed certificate in $data"
  fi
  # The editor trusts this certificate besides the system's authorities.
  export QUILLORY_SPELLING_CERTIFICATE="$data/cert.pem"
  if [ ! -e "$data/accounts" ]; then
    (umask 077 && : > "$data/accounts") || true
  fi
  # First start: an account for the user's login name with a random
  # password, kept in a file only the user can read. The editor offers it in
  # its sign-in dialog. A service with accounts already is left as it is.
  local account="$data/local-account" first_start=""
  if ! grep -q '^[^#]' "$data/accounts" 2>/dev/null; then
    first_start=yes
    local name password
    name=$(id -un 2>/dev/null || echo "${USER:-}")
    password=$(LC_ALL=C tr -dc 'A-Za-z0-9' </dev/urandom 2>/dev/null | head -c 20 || true)
    if [ -n "$name" ] && [ ${#password} -eq 20 ] \
       && (umask 077 && printf 'user=%s\npassword=%s\n' "$name" "$password" >"$account") \
       && printf '%s\n' "$password" | "$server" --accounts "$data/accounts" --add-user "$name" >/dev/null; then
      echo "$say made the account \"$name\" for you; its password is in $account (readable by you only)"
    else
      rm -f "$account"
      echo "$say no account yet; add one with:" >&2
      echo "  $server --accounts $data/accounts --add-user NAME   (then type the password)" >&2
    fi
  fi
  # The editor offers this account while it has no stored credentials.
  if [ -s "$account" ]; then
    export QUILLORY_SPELLING_ACCOUNT="$account"
  fi

  local args=(--accounts "$data/accounts" --cert "$data/cert.pem" --key "$data/key.pem"
              --port "$port" --http-port "$http_port" --bind 127.0.0.1)
  local f
  while IFS= read -r f; do
    args+=(--descriptions "$f")
  done < <(find "${BUILD:-build/release}" -name 'words-descriptions[12].txt' 2>/dev/null | sort)
  # The language data ranks the suggestions and finds confused words and
  # grammar errors.
  local language_data="${BUILD:-build/release}/resources/data"
  if [ -f "$language_data/db/1gr" ]; then
    args+=(--language-data "$language_data")
  fi

  # The service keeps its log to 10 MB (server.log, then server.log.1).
  args+=(--log "$data/server.log")
  # It is this shell's child, and ends when this shell's process does
  # (--parent), however that ends: scripts/run replaces the shell with the
  # editor, which keeps the process.
  args+=(--parent "$BASHPID")
  (umask 077 && exec "$server" "${args[@]}" >"$data/server.out" 2>"$data/server.err") &
  local pid=$!

  # The first start waits for the service, as the editor signs in at once;
  # later starts hear from it in the background, so the editor shows at once.
  if [ -n "$first_start" ]; then
    quillory_spelling_server_report "$pid" "$data" "$say"
  else
    quillory_spelling_server_report "$pid" "$data" "$say" &
    disown 2>/dev/null || true
  fi
  return 0
}

# Waits (at most 10 s) until the service at PID listens, and says so, or why
# it could not start.
quillory_spelling_server_report() {
  local pid=$1 data=$2 say=$3 i
  for i in $(seq 1 100); do
    if grep -q 'https' "$data/server.out" 2>/dev/null; then
      echo "$say $(cat "$data/server.out") (log: $data/server.log)"
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "$say could not start: $(tail -n 1 "$data/server.err")" >&2
      if tail -n 1 "$data/server.err" | grep -q 'cannot listen'; then
        echo "$say another program (or another copy of the service) holds the port." >&2
      else
        echo "$say correction will not work in this session." >&2
      fi
      return 0
    fi
    sleep 0.1
  done
  echo "$say still starting (log: $data/server.log)"
}

quillory_spelling_server_start || true
unset -f quillory_spelling_server_start quillory_spelling_server_report
