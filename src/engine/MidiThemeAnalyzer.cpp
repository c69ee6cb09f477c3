/*
 * Derives key, tempo and meter from the events of a MIDI file in one walk over its tracks. The
 * walk collects the note-ons and takes over the declared values, while fields without a usable
 * declaration keep their defaults. Afterwards a key is estimated from the notes by comparing a
 * pitch-class histogram with a profile for each of the 24 keys. That estimate fills in for a
 * missing key signature, or replaces a declared one if it covers clearly more of the notes.
 */
#include "engine/MidiThemeAnalyzer.h"

#include "engine/MidiFileEvents.h"

#include <array>

namespace
{
// Krumhansl-Kessler probe-tone profiles, by semitone above the key root.
constexpr std::array<double, 12> majorProfile { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
constexpr std::array<double, 12> minorProfile { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

// Membership of each semitone above the root; the minor key is natural minor plus the leading tone.
constexpr std::array<int, 12> majorMembers { 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1 };
// Having eight members against seven, a minor key contains all the notes of its relative major: A
// minor holds those of C major plus G#.
constexpr std::array<int, 12> minorMembers { 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1 };

constexpr int timeSignatureMetaType = 0x58;
constexpr int keySignatureMetaType = 0x59;

int pitchClassAbove (int note, int root) noexcept
{
    // The remainder of a negative number is negative in C++, so 12 is added before the second one:
    // note 4 above root 9 gives -5, then 7.
    return ((note - root) % 12 + 12) % 12;
}
} // namespace

ThemeAnalysis MidiThemeAnalyzer::analyze (const juce::File& file, juce::String& error)
{
    error.clear();

    const auto events = MidiFileEvents::read (file, error);

    // The defaults are returned here, so a caller tells failure from a plain C major file by the
    // error text.
    if (events == nullptr)
        return {};

    return analyze (*events);
}

ThemeAnalysis MidiThemeAnalyzer::analyze (const MidiFileEvents& events)
{
    ThemeAnalysis result;
    bool haveKeySignature = false;
    std::vector<NoteOn> notes;

    // Declarations are read in track order, so the last one in the file counts whatever its time.
    for (int t = 0; t < events.getNumTracks(); ++t)
    {
        for (const auto* holder : events.getTrack (t))
        {
            const auto& message = holder->message;

            if (MidiFileEvents::isNoteOn (message))
            {
                notes.push_back ({ message.getRawData()[1], message.getRawData()[2] });
            }
            else if (const auto tempo = MidiFileEvents::metaEventData (message, MidiFileEvents::tempoMetaType, 3))
            {
                // Three bytes, highest first, give microseconds per quarter note: 07 A1 20 is
                // 500000, which makes 120 BPM.
                const auto microseconds = ((int) tempo->bytes[0] << 16) | ((int) tempo->bytes[1] << 8) | (int) tempo->bytes[2];

                // A tempo of 0 would divide by zero; it is ignored and the earlier value stays.
                if (microseconds > 0)
                    result.tempoBpm = 60.0 / (microseconds / 1000000.0);
            }
            else if (const auto meter = MidiFileEvents::metaEventData (message, timeSignatureMetaType, 2))
            {
                // A meter of 0 beats, or a beat shorter than a 64th note, is no meter at all.
                const int numerator = meter->bytes[0];
                // The lower number is stored as a power of two: 6/8 arrives as 6 and 3, and 1 << 3
                // is 8. The limit below also keeps the shift within an int.
                const int exponent = meter->bytes[1];

                if (numerator > 0 && exponent <= 6)
                {
                    result.meterNumerator = numerator;
                    result.meterDenominator = 1 << exponent;
                }
            }
            else if (const auto key = MidiFileEvents::metaEventData (message, keySignatureMetaType, 2))
            {
                // The count is a signed byte, negative for flats: FF is -1, one flat, and gives
                // root 5 (F). Read as 255 it would give 9.
                const auto sharps = (int) (juce::int8) key->bytes[0];
                const auto minor = key->bytes[1] != 0;
                auto root = ((7 * sharps) % 12 + 12) % 12;

                // The relative minor lies nine semitones above the major root: one sharp gives G
                // (7), and (7 + 9) % 12 is 4, E minor.
                if (minor)
                    root = (root + 9) % 12;

                result.keyRoot = root;
                result.isMinor = minor;
                haveKeySignature = true;
            }
        }
    }

    int estimatedRoot = 0;
    bool estimatedMinor = false;
    estimateKeyFromNotes (notes, estimatedRoot, estimatedMinor);

    if (! haveKeySignature)
    {
        result.keyRoot = estimatedRoot;
        result.isMinor = estimatedMinor;
    }
    else if (estimatedRoot != result.keyRoot || estimatedMinor != result.isMinor)
    {
        const auto declaredFit = fractionOfNotesInKey (notes, result.keyRoot, result.isMinor);
        const auto estimatedFit = fractionOfNotesInKey (notes, estimatedRoot, estimatedMinor);

        // The margin protects the declared key from a few stray notes, such as some G# in C major,
        // which A minor also covers. A declared fit of 0.80 yields to 0.90 but not to 0.84.
        // Without notes both fits are 1 and the declaration stays.
        if (estimatedFit > declaredFit + 0.05)
        {
            result.keyRoot = estimatedRoot;
            result.isMinor = estimatedMinor;
        }
    }

    return result;
}

void MidiThemeAnalyzer::estimateKeyFromNotes (const std::vector<NoteOn>& notes, int& keyRoot, bool& isMinor)
{
    std::array<double, 12> histogram {};

    // Louder notes weigh more, up to 1 each; octaves fall together.
    for (const auto& note : notes)
        histogram[(size_t) pitchClassAbove (note.note, 0)] += (double) ((float) note.velocity * (1.0f / 127.0f));

    double bestScore = -1000000000.0;
    keyRoot = 0;
    isMinor = false;

    for (int root = 0; root < 12; ++root)
    {
        for (const auto minor : { false, true })
        {
            const auto& profile = minor ? minorProfile : majorProfile;
            double score = 0.0;

            // The profile is turned so that its first value meets the root: for root 7, pitch
            // class 7 takes entry 0 and pitch class 2 takes entry 7.
            for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
                score += histogram[(size_t) pitchClass] * profile[(size_t) pitchClassAbove (pitchClass, root)];

            // Strictly greater, so the first of equal scores is kept. Without notes all scores are
            // 0 and C major, tried first, remains.
            if (score > bestScore)
            {
                bestScore = score;
                keyRoot = root;
                isMinor = minor;
            }
        }
    }
}

double MidiThemeAnalyzer::fractionOfNotesInKey (const std::vector<NoteOn>& notes, int keyRoot, bool isMinor)
{
    if (notes.empty())
        return 1.0;

    const auto& members = isMinor ? minorMembers : majorMembers;
    int inKey = 0;

    // Velocity plays no part here, unlike in the estimate; a soft note counts as much as a loud
    // one.
    for (const auto& note : notes)
        inKey += members[(size_t) pitchClassAbove (note.note, keyRoot)];

    return (double) inKey / (double) notes.size();
}
