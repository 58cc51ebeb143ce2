#!/bin/sh
# melodrift-cli run with the Notes commands on the demo recording: quantize puts every note's
# pitch on its semitone, the volume commands set and change the notes' levels, split and join
# change the note count by one, strip-ends leaves the song starting at its first note, and
# values are checked before the file is opened.
#
#   noteCommandsTest.sh MELODRIFT_CLI DEMO_WAVE
set -u
cli=$1
demo=$2
test_name=melodrift-notes-test
. "$(dirname "$0")/cliTestSupport.sh"
cd "$work" || exit 1

cat >notes.txt <<'SCRIPT'
mode midi
mode note
notes-csv original.csv
select-notes all
command quantize
notes-csv quantized.csv
command set-volume 50
notes-csv half.csv
command change-volume 10      # the level 25 x 10
notes-csv loud.csv
select-notes 2
command split-note
notes-csv split.csv
command join-notes
notes-csv joined.csv
command strip-ends-of-song
notes-csv stripped.csv
save-wave stripped.wav
SCRIPT
run run "$demo" --script notes.txt >out.txt 2>err.txt || fail "the script exited with $?: $(cat err.txt)"

rows() { echo $(($(wc -l <"$1") - 1)); }
[ "$(rows original.csv)" -ge 8 ] || fail "the demo has too few notes: $(rows original.csv)"
# pitch_hz is the exact frequency of midi_pitch (A = 440 Hz), to the CSV's two decimals.
awk -F, 'NR > 1 { f = 440 * exp(log(2) * ($3 - 69) / 12); if ($4 - f > 0.006 || f - $4 > 0.006) { print; exit 1 } }' \
    quantized.csv || fail "a quantized note is off its semitone"
awk -F, 'NR > 1 && $4 == sprintf("%.2f", 440 * exp(log(2) * ($3 - 69) / 12)) { n++ } END { exit n == NR - 1 ? 0 : 1 }' \
    original.csv && fail "every note was on its semitone before quantizing: nothing was tested"
# volume_sum / blocks (512 samples at 44,100 Hz) is the level: 25 after set-volume 50, 255 after +10 dB.
level() {
    awk -F, -v want="$2" 'NR > 1 { blocks = int(($2 - $1) * 44100 / 512 + 0.5); if (blocks > 0 && int($5 / blocks) != want) { print; exit 1 } }' "$1"
}
level half.csv 25 || fail "set-volume 50 did not give the level 25"
level loud.csv 250 || fail "change-volume 10 did not give the level 250"
[ "$(rows split.csv)" -eq $(($(rows loud.csv) + 1)) ] || fail "split-note did not add a note"
cmp -s loud.csv joined.csv || fail "joining the two halves did not give the note back: $(diff loud.csv joined.csv)"
first=$(awk -F, 'NR == 2 { print $1 }' stripped.csv)
[ "$first" = "0.0000" ] || fail "after strip-ends the first note starts at $first"
[ $(wc -c <stripped.wav) -lt $(wc -c <"$demo") ] || fail "strip-ends left the song as long as it was"

# Values are checked before the file is opened; a greyed command stops the run.
check_usage() {
    run run "$demo" -e "$1" >/dev/null 2>usage.txt
    [ $? -eq 2 ] || fail "'$1' is not a usage error"
    grep -q "$2" usage.txt || fail "'$1': $(cat usage.txt)"
}
check_usage "command set-volume 0" "set-volume takes a volume in percent, above 0 and at most 100"
check_usage "command set-volume" "set-volume takes a volume in percent"
check_usage "command change-speed -100" "change-speed takes a change of speed in percent, above -100"
check_usage "command quantize 3" "quantize takes no value"
run run "$demo" -e "mode note; select-notes 0; command flatten" >/dev/null 2>grey.txt
[ $? -eq 1 ] || fail "a greyed Flatten did not stop the script"
grep -q "flatten is not enabled now (Flatten is greyed)" grey.txt || fail "greyed flatten: $(cat grey.txt)"
exit $((failures > 0))
