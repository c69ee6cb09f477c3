/*
 * Checks what the on-screen keyboard paints by rendering it into an image and reading pixels. A
 * fixture owns a processor and a keyboard built on that processor's state; a test installs parts,
 * selects one through the parameters and keeps a plain snapshot as baseline. It then changes
 * notes, fades or the audition key and expects the baseline pixel overlaid with a part's colour at
 * a given alpha. Time comes from a number in the fixture, so fades are stepped by hand, and the
 * last test measures which area a tick asks to repaint instead of what it paints.
 */
#include "PaintProbe.h"
#include "support/TestSupport.h"

#include "processor/OrvoSamplerAudioProcessor.h"
#include "processor/ParamIDs.h"
#include "ui/OrvoKeyboardComponent.h"
#include "ui/OrvoLookAndFeel.h"

#include <gtest/gtest.h>

using namespace paintprobe;

namespace
{
GenerativePart partOn (int channel, GenerativePart::PartKind kind = GenerativePart::Generative)
{
    GenerativePart part;
    part.name = "Part " + juce::String (channel);
    part.midiChannel = channel;
    part.kind = kind;
    return part;
}

struct KeyboardFixture
{
    // Declared before the keyboard because members are built in this order and the keyboard's
    // constructor takes four of the processor's members; on teardown the keyboard goes first.
    OrvoSamplerAudioProcessor processor { true };
    OrvoKeyboardComponent keyboard { processor.keyboardState, processor.templateEdits, processor.partColours, processor.parameterMirror };
    // The keyboard's clock reads this through the captured fixture pointer, so assigning it moves
    // time at once, and the fixture must stay where it was built.
    double nowMs = 1000.0;

    KeyboardFixture()
    {
        keyboard.setClock ([this] { return nowMs; });
        keyboard.setSize (930, 80);
        keyboard.setLowestVisibleKey (48);
        // The JUCE keyboard lays its key-down overlay under the bands of every sounding key; the
        // probes measure the bands alone.
        keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, juce::Colours::transparentBlack);
    }

    // The suspend object lives to the end of the function, so it covers the whole installation.
    // Calling this again on the same fixture replaces the parts, and an empty list leaves none.
    void install (std::vector<GenerativePart> parts, int key = 0)
    {
        GenerativeTemplate t;
        t.key = key;
        t.parts = std::move (parts);
        ScopedProcessingSuspend suspend (processor);
        processor.generativeEngine.installTemplate (std::move (t));
    }

    // Part numbers count from one here, while fades and part order count from zero. A low note
    // above the high one asks for an empty range, which the tests use to keep the tint off the
    // keys they probe.
    void select (int partNumber, int low, int high)
    {
        processor.parameterMirror.writeParameter (ParamIDs::generativeSelectedPart, (float) partNumber);
        processor.parameterMirror.writeParameter (ParamIDs::generativePitchRangeLow, (float) low);
        processor.parameterMirror.writeParameter (ParamIDs::generativePitchRangeHigh, (float) high);
    }

    juce::Image snapshot() { return keyboard.createComponentSnapshot (keyboard.getLocalBounds(), true, 1.0f); }

    /** A point inside a key, as fractions of its width and height. White keys are probed at 0.8 of
        their width, clear of the black key on their left (E and B have none on their right). */
    juce::Point<int> inKey (int note, float fx, float fy)
    {
        // The casts cut down to a whole pixel: a key starting at x 100 and 20 wide, probed at 0.8,
        // gives x 116. A fraction of 1.0 would land just outside the key.
        const auto r = keyboard.getRectangleForKey (note);
        return { (int) (r.getX() + fx * r.getWidth()), (int) (r.getY() + fy * r.getHeight()) };
    }

    juce::Colour pixel (const juce::Image& image, juce::Point<int> p) { return image.getPixelAt (p.x, p.y); }

    bool tinted (int note)
    {
        // The picture is thrown away; painting first means the highlight is read after the
        // keyboard has drawn with the current parameters and parts.
        snapshot();
        return keyboard.getHighlightColour (note).has_value();
    }
};

testing::AssertionResult looksLike (juce::Colour actual, juce::Colour expected)
{
    // Blending in 8-bit channels rounds, so the colours are compared with a tolerance of 3 instead
    // of for equality.
    if (near (actual, expected, 3))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "painted " << actual.toDisplayString (false) << " where "
                                       << expected.toDisplayString (false) << " was expected";
}

const juce::Colour partOne = OrvoLookAndFeel::partColourOne;
const juce::Colour partTwo = OrvoLookAndFeel::partColourTwo;
const juce::Colour partThree = OrvoLookAndFeel::partColourThree;
} // namespace

