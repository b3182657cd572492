#!/bin/sh
# Starts rendsy under a virtual X server and checks that its main window appears with its caption and size.
# Exit code 77 (skipped) when no virtual X server is installed.
set -u
rendsy=$1
command -v Xvfb >/dev/null 2>&1 && command -v xwininfo >/dev/null 2>&1 || { echo "Xvfb or xwininfo missing"; exit 77; }
scratch=$(mktemp -d)
xvfb=""
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "Xvfb did not start"; cat "$scratch/xvfb.log"; exit 1; }
DISPLAY=:$(cat "$scratch/display")
export DISPLAY

XDG_CONFIG_HOME=$scratch QT_QPA_PLATFORM=xcb "$rendsy" >"$scratch/rendsy.log" 2>&1 &
app=$!
for _ in $(seq 150); do
  line=$(xwininfo -root -tree 2>/dev/null | grep '"rendsy Build 1.0.4.20"' | head -n 1)
  if [ -n "$line" ]; then
    echo "$line"
    case "$line" in
      *" 1019x697+"*) exit 0 ;;
      *) echo "the main window has the wrong size"; exit 1 ;;
    esac
  fi
  kill -0 "$app" 2>/dev/null || { echo "rendsy ended"; cat "$scratch/rendsy.log"; exit 1; }
  sleep 0.1
done
echo "no window captioned \"rendsy Build 1.0.4.20\" appeared"
cat "$scratch/rendsy.log"
exit 1
