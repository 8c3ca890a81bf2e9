#!/usr/bin/env bash
# Installs what is missing, builds, and starts the station on the built-in
# controller simulator (without a built program it runs the bus tests instead).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -x build/bin/KVZ3 ]; then
  exec bash scripts/start-demo.sh build
fi
cd build && ctest -L bus --output-on-failure
