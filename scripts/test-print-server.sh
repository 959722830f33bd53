#!/usr/bin/env bash
# A private CUPS scheduler with one PDF printer, for the print tests.
#   scripts/test-print-server.sh start FOLDER [QUEUE]   prints "127.0.0.1:PORT"
#   scripts/test-print-server.sh stop FOLDER
#   scripts/test-print-server.sh lpstat FOLDER ARGS...  lpstat against it
# Everything lives under FOLDER: the scheduler's configuration, spool, logs,
# and out/, where the PDF printer (cups-pdf) writes what it is sent. The
# scheduler listens on a free port on 127.0.0.1 only. cups-pdf reads its
# settings from a fixed file in /etc/cups, so the scheduler runs in a mount
# namespace of its own in which our settings are bound over that file; the
# machine's own CUPS configuration is never written or read.
# Needs root (cups-pdf runs as root), or sudo without a password.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
queue=${3:-CorvalaPDF}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop|lpstat FOLDER [...]" >&2
  exit 2
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "test-print-server: needs root or sudo without a password" >&2
  exit 77
fi

for tool in cupsd lpadmin lpstat unshare; do
  if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
    echo "test-print-server: $tool is missing (scripts/install-deps.sh test)" >&2
    exit 1
  fi
done
PATH=$PATH:/usr/sbin

dir=$(mkdir -p "$dir" && cd "$dir" && pwd)

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

start() {
  mkdir -p "$dir"/{conf/ppd,spool,cache,state,tmp,log,out,cups-pdf-spool}
  # The filters run as lp and must reach the spool and temporary folders.
  chmod 0755 "$dir" "$dir/conf" "$dir/log" "$dir/out"
  chmod 1777 "$dir/tmp"
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 20000))
    port_in_use "$port" || break
  done

  cat >"$dir/conf/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
LogLevel info
MaxLogSize 0
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
JobRetryLimit 0
MaxJobs 0
PreserveJobHistory No
PreserveJobFiles No
<Location />
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat >"$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
User lp
Group lp
SystemGroup root
Printcap $dir/printcap
FileDevice No
ServerBin /usr/lib/cups
DataDir /usr/share/cups
CONF
  cat >"$dir/cups-pdf.conf" <<CONF
Out $dir/out
AnonDirName $dir/out
Spool $dir/cups-pdf-spool
Label 1
Grp lp
Log $dir/log
LogType 3
CONF

  echo "$port" >"$dir/port"
  # setsid: the scheduler outlives this script and is stopped by "stop".
  "${as_root[@]}" setsid unshare --mount --propagation private sh -c '
      mount --bind "$1/cups-pdf.conf" /etc/cups/cups-pdf.conf &&
      exec cupsd -f -c "$1/conf/cupsd.conf" -s "$1/conf/cups-files.conf"' \
    sh "$dir" </dev/null >"$dir/log/cupsd.out" 2>&1 &
  echo $! >"$dir/pid"

  local server=127.0.0.1:$port
  for _ in $(seq 1 100); do
    if lpstat -h "$server" -r 2>/dev/null | grep -q 'is running'; then
      break
    fi
    sleep 0.1
  done
  if ! lpstat -h "$server" -r 2>/dev/null | grep -q 'is running'; then
    echo "test-print-server: the scheduler did not start:" >&2
    cat "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null >&2 || true
    stop
    exit 1
  fi
  # Copies and collation are the filters' work, as for a printer that makes
  # no copies itself: cups-pdf would drop the copies it is handed.
  sed 's/^\*PCFileName:.*/&\n*cupsManualCopies: True/' \
    /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd >"$dir/$queue.ppd"
  lpadmin -h "$server" -p "$queue" -v cups-pdf:/ -P "$dir/$queue.ppd" -E \
    -o printer-error-policy=abort-job 2>&1 | { grep -v 'drivers are deprecated' >&2 || true; }
  echo "$server"
}

stop() {
  [ -f "$dir/pid" ] || return 0
  local pid
  pid=$(cat "$dir/pid")
  # The pid is that of setsid's child, the session leader; end the session.
  "${as_root[@]}" kill -TERM -- "-$pid" 2>/dev/null || "${as_root[@]}" kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$dir/pid"
  # The scheduler wrote as root; give the folder back so that its owner can
  # remove it.
  if [ ${#as_root[@]} -gt 0 ]; then
    "${as_root[@]}" chown -R "$(id -u):$(id -g)" "$dir" || true
  fi
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  lpstat)
    shift 2
    lpstat -h "127.0.0.1:$(cat "$dir/port")" "$@"
    ;;
  *)
    echo "usage: $0 start|stop|lpstat FOLDER [...]" >&2
    exit 2
    ;;
esac
