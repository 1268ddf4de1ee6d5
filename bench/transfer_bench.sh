#!/bin/bash
# Download and upload of one 1 GiB file (unless told) on a local server (pyftpdlib, or
# Debian's vsftpd): the program's own copy loop (bench/transfer_bench: the
# transfer worker and the engine, no window) beside curl and lftp in the
# same run. Every file lives in one folder, so all write to the same file
# system. Prints, per direction, the median MB/s (10^6 bytes per second,
# login included for all) and peak resident memory of each client, every
# round in the order run, and the ratio of our speed to each other
# client's. Every copy is checked byte for byte.
#
# pyftpdlib is one Python process and sets the pace for every client, so
# their ratios stay near 1; vsftpd (C, sendfile) is faster than any of
# them, so its figures show the clients' own speed.
#
# Usage: bench/transfer_bench.sh [transfer_bench binary] [size in MiB] [pyftpdlib|vsftpd] [rounds]
# The binary is built from bench/CMakeLists.txt (default: build/bench/transfer_bench).
# vsftpd needs root (it serves the anonymous account, locked into the root).
#
# Settings in the environment choose what is measured:
#   BENCH_TYPE=binary (default): random bytes; ours beside curl and lftp.
#   BENCH_TYPE=ascii: a text file (256 MiB unless told) of mixed line
#     lengths, LF locally and CRLF on the wire (vsftpd stores the CRLF form,
#     pyftpdlib the LF form); ours in ASCII beside curl -B (with --crlf for
#     the upload), each copy checked against a reference conversion. lftp
#     sits this one out: its ASCII mode is not compared. MB/s count the
#     wire's bytes.
#   BENCH_SETUP=active (default): the server takes active mode only; curl
#     -P -, lftp ftp:passive-mode off.
#   BENCH_SETUP=passive (vsftpd): port_enable=NO, so our engine's EPRT and
#     PORT are refused and it falls back to passive mode and keeps it; curl
#     --ftp-pasv, lftp ftp:passive-mode on.
#   BENCH_SETUP=tls (vsftpd): explicit TLS forced for login and data, with
#     require_ssl_reuse; a test CA and the server's certificate are made by
#     openssl for the run, named to ours by SSL_CERT_FILE, to curl by
#     --ssl-reqd --cacert and to lftp by ftp:ssl-force and ssl:ca-file. The
#     server takes both data modes: ours uses its own (active first), curl
#     and lftp passive, as Debian 12's curl 7.88 hangs on an active-mode TLS
#     data connection once it has accepted it.
#   BENCH_SETUP=sftp: Debian's OpenSSH sshd on loopback instead of the FTP
#     server (started here on a free port with a throwaway host key and
#     config, HOME pointed at a folder of the run's with the user's key and
#     known_hosts); ours logs in as BENCH_DOMAIN=sftp://127.0.0.1, beside
#     OpenSSH's sftp -b and curl's sftp:// (libssh2), as the running user.
#   BENCH_PAGE_REPORTING=pause (default) or keep: see below.
#   BENCH_RESUME=1 is read by bench/transfer_bench itself, not by this
#     script: run alone, it resumes onto an existing local part (download)
#     or remote part (upload) by the window's rule and worker, checks
#     included; this script's rounds start from no part.
# A client whose untimed first copy fails (ours before its engine speaks
# the setup, say) is left out of the run with its error shown; curl must
# not fail. lftp (Debian's) is installed when missing.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/vsftpd_conf.sh"
bench=${1:-$here/build/bench/transfer_bench}
type=${BENCH_TYPE:-binary}
[ "$type" = ascii ] && mib=${2:-256} || mib=${2:-1024}
server=${3:-pyftpdlib}
rounds=${4:-3}
setup=${BENCH_SETUP:-active}
page_reporting=${BENCH_PAGE_REPORTING:-pause}
[ -x "$bench" ] || { echo "no benchmark program at $bench" >&2; exit 2; }
command -v curl >/dev/null || { echo "curl is missing" >&2; exit 2; }
case "$type" in binary | ascii) ;; *) echo "unknown BENCH_TYPE: $type (binary or ascii)" >&2; exit 2 ;; esac
case "$page_reporting" in pause | keep) ;; *) echo "unknown BENCH_PAGE_REPORTING: $page_reporting (pause or keep)" >&2; exit 2 ;; esac
case "$setup" in
    active) ;;
    passive | tls) [ "$server" = vsftpd ] || { echo "BENCH_SETUP=$setup needs vsftpd" >&2; exit 2; } ;;
    sftp) server=sshd ;;
    *) echo "unknown BENCH_SETUP: $setup (active, passive, tls or sftp)" >&2; exit 2 ;;
