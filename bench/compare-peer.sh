#!/usr/bin/env bash
# Sets ORVO's sampler side by side with another sampler, fluidsynth playing Debian's FluidR3 GM
# soundfont, on the same work: 64 notes (keys 33 to 96, velocity 100) struck together and held
# for 60 s, rendered at 48 kHz as fast as possible with reverb and chorus off, each pinned to one
# core. It prints the CPU time each spends per voice-second and per stereo note-second, and their
# ratios, against fluidsynth's default interpolation and against its linear one.
#
#   bench/compare-peer.sh [build folder]     (default: build/ beside bench/)
#
# Environment: PEER_CORE (the core to pin to, default the last one), PEER_ROUNDS (rounds, at
# least 7, default 7).
#
# How each side is counted:
# - Every run of either side has a twin of the same length without any note, and only the
#   difference counts: what a program spends on mixing, dithering, writing its file and, for
#   fluidsynth, starting up and reading the soundfont is the same in both and drops out.
#   fluidsynth loads its samples dynamically (only those the notes use), so that reading the
#   142 MB soundfont does not swamp the figure with its noise.
# - fluidsynth is an outside program, timed whole (user plus system CPU); its silent twin plays
#   a MIDI file that ends where the notes' file ends, and the two WAV files must come out the
#   same length. ORVO renders the notes of the very MIDI file fluidsynth plays (orvo_bench's
#   SamplerHeldNotesOneMinute reads it from ORVO_HELD_NOTES_MIDI) and times its rendering thread,
#   with the notes and then as long without, from the first note-on to the note-offs.
# - The runs alternate, a round holding one run of each kind in a rotating order, and each
#   figure is the median over the rounds of its paired difference.
# - A soundfont preset may sound several voices per note (this one plays a stereo sample as two),
#   so fluidsynth's voices are counted from its own verbose output, one "noteon" line per voice
#   started. ORVO plays one voice per note: per voice with mono zones, per stereo note with
#   stereo zones (ORVO_HELD_NOTES_STEREO=1).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"
bench="$build_dir/orvo_bench"
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
core="${PEER_CORE:-$(( $(nproc) - 1 ))}"
rounds="${PEER_ROUNDS:-7}"
hold=60
program=48  # String Ensemble 1: looped samples that sound as long as a key is held

say() { printf 'compare-peer: %s\n' "$*" >&2; }

[ "$rounds" -ge 7 ] 2>/dev/null || { say "PEER_ROUNDS must be a number of at least 7, not '$rounds'"; exit 2; }

