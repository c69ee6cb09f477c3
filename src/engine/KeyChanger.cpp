/*
 * Carries a key or mode change into a performance that is already playing. The template is updated
 * first, then the waiting note-ons are moved and refitted against it, and last the sounding notes
 * may be shortened. A call that changes nothing only counts down the period in which a later
 * change still cuts clashing notes.
 */
#include "engine/KeyChanger.h"

#include "engine/GenerativePerformance.h"
#include "engine/PitchFit.h"

#include <algorithm>

namespace
{
// The nearest pitch that the part's scale allows, searching outward up to a tritone, upper
// neighbour first; the note itself when none is allowed.
int snapToPartScale (const GenerativePart& part, int note, int keyRoot) noexcept
{
    const auto allowed = [&] (int n) { return part.scaleRule[(size_t) PitchFit::pitchClass (n, keyRoot)] > 0; };

    if (allowed (note))
        return note;

    for (int distance = 1; distance <= 6; ++distance)
    {
        if (allowed (note + distance))
            return note + distance;

        if (allowed (note - distance))
            return note - distance;
    }

    return note;
}
} // namespace

void KeyChanger::apply (GenerativePerformance& performance, int keyRoot, GenerativeTemplate::Mode mode) noexcept
{
    auto& plan = performance.liveTemplate;
    const auto oldRoot = plan.key;
    const auto newRoot = juce::jlimit (0, 11, keyRoot);
    const auto modeChanged = mode != plan.mode;
    plan.key = newRoot;

    if (modeChanged)
    {
        plan.mode = mode;
        const auto table = GenerativeTemplate::defaultScaleRule (mode);

        // Parts with a scale rule of their own keep it through a mode change.
        for (auto& part : plan.parts)
            if (part.scaleRuleIsDefault)
                part.scaleRule = table;
    }

    if (newRoot == oldRoot && ! modeChanged)
    {
        if (performance.stateKeyCutCountdown > 0)
            --performance.stateKeyCutCountdown;

        return;
    }

    // Picks the shorter way round, within -6..5 semitones: from root 0 to 7 the shift is -5 rather
    // than +7, and a tritone goes down.
    const auto shift = PitchFit::pitchClass (newRoot - oldRoot + 6, 0) - 6;

    for (auto& on : performance.pendingNoteOns)
    {
        if (! performance.isValidPart (on.part) || ! performance.isHarmonicPart (on.part))
            continue;

        const auto& part = plan.parts[(size_t) on.part];
        auto n = on.note + shift;

        // Imported notes are held to MIDI's limits alone and ignore the part's pitch range.
        if (part.kind == GenerativePart::MidiImport)
        {
            if (part.midiSnapToScale)
                n = PitchFit::snapToNearestScaleTone (n, newRoot, mode);

            n = juce::jlimit (0, 127, n);
        }
        else
        {
            // A pure key change needs no snapping, because the rule is indexed relative to the
            // root and the notes move along with it. Fitting into the range comes last, as
            // snapping can step outside it.
            if (modeChanged)
                n = snapToPartScale (part, n, newRoot);

            n = PitchFit::fitIntoRange (n, part.pitchRangeLow, part.pitchRangeHigh);
        }

        // A range from a file may reach past MIDI's notes; never let a note be sent wrapped.
        on.note = PitchFit::foldIntoMidiRange (n);
    }

    if (performance.stateKeyCutCountdown > 0)
    {
        // Clearing the countdown makes this a single cut per applied state.
        performance.stateKeyCutCountdown = 0;
        const auto table = GenerativeTemplate::defaultScaleRule (mode);
        const auto cutAt = performance.renderPosition + 32;

        for (auto& off : performance.pendingNoteOffs)
            if (! off.silent && performance.isHarmonicPart (off.part)
                && table[(size_t) PitchFit::pitchClass (off.note, newRoot)] <= 0)
                off.offSample = std::min (off.offSample, cutAt);
    }
}
