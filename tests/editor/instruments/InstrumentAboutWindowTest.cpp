/*
 * Checks the text that describes an instrument and the window that shows it. The wording is tested
 * through buildText() with made-up facts, without an editor or samples. The window test loads a
 * real instrument on channel 1, opens the window through the editor and inspects the tool windows
 * that the fixture's prompts have collected.
 */
#include "editor/instruments/InstrumentAboutDialogContent.h"

#include "editor/instruments/InstrumentWorkflowFixture.h"

using namespace instrument_workflow;

namespace
{
// Fills in a plain mono instrument reaching from C4 to C#4, so a test sets only the facts it is
// about. Loops and round robins keep the struct's own defaults, which the second text below
// expects to read as "none".
SamplerEngine::InstrumentFacts aboutFacts (int zones, double rate, int layers = 1)
{
    SamplerEngine::InstrumentFacts facts;
    facts.zoneCount = zones;
    facts.lowestRoot = 60;
    facts.highestRoot = 61;
    facts.velocityLayers = layers;
    facts.maxChannels = 1;
    facts.maxSampleRate = rate;
    facts.longestSeconds = 2.26;
    return facts;
}
} // namespace

TEST (InstrumentAboutText, NameAboutAndAlignedStatistics)
{
    SamplerEngine::InstrumentFacts stereo = aboutFacts (2, 48000.0, 3);
    stereo.maxChannels = 2;
    stereo.anyLoop = true;
    stereo.anyRoundRobin = true;

    // The description is trimmed, the 2.26 seconds are rounded to 2.3, and the values line up in
    // one column, so the spaces are part of what is compared.
    EXPECT_EQ (InstrumentAboutDialogContent::buildText ("Upright", "  Recorded in a barn.\n", stereo),
               "Upright\n\n"
               "Recorded in a barn.\n\n"
               "ORVO Stats:\n"
               "  Samples:          2 samples, from C4 to C#4\n"
               "  Velocity layers:  3\n"
               "  Channels:         stereo\n"
               "  Sample rate:      48 kHz\n"
               "  Loops:            yes\n"
               "  Round robins:     yes\n"
               "  Longest sample:   2.3 seconds\n");

    // The least an instrument can report: a rate or length of 0 drops its line altogether, 0
    // velocity layers read as 1, and a root of -1 reads as "no note".
    auto bare = aboutFacts (1, 0.0, 0);
    bare.lowestRoot = bare.highestRoot = -1;
    bare.longestSeconds = 0.0;
    EXPECT_EQ (InstrumentAboutDialogContent::buildText ("Blip", {}, bare),
               "Blip\n\n"
               "The maker of this instrument has not written anything about it.\n\n"
               "ORVO Stats:\n"
               "  Samples:          1 sample, from no note to no note\n"
               "  Velocity layers:  1\n"
               "  Channels:         mono\n"
               "  Loops:            none (every note rings out and stops)\n"
               "  Round robins:     none\n");

    // Without zones the statistics are left out, and a blank description isn't replaced by the
    // sentence about the maker. Only the name and the line breaks remain.
    EXPECT_EQ (InstrumentAboutDialogContent::buildText ("Empty", "   ", aboutFacts (0, 44100.0)), "Empty\n\n\n\n");
}

TEST (InstrumentAboutText, SampleRateInKilohertz)
{
    // Rates get one decimal at most: 22050 Hz is 22.05 kHz and shows as 22.1, while 96000 shows as
    // 96 without a decimal.
    const struct { double rate; const char* line; } cases[] {
        { 22050.0, "  Sample rate:      22.1 kHz\n" }, { 44100.0, "  Sample rate:      44.1 kHz\n" },
        { 96000.0, "  Sample rate:      96 kHz\n" },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (InstrumentAboutDialogContent::buildText ("X", "x", aboutFacts (1, c.rate)).contains (c.line)) << c.rate;
}

TEST_F (InstrumentWorkflowTest, AboutWindowShowsTheSelectedChannelsInstrumentAndNothingWithoutOne)
{
    // Nothing is loaded yet, so the request must not open a window.
    editor->instruments().showInstrumentAboutWindow();
    EXPECT_TRUE (prompts.toolWindows.empty());

    juce::String error;
    ASSERT_TRUE (orvo::test::loadEditedInstrument (processor().samplerEngine, 1, orvo::test::writeSineInstrument (samples.getFolder(), "Glass"),
                                                   [] (Instrument& i) { i.about = "Wet fingers on a wine glass."; }));

    editor->instruments().showInstrumentAboutWindow();
    ASSERT_EQ (prompts.toolWindows.size(), 1u);
    EXPECT_EQ (prompts.toolWindows[0]->getName(), "About Glass");
    auto* content = dynamic_cast<InstrumentAboutDialogContent*> (prompts.toolWindows[0]->getContentComponent());
    // Stops the test here if the window holds another kind of content, because the pointer is used
    // on the next line.
    ASSERT_NE (content, nullptr);
    const auto text = content->getTextEditor().getText();
    EXPECT_TRUE (text.startsWith ("Glass\n\nWet fingers on a wine glass.\n\nORVO Stats:\n  Samples:          1 sample, from A4 to A4\n"));
    EXPECT_TRUE (content->getTextEditor().isReadOnly());

    // A snapshot: an unload afterwards leaves the open window as it was; a second click opens another.
    processor().samplerEngine.clearInstrumentForChannel (1);
    EXPECT_EQ (content->getTextEditor().getText(), text);
    // The instrument has to be loaded again, or the second request would open nothing, just like
    // the first one in this test.
    ASSERT_TRUE (processor().samplerEngine.loadInstrumentForChannel (1, orvo::test::writeSineInstrument (samples.getFolder(), "Glass"), error));
    editor->instruments().showInstrumentAboutWindow();
    EXPECT_EQ (prompts.toolWindows.size(), 2u);
}
