#!/bin/sh
# A first run on a fresh account (an empty home, no settings, no XDG variables), started from a
# folder of its own: that folder stays empty and no path of it reaches the settings; the
# settings go to ~/.config/torvellan-melodrift/ and the working files to
# ~/.cache/torvellan-melodrift/. A shared folder the settings name that cannot be made is
# reported with its path and the cache folder is used.
#
#   freshAccountTest.sh MELODRIFT_CLI DEMO_WAVE
set -u
cli=$1
demo=$2
test_name=melodrift-cli-fresh
. "$(dirname "$0")/cliTestSupport.sh"
mkdir "$work/home" "$work/start"
cp "$demo" "$work/take.wav"

fresh() { (cd "$work/start" && env -i PATH="$PATH" HOME="$work/home" "$cli" "$@"); }

fresh open "$work/take.wav" --notes-csv "$work/notes.csv" >"$work/out.txt" 2>&1 ||
    fail "open on a fresh account: $(cat "$work/out.txt")"
[ -s "$work/notes.csv" ] || fail "no notes were written"
[ -z "$(ls -A "$work/start")" ] || fail "the start folder holds: $(ls -A "$work/start")"
config="$work/home/.config/torvellan-melodrift"
[ -f "$config/machine.reg" ] || fail "no settings in $config"
[ -e "$config/user.reg" ] && fail "user.reg was written though no user-level value was set"
grep -rqF "$work/start" "$config" && fail "the settings name the start folder: $(grep -rF "$work/start" "$config")"
grep -qF "Path\"=" "$config/machine.reg" && fail "a path was written into the settings: $(grep -F "Path\"=" "$config/machine.reg")"
[ -d "$work/home/.cache/torvellan-melodrift/Torvellan Shared" ] || fail "no working folder in the cache"

# A configured shared folder that has vanished behind a file: reported, and the cache used.
echo "in the way" >"$work/blocked"
printf 'Melodrift Settings Version 1\n[SOFTWARE\\Torvellan\\Melodrift\\1.0\\DataPath]\n"TorvellanSharedPath"="%s/blocked/"\n' \
    "$work" >"$config/user.reg"
fresh info "$work/take.wav" >"$work/out.txt" 2>&1 || fail "info with a blocked shared folder: $(cat "$work/out.txt")"
grep -qF "The shared folder $work/blocked/Torvellan Shared/ cannot be created or written" "$work/out.txt" ||
    fail "the blocked folder was not reported: $(cat "$work/out.txt")"
[ "$(cat "$work/blocked")" = "in the way" ] || fail "the file in the way was changed"
[ -z "$(ls -A "$work/start")" ] || fail "the start folder holds: $(ls -A "$work/start")"

[ $failures -eq 0 ] || exit 1
echo "fresh account: nothing in the start folder, settings and working files in the user's folders"