esac
if [ "$type" = binary ] && [ "$setup" != sftp ] && ! command -v lftp >/dev/null; then
    sudo=$([ "$(id -u)" = 0 ] || echo sudo)
    $sudo apt-get install -y -q lftp >/dev/null || { echo "lftp could not be installed" >&2; exit 2; }
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-xfer-bench-XXXXXX")
pids=()
reporting=/sys/module/page_reporting/parameters/page_reporting_order
reporting_was=""
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
    [ -z "$reporting_was" ] || echo "$reporting_was" >"$reporting"
}
trap cleanup EXIT

# On a virtual machine whose host takes back the memory the guest frees
# (free page reporting), the first write to such a page costs the host's
# fault: copies into a file there ran about seven times slower. Every
# round deletes the copy it made, and which pages the next writer (client
# or server) gets back, kept or taken, is chance; its speed swung from
# 400 to 1800 MB/s with it. Pages of order 11 do not exist, so that
# setting pauses the reporting for the run (root only); it is put back at
# the end. BENCH_PAGE_REPORTING=keep leaves it alone.
if [ -w "$reporting" ] && [ "$page_reporting" = pause ]; then
    reporting_was=$(cat "$reporting")
    echo 11 >"$reporting"
fi

# Server and client each on a core of their own, the same for every client,
# so that all meet the same conditions: left to the scheduler, whether the
# two share a core changes from one copy to the next.
if [ "$(nproc)" -ge 2 ]; then
    on_server=(taskset -c 1) on_client=(taskset -c 0)
else
    on_server=() on_client=()
fi

root=$work/root
mkdir -p "$root"

# Lines of 0 to 4000 characters, no CR in them, the last one ending in LF,
# `bytes` in all; the same every run.
make_text() {
    perl -e 'srand(17); my $left = shift;
        my @lengths = (0, 1, 8, 40, 72, 79, 80, 132, 500, 4000);
        my $chars = join("", map { chr(32 + $_ % 95) } 0 .. 8191);
        while ($left > 0) {
            my $n = $lengths[int(rand(@lengths))];
            $n = $left - 1 if $n >= $left;
            print substr($chars, int(rand(4096)), $n), "\n";
            $left -= $n + 1;
        }' "$1"
}

# Each client's upload source (src_file), what a download must give locally
# (down_want), the file on the server (remote) and what an upload must
# leave there (up_want).
if [ "$type" = binary ]; then
    # Incompressible data, the same for every copy.
    head -c "$((mib * 1024 * 1024))" /dev/urandom >"$work/source.bin"
    src_file=$work/source.bin down_want=$work/source.bin up_want=$work/source.bin remote=big.bin
    cp "$src_file" "$root/$remote"
else
    make_text "$((mib * 1024 * 1024))" >"$work/text.lf"
    perl -pe 's/\n/\r\n/' "$work/text.lf" >"$work/text.crlf"
    src_file=$work/text.lf down_want=$work/text.lf remote=big.txt
    # vsftpd sends and stores a file's bytes as they are; pyftpdlib keeps
    # LF on disk and converts on the wire.
    [ "$server" = vsftpd ] && up_want=$work/text.crlf || up_want=$work/text.lf
    cp "$up_want" "$root/$remote"
fi
[ "$type" = binary ] && bytes=$(stat -c %s "$src_file") || bytes=$(stat -c %s "$work/text.crlf")

# A CA and a server certificate for 127.0.0.1, made for this run only.
make_certificates() {
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Vantrel bench CA" \
        -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
        -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null
    printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$work/server.ext"
    openssl x509 -req -days 2 -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
        -CAcreateserial -extfile "$work/server.ext" -out "$work/server.pem" 2>/dev/null
}

