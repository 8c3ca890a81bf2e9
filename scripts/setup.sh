#!/usr/bin/env bash
# Installs the Debian packages the station needs to build, run and test,
# running apt-get update once and only when something is missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ clang libclang-rt-14-dev lld pkg-config
      qt6-base-dev libqt6sql6-sqlite libgl-dev
      libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev libssl-dev
      fonts-liberation poppler-utils xvfb xauth
      python3-xlrd)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
