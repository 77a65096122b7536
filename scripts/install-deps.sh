#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent: when all
# of them are present it makes no apt call at all.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git clang-format
  libgtest-dev libgmock-dev
  libpoco-dev libfmt-dev qtbase5-dev
  protobuf-compiler libprotobuf-dev
  libsqlite3-dev sqlite3 libssl-dev openssl zlib1g-dev libicu-dev
  libjsoncpp-dev libutfcpp-dev libboost-system-dev libboost-filesystem-dev
  libboost-dev libcurl4-openssl-dev
  libstb-dev
  zip unzip gzip
  xdelta3
  procps
  clang libclang-rt-14-dev llvm
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
