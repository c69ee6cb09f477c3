/*
 * Turns a part's drum lanes or imported MIDI notes into small marks for a window of measures, each
 * with a start and width in measures and a height from 0 to 1. Positions are first worked out in
 * samples from the song's start, then divided by the whole-sample measure length, so marks line up
 * with measures at any tempo. Marks are appended to the caller's list until it holds maxMarks. The
 * cache keeps one list per part and tells the caller when those lists have to be filled again.
 */
#include "editor/structure/ArrangementGridMarks.h"

#include "model/ArrangementModel.h"
#include "model/ModelNames.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
/** The measure length in whole samples, as the engine counts measures. */
double wholeSamplesPerMeasure (const ArrangementGridMarks::Clock& clock)
{
    // The denominator is converted to quarter notes: 6/8 gives 4 / 8 * 6 = 3, which at 120 BPM and
    // 48000 Hz is 72000 samples. The result is at least 1, so callers can divide by it.
    const double quarterNotes = (4.0 / juce::jmax (clock.denominator, 1)) * clock.numerator;
    return std::floor (juce::jmax (1.0, quarterNotes * 60.0 / juce::jmax (clock.tempo, 1.0) * clock.sampleRate));
}

/** Whether a drum lane sounds on step s of its own cycle of `steps`. */
struct LanePattern
{
    const DrumLane& lane;
    int steps = 1;
    int pulses = 0;

    LanePattern (const DrumLane& l, int partSteps) : lane (l)
    {
        if (lane.euclidean)
        {
            steps = juce::jlimit (1, 32, lane.euclideanSteps);
            pulses = lane.euclideanPulses;
        }
        else
        {
            steps = partSteps;
        }
    }

    bool sounds (int s) const
    {
        // s indexes the velocities directly, so it must lie in 0 to steps - 1; the caller's modulo
        // provides that.
        if (! lane.euclidean)
            return lane.velocities[(size_t) s] != 0;
        if (pulses < 1)
            return false;

        const int k = juce::jmin (steps, pulses);
        // The second modulo brings a negative difference back into range. With 8 steps and 3
        // pulses, (3 * i) % 8 < 3 holds for i = 0, 3 and 6; rotation 1 moves those hits to steps
        // 1, 4 and 7.
        const int i = ((s - lane.euclideanRotation) % steps + steps) % steps;
        return (k * i) % steps < k;
    }
};

void drumMarks (const GenerativePart& part, const ArrangementGridMarks::Clock& clock, double spm,
                double fromS, double toS, std::vector<ArrangementGridMarks::Mark>& out, size_t maxMarks)
{
    if (part.drumLanes.empty())
        return;

    // Muted lanes are included, so the other lanes keep their heights when one is muted.
    std::vector<int> keys;
    for (const auto& lane : part.drumLanes)
        keys.push_back (lane.key);
    std::sort (keys.begin(), keys.end());

    const double stepBeats = drumResolutionBeats[juce::jlimit (0, numDrumResolutions - 1, part.drumResolution)];
    const double stepS = juce::jmax (1.0, clock.sampleRate * stepBeats * 60.0
                                              / juce::jmax (clock.tempo * (double) part.tempoMultiplier, 0.01));
    const int partSteps = juce::jlimit (1, 32, part.drumSteps);

    for (const auto& lane : part.drumLanes)
    {
        if (lane.muted || ! (lane.volume > 0.0f))
            continue;

        float height = 0.5f;
        if (part.drumLanes.size() > 1)
        {
            // Height follows rank, not pitch distance: keys 36, 38 and 42 give 0, 0.5 and 1. Lanes
            // with equal keys share the first one's rank.
            const auto at = std::lower_bound (keys.begin(), keys.end(), lane.key) - keys.begin();
            height = (float) at / (float) (keys.size() - 1);
        }

        const LanePattern pattern (lane, partSteps);
        // Rounding down includes a step that began before the window and still reaches into it.
        // Steps count from the song's start, so the pattern does not shift as the view scrolls.
        for (auto j = (juce::int64) std::floor (fromS / stepS); (double) j * stepS < toS; ++j)
        {
            if (! pattern.sounds ((int) (j % pattern.steps)))
                continue;
            if (out.size() >= maxMarks)
                return;
            out.push_back ({ (double) j * stepS / spm, 0.8 * stepS / spm, height });
        }
    }
}