# The settings of each setup: vsftpd's lines, curl's options, lftp's
# settings; ours needs none but the CA for TLS.
curl_setup=(-P -) lftp_setup="set ftp:passive-mode off; set ftp:ssl-allow no" vsftpd_setup=()
case "$setup" in
    passive)
        vsftpd_setup=(port_enable=NO pasv_enable=YES)
        curl_setup=(--ftp-pasv) lftp_setup="set ftp:passive-mode on; set ftp:ssl-allow no"
        ;;
    tls)
        make_certificates
        vsftpd_setup=(pasv_enable=YES ssl_enable=YES allow_anon_ssl=YES force_anon_logins_ssl=YES force_anon_data_ssl=YES
            require_ssl_reuse=YES ssl_ciphers=HIGH "rsa_cert_file=$work/server.pem"
            "rsa_private_key_file=$work/server.key")
        curl_setup=(--ftp-pasv --ssl-reqd --cacert "$work/ca.pem")
        lftp_setup="set ftp:passive-mode on; set ftp:ssl-force yes; set ftp:ssl-protect-data yes"
        lftp_setup+="; set ssl:ca-file $work/ca.pem; set ssl:verify-certificate yes"
        export SSL_CERT_FILE=$work/ca.pem
        ;;
esac
[ "$type" = ascii ] && curl_type=(-B) curl_up_type=(-B --crlf) || curl_type=() curl_up_type=()
ours_type=$type

# Each sets port, the URL curl uses, the login of ours and lftp, the
# folder an upload lands in (relative to the server's root).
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
        ftp_username=ftp nopriv_user=ftp "${vsftpd_setup[@]}" >"$work/vsftpd.conf"
    "${on_server[@]}" /usr/sbin/vsftpd "$work/vsftpd.conf" &
    pids+=($!)
    for _ in $(seq 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
        sleep 0.05
    done
    url=ftp://127.0.0.1:$port user=anonymous password=vantrel@ updir=incoming/
}

# sshd serves the run's root as the SFTP login folder; every client logs in
# with the key made here and checks the host key made here.
start_sshd() {
    [ -x /usr/sbin/sshd ] || { echo "sshd is missing (scripts/deps installs it)" >&2; exit 2; }
    export HOME=$work/home
    mkdir -p -m 700 "$HOME/.ssh"
    chmod 755 "$work"
    ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
    ssh-keygen -q -t ed25519 -N '' -f "$HOME/.ssh/id_ed25519"
    [ "$(id -u)" = 0 ] && mkdir -p /run/sshd
    port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    echo "[127.0.0.1]:$port $(cat "$work/host_key.pub")" >"$HOME/.ssh/known_hosts"
    printf '%s\n' "Port $port" "ListenAddress 127.0.0.1" "HostKey $work/host_key" "PidFile none" \
        "StrictModes no" "UsePAM no" "PasswordAuthentication no" "KbdInteractiveAuthentication no" \
        "AuthorizedKeysFile $HOME/.ssh/id_ed25519.pub" "Subsystem sftp internal-sftp -d $root" >"$work/sshd_config"
    "${on_server[@]}" /usr/sbin/sshd -D -f "$work/sshd_config" -E "$work/sshd.log" &
    pids+=($!)
    for _ in $(seq 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
        sleep 0.05
    done
    user=$(id -un) password="" updir=""
    url=sftp://127.0.0.1:$port$root
    curl_setup=(-u "$user:" --key "$HOME/.ssh/id_ed25519" --pubkey "$HOME/.ssh/id_ed25519.pub")
    export BENCH_DOMAIN=sftp://127.0.0.1
}

case "$server" in
    pyftpdlib) start_pyftpdlib ;;
    vsftpd) start_vsftpd ;;
    sshd) start_sshd ;;
    *) echo "unknown server: $server (pyftpdlib or vsftpd)" >&2; exit 2 ;;
esac

# Runs a command under GNU time; appends "seconds peak-RSS-kB" to the file
# named first. Dirty pages of the previous step are written out first, so
# that no client pays for another's write-back. A client that hangs is
# stopped after 15 minutes (a 1 GiB copy takes seconds).
timed() {
    local results=$1
    shift
    sync
    timeout 900 /usr/bin/time -f "%e %M" -o "$work/time" "${on_client[@]}" "$@" >/dev/null 2>"$work/stderr" ||
        { cat "$work/stderr" >&2; return 1; }
    cat "$work/time" >>"$results"
}

same_or_die() {  # expected, copy
    cmp -s "$1" "$2" || { echo "copy differs from $1: $2" >&2; exit 1; }
    rm -f "$2"
}

lftp_script() { echo "set cmd:fail-exit yes; set net:max-retries 1; set xfer:clobber yes; $lftp_setup; $1; bye"; }

