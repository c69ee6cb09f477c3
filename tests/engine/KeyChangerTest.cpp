/*
 * Checks what applying a key and mode does to the notes already waiting in a performance. The
 * tests install a template in C major, fill the pending lists by hand, call KeyChanger::apply and
 * read the same lists back, without rendering a block. Queued note-ons may be transposed or
 * snapped to the new scale, while sounding notes keep their pitch and may only end earlier. That
 * cut depends on stateKeyCutCountdown, which apply itself counts down, so the number of calls
 * before the change matters.
 */
#include "engine/KeyChanger.h"

#include "GenerativeEngineTestSupport.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace
{
// The channel is the part index plus one, matching makePart (1), makePart (2) and so on in list
// order.
GenerativePerformance::PendingNoteOn queuedNote (int part, int note)
{
    return { 1000, note, part + 1, part, 2000, false, true, -1 };
}

GenerativePerformance::PendingNoteOff soundingNote (int part, int note)
{
    return { 50000, note, part + 1, part, false, 0 };
}
} // namespace

TEST (KeyChanger, AKeyChangeMovesQueuedNotesOfHarmonicPartsOnly)
{
    auto melody = makePart (1);
    auto narrow = makePart (2);
    narrow.pitchRangeLow = 58;
    narrow.pitchRangeHigh = 70;
    auto drums = makePart (3);
    drums.kind = GenerativePart::Drum;
    auto theme = makePart (4);
    theme.kind = GenerativePart::MidiImport;

    for (const auto drumsInformHarmony : { false, true })
    {
        GenerativePerformance performance;
        auto t = makeTemplate ({ melody, narrow, drums, theme });
        t.drumsInformHarmony = drumsInformHarmony;
        install (performance, t);
        // Index 9 is past the four parts of the template. Note 2 is low enough that five semitones
        // down gives -3, which is clamped to 0 where an octave fold would give 9.
        performance.pendingNoteOns = { queuedNote (0, 60), queuedNote (1, 60), queuedNote (2, 38), queuedNote (3, 2), queuedNote (9, 60) };
        performance.pendingNoteOffs = { soundingNote (0, 64) };

        KeyChanger::apply (performance, 7, GenerativeTemplate::Major); // C to G: down five semitones

        EXPECT_EQ (performance.liveTemplate.key, 7);
        EXPECT_EQ (performance.pendingNoteOns[0].note, 55);
        EXPECT_EQ (performance.pendingNoteOns[1].note, 67) << "55 is below the range and is fitted by octaves";
        // With the flag set, 38 moves to 33 and then up two octaves to 57.
        EXPECT_EQ (performance.pendingNoteOns[2].note, drumsInformHarmony ? 57 : 38) << "moved, then fitted into the part's range";
        EXPECT_EQ (performance.pendingNoteOns[3].note, 0) << "imported notes are clamped, not folded";
        EXPECT_EQ (performance.pendingNoteOns[4].note, 60) << "a record without a part is left alone";
        EXPECT_EQ (performance.pendingNoteOffs[0].note, 64) << "sounding notes keep their pitch";
        EXPECT_EQ (performance.pendingNoteOffs[0].offSample, 50000);
    }
}

TEST (KeyChanger, AModeChangeResnapsQueuedNotesToThePartsScale)
{
    auto followsMode = makePart (1);
    auto ownScale = makePart (2);
    ownScale.scaleRuleIsDefault = false;
    ownScale.scaleRule.fill (0);
    // Only E is allowed, and as this rule is not the default one the mode change must leave it in
    // place: F goes to E and E stays.
    ownScale.scaleRule[4] = 100;

    GenerativePerformance performance;
    install (performance, makeTemplate ({ followsMode, ownScale }));
    performance.pendingNoteOns = { queuedNote (0, 64), queuedNote (0, 62), queuedNote (1, 64), queuedNote (1, 65) };

    KeyChanger::apply (performance, 0, GenerativeTemplate::Minor);

    EXPECT_EQ (performance.liveTemplate.parts[0].scaleRule, GenerativeTemplate::defaultScaleRule (GenerativeTemplate::Minor));
    EXPECT_EQ (performance.liveTemplate.parts[1].scaleRule[4], 100);
    EXPECT_EQ (performance.pendingNoteOns[0].note, 65) << "E is out of C minor: the upper neighbour F is taken";
    EXPECT_EQ (performance.pendingNoteOns[1].note, 62);
    EXPECT_EQ (performance.pendingNoteOns[2].note, 64);
    EXPECT_EQ (performance.pendingNoteOns[3].note, 64);
}

