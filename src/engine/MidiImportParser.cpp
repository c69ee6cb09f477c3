/*
 * Turns a MIDI file into a list of notes in beats, with a key and a whole number of beats as
 * length. The events arrive in seconds and are converted with the one tempo that the analysis
 * reports. Notes are then optionally reduced to their top voice, snapped to the grid, and measured
 * against the end of the tracks that play them. A key written in the file name takes precedence
 * over the analysed one, and a disagreement is kept in the result.
 */
#include "engine/MidiImportParser.h"

#include "engine/MidiFileEvents.h"
#include "engine/MidiThemeAnalyzer.h"
#include "model/ModelNames.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <limits>
#include <set>
#include <tuple>

namespace
{
constexpr int endOfTrackMetaType = 0x2f;

// Group 1 is the letter, group 2 an optional accidental and group 3 the quality. The closing word
// boundary stops "A Minority" from reading as A minor.
const std::regex& keyPattern()
{
    // Built once for the whole program; a function-local static is initialised thread-safely.
    static const std::regex pattern (R"(([A-Ga-g])(#|b)?\s*(Major|Minor|Maj|Min)\b)",
                                     std::regex::ECMAScript | std::regex::icase);
    return pattern;
}

double gridBeats (GenerativePart::MidiQuantize quantize, bool snapTriplets) noexcept
{
    // The index is clamped, so an enum value out of range cannot read past the table.
    const auto index = juce::jlimit (0, numMidiQuantizes - 1, (int) quantize);
    const auto grid = midiQuantizeBeats[index];
    // Three triplet steps fill the time of two plain ones: a grid of 0.5 beats becomes 1/3 of a
    // beat.
    return snapTriplets ? grid * (2.0 / 3.0) : grid;
}

/** Moves every note onto the grid: one note survives per grid point, and none shrinks below one
    step. Returns the end of the last note in beats. */
double quantizeNotes (std::vector<ParsedMidiNote>& notes, double grid)
{
    // The duplicate test below looks at the last kept note alone, which works because starts are
    // in rising order.
    std::stable_sort (notes.begin(), notes.end(),
                      [] (const ParsedMidiNote& a, const ParsedMidiNote& b) { return a.startBeats < b.startBeats; });

    std::vector<ParsedMidiNote> kept;
    kept.reserve (notes.size());
    double end = 0.0;

    for (auto note : notes)
    {
        // A grid of 0 or less leaves times and lengths as played, and then no note is dropped.
        if (grid > 0.0)
        {
            const auto start = std::round (note.startBeats / grid) * grid;

            // The first note to reach a grid point keeps it. Of a chord whose notes start
            // together, that is the one stored first.
            if (! kept.empty() && start <= kept.back().startBeats)
                continue;

            // Start and end are rounded separately. On a grid of 0.5, a note from 1.2 to 1.3
            // starts at 1.0 and ends at 1.5, while one whose two ends round to the same point is
            // given one full step.
            const auto noteEnd = std::round ((note.startBeats + note.lengthBeats) / grid) * grid;
            note.lengthBeats = std::max (noteEnd, start + grid) - start;
            note.startBeats = start;
        }

        // A maximum, because a long early note can outlast those that start after it.
        end = std::max (end, note.startBeats + note.lengthBeats);
        kept.push_back (note);
    }

    notes = std::move (kept);
    return end;
}

/** The latest end-of-track among the tracks that play notes, in seconds; 0 when there is none. */
double latestTrackEndSeconds (const MidiFileEvents& events)
{
    double latest = 0.0;

    for (int t = 0; t < events.getNumTracks(); ++t)
    {
        bool hasNotes = false;
        double trackEnd = 0.0;

        for (const auto* holder : events.getTrack (t))
        {
            // Tracks without a note-on, such as one that holds just tempo events, do not extend
            // the length.
            hasNotes = hasNotes || MidiFileEvents::isNoteOn (holder->message);

            // An end-of-track event carries no data, hence the minimum of 0 bytes.
            if (MidiFileEvents::metaEventData (holder->message, endOfTrackMetaType, 0))
                trackEnd = std::max (trackEnd, holder->message.getTimeStamp());
        }

        if (hasNotes)
            latest = std::max (latest, trackEnd);
    }

    return latest;
}
} // namespace

