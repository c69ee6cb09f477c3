#!/usr/bin/env bash
# Sets ORVO's sampler side by side with another sampler, fluidsynth playing Debian's FluidR3 GM
# soundfont, on the same work: 64 notes (keys 33 to 96, velocity 100) struck together and held
# for 60 s, rendered at 48 kHz as fast as possible with reverb and chorus off, each pinned to one
# core. It prints the CPU time each spends per voice-second and their ratio.
#
#   bench/compare-peer.sh [build folder]     (default: build/ beside bench/)
#
# Environment: PEER_CORE (the core to pin to, default the last one), PEER_RUNS (runs of each
# side, default 3; the fastest counts, since a busy machine only ever adds time).
#
# How each side is counted:
# - ORVO renders the notes of the very MIDI file the other program plays (orvo_bench's
#   SamplerHeldNotesOneMinute reads it from ORVO_HELD_NOTES_MIDI) and times its rendering
#   thread from the first note-on to the note-offs, voices counted block by block.
# - fluidsynth is an outside program: its CPU time includes loading the soundfont and the release
#   tail it renders after the note-offs. It therefore also plays the same notes held for 1 s, and
#   the difference of the two runs is the cost of 59 s of held notes. A soundfont preset may
#   sound several voices per note (a stereo sample is two), so its voices are counted from its
#   own verbose output, one "noteon" line per voice started.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"
bench="$build_dir/orvo_bench"
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
core="${PEER_CORE:-$(( $(nproc) - 1 ))}"
runs="${PEER_RUNS:-3}"
long_hold=60
short_hold=1
program=48  # String Ensemble 1: looped samples that sound as long as a key is held

say() { printf 'compare-peer: %s\n' "$*" >&2; }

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

# write_notes FILE SECONDS: one track at 120 bpm and 480 ticks per beat (960 ticks a second):
# the program, the 64 note-ons at time 0, the note-offs SECONDS later, the end of the track.
write_notes() {
    local file=$1 seconds=$2 track="" key first=1
    track+='\x00\xc0'$(printf '\\x%02x' "$program")
    for key in $(seq 33 96); do track+='\x00\x90'$(printf '\\x%02x' "$key")'\x64'; done
    for key in $(seq 33 96); do
        if [ $first -eq 1 ]; then track+=$(vlq $(( seconds * 960 ))); first=0; else track+='\x00'; fi
        track+='\x80'$(printf '\\x%02x' "$key")'\x00'
    done
    track+='\x00\xff\x2f\x00'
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

minimum() { sort -g | head -1; }

# counter NAME < JSON: one counter of the benchmark's JSON report.
counter() { sed -n "s/.*\"$1\": *\([-0-9.e+]*\).*/\1/p" | head -1; }

install_peer

if [ ! -x "$bench" ]; then
    [ -f "$build_dir/CMakeCache.txt" ] || { say "no build in $build_dir: configure with -DORVO_BUILD_BENCHMARKS=ON first"; exit 1; }
    cmake --build "$build_dir" --target orvo_bench
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
write_notes "$work/long.mid" "$long_hold"
write_notes "$work/short.mid" "$short_hold"

peer=(fluidsynth -n -i -q -v -R 0 -C 0 -r 48000 -T wav)
orvo_long=() peer_long=() peer_short=()

say "pinned to core $core, $runs runs of each side"
for ((run = 1; run <= runs; ++run)); do
    peer_long+=("$(cpu_seconds "$work/peer-long.log" "${peer[@]}" -F "$work/long.wav" "$soundfont" "$work/long.mid")")
    peer_short+=("$(cpu_seconds "$work/peer-short.log" "${peer[@]}" -F "$work/short.wav" "$soundfont" "$work/short.mid")")
    ORVO_HELD_NOTES_MIDI="$work/long.mid" taskset -c "$core" "$bench" --benchmark_filter='^SamplerHeldNotesOneMinute' \
        --benchmark_format=json > "$work/orvo.json" 2> "$work/orvo.log" || { say "orvo_bench failed"; cat "$work/orvo.log" >&2; exit 1; }
    grep -q '"error_occurred": true' "$work/orvo.json" && { say "orvo_bench: $(counter error_message < "$work/orvo.json")"; grep error_message "$work/orvo.json" >&2; exit 1; }
    orvo_long+=("$(counter us_per_voice_second < "$work/orvo.json")")
done

notes=64
peer_voices=$(grep -c 'noteon' "$work/peer-long.log" || true)
[ "$peer_voices" -gt 0 ] || { say "fluidsynth printed no noteon lines; see its output:"; head -20 "$work/peer-long.log" >&2; exit 1; }
per_key=$(grep 'noteon' "$work/peer-long.log" | awk '{ print $4 }' | sort | uniq -c | awk '{ print $1 }' | sort -n | uniq | paste -sd/ -)
orvo_voices=$(counter voices < "$work/orvo.json")
orvo_notes=$(counter notes < "$work/orvo.json")
orvo_held=$(counter held_seconds < "$work/orvo.json")

# ORVO read the notes from the file both sides play: what it found there checks the file.
awk -v n="$orvo_notes" -v h="$orvo_held" -v notes="$notes" -v held="$long_hold" \
    'BEGIN { exit !(n == notes && h > held - 0.01 && h < held + 0.01) }' \
    || { say "ORVO found $orvo_notes notes held $orvo_held s in the MIDI file, not $notes held $long_hold s"; exit 1; }
awk -v v="$orvo_voices" -v n="$orvo_notes" 'BEGIN { exit !(v < n) }' \
    && say "warning: only $orvo_voices of ORVO's voices still sounded at the note-offs"

orvo_us=$(printf '%s\n' "${orvo_long[@]}" | minimum)
long_cpu=$(printf '%s\n' "${peer_long[@]}" | minimum)
short_cpu=$(printf '%s\n' "${peer_short[@]}" | minimum)
peer_us=$(awk -v l="$long_cpu" -v s="$short_cpu" -v v="$peer_voices" -v t=$(( long_hold - short_hold )) \
    'BEGIN { printf "%.1f", 1e6 * (l - s) / (v * t) }')

printf 'Held notes: %d (keys 33-96, velocity 100), held %d s, 48 kHz, core %s, best of %d\n' "$notes" "$long_hold" "$core" "$runs"
printf '  ORVO        %3.0f voices (%.0f notes held %.0f s), filter on:            %8.1f us CPU per voice-second\n' \
    "$orvo_voices" "$orvo_notes" "$orvo_held" "$orvo_us"
printf '  fluidsynth  %3d voices (%s per note), %.3f s - %.3f s CPU over %d s: %8.1f us CPU per voice-second\n' \
    "$peer_voices" "$per_key" "$long_cpu" "$short_cpu" $(( long_hold - short_hold )) "$peer_us"
awk -v o="$orvo_us" -v p="$peer_us" 'BEGIN { printf "  ORVO / fluidsynth per voice-second: %.2f\n", o / p }'

# The other program's voices must still sound at the end, else its voice-seconds are fewer than
# counted. Its RMS near the end against early on shows that (sox is optional here).
if command -v sox >/dev/null; then
    early=$(sox "$work/long.wav" -n trim 2 1 stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
    late=$(sox "$work/long.wav" -n trim $(( long_hold - 2 )) 1 stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
    awk -v e="$early" -v l="$late" 'BEGIN { printf "  fluidsynth RMS at 2 s %.4f, at %d s %.4f%s\n", e, '"$(( long_hold - 2 ))"', l, (l < 0.5 * e ? "  (voices died early: its figure is too low)" : "") }'
fi
