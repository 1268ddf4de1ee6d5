#!/bin/bash
# Download and upload of one 1 GiB file on the local pyftpdlib, binary, in
# active mode: the program's own copy loop (bench/transfer_bench: the
# transfer worker and the engine, no window) beside curl -P - in the same
# run. Every file lives in one folder, so both write to the same file
# system. Prints, per direction, MB/s (10^6 bytes per second, login
# included for both) and peak resident memory of each, and the ratio of our
# speed to curl's. Both copies are checked byte for byte.
#
# Usage: bench/transfer_bench.sh [transfer_bench binary] [size in MiB]
# The binary is built from bench/CMakeLists.txt (default: build/bench/transfer_bench).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$here/build/bench/transfer_bench}
mib=${2:-1024}
[ -x "$bench" ] || { echo "no benchmark program at $bench" >&2; exit 2; }
command -v curl >/dev/null || { echo "curl is missing" >&2; exit 2; }

work=$(mktemp -d /tmp/vantrel-xfer-bench-XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

root=$work/root
mkdir -p "$root"
# Incompressible data, the same for every copy.
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$work/source.bin"
cp "$work/source.bin" "$root/big.bin"
bytes=$(stat -c %s "$work/source.bin")

exec {pyout}< <(exec /usr/bin/python3 "$here/tests/support/pyftpd_server.py" --root "$root")
pids+=($!)
read -r -t 20 port <&"$pyout" || { echo "pyftpdlib did not start" >&2; exit 1; }
url=ftp://anna:secret@127.0.0.1:$port

# Runs a command under GNU time; sets seconds and rss_kb. Dirty pages of
# the previous step are written out first, so that neither side pays for
# the other's write-back.
timed() {
    sync
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
    read -r seconds rss_kb <"$work/time"
}

same_or_die() {
    cmp -s "$work/source.bin" "$1" || { echo "copy differs from the source: $1" >&2; exit 1; }
}

mbps() { awk -v b="$bytes" -v s="$1" 'BEGIN { printf "%.1f", b / s / 1e6 }'; }

report() {  # direction ours_s ours_rss curl_s curl_rss
    awk -v d="$1" -v b="$bytes" -v os="$2" -v orss="$3" -v cs="$4" -v crss="$5" 'BEGIN {
        printf "%-9s ours %7.1f MB/s  peak RSS %6.1f MB | curl %7.1f MB/s  peak RSS %6.1f MB | ratio %.2f\n",
            d, b / os / 1e6, orss / 1024, b / cs / 1e6, crss / 1024, cs / os }'
}

echo "file: $bytes bytes; pyftpdlib on 127.0.0.1:$port; active mode, binary"

timed "$bench" download "$port" anna secret big.bin "$work/ours.bin"
ours_s=$seconds ours_rss=$rss_kb
same_or_die "$work/ours.bin"
rm -f "$work/ours.bin"
timed curl -s -S -P - -o "$work/curl.bin" "$url/big.bin"
curl_s=$seconds curl_rss=$rss_kb
same_or_die "$work/curl.bin"
rm -f "$work/curl.bin"
report download "$ours_s" "$ours_rss" "$curl_s" "$curl_rss"

timed "$bench" upload "$port" anna secret up_ours.bin "$work/source.bin"
ours_s=$seconds ours_rss=$rss_kb
same_or_die "$root/up_ours.bin"
rm -f "$root/up_ours.bin"
timed curl -s -S -P - -T "$work/source.bin" "$url/up_curl.bin"
curl_s=$seconds curl_rss=$rss_kb
same_or_die "$root/up_curl.bin"
rm -f "$root/up_curl.bin"
report upload "$ours_s" "$ours_rss" "$curl_s" "$curl_rss"
