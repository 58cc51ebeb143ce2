#!/bin/sh
# Outputs never destroy what the user owns: an output over the file being opened, over another
# output of the same command, or onto a device, a FIFO or a folder is refused (exit code 1)
# before anything is written, and each of them is left exactly as it was. Five openings of one
# file at once give the same song.
#
#   outputSafetyTest.sh MELODRIFT_CLI DEMO_WAVE
set -u
cli=$1
demo=$2
test_name=melodrift-cli-outputs
. "$(dirname "$0")/cliTestSupport.sh"
in="$work/take.wav"
cp "$demo" "$in"
ln -s take.wav "$work/link.wav"
mkfifo "$work/pipe"
mkdir "$work/folder"
echo kept >"$work/folder/inside.txt"
echo "earlier notes" >"$work/notes.csv"

# refused TEXT COMMAND...: exit code 1 and TEXT on stderr.
refused() {
    text=$1
    shift
    run "$@" >/dev/null 2>"$work/err.txt"
    code=$?
    [ $code -eq 1 ] || fail "$* exited with $code, not 1"
    grep -qF "$text" "$work/err.txt" || fail "$*: no \"$text\" in: $(cat "$work/err.txt")"
}
source_text="The song was opened from this file. Please save it under another name."
refused "$source_text" open "$in" --wave "$in"
refused "$source_text" open "$in" --wave "$work/link.wav"
refused "$source_text" open "$in" --notes-csv "$work/./take.wav"
refused "$source_text" analyse "$in" --pitch-csv "$in"
refused "$source_text" record "$in" --seconds 1 --from-file "$in" --fast
refused "Another output of this command goes to the same file." \
    open "$in" --midi "$work/notes.csv" --notes-csv "$work/notes.csv"
refused "It is a device." open "$in" --midi /dev/null
refused "It is a FIFO (named pipe)." open "$in" --midi "$work/pipe"
refused "It is a folder." open "$in" --wave "$work/folder"
refused "It is a folder." analyse "$in" --ft-csv "$work/folder"

cmp -s "$demo" "$in" || fail "the opened file changed"
[ -c /dev/null ] || fail "/dev/null is no longer a device"
[ -p "$work/pipe" ] || fail "the FIFO is gone"
[ "$(cat "$work/folder/inside.txt")" = kept ] || fail "the folder's file is gone"
[ "$(cat "$work/notes.csv")" = "earlier notes" ] || fail "the earlier notes table changed"
# Nothing else was made: no temporary or partial file is left beside the targets.
left=$(cd "$work" && ls -A | grep -v -x -e take.wav -e link.wav -e pipe -e folder -e notes.csv -e err.txt \
    -e config -e "Torvellan Shared")
[ -z "$left" ] || fail "files left behind: $left"

# The same file gives the same song: five openings at once, each at its own pace, write
# identical notes tables, MIDI files and waves.
for i in 1 2 3 4 5; do
    "$cli" --shared "$work/same$i" --config "$work/config" open "$demo" --notes-csv "$work/same$i.csv" \
        --midi "$work/same$i.mid" --wave "$work/same$i.wav" >/dev/null 2>&1 &
done
wait
[ -s "$work/same1.csv" ] && [ -s "$work/same1.mid" ] && [ -s "$work/same1.wav" ] || fail "an opening wrote nothing"
for i in 2 3 4 5; do
    for ext in csv mid wav; do
        cmp -s "$work/same1.$ext" "$work/same$i.$ext" || fail "opening $i gave another $ext file"
    done
done

[ $failures -eq 0 ] || exit 1
echo "output safety: all refusals held, and five openings gave the same song"
