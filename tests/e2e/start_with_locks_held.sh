#!/usr/bin/env bash
# Starts the real program while another process holds both workbooks'
# locks: start-up's table creation skips a busy workbook at once, so the
# main window appears in its usual time rather than after the lock waits.
source "$(dirname "$0")/xvfb_lib.sh"

start_display
mkdir "$LAB"
ready="$WORK/locked"
# The holder locks both lock files whole, as another copy of the program
# would lock them, and keeps them until it is ended.
/usr/bin/python3 - "$LAB" "$ready" <<'PY' &
import fcntl, os, sys, time
directory, ready = sys.argv[1], sys.argv[2]
held = []
for name in (".实验数据.xls.lock", ".实验数据二.xls.lock"):
    fd = os.open(os.path.join(directory, name), os.O_RDWR | os.O_CREAT, 0o644)
    fcntl.lockf(fd, fcntl.LOCK_EX)
    held.append(fd)
open(ready, "w").close()
time.sleep(120)
PY
holder=$!
trap 'kill "$holder" 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 300); do
  [ -e "$ready" ] && break
  sleep 0.2
done
[ -e "$ready" ] || fail "the holder did not take the locks"

# Each busy workbook would cost a 10-second wait; the window must not.
start_program 8
screenshot main-window-locks-held.png
[ ! -e "$LAB/实验数据.xls" ] || fail "实验数据.xls was created behind the holder's lock"
[ ! -e "$LAB/实验数据二.xls" ] || fail "实验数据二.xls was created behind the holder's lock"
keys "$MAIN" Return
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS"
echo "main window shown at once with both workbooks busy; nothing written"