std::optional<MidiImportParser::NamedKey> MidiImportParser::inferKeyFromFilename (const juce::String& name)
{
    const auto text = name.toStdString();
    std::optional<NamedKey> found;

    // Each valid match replaces the one before, so the last key in the name is the one returned.
    for (std::sregex_iterator match (text.begin(), text.end(), keyPattern()), end; match != end; ++match)
    {
        const auto letter = pitchClassOfNoteLetter ((juce::juce_wchar) (*match)[1].str()[0]);

        if (letter < 0)
            continue;

        auto root = letter;
        const auto accidental = (*match)[2].str();

        // Only a lower-case b flattens: "Bb" is B flat, but in "CB Major" the B is no accidental.
        if (accidental == "#")
            ++root;
        else if (accidental == "b")
            --root;

        const auto quality = juce::String ((*match)[3].str()).toLowerCase();
        // Wraps the root into 0 to 11 after the accidental: -1 becomes 11 and 12 becomes 0. The
        // test for "min" covers both the short and the long spelling.
        found = NamedKey { (root % 12 + 12) % 12, quality.startsWith ("min") };
    }

    return found;
}

// Sweeps over the starts and ends in time order and emits a piece whenever the highest sounding
// note changes. A 60 from beat 0 to 4 with a 72 from 1 to 2 gives 60 for one beat, 72 for one
// beat, then 60 for two. Each note needs a length above 0, since at equal times its end would be
// handled before its start; parseFile ensures this with its minimum of 0.001.
std::vector<ParsedMidiNote> MidiImportParser::extractTopVoice (const std::vector<ParsedMidiNote>& notes)
{
    struct Event
    {
        double time = 0.0;
        bool isStart = false;
        size_t index = 0;
    };

    std::vector<Event> events;
    events.reserve (notes.size() * 2);

    for (size_t i = 0; i < notes.size(); ++i)
    {
        events.push_back ({ notes[i].startBeats, true, i });
        events.push_back ({ notes[i].startBeats + notes[i].lengthBeats, false, i });
    }

    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b)
    {
        if (a.time != b.time)
            return a.time < b.time;

        return ! a.isStart && b.isStart;   // a note that ends lets go before another begins
    });

    // Sounding notes ordered by pitch, highest first, then by when they started: the first is
    // the top. A set keeps this n log n even when thousands of notes overlap.
    using Sounding = std::tuple<int, std::uint64_t, size_t>;   // (-note, start order, index)
    std::set<Sounding> sounding;
    // Remembers each note's place in the set so that its end can erase it directly; end() marks a
    // note that is not sounding. Set iterators stay valid while other elements come and go.
    std::vector<std::set<Sounding>::iterator> whereSounding (notes.size(), sounding.end());
    std::uint64_t startOrder = 0;

    constexpr auto none = std::numeric_limits<size_t>::max();
    std::vector<ParsedMidiNote> line;
    size_t top = none;
    double segmentStart = 0.0;

    for (const auto& event : events)
    {
        if (event.isStart)
        {
            // The pitch is negated so that the highest sorts first. The start order breaks ties,
            // so a second note of the same pitch does not interrupt the first.
            whereSounding[event.index] = sounding.insert ({ -notes[event.index].note, startOrder++, event.index }).first;
        }
        else if (whereSounding[event.index] != sounding.end())
        {
            sounding.erase (whereSounding[event.index]);
            whereSounding[event.index] = sounding.end();
        }

        const auto newTop = sounding.empty() ? none : std::get<2> (*sounding.begin());

        if (newTop == top)
            continue;

        // Several events at one time can change the top repeatedly, as when a chord starts; this
        // test leaves out the pieces of no length.
        if (top != none && event.time > segmentStart)
            line.push_back ({ segmentStart, event.time - segmentStart, notes[top].note, notes[top].velocity });

        top = newTop;
        segmentStart = event.time;
    }

    return line;
}