void midiMarks (const GenerativePart& part, const ParsedMidiImport& import, const ArrangementGridMarks::Clock& clock,
                double spm, double fromMeasure, double toMeasure, std::vector<ArrangementGridMarks::Mark>& out, size_t maxMarks)
{
    if (import.notes.empty())
        return;

    const double fromS = fromMeasure * spm, toS = toMeasure * spm;
    const auto spb = juce::jmax ((juce::int64) 1, (juce::int64) std::llround (60.0 / juce::jmax (clock.tempo, 1.0) * clock.sampleRate));
    const double partBpm = juce::jmax (clock.tempo * (double) part.tempoMultiplier, 0.01);
    const double samplesPerPartBeat = 60.0 / partBpm * clock.sampleRate;
    const auto importSamples = std::trunc (juce::jmax (0.0, import.lengthBeats * samplesPerPartBeat));
    // The loop is rounded to whole song beats: at 120 BPM and 48000 Hz, 3.9 beats are 93600
    // samples and become 96000. An import that rounds to 0 beats leaves below, as the loop over k
    // would never advance.
    const auto loopLen = spb * (juce::int64) std::llround (importSamples / (double) spb);
    if (loopLen < 1)
        return;

    int lo = 127, hi = 0;
    for (const auto& note : import.notes)
    {
        lo = juce::jmin (lo, note.note);
        hi = juce::jmax (hi, note.note);
    }

    struct Span
    {
        juce::int64 origin = 0;
        juce::int64 end = std::numeric_limits<juce::int64>::max();
    };
    std::vector<Span> spans;
    const ArrangementModel::Settings settings { part.arrangeEnterMeasure, part.arrangeLengthMeasures, part.arrangeRestMeasures };
    // Entering at measure 1 with length 0 is one endless span, whatever the rest value says.
    if (settings.enterMeasure > 1 || settings.lengthMeasures != 0)
    {
        const auto measure = (juce::int64) spm;
        // Runs count from 1 and include their last measure, so measures 3 to 6 span 2 * measure up
        // to 6 * measure. The import starts afresh at each span's origin.
        for (const auto& run : ArrangementModel::runs (settings, (int) std::ceil (toMeasure) + 1))
            spans.push_back ({ (run.first - 1) * measure,
                               run.continuesToEnd ? std::numeric_limits<juce::int64>::max() : run.last * measure });
    }
    else
    {
        spans.push_back ({});
    }

    for (const auto& span : spans)
    {
        if (! (fromS <= (double) span.end && toS >= (double) span.origin))
            continue;

        // Skips straight to the loop pass containing the window's start, so far positions cost no
        // extra passes.
        auto k = juce::jmax ((juce::int64) 0, (juce::int64) std::floor ((fromS - (double) span.origin) / (double) loopLen));
        while (juce::jmin ((double) span.end, toS) > (double) (span.origin + k * loopLen))
        {
            for (const auto& note : import.notes)
            {
                const auto offset = note.startBeats > 0.0 ? (juce::int64) (note.startBeats * samplesPerPartBeat) : 0;
                const auto noteS = span.origin + offset + k * loopLen;
                const auto noteLen = note.lengthBeats > 0.0 ? juce::jmax ((juce::int64) 1, (juce::int64) (note.lengthBeats * samplesPerPartBeat))
                                                            : (juce::int64) 1;
                // A note starting at or after the span's end is dropped; one that starts earlier
                // keeps its full length.
                if ((double) noteS > toS || noteS >= span.end)
                    continue;
                if ((double) (noteS + noteLen) < fromS)
                    continue;
                if (out.size() >= maxMarks)
                    return;

                const float height = hi > lo ? (float) (note.note - lo) / (float) (hi - lo) : 0.5f;
                out.push_back ({ (double) noteS / spm, (double) noteLen / spm, height });
            }
            ++k;
        }
    }
}
} // namespace

void ArrangementGridMarks::forPart (const GenerativePart& part, const ParsedMidiImport* import, const Clock& clock,
                                    double fromMeasure, double toMeasure, std::vector<Mark>& out, size_t maxMarks)
{
    const double spm = wholeSamplesPerMeasure (clock);

    if (part.kind == GenerativePart::Drum)
        drumMarks (part, clock, spm, fromMeasure * spm, toMeasure * spm, out, maxMarks);
    else if (part.kind == GenerativePart::MidiImport && import != nullptr)
        midiMarks (part, *import, clock, spm, fromMeasure, toMeasure, out, maxMarks);
}

// Returning false means the lists were just emptied and the caller has to refill them. Notes and
// tempo are not compared, so after 40 reuses a rebuild is forced and such changes show up even in
// an unmoved view.
bool ArrangementGridMarks::Cache::reuse (double newFrom, double newTo, float newPxPerMeasure, int newPartCount)
{
    if (newFrom == from && newTo == to && newPxPerMeasure == pxPerMeasure && newPartCount == partCount
        && (int) perPart.size() == newPartCount && reuseCount <= 39)
    {
        ++reuseCount;
        return true;
    }

    from = newFrom;
    to = newTo;
    pxPerMeasure = newPxPerMeasure;
    partCount = newPartCount;
    reuseCount = 0;
    perPart.resize ((size_t) juce::jmax (0, newPartCount));
    for (auto& list : perPart)
        list.clear();
    return false;
}