TEST (OrvoKeyboardComponent, TintsTheSelectedPartsRangeInItsColour)
{
    KeyboardFixture f;
    f.install ({ partOn (1), partOn (2) });
    // The baseline has the same part selected with its range inverted, so the two pictures differ
    // by the tint alone.
    f.select (2, 72, 60);
    const auto plain = f.snapshot();

    f.select (2, 60, 72);
    const auto image = f.snapshot();

    const auto white = f.inKey (64, 0.8f, 0.8f);
    const auto black = f.inKey (63, 0.5f, 0.5f);
    // The tint is stronger on black keys: 0x4C is 76 of 255, about 0.30, and 0x66 is 102 of 255,
    // 0.40.
    EXPECT_TRUE (looksLike (f.pixel (image, white), f.pixel (plain, white).overlaidWith (partTwo.withAlpha ((juce::uint8) 0x4C))));
    EXPECT_TRUE (looksLike (f.pixel (image, black), f.pixel (plain, black).overlaidWith (partTwo.withAlpha ((juce::uint8) 0x66))));

    struct Case { int low, high, note; bool tinted; };
    // Both ends of the range belong to it, so 60 and 72 are tinted while 59 and 73 are not. With
    // the ends swapped nothing is tinted, not even an end note.
    const Case cases[] = {
        { 60, 72, 59, false }, { 60, 72, 60, true }, { 60, 72, 72, true }, { 60, 72, 73, false },
        { 72, 60, 66, false }, { 72, 60, 60, false },
    };

    for (const auto& c : cases)
    {
        f.select (2, c.low, c.high);
        EXPECT_EQ (f.tinted (c.note), c.tinted) << c.low << ".." << c.high << " note " << c.note;
    }

    f.select (0, 60, 72);
    f.snapshot();
    EXPECT_EQ (f.keyboard.getHighlightColour (60), std::optional<juce::Colour> (partOne)) << "part 0 counts as the first";

    f.install ({});
    EXPECT_FALSE (f.tinted (60)) << "no parts, no tint";
}

TEST (OrvoKeyboardComponent, ImportedPartsAreTintedOverTheirNotesMovedIntoTheTemplatesKey)
{
    // The imported notes span 62 to 74, and the shift to key 0 takes the shorter way round. Key 2
    // moves them by -2 to 60..72; key 7 moves them by +5, not -7, to 67..79; key 6 is a tie and
    // goes up, to 68..80.
    struct Case { int importKey, octaveShift, low, high; };
    const Case cases[] = {
        { 2, 0, 60, 72 },   // D into C: down two semitones
        { 2, 1, 72, 84 },   // and one octave up
        { 7, 0, 67, 79 },   // G into C: up five
        { 6, 0, 68, 80 },   // F sharp into C: up six, the longer way is not taken
    };

    for (const auto& c : cases)
    {
        KeyboardFixture f;
        auto part = partOn (1, GenerativePart::MidiImport);
        part.midiOctaveShift = c.octaveShift;
        f.install ({ part }, 0);

        // The notes are out of pitch order, with the lowest in the middle, so taking the first and
        // last as the range would fail.
        auto& import = f.processor.generativeEngine.getMidiImports()[0];
        import.keyRoot = c.importKey;
        import.notes = { ParsedMidiNote { 0.0, 1.0, 70, 100 }, ParsedMidiNote { 1.0, 1.0, 62, 100 },
                         ParsedMidiNote { 2.0, 1.0, 74, 100 } };
        // The widest range is selected on purpose: were it used for an imported part, the keys
        // just outside low and high would be tinted too.
        f.select (1, 0, 127);

        EXPECT_FALSE (f.tinted (c.low - 1)) << c.importKey;
        EXPECT_TRUE (f.tinted (c.low)) << c.importKey;
        EXPECT_TRUE (f.tinted (c.high)) << c.importKey;
        EXPECT_FALSE (f.tinted (c.high + 1)) << c.importKey;

        import.notes.clear();
        EXPECT_FALSE (f.tinted (c.low)) << "an import without notes shows no range";
    }
}

TEST (OrvoKeyboardComponent, PartsSoundingOneKeyShareItInEqualBandsInPartOrder)
{
    KeyboardFixture f;
    f.install ({ partOn (1), partOn (2), partOn (3) });
    f.select (1, 0, -1);
    const auto plain = f.snapshot();

    // Channel 3 starts first, so bands stacked in order of arrival would put the third part on top
    // and fail.
    f.processor.keyboardState.noteOn (3, 64, 1.0f);
    f.processor.keyboardState.noteOn (1, 64, 1.0f);
    const auto image = f.snapshot();

    // Two parts share the key, so each band is half its height, and 0.25 and 0.75 fall in the
    // middle of the bands.
    const auto top = f.inKey (64, 0.8f, 0.25f);
    const auto bottom = f.inKey (64, 0.8f, 0.75f);
    EXPECT_TRUE (looksLike (f.pixel (image, top), f.pixel (plain, top).overlaidWith (partOne.withAlpha (0.92f))));
    EXPECT_TRUE (looksLike (f.pixel (image, bottom), f.pixel (plain, bottom).overlaidWith (partThree.withAlpha (0.92f))));

    const auto untouched = f.inKey (65, 0.5f, 0.5f);
    EXPECT_EQ (f.pixel (image, untouched), f.pixel (plain, untouched));
}

