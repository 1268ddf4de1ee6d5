#!/bin/bash
# Download and upload of one 1 GiB file on a local server (pyftpdlib, or
# Debian's vsftpd), binary, in active mode: the program's own copy loop (bench/transfer_bench: the
# transfer worker and the engine, no window) beside curl -P - in the same
# run. Every file lives in one folder, so both write to the same file
# system. Prints, per direction, the median MB/s (10^6 bytes per second, login
# included for both) and peak resident memory of each, and the ratio of our
# speed to curl's. Both copies are checked byte for byte.
#
# pyftpdlib is one Python process and sets the pace for both clients, so
# their ratio stays near 1; vsftpd (C, sendfile) is faster than either
# client, so its figures show the clients' own speed.
#
# Usage: bench/transfer_bench.sh [transfer_bench binary] [size in MiB] [pyftpdlib|vsftpd] [rounds]
# The binary is built from bench/CMakeLists.txt (default: build/bench/transfer_bench).
# vsftpd needs root (it serves the anonymous account, locked into the root).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/vsftpd_conf.sh"
bench=${1:-$here/build/bench/transfer_bench}
mib=${2:-1024}
server=${3:-pyftpdlib}
rounds=${4:-3}
[ -x "$bench" ] || { echo "no benchmark program at $bench" >&2; exit 2; }
command -v curl >/dev/null || { echo "curl is missing" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-xfer-bench-XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Server and client each on a core of their own, the same for both clients,
# so that both meet the same conditions: left to the scheduler, whether the
# two share a core changes from one copy to the next.
if [ "$(nproc)" -ge 2 ]; then
    on_server=(taskset -c 1) on_client=(taskset -c 0)
else
    on_server=() on_client=()
fi

root=$work/root
mkdir -p "$root"
# Incompressible data, the same for every copy.
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$work/source.bin"
cp "$work/source.bin" "$root/big.bin"
bytes=$(stat -c %s "$work/source.bin")

# Each sets port, the URL curl uses, the login of ours, the folder an
# upload lands in (relative to the server's root) and its local path.
start_pyftpdlib() {
    exec {pyout}< <(exec "${on_server[@]}" /usr/bin/python3 "$here/tests/support/pyftpd_server.py" --root "$root")
    pids+=($!)
    read -r -t 20 port <&"$pyout" || { echo "pyftpdlib did not start" >&2; exit 1; }
    url=ftp://anna:secret@127.0.0.1:$port user=anna password=secret updir=""
}

start_vsftpd() {
    [ "$(id -u)" = 0 ] && getent passwd ftp >/dev/null || { echo "vsftpd needs root and the ftp account" >&2; exit 2; }
    # vsftpd refuses a root its anonymous account could write; uploads go below it.
    chmod 755 "$work" && chown root: "$root" && chmod 755 "$root"
    mkdir -p "$root/incoming" && chown ftp: "$root/incoming"
    port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    vsftpd_conf "$port" "$root" write_enable=YES anon_upload_enable=YES anon_umask=022 \
        ftp_username=ftp nopriv_user=ftp >"$work/vsftpd.conf"
    "${on_server[@]}" /usr/sbin/vsftpd "$work/vsftpd.conf" &
    pids+=($!)
    for _ in $(seq 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
        sleep 0.05
    done
    url=ftp://127.0.0.1:$port user=anonymous password=vantrel@ updir=incoming/
}

case "$server" in
    pyftpdlib) start_pyftpdlib ;;
    vsftpd) start_vsftpd ;;
    *) echo "unknown server: $server (pyftpdlib or vsftpd)" >&2; exit 2 ;;
esac

# Runs a command under GNU time; appends "seconds peak-RSS-kB" to the file
# named first. Dirty pages of the previous step are written out first, so
# that neither side pays for the other's write-back.
timed() {
    local results=$1
    shift
    sync
    /usr/bin/time -f "%e %M" -o "$work/time" "${on_client[@]}" "$@" >/dev/null
    cat "$work/time" >>"$results"
}

same_or_die() {
    cmp -s "$work/source.bin" "$1" || { echo "copy differs from the source: $1" >&2; exit 1; }
}

# One copy by each client, checked and removed.
ours_download() {
    timed "$work/ours-download" "$bench" download "$port" "$user" "$password" big.bin "$work/ours.bin"
    same_or_die "$work/ours.bin" && rm -f "$work/ours.bin"
}
curl_download() {
    timed "$work/curl-download" curl -s -S -P - -o "$work/curl.bin" "$url/big.bin"
    same_or_die "$work/curl.bin" && rm -f "$work/curl.bin"
}
ours_upload() {
    timed "$work/ours-upload" "$bench" upload "$port" "$user" "$password" "${updir}up_ours.bin" "$work/source.bin"
    same_or_die "$root/${updir}up_ours.bin" && rm -f "$root/${updir}up_ours.bin"
}
curl_upload() {
    timed "$work/curl-upload" curl -s -S -P - -T "$work/source.bin" "$url/${updir}up_curl.bin"
    same_or_die "$root/${updir}up_curl.bin" && rm -f "$root/${updir}up_curl.bin"
}

# Median seconds and highest peak RSS of a results file.
summary() { sort -n "$1" | awk '{ s[NR] = $1; if ($2 > r) r = $2 } END { print s[int((NR + 1) / 2)], r }'; }

report() {  # direction
    read -r os orss < <(summary "$work/ours-$1")
    read -r cs crss < <(summary "$work/curl-$1")
    awk -v d="$1" -v b="$bytes" -v os="$os" -v orss="$orss" -v cs="$cs" -v crss="$crss" 'BEGIN {
        printf "%-9s ours %7.1f MB/s  peak RSS %6.1f MB | curl %7.1f MB/s  peak RSS %6.1f MB | ratio %.2f\n",
            d, b / os / 1e6, orss / 1024, b / cs / 1e6, crss / 1024, cs / os }'
    # Each round as well, in the order run: the median hides how far they
    # spread, and on a shared machine that spread is the first thing to read.
    for side in ours curl; do
        awk -v b="$bytes" -v side="$side" '{ printf "%s%.0f", (NR == 1 ? "          " side " rounds MB/s:" : ""), b / $1 / 1e6; printf " " } END { print "" }' "$work/$side-$1"
    done
}

echo "file: $bytes bytes; $server on 127.0.0.1:$port; active mode, binary; median of $rounds rounds"

# The first big write after the test file was made runs markedly slower
# (whichever client does it), so an untimed copy goes first and the two
# clients take turns at going first.
curl -s -S -P - -o "$work/warm.bin" "$url/big.bin" && rm -f "$work/warm.bin"
for direction in download upload; do
    for round in $(seq "$rounds"); do
        if [ $((round % 2)) = 1 ]; then
            "ours_$direction"; "curl_$direction"
        else
            "curl_$direction"; "ours_$direction"
        fi
    done
    report "$direction"
done