install_peer() {
    command -v fluidsynth >/dev/null && [ -f "$soundfont" ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    say "installing fluidsynth and fluid-soundfont-gm"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends fluidsynth fluid-soundfont-gm >/dev/null
}

# A variable-length quantity of a Standard MIDI File, as printf escapes.
vlq() {
    local value=$1 out
    out=$(printf '\\x%02x' $(( value & 0x7f )))
    value=$(( value >> 7 ))
    while [ "$value" -gt 0 ]; do
        out=$(printf '\\x%02x' $(( (value & 0x7f) | 0x80 )))$out
        value=$(( value >> 7 ))
    done
    printf '%s' "$out"
}

# write_notes FILE SECONDS [silent]: one track at 120 bpm and 480 ticks per beat (960 ticks a
# second): the program, the 64 note-ons at time 0, the note-offs SECONDS later with an all sound
# off, the end of the track. Silent, the same without the note-ons: the same events at the end
# and no note ever sounding.
write_notes() {
    local file=$1 seconds=$2 silent=${3:-} track="" key first=1
    track+='\x00\xc0'$(printf '\\x%02x' "$program")
    [ -n "$silent" ] || for key in $(seq 33 96); do track+='\x00\x90'$(printf '\\x%02x' "$key")'\x64'; done
    for key in $(seq 33 96); do
        if [ $first -eq 1 ]; then track+=$(vlq $(( seconds * 960 ))); first=0; else track+='\x00'; fi
        track+='\x80'$(printf '\\x%02x' "$key")'\x00'
    done
    # All sound off: the voices stop with the note-offs instead of ringing out their release.
    track+='\x00\xb0\x78\x00\x00\xff\x2f\x00'
    local length
    length=$(printf '%b' "$track" | wc -c)
    {
        printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk'
        printf '%b' "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(( length >> 24 & 255 )) $(( length >> 16 & 255 )) $(( length >> 8 & 255 )) $(( length & 255 )))"
        printf '%b' "$track"
    } > "$file"
}

# cpu_seconds LOG COMMAND...: runs the command pinned to the core, its output into LOG, and
# prints the user plus system CPU seconds it took.
cpu_seconds() {
    local log=$1; shift
    local TIMEFORMAT='%3U %3S' times
    times=$( { time taskset -c "$core" "$@" >"$log" 2>&1; } 2>&1 ) || { say "failed: $* (see $log)"; tail -5 "$log" >&2; exit 1; }
    awk '{ printf "%.3f\n", $1 + $2 }' <<<"$times"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# counter NAME < JSON: one counter of the benchmark's JSON report.
counter() { sed -n "s/.*\"$1\": *\([-0-9.e+]*\).*/\1/p" | head -1; }

install_peer

if [ ! -x "$bench" ]; then
    [ -f "$build_dir/CMakeCache.txt" ] || { say "no build in $build_dir: configure with -DORVO_BUILD_BENCHMARKS=ON first"; exit 1; }
    cmake --build "$build_dir" --target orvo_bench
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
write_notes "$work/notes.mid" "$hold"
write_notes "$work/silence.mid" "$hold" silent
echo "interp 1" > "$work/linear.cfg"

peer=(fluidsynth -n -i -q -v -R 0 -C 0 -r 48000 -T wav -o synth.dynamic-sample-loading=1)

# run_kind KIND: one run of a kind; prints the figure that counts for it (CPU seconds for
# fluidsynth, microseconds per voice-second for ORVO).
run_kind() {
    case "$1" in
        peer-notes)   cpu_seconds "$work/peer-notes.log" "${peer[@]}" -F "$work/notes.wav" "$soundfont" "$work/notes.mid" ;;
        peer-linear)  cpu_seconds "$work/peer-linear.log" "${peer[@]}" -f "$work/linear.cfg" -F "$work/linear.wav" "$soundfont" "$work/notes.mid" ;;
        peer-silence) cpu_seconds "$work/peer-silence.log" "${peer[@]}" -F "$work/silence.wav" "$soundfont" "$work/silence.mid" ;;
        orvo-mono|orvo-stereo)
            local stereo=0 json="$work/$1.json"
            [ "$1" = orvo-stereo ] && stereo=1
            ORVO_HELD_NOTES_MIDI="$work/notes.mid" ORVO_HELD_NOTES_STEREO=$stereo taskset -c "$core" "$bench" \
                --benchmark_filter='^SamplerHeldNotesOneMinute' --benchmark_format=json > "$json" 2> "$work/orvo.log" \
                || { say "orvo_bench failed"; cat "$work/orvo.log" >&2; exit 1; }
            grep -q '"error_occurred": true' "$json" && { say "orvo_bench: $(grep error_message "$json")"; exit 1; }
            counter us_per_voice_second < "$json" ;;
    esac
}