TEST (KeyChanger, ImportedNotesSnapToTheScaleWhenAsked)
{
    auto theme = makePart (1);
    theme.kind = GenerativePart::MidiImport;
    theme.midiSnapToScale = true;

    GenerativePerformance performance;
    install (performance, makeTemplate ({ theme }));
    // 126 moves up two to 128, past the MIDI limit, and ends at 127, a G that D major contains.
    performance.pendingNoteOns = { queuedNote (0, 61), queuedNote (0, 126) };

    KeyChanger::apply (performance, 2, GenerativeTemplate::Major); // up two: 63 is D#, out of D major

    EXPECT_EQ (performance.pendingNoteOns[0].note, 64);
    EXPECT_EQ (performance.pendingNoteOns[1].note, 127);
}

TEST (KeyChanger, AnUnchangedKeyOnlyCountsDownTheStateCut)
{
    GenerativePerformance performance;
    install (performance, makeTemplate ({ makePart (1) }));
    // C sharp is outside C major, so it would move if apply snapped notes without a change of key
    // or mode.
    performance.pendingNoteOns = { queuedNote (0, 61) };
    performance.stateKeyCutCountdown = 16;

    for (int i = 0; i < 16; ++i)
        KeyChanger::apply (performance, 0, GenerativeTemplate::Major);

    EXPECT_EQ (performance.stateKeyCutCountdown, 0);
    EXPECT_EQ (performance.pendingNoteOns[0].note, 61);
}

TEST (KeyChanger, AKeyChangeSoonAfterAStateCutsClashingSoundingNotes)
{
    // After 3 calls the countdown stands at 13 and the change still cuts; after 16 it has reached
    // 0 and the notes are left alone.
    for (const auto unchangedCallsFirst : { 3, 16 })
    {
        GenerativePerformance performance;
        install (performance, makeTemplate ({ makePart (1) }));
        performance.renderPosition = 10000;
        performance.pendingNoteOffs = { soundingNote (0, 62), soundingNote (0, 61), soundingNote (0, 62) };
        performance.pendingNoteOffs[2].silent = true;
        performance.stateKeyCutCountdown = 16;

        for (int i = 0; i < unchangedCallsFirst; ++i)
            KeyChanger::apply (performance, 0, GenerativeTemplate::Major);

        KeyChanger::apply (performance, 1, GenerativeTemplate::Major); // D clashes with C# major, C# does not

        // A cut ends the note 32 samples after the render position, at 10000 + 32, and the change
        // uses up what is left of the countdown.
        const auto cut = unchangedCallsFirst < 16;
        EXPECT_EQ (performance.pendingNoteOffs[0].offSample, cut ? 10032 : 50000) << unchangedCallsFirst;
        EXPECT_EQ (performance.pendingNoteOffs[1].offSample, 50000);
        EXPECT_EQ (performance.pendingNoteOffs[2].offSample, 50000) << "silent notes are not cut";
        EXPECT_EQ (performance.stateKeyCutCountdown, 0);
    }
}

TEST (KeyChanger, NotesOfARangeBeyondMidiAreFoldedBackIntoIt)
{
    auto high = makePart (1);
    // 120 moves up five to 125, below this range; an octave higher would be 137, past 127, so 125
    // is expected.
    high.pitchRangeLow = 130;
    high.pitchRangeHigh = 200;

    GenerativePerformance performance;
    install (performance, makeTemplate ({ high }));
    performance.pendingNoteOns = { queuedNote (0, 120) };
    KeyChanger::apply (performance, 5, GenerativeTemplate::Major);

    EXPECT_EQ (performance.pendingNoteOns[0].note, 125);
}
