#!/bin/sh
# melodrift-cli run end to end on the demo recording: a script that cuts a second, pastes it
# back later and undoes both. The saved waves must equal the demo's samples cut and spliced
# as plain byte ranges on whole blocks (512 samples at 44,100 Hz, 16-bit mono, a 44-byte
# header), undo must give back the first wave and notes table byte for byte, redo the cut's,
# and bad scripts are refused before the file is opened.
#
#   runCommandTest.sh MELODRIFT_CLI DEMO_WAVE
set -u
cli=$1
demo=$2
test_name=melodrift-run-test
. "$(dirname "$0")/cliTestSupport.sh"
# The shared folder lies one level down, so that what a run leaves in it can be listed apart.
run() { "$cli" --shared "$work/shared" --config "$work/config" "$@"; }
cd "$work" || exit 1
# Runs a script on the demo that must stop with exit code $2 and print message $3; $4 names
# the case.
refused() {
    run run "$demo" -e "$1" >/dev/null 2>refused.txt
    code=$?
    [ $code -eq "$2" ] || fail "$4 (exit $code)"
    grep -qF -- "$3" refused.txt || fail "$4: $(cat refused.txt)"
}

cat >edit.txt <<'EOF'
# the song as opened
save-wave original.wav
notes-csv original.csv
mode wave
select-time 1 2          # blocks 86 to 172
command cut
save-wave cut.wav
notes-csv cut.csv
paste-at 3               # block 258 of the cut song
save-wave pasted.wav
command undo
command undo
save-wave undone.wav
notes-csv undone.csv
command redo
save-wave redone.wav
notes-csv redone.csv
EOF
run run "$demo" --script edit.txt >out.txt 2>err.txt || fail "the script exited with $?: $(cat err.txt)"

header=44
block=1024   # bytes of one block of samples
# bytes FILE FROM COUNT: COUNT bytes of FILE from byte FROM (0-based); COUNT empty: to the end.
bytes() {
    if [ -n "$3" ]; then tail -c +$(($2 + 1)) "$1" | head -c "$3"; else tail -c +$(($2 + 1)) "$1"; fi
}
samples=$(($(wc -c <original.wav) - header))
cutFrom=$((86 * block))
cutBytes=$(((172 - 86) * block))
{ bytes original.wav $header $cutFrom; bytes original.wav $((header + cutFrom + cutBytes)) ""; } >cut.model
bytes cut.wav $header "" | cmp -s - cut.model || fail "the cut's samples are not the original with blocks 86 to 171 taken out"
[ $(($(wc -c <cut.wav) - header)) -eq $((samples - cutBytes)) ] || fail "the cut's length"
at=$((258 * block))
{ head -c $at cut.model; bytes original.wav $((header + cutFrom)) $cutBytes; tail -c +$((at + 1)) cut.model; } >pasted.model
bytes pasted.wav $header "" | cmp -s - pasted.model || fail "the paste did not put the cut samples back at block 258"

cmp -s original.wav undone.wav || fail "two undos did not give back the original wave"
cmp -s original.csv undone.csv || fail "two undos did not give back the original notes"
cmp -s cut.wav redone.wav || fail "redo did not give back the cut wave"
cmp -s cut.csv redone.csv || fail "redo did not give back the cut's notes"
[ "$(head -n 1 cut.csv)" = "onset_s,offset_s,midi_pitch,pitch_hz,volume_sum" ] || fail "notes header: $(head -n 1 cut.csv)"
# The notes after the cut moved earlier by its block-aligned length, 86 blocks.
awk -F, -v length_s="$(awk 'BEGIN { printf "%.6f", 86 * 512 / 44100 }')" '
    NR == FNR { if (FNR > 1 && $1 > 2.1) before[++n] = $1; next }
    FNR > 1 && $1 > 2.1 - length_s + 0.1 { after[++m] = $1 }
    END {
        if (n == 0 || n != m) { print n " notes after the cut before, " m " after"; exit 1 }
        for (i = 1; i <= n; i++) if (before[i] - after[i] - length_s > 0.0002 || after[i] - before[i] + length_s > 0.0002) {
            print "note " i " at " before[i] " moved to " after[i]; exit 1 }
    }' original.csv cut.csv || fail "the notes after the cut"
perm=$(ls -l cut.wav | cut -c1-10)
[ "$perm" != "-rw-------" ] || fail "an output file is private to its maker: $perm"

# A bad statement is found before the wave is opened; redo with nothing to redo stops the run.
refused "select-time 1 2; command frobnicate" 2 "line 1: no command is named frobnicate" "an unknown command is a usage error"
refused "command redo" 1 "redo is not enabled now (Redo is greyed)" "redo with nothing to redo exits with 1"
refused "save-wave $demo" 1 "The song was opened from this file. Please save it under another name." "saving over the file being read must fail"
# The song view's keys and drags by name: note 3 two semitones up by key, then a body drag of
# 20 pixels up puts it on the next semitone exactly; an end-edge drag of 64 pixels (half a
# second at 100 %) with Shift lengthens it in MIDI mode and pushes the next note's start. Unknown keys and notes are refused.
run run "$demo" -e "mode midi; mode note; notes-csv keys0.csv; select-notes 3; key transpose-up; key transpose-up; notes-csv keys1.csv; drag body 3 0 -20; notes-csv keys2.csv; drag end 3 64 0 shift; notes-csv keys3.csv" \
    >/dev/null 2>keys.txt || fail "the key and drag script: $(cat keys.txt)"
awk -F, 'FNR == 5 { p[++n] = $3; on[n] = $1; off[n] = $2 } FNR == 6 { next4 = $1 }
    END {
        if (p[2] - p[1] < 1.99 || p[2] - p[1] > 2.01) { print "transposed by " p[2] - p[1]; exit 1 }
        if (p[3] != int(p[1] + 3.5)) { print "dragged to " p[3] " from " p[1]; exit 1 }
        if (on[4] != on[3] || off[4] - off[3] > 0.51 || off[4] - off[3] < 0.1 || next4 != off[4]) {
            print "end " off[3] " to " off[4] ", the next note from " next4; exit 1 }
    }' keys0.csv keys1.csv keys2.csv keys3.csv || fail "the keys and drags did not move note 3 as they should"
refused "key transpose-sideways" 2 "key takes one of backspace, delete" "an unknown key name is a usage error"
refused "drag body 9999 0 -20" 1 "drag: 9999 is no note of the song" "a drag of a note that is not there fails"
folder="$work/shared/Torvellan Shared"
# At exit the working files are gone; the undo folder stays, empty.
[ -z "$(cd "$folder" && find . -type f)" ] || fail "working files left at exit: $(cd "$folder" && find . -type f)"

# --keep-working-files leaves the song's working files and the undo folder for inspection.
run --keep-working-files run "$demo" -e "select-time 1 2; mode wave; command cut" 2>keep.txt || fail "keep run: $(cat keep.txt)"
for name in CS.fw CS.ft CS.fi CS.ft+ CS.fi+ CSUndo/Undo0 CSUndo/FrDr0 CSUndo/FrSd0; do
    [ -e "$folder/$name" ] || fail "--keep-working-files did not keep $name"
done

[ $failures -eq 0 ] && echo "run command: all checks passed"
exit $((failures > 0))
