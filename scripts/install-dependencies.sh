#!/usr/bin/env bash
# Installs every Debian package needed to build and test RADeveveveroru.
# Safe to run again: when everything is present it returns without touching apt.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config git ca-certificates openssl
  qtbase5-dev libqt5network5
  libpoco-dev
  libfmt-dev zlib1g-dev libsqlite3-dev
  libgtest-dev libgmock-dev
  binutils-mingw-w64-x86-64
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

run_as_root=()
if [ "$(id -u)" -ne 0 ]; then
  run_as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${run_as_root[@]}" apt-get update
"${run_as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