ParsedMidiImport MidiImportParser::parseFile (const juce::File& file,
                                              GenerativePart::MidiQuantize quantize,
                                              bool melodyOnly,
                                              bool snapTriplets)
{
    ParsedMidiImport result;
    juce::String error;
    const auto events = MidiFileEvents::read (file, error);

    if (events == nullptr)
    {
        result.failed = true;
        result.errorMessage = error;
        return result;
    }

    const auto analysis = MidiThemeAnalyzer::analyze (*events);
    // Keeps the beat conversion above zero whatever tempo the analysis returns.
    const auto tempo = std::max (analysis.tempoBpm, 1.0);
    // One factor serves the whole file: at 120 BPM it is 2, so an event at 1.5 s lies on beat 3.
    const auto beatsPerSecond = tempo / 60.0;

    if (const auto named = inferKeyFromFilename (file.getFileNameWithoutExtension()))
    {
        result.keyRoot = named->root;
        result.isMinor = named->isMinor;

        if (named->root != analysis.keyRoot || named->isMinor != analysis.isMinor)
        {
            // The analyser's key is stored only when it differs, so its fields have a meaning just
            // while keyConflict is set.
            result.keyConflict = true;
            result.analyzerKeyRoot = analysis.keyRoot;
            result.analyzerIsMinor = analysis.isMinor;
        }
    }
    else
    {
        result.keyRoot = analysis.keyRoot;
        result.isMinor = analysis.isMinor;
    }

    // Entries of 0 or more belong to note-ons alone, so the test in the loop also skips every
    // other kind of event.
    const auto ends = events->findNoteEnds();
    std::vector<ParsedMidiNote> notes;

    for (int i = 0; i < events->getNumMergedEvents(); ++i)
    {
        if (ends[(size_t) i] < 0)
            continue;   // a note-on that nothing ends is not imported

        const auto& on = events->getMergedEvent (i);
        const auto start = on.getTimeStamp() * beatsPerSecond;
        const auto end = events->getMergedEvent (ends[(size_t) i]).getTimeStamp() * beatsPerSecond;
        // A note whose end falls on its start still gets 0.001 beats, which the top-voice sweep
        // relies on.
        notes.push_back ({ start, std::max (end - start, 0.001), on.getRawData()[1], on.getRawData()[2] });
    }

    // Done before quantising, which keeps a single note per grid point and could drop the top note
    // in favour of a lower one.
    if (melodyOnly && ! notes.empty())
        notes = extractTopVoice (notes);

    result.lengthBeats = quantizeNotes (notes, gridBeats (quantize, snapTriplets));

    if (! notes.empty())
    {
        std::stable_sort (notes.begin(), notes.end(),
                          [] (const ParsedMidiNote& a, const ParsedMidiNote& b) { return a.startBeats < b.startBeats; });

        const auto trackEndSeconds = latestTrackEndSeconds (*events);

        if (trackEndSeconds > 0.0)
        {
            const auto trackEnd = trackEndSeconds * beatsPerSecond;

            // The end of track can lengthen the result but not shorten it. The flag is set on the
            // unrounded values, so 7.5 against 7.9 sets it although both round up to 8.
            if (trackEnd > result.lengthBeats + 0.0001)
            {
                result.lengthBeats = trackEnd;
                result.lengthFromEndOfTrack = true;
            }
        }
    }

    // Rounds up to whole beats with a little slack: 8.00005 stays 8, while 8.2 becomes 9.
    result.lengthBeats = std::ceil (result.lengthBeats - 0.0001);

    // A file without notes has no length, not the -0 that ceil leaves.
    if (result.lengthBeats <= 0.0)
        result.lengthBeats = 0.0;

    // The notes are handed over in order of their starts, which MidiEmptyMeasures counts on when
    // it takes the first one as the earliest.
    result.notes = std::move (notes);
    return result;
}
