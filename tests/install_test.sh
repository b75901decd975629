#!/usr/bin/env bash
# Installs the build into a temporary prefix and packages it: the binaries,
# manual pages, catalogue, menu entry and icon land where a desktop looks
# for them, the menu entry is valid, the package's dependencies come from
# the binary, and lintian finds nothing to warn about.
# Usage: install_test.sh BUILD-DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/varnolt bin/varnolt-calc share/applications/varnolt.desktop \
            share/icons/hicolor/scalable/apps/varnolt.svg share/man/man1/varnolt.1.gz \
            share/man/man1/varnolt-calc.1.gz share/doc/varnolt/copyright \
            share/doc/varnolt/changelog.gz share/locale/en/LC_MESSAGES/varnolt.mo; do
    [ -f "$work/prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
[ -x "$work/prefix/bin/varnolt" ] || { echo "bin/varnolt is not executable"; exit 1; }
desktop-file-validate "$work/prefix/share/applications/varnolt.desktop"
grep -qx 'Icon=varnolt' "$work/prefix/share/applications/varnolt.desktop"
grep -qx 'Categories=Development;Electronics;' "$work/prefix/share/applications/varnolt.desktop"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null)
deb="$(ls "$work"/varnolt_*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
case "$depends" in
    *libgtkmm-2.4*) ;;
    *) echo "the package does not depend on gtkmm"; exit 1 ;;
esac
contents="$(dpkg-deb -c "$deb")"
grep -q '\./usr/share/applications/varnolt.desktop$' <<<"$contents"
grep -q '\./usr/share/locale/en/LC_MESSAGES/varnolt.mo$' <<<"$contents"
grep -q '\./usr/bin/varnolt-calc$' <<<"$contents"
# Installed, the programs find their catalogue under their own prefix.
[ "$(LC_ALL=en_US.UTF-8 "$work/prefix/bin/varnolt-calc" can 16000000 5 2>&1)" \
    = "varnolt-calc: No CAN setting within 5 %" ] || { echo "the installed catalogue is not read"; exit 1; }

# What Debian expects of a package: no error, no warning.
lintian --fail-on error,warning --display-info "$deb"
echo "installed and packaged"
