#!/usr/bin/env bash
# Installs the Debian 12 packages Skirmish builds, tests and runs with.
# Idempotent: only packages that are missing are installed. Works as root, uses sudo otherwise.
# --fuzz: also what the fuzz preset needs (clang and its libFuzzer).
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libbullet-dev nlohmann-json3-dev libssl-dev libcli11-dev libspdlog-dev libfmt-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsdl2-dev libepoxy-dev libimgui-dev libstb-dev
  xvfb xauth libgl1-mesa-dri libglx-mesa0 libegl-mesa0 fonts-dejavu-core
  gnuplot-nox
)
# The fuzz preset (tools/test.sh --deep) only: libFuzzer comes with clang's runtime libraries.
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
else
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
