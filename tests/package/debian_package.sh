#!/usr/bin/env bash
# debian_package.sh <build>/CPackConfig.cmake <version>
# Runs cpack on the build tree's configuration into a temporary directory,
# then checks the .deb as apt-get would see it: its control fields, that it
# ships the program, the desktop entry and the icons, that the entry and
# the icons are what they claim to be, and that every library the packaged
# program links and every package it needs only at run time is a dependency.
set -euo pipefail

config="$1"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack -G DEB --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
arch="$(dpkg --print-architecture)"
deb="$work/out/quorvel_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $(basename "$deb") in: $(ls "$work/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quorvel ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = science ] || fail "Section is '$(field Section)'"
[[ "$(field Maintainer)" =~ ^Quorvel\ developers\ \<[^@\ ]+@[^@\ ]+\>$ ]] ||
  fail "Maintainer is '$(field Maintainer)', not a name with an address"
[ -n "$(field Description)" ] || fail "no Description"

# The contents, as "mode path" lines.
dpkg-deb -c "$deb" | awk '{ print $1, $6 }' >"$work/contents"
has() {
  grep -qx -- "$1 $2" "$work/contents" || fail "the package has no $2 with mode $1:
$(cat "$work/contents")"
}
has -rwxr-xr-x ./usr/bin/quorvel
has -rw-r--r-- ./usr/share/applications/quorvel.desktop
has -rw-r--r-- ./usr/share/man/man1/quorvel.1.gz
has -rw-r--r-- ./usr/share/doc/quorvel/copyright
has -rw-r--r-- ./usr/share/doc/quorvel/changelog.gz
has -rw-r--r-- ./usr/share/doc/quorvel/使用说明.md
for size in 16 32 48 256; do
  has -rw-r--r-- "./usr/share/icons/hicolor/${size}x${size}/apps/quorvel.png"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"

# Each icon is a PNG of the size its folder names.
for size in 16 32 48 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/quorvel.png"
  file -b "$icon" | grep -q "^PNG image data, $size x $size," ||
    fail "icon ${size}x${size} is: $(file -b "$icon")"
done

# The manual page is a compressed page that documents the options.
zcat "$root/usr/share/man/man1/quorvel.1.gz" | grep -q '^\.TH QUORVEL 1 ' || fail "quorvel.1.gz is not the manual page"
for option in help version; do
  zcat "$root/usr/share/man/man1/quorvel.1.gz" | grep -q -- "-\\\\-$option" || fail "the manual page does not document --$option"
done
# Its examples show a batch with reports and a CSV output.
zcat "$root/usr/share/man/man1/quorvel.1.gz" | sed -n '/^\.SH EXAMPLES/,$p' >"$work/examples"
grep -qF -- '\-\-batch 样品.csv \-\-reports reports' "$work/examples" &&
  grep -qF -- '\-\-batch 样品.csv \-o results.csv' "$work/examples" ||
  fail "the manual page has no examples of a batch with reports and a CSV output"

# The desktop entry starts the packaged program with the packaged icon, under
# its Chinese name, in the menus Education and Science.
entry="$root/usr/share/applications/quorvel.desktop"
key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Type)" = Application ] || fail "Type is '$(key Type)'"
[ "$(key 'Name\[zh_CN\]')" = "土壤物理性质计算程序" ] || fail "Name[zh_CN] is '$(key 'Name\[zh_CN\]')'"
[ -n "$(key Name)" ] || fail "no English Name"
[ -n "$(key Comment)" ] || fail "no English Comment"
[ -n "$(key 'Comment\[zh_CN\]')" ] || fail "no Chinese Comment"
[ "$(key Categories)" = "Science;Geoscience;" ] || fail "Categories is '$(key Categories)'"
exec_name="$(key Exec | awk '{ print $1 }')"
[ -x "$root/usr/bin/$exec_name" ] || fail "Exec=$(key Exec) is not a program the package installs"
[ "$(key Icon)" = quorvel ] || fail "Icon is '$(key Icon)'"
# Not even a hint: one main category, so the menus list it once.
report="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate failed: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"

# The changelog is Debian's, of this version, signed by the maintainer.
changelog="$(zcat "$root/usr/share/doc/quorvel/changelog.gz")"
[[ "$changelog" == "quorvel ($version) "* ]] || fail "the changelog starts: $(head -n1 <<<"$changelog")"
grep -qF -- " -- $(field Maintainer)  " <<<"$changelog" || fail "the changelog is not signed by the maintainer"
grep -q '^Copyright ' "$root/usr/share/doc/quorvel/copyright" || fail "the copyright file has no copyright line"

# lintian finds no error and no warning (its informational notes are not
# faults).
command -v lintian >/dev/null || fail "lintian is not installed"
lintian_report="$(lintian --no-tag-display-limit "$deb" 2>&1)" || true
problems="$(grep -E '^[EW]: ' <<<"$lintian_report" || true)"
[ -z "$problems" ] || fail "lintian: $problems"

# The names the Depends field lists, without versions or alternatives' bars.
field Depends | tr ',|' '\n\n' | awk 'NF { print $1 }' | sort -u >"$work/depends"
depends_on() {
  grep -qx -- "$1" "$work/depends" || fail "Depends does not name $1: $(field Depends)"
}
# What the program loads only at run time: the X11 platform plugin, the
# two faces its windows' fonts map onto, and Qt's Chinese translation.
for package in qt6-qpa-plugins fonts-arphic-uming fonts-wqy-microhei qt6-translations-l10n; do
  depends_on "$package"
done
# Every library the packaged program links, by the package that holds it.
readelf -d "$root/usr/bin/quorvel" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' >"$work/needed"
grep -q '^libQt6Widgets\.so' "$work/needed" || fail "the program does not link Qt 6 Widgets?"
grep -q '^libgsf-1\.so' "$work/needed" || fail "the program does not link libgsf?"
while read -r soname; do
  path="$(ldconfig -p | awk -v name="$soname" '$1 == name && !found { print $NF; found = 1 }')"
  [ -n "$path" ] || fail "$soname is not installed here"
  # The file may be known to dpkg by its link's name or by its target's.
  owner="$( (dpkg -S "$(readlink -f "$path")" || dpkg -S "$path") 2>/dev/null |
    awk -F: 'NR == 1 { print $1 }')"
  [ -n "$owner" ] || fail "no installed package holds $path"
  depends_on "$owner"
done <"$work/needed"
depends_on libqt6widgets6
depends_on libgsf-1-114

echo "$(basename "$deb"): $(wc -l <"$work/contents") entries; Depends: $(field Depends)"
