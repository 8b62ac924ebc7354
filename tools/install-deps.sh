#!/usr/bin/env bash
# Installs what building, running and testing Quorvel need on Debian 12.
# Installs only what is missing, so a second run costs a second.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins qt6-charts-dev libgsf-1-dev
  libqt6opengl6-dev  # Qt Charts' CMake package asks for Qt OpenGL's
  libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  # the Chinese interface: a Song face for 宋体 and a sans face
  fonts-arphic-uming fonts-wqy-microhei fonts-dejavu-core
  # tests: a real X server, independent workbook readers, a German locale
  xvfb xauth xdotool x11-utils imagemagick locales
  python3-xlrd gnumeric libreoffice-calc-nogui libfreexl-dev
  # tests: the report's text and page read back
  poppler-utils
  # packaging
  dpkg-dev fakeroot file desktop-file-utils libxcb1-dev
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests check C-locale number text under a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  as_root sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi
