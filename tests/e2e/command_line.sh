#!/usr/bin/env bash
# The real program's command line, case by case: its exit status, what it
# prints on each stream, and that it leaves its working directory empty.
# Every case runs with a real X server at hand, so that a case that wrongly
# opened its window would hang and be stopped by the timeout.
source "$(dirname "$0")/xvfb_lib.sh"
VERSION="${VERSION:?the project version}"

start_xvfb
X_DISPLAY="$DISPLAY"

# A display that nothing serves: the first number without a socket.
dead=900
while [ -e "/tmp/.X11-unix/X$dead" ]; do dead=$((dead + 1)); done

# name | environment changes | arguments | exit | stdout holds | stderr holds | stderr lines
CASES=(
  "help|DISPLAY=$X_DISPLAY|--help|0|Usage: quorvel [OPTION]...|||"
  "short help|DISPLAY=$X_DISPLAY|-h|0|--version  |||"
  "help without a display|-u DISPLAY -u QT_QPA_PLATFORM|--help|0|Usage: quorvel|||"
  "version|DISPLAY=$X_DISPLAY|--version|0|quorvel $VERSION|||"
  "unknown option|DISPLAY=$X_DISPLAY|--bogus|2||unknown option '--bogus'|3"
  "stray argument|DISPLAY=$X_DISPLAY|samples.csv|2||Usage: quorvel [--help] [--version]|3"
  "value for a flag|DISPLAY=$X_DISPLAY|--version=2|2||takes no argument|3"
  "no display|-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM||1||无法打开窗口 / no display|1"
  "display nobody serves|-u WAYLAND_DISPLAY DISPLAY=:$dead||1||无法打开窗口 / no display|1"
)

failures=0
for row in "${CASES[@]}"; do
  IFS='|' read -r name changes arguments status stdout_holds stderr_holds stderr_lines <<<"$row"
  dir="$WORK/case"
  rm -rf "$dir"
  mkdir "$dir"
  actual=0
  # shellcheck disable=SC2086 # the changes and arguments are words
  (cd "$dir" && exec env -u QT_QPA_PLATFORM $changes timeout 20 "$QUORVEL" $arguments) \
    >"$WORK/out" 2>"$WORK/err" || actual=$?
  problems=()
  [ "$actual" = "$status" ] || problems+=("exit status $actual, expected $status")
  if [ -n "$stdout_holds" ]; then
    grep -qF -- "$stdout_holds" "$WORK/out" || problems+=("stdout lacks '$stdout_holds'")
  else
    [ ! -s "$WORK/out" ] || problems+=("stdout is not empty")
  fi
  if [ -n "$stderr_holds" ]; then
    grep -qF -- "$stderr_holds" "$WORK/err" || problems+=("stderr lacks '$stderr_holds'")
  else
    [ ! -s "$WORK/err" ] || problems+=("stderr is not empty")
  fi
  if [ -n "$stderr_lines" ]; then
    lines="$(wc -l <"$WORK/err")"
    [ "$lines" = "$stderr_lines" ] || problems+=("stderr has $lines lines, expected $stderr_lines")
  fi
  left="$(ls -A "$dir")"
  [ -z "$left" ] || problems+=("files left behind: $left")
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok: $name"
  else
    failures=$((failures + 1))
    echo "FAIL: $name (quorvel $arguments): ${problems[*]}" >&2
    sed 's/^/  stdout: /' "$WORK/out" >&2
    sed 's/^/  stderr: /' "$WORK/err" >&2
  fi
done
[ "$failures" -eq 0 ] || fail "$failures of ${#CASES[@]} cases failed"
