#!/usr/bin/env bash
# Throwaway PostgreSQL and MariaDB servers for the integration tests.
#   servers.sh start STATE   start both, each in a fresh temporary folder, and write STATE
#   servers.sh stop STATE    stop what STATE names by process ID and remove every folder
# STATE (mode 600) holds, per server, READY=1 or the reason it could not start, its port and the
# password made for this run; the tests read it. The password is never printed. A watchdog stops
# the servers when the process that started them (ctest) ends without running `stop`, as on an
# interrupt. With CI=true a server that cannot start fails `start`; elsewhere its tests skip.
set -uo pipefail

PG_BIN=${ZORVAN_PG_BIN:-/usr/lib/postgresql/15/bin}
DB_USER=zorvan

fail() { echo "servers: $*" >&2; }

# A port nobody listens on, away from the defaults a system server may own (5432, 3306).
free_port() {
  local port hex
  for _ in $(seq 50); do
    port=$((20000 + RANDOM % 40000))
    hex=$(printf ':%04X ' "$port")
    if ! grep -qi "$hex" /proc/net/tcp /proc/net/tcp6 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

new_password() { head -c 18 /dev/urandom | base64 | tr -d '+/='; }

# Waits up to $2 tenths of a second for file $1 to disappear.
wait_gone() {
  for _ in $(seq "$2"); do
    [ -e "$1" ] || return 0
    sleep 0.1
  done
  return 1
}

# Sends signal $2 to the process whose ID is the first line of file $1.
signal_by_pid_file() {
  local file=$1 signal=$2 pid
  [ -f "$file" ] || return 0
  pid=$(head -n 1 "$file")
  [[ "$pid" =~ ^[0-9]+$ ]] || return 0
  kill "-$signal" "$pid" 2>/dev/null || true
}

# Waits until the PID file $1 is gone (the server removes it last; polling the PID could see a
# zombie for seconds), then kills what still runs.
await_pid_file() {
  local file=$1 pid
  [ -f "$file" ] || return 0
  pid=$(head -n 1 "$file")
  [[ "$pid" =~ ^[0-9]+$ ]] || return 0
  kill -0 "$pid" 2>/dev/null || return 0
  wait_gone "$file" 150 && return 0
  kill -KILL "$pid" 2>/dev/null
  wait_gone "$file" 20 || true
}

start_postgres() {  # start_postgres DIR PORT PASSWORD
  local dir=$1 port=$2 password=$3 run=()
  [ -x "$PG_BIN/initdb" ] || { echo "PostgreSQL 15 is not installed ($PG_BIN)"; return 1; }
  if [ "$(id -u)" -eq 0 ]; then
    # initdb and the server refuse root: the folder belongs to an unprivileged user.
    local owner=postgres
    id -u "$owner" >/dev/null 2>&1 || owner=nobody
    chown "$owner" "$dir"
    run=(runuser -u "$owner" --)
  fi
  (umask 077 && printf '%s\n' "$password" >"$dir/pwfile")
  [ ${#run[@]} -eq 0 ] || chown "${run[2]}" "$dir/pwfile"
  if ! "${run[@]}" "$PG_BIN/initdb" -D "$dir/data" -U "$DB_USER" -E UTF8 --locale=C -N \
      --auth-local=trust --auth-host=scram-sha-256 --pwfile="$dir/pwfile" >"$dir/initdb.log" 2>&1; then
    rm -f "$dir/pwfile"
    echo "initdb failed: $(tail -n 1 "$dir/initdb.log")"
    return 1
  fi
  rm -f "$dir/pwfile"
  if ! "${run[@]}" "$PG_BIN/pg_ctl" -w -t 30 -D "$dir/data" -l "$dir/server.log" \
      -o "-k $dir -h 127.0.0.1 -p $port -c fsync=off -c max_connections=200" start \
      >/dev/null 2>&1 </dev/null; then
    echo "the server did not start: $(tail -n 1 "$dir/server.log" 2>/dev/null)"
    return 1
  fi
}

start_mariadb() {  # start_mariadb DIR PORT PASSWORD
  local dir=$1 port=$2 password=$3 user=()
  command -v mariadbd >/dev/null || [ -x /usr/sbin/mariadbd ] || {
    echo "MariaDB is not installed"
    return 1
  }
  [ "$(id -u)" -ne 0 ] || user=(--user=root)
  # FLUSH PRIVILEGES first: without it the bootstrap refuses CREATE USER.
  (umask 077 && cat >"$dir/init.sql" <<EOF
FLUSH PRIVILEGES;
CREATE USER '$DB_USER'@'%' IDENTIFIED BY '$password';
GRANT ALL ON *.* TO '$DB_USER'@'%';
EOF
  )
  # --no-defaults must come first, or /etc/mysql applies.
  if ! mariadb-install-db --no-defaults "${user[@]}" --datadir="$dir/data" \
      --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve \
      --extra-file="$dir/init.sql" >"$dir/install.log" 2>&1; then
    rm -f "$dir/init.sql"
    echo "mariadb-install-db failed: $(tail -n 1 "$dir/install.log")"
    return 1
  fi
  rm -f "$dir/init.sql"
  local mariadbd
  mariadbd=$(command -v mariadbd || echo /usr/sbin/mariadbd)
  setsid "$mariadbd" --no-defaults "${user[@]}" --datadir="$dir/data" --socket="$dir/mysqld.sock" \
    --port="$port" --bind-address=127.0.0.1 --pid-file="$dir/mysqld.pid" --skip-log-bin \
    --skip-name-resolve --max-connections=300 >"$dir/server.log" 2>&1 </dev/null &
  for _ in $(seq 300); do
    if mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -uroot ping >/dev/null 2>&1; then
      [ -f "$dir/mysqld.pid" ] && return 0
    fi
    kill -0 $! 2>/dev/null || break
    sleep 0.1
  done
  echo "the server did not start: $(tail -n 1 "$dir/server.log" 2>/dev/null)"
  return 1
}

# start_one NAME FUNCTION STATE: up to three tries, each on a fresh folder and port.
start_one() {
  local name=$1 start=$2 state=$3 owner=$PPID dir port password reason parent
  parent=$(runs_parent) || { echo "${name}_REASON=no private folder" >>"$state"; return 1; }
  for _ in 1 2 3; do
    # Owned by the process that runs the tests (ctest), which the watchdog also watches. Another
    # run may remove the parent, empty, in between: then it is made again.
    dir=$(mktemp -d "$parent/$owner-$(echo "$name" | tr 'A-Z' 'a-z')-XXXXXX" 2>/dev/null ||
          { parent=$(runs_parent) && mktemp -d "$parent/$owner-$(echo "$name" | tr 'A-Z' 'a-z')-XXXXXX"; }) ||
      { reason="no private folder"; break; }
    chmod 755 "$dir"
    port=$(free_port) || { reason="no free port"; rm -rf "$dir"; break; }
    password=$(new_password)
    if reason=$($start "$dir" "$port" "$password"); then
      {
        echo "${name}_READY=1"
        echo "${name}_DIR=$dir"
        echo "${name}_PORT=$port"
        echo "${name}_USER=$DB_USER"
        echo "${name}_PASSWORD=$password"
      } >>"$state"
      return 0
    fi
    reason=${reason//"$password"/...}  # a server's log line must not carry the password out
    stop_dir "$dir"
  done
  echo "${name}_REASON=$reason" >>"$state"
  fail "$name: $reason"
  return 1
}

# The parent of every run's private folders (host/run_folders.cpp makes the same name); each folder
# is named after the process that owns it. Others may pass through it (a server run as its own
# user) but not list or change it.
runs_parent() {
  local parent="${TMPDIR:-/tmp}/zorvan-runs-$(id -u)"
  [ -d "$parent" ] || mkdir -m 711 "$parent" 2>/dev/null
  [ -d "$parent" ] && [ ! -L "$parent" ] && [ -O "$parent" ] || {
    fail "$parent is not a private folder of this user"
    return 1
  }
  echo "$parent"
}

# Stops whatever server runs in each DIR, every one signalled before any is waited for, then
# removes the folders in the background: a slow disk under load must not fail the run, and a
# folder left half-removed is the next run's to finish (it no longer names a live owner).
stop_dirs() {
  local dir dirs=() parent gone
  for dir in "$@"; do [ -n "$dir" ] && [ -d "$dir" ] && dirs+=("$dir"); done
  [ ${#dirs[@]} -gt 0 ] || return 0
  for dir in "${dirs[@]}"; do
    signal_by_pid_file "$dir/data/postmaster.pid" INT
    signal_by_pid_file "$dir/mysqld.pid" TERM
  done
  for dir in "${dirs[@]}"; do
    await_pid_file "$dir/data/postmaster.pid"
    await_pid_file "$dir/mysqld.pid"
  done
  parent=$(runs_parent) || parent=
  gone=()
  for dir in "${dirs[@]}"; do
    # Renamed first, in the same parent: from then on it is nobody's folder.
    if [ -n "$parent" ] && [ "$(dirname "$dir")" = "$parent" ] &&
        mv "$dir" "$parent/$$-removed-$(basename "$dir")" 2>/dev/null; then
      gone+=("$parent/$$-removed-$(basename "$dir")")
    else
      gone+=("$dir")
    fi
  done
  setsid rm -rf "${gone[@]}" </dev/null >/dev/null 2>&1 &
}
stop_dir() { stop_dirs "$1"; }

# The server folders of runs whose owner is gone (killed outright, watchdog and all).
stop_abandoned() {
  local parent dir name owner stale=()
  parent=$(runs_parent) || return 0
  for dir in "$parent"/*-postgres-* "$parent"/*-mariadb-*; do
    [ -d "$dir" ] || continue
    name=$(basename "$dir")
    owner=${name%%-*}
    [[ "$owner" =~ ^[0-9]+$ ]] || continue
    kill -0 "$owner" 2>/dev/null || stale+=("$dir")
  done
  stop_dirs "${stale[@]}"
}

stop_all() {  # stop_all STATE
  local state=$1 line dirs=()
  [ -f "$state" ] || return 0
  while IFS= read -r line; do
    case "$line" in
      *_DIR=*) dirs+=("${line#*_DIR=}") ;;
    esac
  done <"$state"
  stop_dirs "${dirs[@]}"
  rm -f "$state"
}

watch() {  # watch STATE PID: stops the servers once PID is gone and STATE still there
  local state=$1 pid=$2
  while [ -f "$state" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      stop_all "$state"
      return
    fi
    sleep 1
  done
}

command=${1:-}
state=${2:-}
[ -n "$state" ] || { echo "usage: servers.sh start|stop STATE" >&2; exit 2; }
case "$command" in
  start)
    stop_all "$state"  # what an earlier run left behind, if it was killed outright
    stop_abandoned
    (umask 077 && : >"$state")
    trap 'stop_all "$state"; exit 130' INT TERM
    ok=1
    start_one POSTGRES start_postgres "$state" || ok=0
    start_one MARIADB start_mariadb "$state" || ok=0
    trap - INT TERM
    # Detached, and on no pipe of ours, so ctest does not wait for it.
    setsid "$0" watch "$state" "$PPID" </dev/null >/dev/null 2>&1 &
    if [ "$ok" -eq 0 ] && [ "${CI:-}" = "true" ]; then
      exit 1
    fi
    exit 0
    ;;
  stop) stop_all "$state" ;;
  watch) watch "$state" "${3:?}" ;;
  *) echo "usage: servers.sh start|stop STATE" >&2; exit 2 ;;
esac
