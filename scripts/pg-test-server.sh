#!/usr/bin/env bash
# A private PostgreSQL server for the archive tests: a cluster in DIR, reachable only
# on a Unix socket in DIR/sock with the given port number (no TCP), trusted local
# access for the user postgres. "start DIR PORT" makes and starts it, "stop DIR" stops
# it and removes DIR. As root the server runs as the postgres user (initdb and pg_ctl
# refuse root).
set -euo pipefail
cmd=$1 dir=$2 port=${3:-54329}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bin/pg_ctl" ] || { echo "no PostgreSQL server installed (scripts/install-deps.sh)" >&2; exit 1; }
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
case $cmd in
start)
    if [ -d "$dir" ]; then as_pg "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true; rm -rf "$dir"; fi
    mkdir -p "$dir/sock" "$dir/log"
    [ "$(id -u)" -ne 0 ] || chown -R postgres: "$dir"
    as_pg "$bin/initdb" -D "$dir/data" -A trust -U postgres >"$dir/log/initdb.log" 2>&1
    as_pg "$bin/pg_ctl" -D "$dir/data" -l "$dir/log/pg.log" -w \
        -o "-k $dir/sock -p $port -c listen_addresses='' -c fsync=off" start >/dev/null
    ;;
stop)
    [ -d "$dir/data" ] && as_pg "$bin/pg_ctl" -D "$dir/data" -m fast stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
pause)   # the server gone, its cluster kept
    as_pg "$bin/pg_ctl" -D "$dir/data" -m fast stop >/dev/null
    ;;
resume)
    as_pg "$bin/pg_ctl" -D "$dir/data" -l "$dir/log/pg.log" -w \
        -o "-k $dir/sock -p $port -c listen_addresses='' -c fsync=off" start >/dev/null
    ;;
*) echo "usage: $0 start|stop|pause|resume DIR [PORT]" >&2; exit 1 ;;
esac
