#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the demo and the tools use, but only those missing:
# with everything present it costs one dpkg query per package and nothing else.
set -euo pipefail

packages=(
  g++ make cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format lld
  # The extra set holds the italic faces: without them italic subtitle text is drawn upright.
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-dejavu-extra
  # Faces with the metrics of the Windows families the GUI offers (Arial, Times New Roman, Courier New), and a
  # compact face for Chinese, Japanese and Korean (all Hangul syllables too), so that every script a subtitle may
  # hold has some face to be drawn from.
  fonts-liberation2 fonts-wqy-microhei
  libxml2-utils raptor2-utils xz-utils liblzma-dev
  qt6-base-dev qt6-qpa-plugins xvfb x11-utils
)

missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