kinds=(peer-notes peer-silence peer-linear orvo-mono orvo-stereo)
declare -A figure
say "pinned to core $core, $rounds rounds of ${#kinds[@]} runs"
for ((round = 0; round < rounds; ++round)); do
    for ((k = 0; k < ${#kinds[@]}; ++k)); do
        kind=${kinds[$(( (k + round) % ${#kinds[@]} ))]}
        figure[$kind,$round]=$(run_kind "$kind")
    done
done

# fluidsynth's runs with and without the notes render the same length (it may end one block of
# its own later with voices sounding), or the difference means nothing.
seconds_of() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.3f", (b - 44) / (48000 * 4) }'; }
rendered=$(seconds_of "$work/notes.wav")
rendered_silent=$(seconds_of "$work/silence.wav")
awk -v a="$rendered" -v b="$rendered_silent" 'BEGIN { exit !(a - b < 0.01 && b - a < 0.01) }' \
    || { say "fluidsynth rendered $rendered s with the notes but $rendered_silent s without"; exit 1; }

notes=64
peer_voices=$(grep -c 'noteon' "$work/peer-notes.log" || true)
[ "$peer_voices" -gt 0 ] || { say "fluidsynth printed no noteon lines; see its output:"; head -20 "$work/peer-notes.log" >&2; exit 1; }
per_key=$(grep 'noteon' "$work/peer-notes.log" | awk '{ print $4 }' | sort | uniq -c | awk '{ print $1 }' | sort -n | uniq | paste -sd/ -)

for kind in orvo-mono orvo-stereo; do
    json="$work/$kind.json"
    orvo_notes=$(counter notes < "$json")
    orvo_held=$(counter held_seconds < "$json")
    orvo_voices=$(counter voices < "$json")
    # ORVO read the notes from the file both sides play: what it found there checks the file.
    awk -v n="$orvo_notes" -v h="$orvo_held" -v notes="$notes" -v held="$hold" \
        'BEGIN { exit !(n == notes && h > held - 0.01 && h < held + 0.01) }' \
        || { say "ORVO found $orvo_notes notes held $orvo_held s in the MIDI file, not $notes held $hold s"; exit 1; }
    awk -v v="$orvo_voices" -v n="$orvo_notes" 'BEGIN { exit !(v < n) }' \
        && say "warning: only $orvo_voices of ORVO's voices still sounded at the note-offs ($kind)"
done

# The medians: ORVO's figures as they are, fluidsynth's paired differences per voice-second.
paired() { for ((round = 0; round < rounds; ++round)); do awk -v a="${figure[$1,$round]}" -v b="${figure[peer-silence,$round]}" 'BEGIN { print a - b }'; done | median; }
orvo_mono=$(for ((round = 0; round < rounds; ++round)); do echo "${figure[orvo-mono,$round]}"; done | median)
orvo_stereo=$(for ((round = 0; round < rounds; ++round)); do echo "${figure[orvo-stereo,$round]}"; done | median)
peer_default_cpu=$(paired peer-notes)
peer_linear_cpu=$(paired peer-linear)
per_voice() { awk -v c="$1" -v v="$peer_voices" -v t="$hold" 'BEGIN { printf "%.1f", 1e6 * c / (v * t) }'; }
per_note() { awk -v c="$1" -v n="$notes" -v t="$hold" 'BEGIN { printf "%.1f", 1e6 * c / (n * t) }'; }
peer_default_voice=$(per_voice "$peer_default_cpu") peer_linear_voice=$(per_voice "$peer_linear_cpu")
peer_default_note=$(per_note "$peer_default_cpu") peer_linear_note=$(per_note "$peer_linear_cpu")
ratio() { awk -v o="$1" -v p="$2" 'BEGIN { printf "%.2f", o / p }'; }

printf 'Held notes: %d (keys 33-96, velocity 100), held %d s, 48 kHz, core %s, median of %d rounds\n' "$notes" "$hold" "$core" "$rounds"
printf '  fluidsynth: %d voices (%s per note), %s s rendered with the notes and %s s without, samples loaded dynamically\n' \
    "$peer_voices" "$per_key" "$rendered" "$rendered_silent"
printf '  CPU in us                          per voice-second   per stereo note-second\n'
printf '  ORVO (filter on)                   %10.1f         %10.1f\n' "$orvo_mono" "$orvo_stereo"
printf '  fluidsynth, default interpolation  %10.1f         %10.1f\n' "$peer_default_voice" "$peer_default_note"
printf '  fluidsynth, linear interpolation   %10.1f         %10.1f\n' "$peer_linear_voice" "$peer_linear_note"
printf '  ORVO / fluidsynth per voice-second: %s (default), %s (linear)\n' \
    "$(ratio "$orvo_mono" "$peer_default_voice")" "$(ratio "$orvo_mono" "$peer_linear_voice")"
printf '  ORVO / fluidsynth per stereo note-second: %s (default), %s (linear)\n' \
    "$(ratio "$orvo_stereo" "$peer_default_note")" "$(ratio "$orvo_stereo" "$peer_linear_note")"

# The other program's voices must still sound at the end, else its voice-seconds are fewer than
# counted. Its RMS near the end against early on shows that (sox is optional here).
if command -v sox >/dev/null; then
    early=$(sox "$work/notes.wav" -n trim 2 1 stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
    late=$(sox "$work/notes.wav" -n trim $(( hold - 2 )) 1 stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
    awk -v e="$early" -v l="$late" 'BEGIN { printf "  fluidsynth RMS at 2 s %.4f, at %d s %.4f%s\n", e, '"$(( hold - 2 ))"', l, (l < 0.5 * e ? "  (voices died early: its figure is too low)" : "") }'
fi
