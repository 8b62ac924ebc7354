#!/usr/bin/env bash
# Installs on Debian 12 what Quorvel needs:
#   tools/install-deps.sh          what building and running the program need
#   tools/install-deps.sh --test   that, and what its tests and tools need
# Installs only what is missing, so a second run costs a second. Not root:
# apt-get runs through sudo.
set -euo pipefail

# Building and running.
RUN_PACKAGES=(
  cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins qt6-charts-dev libgsf-1-dev
  libqt6opengl6-dev  # Qt Charts' CMake package asks for Qt OpenGL's
  libxlsxwriter-dev  # .xlsx results
  # the Chinese interface: a Song face for 宋体 and a sans face
  fonts-arphic-uming fonts-wqy-microhei fonts-dejavu-core
  qt6-translations-l10n qt6-svg-dev  # Qt's own texts in Chinese; the charts saved as SVG
)

# Testing, on top of the above.
TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  # a real X server with a window manager, and a German locale
  xvfb xauth xdotool x11-utils imagemagick openbox locales
  # the clipboard, through which the window tests give a field Chinese text
  xclip
  # a session bus with the accessibility bus, and its Python client, through
  # which the window tests reach the controls by name
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi
  # independent workbook readers, and the report's text and page read back
  python3-xlrd gnumeric libreoffice-calc-nogui libfreexl-dev poppler-utils
  python3-openpyxl  # an independent reader of .xlsx
  # the package and its checks; libxcb's headers for the start-up benchmark
  dpkg-dev fakeroot file desktop-file-utils lintian libxcb1-dev
)

case "${1:-}" in
  "") packages=("${RUN_PACKAGES[@]}") ;;
  --test) packages=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *)
    echo "usage: $0 [--test]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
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
if [ "${1:-}" = --test ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  as_root sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi

# The window tests' session bus needs the machine's id, which a bare
# container may lack.
if [ "${1:-}" = --test ] && [ ! -s /etc/machine-id ] && [ ! -s /var/lib/dbus/machine-id ]; then
  as_root dbus-uuidgen --ensure
fi
