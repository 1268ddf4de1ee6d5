#!/bin/bash
# Refresh of the real main window against curl's LIST of the same directory,
# for directories of 1,000, 10,000 and 100,000 entries on pyftpdlib and on
# vsftpd, all in one run. Prints, per server and size, the window's median
# time from Refresh to a drawn, sorted list, curl's median time for the
# listing (its own connect and login included: it is a fresh process each
# time, while the window refreshes on its open connection), and their ratio.
#
# Usage: bench/listing_bench.sh [listing_bench binary] [sizes...]
# The binary is built from bench/CMakeLists.txt (default: build/bench/listing_bench).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/vsftpd_conf.sh"
bench=${1:-$here/build/bench/listing_bench}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000)
runs=5

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$bench" "${sizes[@]}"
fi
[ -x "$bench" ] || { echo "no benchmark program at $bench" >&2; exit 2; }

work=$(mktemp -d /tmp/vantrel-bench-XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

root=$work/root
mkdir -p "$root" "$work/config"
export XDG_CONFIG_HOME=$work/config
for n in "${sizes[@]}"; do
    python3 - "$root/d$n" "$n" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
os.makedirs(folder)
for i in range(count):
    # Names out of order and a few folders, so the sort has work to do.
    name = "%s%07d" % ("dir" if i % 50 == 0 else "file", (i * 7919) % count)
    path = os.path.join(folder, name)
    if i % 50 == 0:
        os.mkdir(path)
    else:
        with open(path, "wb") as f:
            f.write(b"x" * (i % 4000))
PY
done

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# pyftpdlib, the tests' own server script.
exec {pyout}< <(exec /usr/bin/python3 "$here/tests/support/pyftpd_server.py" --root "$root")
pids+=($!)
read -r -t 15 pyport <&$pyout

# vsftpd, anonymous and read-only, active mode from an unprivileged port.
vsport=$(free_port)
vsftpd_conf "$vsport" "$root" write_enable=NO run_as_launching_user=YES >"$work/vsftpd.conf"
/usr/sbin/vsftpd "$work/vsftpd.conf" &
pids+=($!)
for _ in $(seq 150); do
    curl -s -o /dev/null "ftp://127.0.0.1:$vsport/" -P - 2>/dev/null && break
    sleep 0.1
done

# Median wall time of curl's LIST, in milliseconds.
curl_ms() {
    local url=$1 times=()
    for _ in $(seq $runs); do
        local start end
        start=$(date +%s%N)
        # A failed fetch is fast; it must never pass for a measurement.
        curl -sS --fail -P - -o /dev/null "$url" || { echo "curl failed: $url" >&2; exit 1; }
        end=$(date +%s%N)
        times+=($(( (end - start) / 1000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( runs / 2 + 1 ))p" | awk '{ printf "%.1f", $1 / 1000 }'
}

printf '%-10s %8s %8s %12s %10s %7s\n' server entries rows "window ms" "curl ms" ratio
measure() {
    local server=$1 port=$2 user=$3 password=$4 directory=$5 url=$6 n=$7
    local result rows fastest median curl
    result=$("$bench" "$port" "$user" "$password" "$directory" $runs)
    read -r rows fastest median <<< "$result"
    curl=$(curl_ms "$url")
    printf '%-10s %8d %8d %12.1f %10.1f %7.1f\n' "$server" "$n" "$rows" "$median" "$curl" \
        "$(awk -v a="$median" -v b="$curl" 'BEGIN { print (b > 0 ? a / b : 0) }')"
}
for n in "${sizes[@]}"; do
    measure pyftpdlib "$pyport" anna secret "/d$n" "ftp://anna:secret@127.0.0.1:$pyport/d$n/" "$n"
    # curl's path is taken from the login directory, vsftpd's anon_root.
    measure vsftpd "$vsport" anonymous "" "$root/d$n" "ftp://127.0.0.1:$vsport/d$n/" "$n"
done