TEST (OrvoKeyboardComponent, APartIsFoundByItsOwnChannelNotByItsPlace)
{
    KeyboardFixture f;
    f.install ({ partOn (5), partOn (1) });
    f.select (1, 0, -1);
    const auto plain = f.snapshot();

    f.processor.keyboardState.noteOn (5, 64, 1.0f);
    f.processor.keyboardState.noteOn (1, 71, 1.0f);
    const auto image = f.snapshot();

    // Both heights must show the same colour, which proves that a single sounding part fills the
    // key from top to bottom.
    for (float fy : { 0.25f, 0.75f })
    {
        const auto e = f.inKey (64, 0.8f, fy);
        const auto b = f.inKey (71, 0.8f, fy);
        EXPECT_TRUE (looksLike (f.pixel (image, e), f.pixel (plain, e).overlaidWith (partOne.withAlpha (0.92f)))) << "channel 5 is part 0";
        EXPECT_TRUE (looksLike (f.pixel (image, b), f.pixel (plain, b).overlaidWith (partTwo.withAlpha (0.92f)))) << "channel 1 is part 1";
    }
}

TEST (OrvoKeyboardComponent, FadingNotesFadeOverTheirTimeAndGoOnceItHasPassed)
{
    KeyboardFixture f;
    f.install ({ partOn (1), partOn (2) });
    f.select (1, 0, -1);
    const auto plain = f.snapshot();
    const auto probe = f.inKey (64, 0.8f, 0.5f);

    // The arguments are the note, the part counted from zero and the length in milliseconds; both
    // fades start at the clock's current 1000.
    f.keyboard.addFadingNote (64, 1, 200.0);
    f.keyboard.addFadingNote (67, 0, 500.0);

    struct Case { double now; float alpha; };
    // The alpha falls in a straight line from 0.92: 100 of 200 ms leaves half, 0.46, and 200 ms
    // leaves nothing. A clock before the start, at 900, still gives the full 0.92.
    const Case cases[] = { { 900.0, 0.92f }, { 1000.0, 0.92f }, { 1100.0, 0.46f }, { 1200.0, 0.0f } };

    for (const auto& c : cases)
    {
        f.nowMs = c.now;
        const auto image = f.snapshot();
        EXPECT_TRUE (looksLike (f.pixel (image, probe), f.pixel (plain, probe).overlaidWith (partTwo.withAlpha (c.alpha))))
            << "at " << c.now << " ms";
    }

    f.nowMs = 1100.0;
    f.processor.keyboardState.noteOn (2, 64, 1.0f);
    const auto sounding = f.snapshot();
    const auto top = f.inKey (64, 0.8f, 0.2f);
    EXPECT_TRUE (looksLike (f.pixel (sounding, top), f.pixel (plain, top).overlaidWith (partTwo.withAlpha (0.92f))))
        << "the sounding part takes the whole key; its fading band is not added";

    // The replacement starts at 1100 and so ends at 1300, and it moves behind note 67 in the list,
    // whose fade runs until 1500.
    f.keyboard.addFadingNote (64, 1, 200.0);
    EXPECT_EQ (f.keyboard.getFadingNotes().size(), 2u) << "a new fade replaces the same note's and part's";

    f.nowMs = 1250.0;
    f.keyboard.addFadingNote (60, 0, 0.0);
    f.keyboard.removeFinishedFades();
    ASSERT_EQ (f.keyboard.getFadingNotes().size(), 2u) << "a fade of no length goes at the next tick";
    EXPECT_EQ (f.keyboard.getFadingNotes()[0].note, 67);
    EXPECT_EQ (f.keyboard.getFadingNotes()[1].note, 64) << "restarted at 1100, not over yet";

    // Exactly 200 ms after the restart the fade counts as over, so the end time itself is no
    // longer part of it.
    f.nowMs = 1300.0;
    f.keyboard.removeFinishedFades();
    ASSERT_EQ (f.keyboard.getFadingNotes().size(), 1u);
    EXPECT_EQ (f.keyboard.getFadingNotes()[0].note, 67);

    f.nowMs = 2000.0;
    // Nothing calls removeFinishedFades here; running the message loop lets the component's own
    // timer do it.
    EXPECT_TRUE (orvo::test::runMessageLoopUntil ([&] { return f.keyboard.getFadingNotes().empty(); }, 2000))
        << "the repaint timer drops the fades that are over";
}