# One copy by a client into the results file named first, then checked.
ours_download() { timed "$1" "$bench" download "$port" "$user" "$password" "$remote" "$work/ours.down" "$ours_type"; }
curl_download() { timed "$1" curl -s -S "${curl_setup[@]}" "${curl_type[@]}" -o "$work/curl.down" "$url/$remote"; }
lftp_download() { timed "$1" "${lftp_login[@]}" -e "$(lftp_script "get $remote -o $work/lftp.down")" 127.0.0.1; }
ours_upload() { timed "$1" "$bench" upload "$port" "$user" "$password" "${updir}up_ours" "$src_file" "$ours_type"; }
curl_upload() { timed "$1" curl -s -S "${curl_setup[@]}" "${curl_up_type[@]}" -T "$src_file" "$url/${updir}up_curl"; }
lftp_upload() { timed "$1" "${lftp_login[@]}" -e "$(lftp_script "put $src_file -o ${updir}up_lftp")" 127.0.0.1; }
# OpenSSH's own client, in batch mode (its defaults: 64 requests of 32 KiB in flight).
# OpenSSH finds ~ by the password database, not HOME, so its files are named.
sftp_batch() {
    echo "$2" >"$work/sftp.batch"
    timed "$1" sftp -q -b "$work/sftp.batch" -P "$port" -i "$HOME/.ssh/id_ed25519" -o IdentitiesOnly=yes \
        -o UserKnownHostsFile="$HOME/.ssh/known_hosts" "$user@127.0.0.1"
}
sftp_download() { sftp_batch "$1" "get $remote $work/sftp.down"; }
sftp_upload() { sftp_batch "$1" "put $src_file up_sftp"; }

copy() {  # client direction results-file
    "$1_$2" "$3" || return 1
    if [ "$2" = download ]; then same_or_die "$down_want" "$work/$1.down"; else same_or_die "$up_want" "$root/${updir}up_$1"; fi
}

# Median seconds and highest peak RSS of a results file.
summary() { sort -n "$1" | awk '{ s[NR] = $1; if ($2 > r) r = $2 } END { print s[int((NR + 1) / 2)], r }'; }

report() {  # direction
    for client in "${clients[@]}"; do echo "$client $(summary "$work/$client-$1")"; done >"$work/medians"
    awk -v d="$1" -v b="$bytes" '{ c[NR] = $1; s[$1] = $2; r[$1] = $3 }
        END {
            for (i = 1; i <= NR; i++)
                printf "%-9s %-5s %7.1f MB/s  peak RSS %6.1f MB\n", d, c[i], b / s[c[i]] / 1e6, r[c[i]] / 1024
            if (!("ours" in s))
                exit
            for (i = 1; i <= NR; i++) {
                if (c[i] == "ours")
                    continue
                printf "%-9s ratio ours / %s %.2f\n", d, c[i], s[c[i]] / s["ours"]
                if (best == "" || s[c[i]] < best)
                    best = s[c[i]]
            }
            if (NR > 2)
                printf "%-9s ratio ours / the faster of the others %.2f\n", d, best / s["ours"]
        }' "$work/medians"
    # Each round as well, in the order run: the median hides how far they
    # spread, and on a shared machine that spread is the first thing to read.
    for client in "${clients[@]}"; do
        awk -v b="$bytes" -v c="$client" '{ printf "%s%.0f ", (NR == 1 ? "          " c " rounds MB/s: " : ""), b / $1 / 1e6 } END { print "" }' "$work/$client-$1"
    done
}

lftp_login=(lftp -u "$user,$password" -p "$port")
clients=(ours curl)
if [ "$setup" = sftp ]; then
    clients+=(sftp)
elif [ "$type" = binary ]; then
    clients+=(lftp)
fi
echo "file: $bytes bytes; $server on 127.0.0.1:$port; $setup setup, $type; median of $rounds rounds;" \
    "free page reporting: $([ -n "$reporting_was" ] && echo paused || echo "left as it is")"

# The first big write after the test file was made runs markedly slower
# (whichever client does it), so each client makes an untimed copy first,
# which also shows whether it can work in this setup at all; then the
# clients take turns at going first.
kept=()
for client in "${clients[@]}"; do
    if copy "$client" download "$work/warm"; then
        kept+=("$client")
    elif [ "$client" = curl ]; then
        echo "curl failed in this setup" >&2
        exit 1
    else
        echo "$client left out: its first copy failed in this setup" >&2
    fi
done
clients=("${kept[@]}")
for direction in download upload; do
    for round in $(seq "$rounds"); do
        for turn in $(seq 0 $((${#clients[@]} - 1))); do
            client=${clients[$(((round - 1 + turn) % ${#clients[@]}))]}
            copy "$client" "$direction" "$work/$client-$direction" || { echo "$client failed" >&2; exit 1; }
        done
    done
    report "$direction"
done
