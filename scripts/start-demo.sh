#!/usr/bin/env bash
# Starts the operator station on the controller simulator with a demo work
# directory: bash scripts/start-demo.sh BUILD_DIR [KVZ3 arguments, e.g. LNGID=2]
set -euo pipefail
build=$(cd "${1:?usage: start-demo.sh BUILD_DIR}" && pwd)
shift
bin="$build/bin"
work="$build/demo-work"
[ -x "$bin/KVZ3" ] || { echo "start-demo: $bin/KVZ3 is missing; build first" >&2; exit 1; }
mkdir -p "$work"

# The program directory names the work directory; the demo's settings select
# the simulator (port type 3) and start online.
printf '[Options]\r\nWorkDirPath=%s\r\n' "$work" > "$bin/workdir.ini"
if [ ! -f "$work/kvz.ini" ]; then
  printf '[SERIAL]\r\nCOMTYPE=3\r\nONLINE=1\r\n' > "$work/kvz.ini"
fi

cd "$work"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin/KVZ3" "$@"
elif command -v xvfb-run > /dev/null; then
  echo "start-demo: no display; running under xvfb-run" >&2
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$bin/KVZ3" "$@"
else
  echo "start-demo: no display and no xvfb-run; running offscreen" >&2
  QT_QPA_PLATFORM=offscreen exec "$bin/KVZ3" "$@"
fi