TEST (OrvoKeyboardComponent, MiddleCCanBeCentred)
{
    KeyboardFixture f;
    f.keyboard.setLowestVisibleKey (0);
    f.keyboard.centreMiddleC();
    // Half of the 930 pixel width is 465, and being off by up to one key width is accepted.
    EXPECT_NEAR (f.keyboard.getRectangleForKey (60).getCentreX(), 465.0f, f.keyboard.getKeyWidth());
}

TEST (OrvoKeyboardComponent, TheAuditionKeyIsMarkedInTeal)
{
    KeyboardFixture f;
    f.install ({ partOn (1) });
    f.select (1, 0, -1);
    const auto plain = f.snapshot();

    struct Case { int note; juce::uint8 alpha; };
    // The white key E takes 0xBF, about 0.75, and the black key beside it 0xD9, about 0.85.
    for (const auto& c : { Case { 64, 0xBF }, Case { 63, 0xD9 } })
    {
        f.keyboard.setAuditionNote (c.note);
        const auto image = f.snapshot();
        const auto centre = f.inKey (c.note, juce::MidiMessage::isMidiNoteBlack (c.note) ? 0.5f : 0.8f, 0.5f);
        const auto edge = f.inKey (c.note, 0.5f, 0.0f);

        EXPECT_TRUE (looksLike (f.pixel (image, centre), f.pixel (plain, centre).overlaidWith (juce::Colour (0x4FD3AC).withAlpha (c.alpha))))
            << c.note;
        // The top row of the key is opaque teal, so it is compared with the colour itself and not
        // with a blend over the baseline.
        EXPECT_TRUE (looksLike (f.pixel (image, edge), juce::Colour (0xFF4FD3AC))) << c.note;
    }

    f.keyboard.setAuditionNote (-1);
    const auto cleared = f.snapshot();
    const auto centre = f.inKey (63, 0.5f, 0.5f);
    EXPECT_EQ (f.pixel (cleared, centre), f.pixel (plain, centre));
}

TEST (OrvoKeyboardComponent, EachTickRepaintsOnlyTheKeysWhoseLookChanged)
{
    KeyboardFixture f;
    f.install ({ partOn (1), partOn (2) });
    f.select (1, 60, 72);
    // JUCE ignores repaint requests on an invisible component, so without this the counter would
    // stay empty.
    f.keyboard.setVisible (true);
    auto& counter = PaintCounter::attachTo (f.keyboard);
    // Key edges can fall between pixels, so the expected area is rounded outwards to whole ones.
    const auto key = [&] (int note) { return f.keyboard.getRectangleForKey (note).getSmallestIntegerContainer(); };
    const auto tick = [&]
    {
        // Clearing first limits the result to this tick. The result is one bounding box, so two
        // changed keys would show as the span around both.
        counter.reset();
        f.keyboard.repaintWhatChanged();
        return counter.requested.getBounds();
    };

    // The first tick takes in the state set up above; its area is not checked, and the ticks after
    // it must find nothing.
    tick();
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (tick().isEmpty()) << "tick " << i << " found nothing new";

    f.processor.keyboardState.noteOn (2, 64, 1.0f);
    EXPECT_EQ (tick(), key (64)) << "part 1 starts sounding E4";
    EXPECT_TRUE (tick().isEmpty());
    f.processor.keyboardState.noteOff (2, 64, 0.0f);
    EXPECT_EQ (tick(), key (64)) << "and stops";

    // A fading band changes at every tick, up to the tick that removes it.
    f.keyboard.addFadingNote (67, 0, 100.0);
    // The 100 ms fade appears at 1000, is half gone at 1050 and is removed at 1100, which still
    // needs a repaint to clear its last band.
    for (const double now : { 1000.0, 1050.0, 1100.0 })
    {
        f.nowMs = now;
        EXPECT_EQ (tick(), key (67)) << "at " << now << " ms";
    }
    f.nowMs = 1150.0;
    EXPECT_TRUE (tick().isEmpty()) << "the fade is gone";

    f.select (1, 48, 72);
    EXPECT_EQ (tick(), f.keyboard.getLocalBounds()) << "another tinted range";
    // The number of parts and the selection stay the same and only the second part's channel
    // changes, from 2 to 3, which is enough to repaint everything once.
    f.install ({ partOn (1), partOn (3) });
    EXPECT_EQ (tick(), f.keyboard.getLocalBounds()) << "a part moved to another channel";
    EXPECT_TRUE (tick().isEmpty());
}
