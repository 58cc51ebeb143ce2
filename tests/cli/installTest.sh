#!/bin/sh
# cmake --install puts both programs, their resources, the menu entry and the icon where a
# Linux desktop finds them, and the installed tool runs from there.
#
#   installTest.sh CMAKE BUILD_DIR
set -u
cmake=$1
build=$2
test_name=melodrift-install
. "$(dirname "$0")/cliTestSupport.sh"
prefix="$work/prefix"

"$cmake" --install "$build" --prefix "$prefix" >"$work/out.txt" 2>&1 || fail "cmake --install: $(cat "$work/out.txt")"
for file in bin/melodrift bin/melodrift-cli share/melodrift/Resources/CSInst.dat "share/melodrift/Resources/General MIDI.txt" \
    share/applications/torvellan-melodrift.desktop share/icons/hicolor/scalable/apps/torvellan-melodrift.svg; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done
desktop="$prefix/share/applications/torvellan-melodrift.desktop"
for line in "Exec=melodrift %F" "Icon=torvellan-melodrift" "Type=Application"; do
    grep -qxF "$line" "$desktop" || fail "the menu entry lacks $line"
done
for type in audio/x-wav audio/midi; do
    grep -q "^MimeType=.*$type;" "$desktop" || fail "the menu entry does not offer the program for $type"
done
"$prefix/bin/melodrift-cli" --version | grep -q "^melodrift-cli (Torvellan Melodrift) " || fail "the installed tool does not run"

[ $failures -eq 0 ] || exit 1
echo "installed layout complete"
