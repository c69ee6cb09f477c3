/*
 * Tests the path from an OSC message to its effect on the processor, and the one-line problem text
 * or the replies left behind. Most tests hand a message straight to OscCommands::apply and read
 * the parameters, the live template, the transport or remoteControl as soon as it returns. The
 * template tests add a temporary library on disk and collect the replies as strings. The last
 * group sends real datagrams to a listening server, so those tests have to run the message loop
 * before an effect can be seen. Part addresses count from 1, while the engine calls in these tests
 * count from 0.
 */
#include "osc/OscCodec.h"
#include "control/OscCommands.h"
#include "osc/OscTestDatagrams.h"
#include "base/AppFolders.h"
#include "processor/ParamIDs.h"
#include "processor/ProcessorHarness.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

using orvo::test::ProcessorHarness;
using orvo::test::TemporaryFolder;

namespace
{
// Pairs any type tag with any number, so a test can vary the two separately: 'd' with 95.5 sets
// the tempo, while 'm' with 90 is refused although 90 is a valid tempo.
osc::Arg number (char type, double value)
{
    osc::Arg arg;
    arg.type = type;
    arg.number = value;
    return arg;
}

osc::Arg f (double value) { return number ('f', value); }
osc::Arg i (double value) { return number ('i', value); }
// An OSC boolean has its value in the type tag; the number only mirrors it. The tag still counts:
// the key row refuses T although it would take a number.
osc::Arg T()              { return number ('T', 1.0); }
osc::Arg F()              { return number ('F', 0.0); }

osc::Arg s (const juce::String& text)
{
    osc::Arg arg;
    arg.type = 's';
    arg.text = text;
    return arg;
}

// The sender address stays empty unless a test passes one, and it decides whether a template
// command has anyone to reply to.
osc::Message message (const juce::String& address, std::vector<osc::Arg> args = {}, const juce::String& senderIp = {})
{
    return { address, std::move (args), senderIp };
}

// Gives -1 both for an ID that is no choice parameter (the cast yields null) and for a choice
// missing from its list. The comparison is case-sensitive, so the choice must be spelled as the
// parameter spells it.
int choiceIndex (OrvoSamplerAudioProcessor& processor, const juce::String& paramID, const juce::String& choice)
{
    auto* parameter = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (paramID));
    return parameter != nullptr ? parameter->choices.indexOf (choice) : -1;
}

/** An offline processor with three parts, the first one selected. */
class OscCommandsTest : public ::testing::Test
{
protected:
    OscCommandsTest()
    {
        // Three parts make /orvo/part/4 the first part address without a control, which the
        // problem table relies on.
        for (int n = 0; n < 3; ++n)
            engine().addPart();

        // Comes after the parts exist, because it selects the first of them. From here on the
        // parameters show part 1, so rows for part 1 can be checked there and rows for other parts
        // have to be checked in the template.
        harness->parameterMirror.selectGenerativePartAndLoad (0);
    }

    GenerativeEngine& engine() { return harness->generativeEngine; }
    // Takes an index from 0: part (2) is the part addressed as /orvo/part/3. The part is looked up
    // afresh on each call, so a test sees its present values.
    GenerativePart& part (int index) { return engine().getLiveTemplate().parts[(size_t) index]; }

    // Applies the message on the calling thread with no socket in between, so results can be
    // checked on the next line. No sender address is given.
    void send (const juce::String& address, std::vector<osc::Arg> args = {})
    {
        OscCommands::apply (*harness, message (address, std::move (args)));
    }

    ProcessorHarness harness;
};
} // namespace

// Sends one message per row and reads back the parameter it should have set. The part rows can be
// checked this way because they address part 1, the selected part.
TEST_F (OscCommandsTest, MessagesReachTheirParameters)
{
    struct Case
    {
        const char* address;
        std::vector<osc::Arg> args;
        // A reference member has no default, so each row has to name its parameter.
        const juce::String& paramID;
        float expected;
    };

    using namespace ParamIDs;
    // Looked up by name, so the test doesn't depend on the order of the scales. A missing scale
    // gives -1 and ends the test here, before -1 could be used as an expected value.
    const float harmonicMinor = (float) choiceIndex (*harness, generativeKeyMode, "Harmonic Minor");
    ASSERT_GE (harmonicMinor, 0.0f);

    // Numbers outside a range end at its edge: tempo 1000 becomes 300 and -5 becomes 20, a part
    // volume of 50 becomes 12. Whole-number parameters round, so pitch 60.6 becomes 61. Names
    // ignore case, and "harmonic-minor" and "HARMONICMINOR" both find the same scale. A switch
    // counts a nonzero number such as 0.25 as on. The look-ahead row turns a part number into an
    // index (2 becomes 1, and -4 stops at 0), whereas the pause target keeps the part number,
    // since its 0 means "None".
    const Case cases[] {
        { "/ORVO/Tempo", { f (120) }, generativeTempo, 120.0f },
        { "/orvo/tempo", { f (1000) }, generativeTempo, 300.0f },
        { "/orvo/tempo", { number ('d', 95.5) }, generativeTempo, 95.5f },
        { "/orvo/tempo", { number ('h', 100) }, generativeTempo, 100.0f },
        { "/orvo/tempo", { i (-5) }, generativeTempo, 20.0f },
        { "/orvo/key", { s ("Eb") }, generativeKeyRoot, 3.0f },
        { "/orvo/key", { s ("bb") }, generativeKeyRoot, 10.0f },
        { "/orvo/key", { i (14) }, generativeKeyRoot, 11.0f },
        { "/orvo/key", { f (-3) }, generativeKeyRoot, 0.0f },
        { "/orvo/key", { number ('c', 2) }, generativeKeyRoot, 2.0f },
        { "/orvo/scale", { s ("harmonic-minor") }, generativeKeyMode, harmonicMinor },
        { "/orvo/scale", { s ("HARMONICMINOR") }, generativeKeyMode, harmonicMinor },
        { "/orvo/meter", { s ("6/8") }, generativeMeter, 4.0f },
        { "/orvo/metronome/on", { s (" Yes ") }, metronomeEnabled, 1.0f },
        { "/orvo/metronome/on", { F() }, metronomeEnabled, 0.0f },
        { "/orvo/metronome/on", { f (0.25) }, metronomeEnabled, 1.0f },
        { "/orvo/metronome/on", { s ("off") }, metronomeEnabled, 0.0f },
        { "/orvo/master/gain", { f (-6) }, masterGain, -6.0f },
        { "/orvo/metronome/volume", { f (-200) }, metronomeGain, -100.0f },
        { "/orvo/part/1/pitch/low", { f (60.6) }, generativePitchRangeLow, 61.0f },
        { "/orvo/part/1/volume", { f (50) }, generativePartGain, 12.0f },
        { "/orvo/part/1/clock", { s ("x4") }, generativeClockDiv, 4.0f },
        { "/orvo/part/1/clock", { s ("/2 (Cut Time)") }, generativeClockDiv, 1.0f },
        { "/orvo/part/1/reverb/on", { T() }, generativeReverbEnabled, 1.0f },
        { "/orvo/part/1/lookahead/watch", { i (2) }, generativeLookAheadWatchPart, 1.0f },
        { "/orvo/part/1/lookahead/watch", { i (-4) }, generativeLookAheadWatchPart, 0.0f },
        { "/orvo/part/1/pause/target", { i (3) }, generativePauseTargetPart, 3.0f },
        { "/orvo/part/1/pause/target", { s ("None") }, generativePauseTargetPart, 0.0f },
    };

    for (const auto& c : cases)
    {
        // Planted so that the empty text checked below shows the message cleared it, not merely
        // that nothing had gone wrong before.
        harness->remoteControl.setLastProblem ("earlier problem");
        send (c.address, c.args);
        EXPECT_EQ (harness->remoteControl.getLastProblem(), "") << c.address;
        // The tolerance leaves room for float rounding on the value's way into the parameter and
        // back.
        EXPECT_NEAR (harness->parameterMirror.parameterValue (c.paramID), c.expected, 1.0e-4) << c.address;
    }
}

// Compares whole sentences, so a change of wording in the commands has to be made here too. A
// problem with a known row names the row in lower case, even when it was sent as
// /ORVO/PART/1/VOLUME; an address that matches no row is quoted as it was sent.
TEST_F (OscCommandsTest, ProblemsAreKeptAsSentences)
{
    struct Case
    {
        juce::String address;
        std::vector<osc::Arg> args;
        juce::String expected;
    };

    // The common ending for a value row that got one unusable argument. The count is part of the
    // sentence, so the rows sent with no argument or with two spell theirs out.
    const juce::String value = " needs a value (see Settings > OSC Mapping...) (got 1 argument(s) of the wrong type)";

    const Case cases[] {
        { "/orvo/tempo/", { f (120) }, "No ORVO control at /orvo/tempo/ (see Settings > OSC Mapping...)" },
        { "/orvo//tempo", { f (120) }, "No ORVO control at /orvo//tempo (see Settings > OSC Mapping...)" },
        { "/orvo/part/4/volume", { f (0) }, "No ORVO control at /orvo/part/4/volume (see Settings > OSC Mapping...)" },
        { "/orvo/key", { s ("H") }, "/orvo/key" + value },
        { "/orvo/key", { T() }, "/orvo/key" + value },
        { "/orvo/tempo", { number ('f', std::nan ("")) }, "/orvo/tempo" + value },
        { "/orvo/tempo", { number ('m', 90) }, "/orvo/tempo" + value },
        { "/orvo/tempo", {}, "/orvo/tempo needs a value (see Settings > OSC Mapping...) (got nothing)" },
        { "/orvo/tempo", { s ("fast"), f (1) },
          "/orvo/tempo needs a value (see Settings > OSC Mapping...) (got 2 argument(s) of the wrong type)" },
        { "/ORVO/PART/1/VOLUME", { s ("loud") }, "/orvo/part/1/volume" + value },
        { "/orvo/part/2/mute", { s ("maybe") }, "/orvo/part/2/mute needs true or false (got 1 argument(s) of the wrong type)" },
        { "/orvo/part/*/Mute", { T() }, "No ORVO control at /orvo/part/*/Mute (see Settings > OSC Mapping...)" },
        { "/orvo/part/* /mute", { T() }, "/orvo/part/* /mute is not a valid OSC address pattern" },
        { "/orvo/play_from", { f (0.4) },
          "/orvo/play_from needs a measure number, 1 or more (counted from 1) (got 1 argument(s) of the wrong type)" },
        { "/orvo/keyscale", { s ("d") },
          "/orvo/keyscale needs a key and a scale, e.g. \"D\" \"Dorian\" (names, or numbers - see /orvo/key and /orvo/scale) "
          "(got 1 argument(s) of the wrong type)" },
        { "/orvo/state", { i (3) },
          "/orvo/state needs a state's name (made in the Sampler: Template > States...), then optionally a fade time in "
          "seconds (got 1 argument(s) of the wrong type)" },
        { "/orvo/state", { s ("calm"), f (601) },
          "/orvo/state needs a state's name, then optionally a fade time in seconds (0 to 600) (got 2 argument(s) of the wrong type)" },
        { "/orvo/state", { s (" Calm ") }, "/orvo/state \" Calm \": no state named \"Calm\" in this template" },
        { "/orvo/template/load", {}, "/orvo/template/load needs a template name, as it appears in the Library (got nothing)" },
        { "/orvo/template/load", { s ("x"), f (0.2) },
          "/orvo/template/load needs a template name, then optionally a measure number, 1 or more (counted from 1) "
          "(got 2 argument(s) of the wrong type)" },
        { "/orvo/template/load", { s ("Nowhere") }, "/orvo/template/load: no template named \"Nowhere\" in the ORVO Library" },
        { "/orvo/template/preload", { s ("Nowhere") },
          "/orvo/template/preload: no template named \"Nowhere\" in the ORVO Library" },
        { "/orvo/template/unload", { i (1) },
          "/orvo/template/unload needs a template name, as it appears in the Library (got 1 argument(s) of the wrong type)" },
    };

    for (const auto& c : cases)
    {
        // Neighbouring rows can expect the same sentence, as the two for /orvo/key do. Without
        // clearing, the second could pass on the text the first left behind.
        harness->remoteControl.clearLastProblem();
        send (c.address, c.args);
        EXPECT_EQ (harness->remoteControl.getLastProblem(), c.expected) << c.address;
    }

    // Nothing of the refused messages reached the parts.
    for (int p = 0; p < 3; ++p)
        EXPECT_FALSE (engine().isPartMuted (p));
}

// The long address holds no pattern characters, so it is looked up and reported as unknown, not
// refused for its length as a long pattern is.
TEST_F (OscCommandsTest, ProblemsQuoteTheStartOfWhatTheSenderWrote)
{
    // One datagram can carry tens of thousands of characters, and the OSC window shows the last
    // problem for as long as it is open: the sentence names them by their first 256 characters.
    const auto address = juce::String::repeatedString ("/abc", 15000);
    // 60,000 characters, of which the first 256 are 51 times "Calm " and one more "C". Trimming
    // removes only the last space, so the name as sent and the name searched for begin alike and
    // one shortened form serves for both.
    const auto name = juce::String::repeatedString ("Calm ", 12000);
    const auto addressStart = address.substring (0, 256) + "...";
    const auto nameStart = "\"" + name.substring (0, 256) + "...\"";

    struct Case
    {
        juce::String address;
        std::vector<osc::Arg> args;
        juce::String expected;
    };

    // The cut applies to the whole address: "/orvo/tempo" takes 11 of the 256 characters, which
    // leaves 245 for the repeated text.
    const Case cases[] {
        { address, { f (1) }, "No ORVO control at " + addressStart + " (see Settings > OSC Mapping...)" },
        { "/orvo/tempo" + address, { f (1) }, "No ORVO control at /orvo/tempo" + address.substring (0, 245) + "... (see Settings > OSC Mapping...)" },
        { "/orvo/state", { s (name) }, "/orvo/state " + nameStart + ": no state named " + nameStart + " in this template" },
        { "/orvo/template/load", { s (name) }, "/orvo/template/load: no template named " + nameStart + " in the ORVO Library" },
        { "/orvo/template/preload", { s (name) }, "/orvo/template/preload: no template named " + nameStart + " in the ORVO Library" },
    };

    for (const auto& c : cases)
    {
        harness->remoteControl.clearLastProblem();
        send (c.address, c.args);
        // Only the start of the address goes into the failure message, since it can be 60,000
        // characters long.
        EXPECT_EQ (harness->remoteControl.getLastProblem(), c.expected) << c.address.substring (0, 20);
    }
}

// A row for the selected part writes the parameter, and a row for another part writes that part in
// the live template. Writing the parameter for an unselected part would change the wrong part.
TEST_F (OscCommandsTest, PartRowsTakeTheParameterForTheSelectedPartAndTheTemplateForOthers)
{
    // Part 3 lies outside the pattern below, so its gain has to stay at this value.
    const float untouchedGain = part (2).gainDb;
    // [12] matches one character, 1 or 2, so a single message takes both routes: part 1 through
    // the parameter and part 2 straight into the template.
    send ("/orvo/part/[12]/volume", { f (-6) });
    EXPECT_EQ (harness->remoteControl.getLastProblem(), "");
    EXPECT_FLOAT_EQ (harness->parameterMirror.parameterValue (ParamIDs::generativePartGain), -6.0f);
    EXPECT_FLOAT_EQ (part (1).gainDb, -6.0f);
    EXPECT_FLOAT_EQ (part (2).gainDb, untouchedGain);

    // The parameter stores the position of a choice but the part stores a factor, so "/4" has to
    // arrive as 0.25. The parameter stays at 2, the setting of the selected part 1.
    send ("/orvo/part/3/clock", { s ("/4") });
    EXPECT_FLOAT_EQ (part (2).tempoMultiplier, 0.25f);
    EXPECT_FLOAT_EQ (harness->parameterMirror.parameterValue (ParamIDs::generativeClockDiv), 2.0f);

    // A part number of the look-ahead row becomes an index: part 3 follows part 1.
    send ("/orvo/part/3/lookahead/watch", { i (1) });
    EXPECT_EQ (part (2).lookAheadWatchPart, 0);
}

TEST_F (OscCommandsTest, MuteAndSoloExcludeEachOther)
{
    // The solos are set first so that the mutes sent next have something to clear.
    for (int p = 0; p < 3; ++p)
        engine().setPartSoloed (p, true);

    send ("/orvo/part/*/mute", { T() });
    EXPECT_EQ (harness->remoteControl.getLastProblem(), "");

    for (int p = 0; p < 3; ++p)
    {
        EXPECT_TRUE (engine().isPartMuted (p)) << p;
        EXPECT_FALSE (engine().isPartSoloed (p)) << p;
    }

    // Part 2 is still muted by the pattern above, so switching its solo on has to lift that mute.
    send ("/orvo/part/2/solo", { s ("on") });
    EXPECT_TRUE (engine().isPartSoloed (1));
    EXPECT_FALSE (engine().isPartMuted (1));

    // Switching off leaves the other flag alone.
    send ("/orvo/part/1/solo", { F() });
    // The mute of part 1 also dates from the pattern. A solo switched off must not be taken for a
    // request to unmute.
    EXPECT_TRUE (engine().isPartMuted (0));
}

// The same master address has two targets. While the parameters show a part, it writes the
// template's master settings; once the master effects are shown, it writes the effect parameters.
TEST_F (OscCommandsTest, MasterRowsFollowTheMasterEffectsView)
{
    const auto& live = engine().getLiveTemplate();
    // Belongs to the selected part at this point, so a master row must leave it as it is.
    const float shownMix = harness->parameterMirror.parameterValue (ParamIDs::generativeDelayMix);

    send ("/orvo/master/delay/mix", { f (0.7) });
    send ("/orvo/master/reverb/freeze", { T() });
    EXPECT_FLOAT_EQ (live.masterEffectSettings.delayMix, 0.7f);
    EXPECT_TRUE (harness->parameterMirror.isMasterReverbFreeze());
    EXPECT_FLOAT_EQ (harness->parameterMirror.parameterValue (ParamIDs::generativeDelayMix), shownMix);
    EXPECT_FLOAT_EQ (harness->parameterMirror.parameterValue (ParamIDs::generativeReverbFreeze), 0.0f);

    // From here the effect parameters stand for the master chain, and the two addresses sent
    // before now have to reach them.
    harness->parameterMirror.setMasterFxMode (true);
    send ("/orvo/master/delay/mix", { f (0.2) });
    send ("/orvo/master/reverb/freeze", { T() });
    EXPECT_FLOAT_EQ (harness->parameterMirror.parameterValue (ParamIDs::generativeDelayMix), 0.2f);
    EXPECT_FLOAT_EQ (harness->parameterMirror.parameterValue (ParamIDs::generativeReverbFreeze), 1.0f);
    // Still the 0.7 from the first half: with the master effects shown, the row has changed the
    // parameter to 0.2 and not the template.
    EXPECT_FLOAT_EQ (live.masterEffectSettings.delayMix, 0.7f);
}

// The reverse case: part 1 is selected, yet its effect rows must go to the template, because
// writing the effect parameters now would change the master chain.
TEST_F (OscCommandsTest, PartRowsChangeTheirPartWhileTheMasterEffectsAreShown)
{
    const auto& live = engine().getLiveTemplate();
    const float masterMix = live.masterEffectSettings.reverbMix;
    harness->parameterMirror.setMasterFxMode (true);
    // Loads after the mode is switched, so that the effect parameters hold the master values
    // before shownMix is read as the baseline.
    harness->parameterMirror.loadSelectedPartIntoParameters();
    const float shownMix = harness->parameterMirror.parameterValue (ParamIDs::generativeReverbMix);

    // Part 1 is selected, but the effect parameters show the master chain.
    send ("/orvo/part/1/reverb/mix", { f (0.8) });
    send ("/orvo/part/1/reverb/freeze", { T() });
    send ("/orvo/part/1/volume", { f (-9) });
    EXPECT_EQ (harness->remoteControl.getLastProblem(), "");
    // The checks come after a rendered block, so they also show that processing a block does not
    // carry the part's reverb into the master chain or the master's into the part.
    harness.renderBlock (256);

    EXPECT_FLOAT_EQ (part (0).effects.reverbMix, 0.8f);
    EXPECT_TRUE (engine().isPartReverbFreeze (0));
    EXPECT_FLOAT_EQ (harness->parameterMirror.parameterValue (ParamIDs::generativeReverbMix), shownMix);
    EXPECT_FLOAT_EQ (live.masterEffectSettings.reverbMix, masterMix);
    EXPECT_FALSE (harness->parameterMirror.isMasterReverbFreeze());

    // A row that is no effect still takes the parameter, which shows the part in either view.
    EXPECT_FLOAT_EQ (harness->parameterMirror.parameterValue (ParamIDs::generativePartGain), -9.0f);
    EXPECT_FLOAT_EQ (part (0).gainDb, -9.0f);
}

// One failing match must not stop the others, and a later success within the same message must not
// wipe the problem the first one left.
TEST_F (OscCommandsTest, PatternsApplyEveryMatchAndKeepTheFirstProblem)
{
    // "tempo" comes before "key" in the table: it fails on the text, "key" takes it.
    send ("/orvo/{tempo,key}", { s ("D") });
    // The sentence names the row that failed, not the pattern that was sent.
    EXPECT_EQ (harness->remoteControl.getLastProblem(),
               "/orvo/tempo needs a value (see Settings > OSC Mapping...) (got 1 argument(s) of the wrong type)");
    EXPECT_FLOAT_EQ (harness->parameterMirror.parameterValue (ParamIDs::generativeKeyRoot), 2.0f);

    // The next message that succeeds does clear the problem, so the text describes the latest
    // message only.
    send ("/orvo/tempo", { f (100) });
    EXPECT_EQ (harness->remoteControl.getLastProblem(), "");
}

// While the schedule is on, key changes are turned away with a reason that names the address; the
// same commands work again once it is off.
TEST_F (OscCommandsTest, ARunningKeyScaleArrangementOwnsKeyAndScale)
{
    engine().getLiveTemplate().keyScalePlan.keyScaleScheduleEnabled = true;
    const juce::String owned = " was ignored: the Key/Scale Arrangement is running and owns the key and scale "
                               "(switch its Schedule off to set them by hand)";

    send ("/orvo/key", { s ("D") });
    EXPECT_EQ (harness->remoteControl.getLastProblem(), "/orvo/key" + owned);
    send ("/orvo/keyscale", { s ("D"), s ("Dorian") });
    EXPECT_EQ (harness->remoteControl.getLastProblem(), "/orvo/keyscale" + owned);
    // Still 0 after both messages asked for D, which is 2: /orvo/keyscale was refused as a whole
    // and did not set its key first.
    EXPECT_FLOAT_EQ (harness->parameterMirror.parameterValue (ParamIDs::generativeKeyRoot), 0.0f);

    engine().getLiveTemplate().keyScalePlan.keyScaleScheduleEnabled = false;
    send ("/orvo/keyscale", { s ("d"), s ("dorian") });
    EXPECT_EQ (harness->remoteControl.getLastProblem(), "");
    EXPECT_FLOAT_EQ (harness->parameterMirror.parameterValue (ParamIDs::generativeKeyRoot), 2.0f);
    EXPECT_FLOAT_EQ (harness->parameterMirror.parameterValue (ParamIDs::generativeKeyMode),
                     (float) choiceIndex (*harness, ParamIDs::generativeKeyMode, "Dorian"));

    // Numbers pick by position, as in the single rows: 2 is D again, and 0 is the first scale in
    // the list.
    send ("/orvo/keyscale", { i (2), i (0) });
    EXPECT_FLOAT_EQ (harness->parameterMirror.parameterValue (ParamIDs::generativeKeyMode), 0.0f);
}

TEST_F (OscCommandsTest, TransportCommands)
{
    // Text that can't be read as a switch does not prevent the start and leaves no problem. The F
    // sent further down does stop playback.
    send ("/orvo/play", { s ("maybe") });
    EXPECT_TRUE (harness->transport.isPlaying());
    EXPECT_EQ (harness->remoteControl.getLastProblem(), "");

    harness.renderBlock (0);   // serves the pending requests
    send ("/orvo/play", { F() });
    EXPECT_FALSE (harness->transport.isPlaying());
    // Stopping while playing leaves a release request that waits for the next block. It has to be
    // served before the second stop, or that stop could not be seen to add none.
    EXPECT_TRUE (harness->transport.isReleasePending());

    // Stopping what is stopped still counts as done.
    harness.renderBlock (0);   // serves the pending requests
    harness->remoteControl.setLastProblem ("earlier problem");
    send ("/orvo/stop", { s ("ignored") });
    // Nothing was playing, so no new release is requested, yet the message counts as a success and
    // clears the planted problem.
    EXPECT_FALSE (harness->transport.isReleasePending());
    EXPECT_EQ (harness->remoteControl.getLastProblem(), "");

    // Measures are rounded with halves going up, so 2.5 starts at 3. That also fits the refusal of
    // 0.4, which would round to 0.
    send ("/orvo/play_from", { f (2.5) });
    EXPECT_TRUE (harness->transport.isPlaying());
    EXPECT_EQ (harness->transport.getRestartMeasure(), 3);

    // T carries no measure number, so playback starts from the first measure.
    send ("/orvo/play_from", { T() });
    EXPECT_EQ (harness->transport.getRestartMeasure(), 1);

    // Held at the largest int. The limit has to be applied before the conversion, because casting
    // a double this large to int is undefined.
    send ("/orvo/play_from", { number ('d', 1.0e300) });
    EXPECT_EQ (harness->transport.getRestartMeasure(), std::numeric_limits<int>::max());
}

// Matching many stars against a text can take very many attempts, so a limit has to apply before
// the matching starts to be of use.
TEST_F (OscCommandsTest, AFloodOfStarsIsRefusedAndTheNextMessageStillApplies)
{
    // Each pattern is refused as it is read, before it is matched against a single address: the
    // problem reported is the refusal, not the search finding no control.
    send ("/orvo/part/1/" + juce::String::repeatedString ("*", 40) + "x", { T() });
    EXPECT_TRUE (harness->remoteControl.getLastProblem().contains ("is refused: each part of an OSC address pattern may hold at most 8 wildcard"))
        << harness->remoteControl.getLastProblem();

    // This pattern breaks both limits, with 2000 stars in one part and 2006 characters in all. The
    // length is what gets reported, so it is checked before the wildcards are counted.
    send ("/orvo/" + juce::String::repeatedString ("*", 2000), { T() });
    EXPECT_TRUE (harness->remoteControl.getLastProblem().contains ("is refused: an OSC address pattern may be at most 256 characters long"))
        << harness->remoteControl.getLastProblem();

    // A plain message right after the refusals works as usual and clears their text.
    send ("/orvo/tempo", { f (90) });
    EXPECT_FLOAT_EQ (harness->parameterMirror.parameterValue (ParamIDs::generativeTempo), 90.0f);
    EXPECT_EQ (harness->remoteControl.getLastProblem(), "");
}

//==============================================================================
namespace
{
/** A library whose Templates folder the tests fill, and replies captured instead of sent. */
class OscTemplateCommandsTest : public ::testing::Test
{
protected:
    // The harness is a member and so already exists when this body runs. The tests therefore rely
    // on the library root being read from the settings when a template is looked up.
    OscTemplateCommandsTest()
    {
        juce::PropertiesFile settings (AppFolders::settingsOptions ("ORVO Library"));
        settings.setValue ("orvoLibraryRoot", library.getFolder().getFullPathName());
        // Written to disk at once, because another PropertiesFile object reads the file and not
        // this object's memory.
        settings.saveIfNeeded();

        templates = library.getChildFile ("Templates");
        templates.createDirectory();

        // Flattens each reply to its address and arguments with a space before each argument,
        // numbers to three decimals, so a finished load reads "/orvo/template/progress Good
        // 1.000".
        harness->remoteControl.setReplyHandler ([this] (const juce::String& address, const std::vector<osc::Arg>& args)
        {
            juce::String text = address;

            for (const auto& arg : args)
                text << " " << (arg.type == 's' ? arg.text : juce::String (arg.number, 3));

            replies.add (text);
        });
    }

    /** Writes a template with `parts` empty parts; returns its file. */
    juce::File writeTemplate (const juce::String& relativePath, int parts)
    {
        // An engine of its own, so that writing a template leaves the processor's live template
        // untouched.
        GenerativeEngine engine;
        engine.newBlankTemplate();

        for (int n = 0; n < parts; ++n)
            engine.addPart();

        const auto file = templates.getChildFile (relativePath);
        // The relative path may name subfolders, as "Moods/Night/Harbour Dawn.otp" does, and they
        // have to exist before the file is written.
        file.getParentDirectory().createDirectory();
        juce::String error;
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // this function returns a file.
        EXPECT_TRUE (engine.getLiveTemplate().writeToJsonFile (file, error)) << error;
        return file;
    }

    // Unlike the other fixture's send, this one gives a sender address, without which the commands
    // would not reply.
    void send (const juce::String& address, std::vector<osc::Arg> args)
    {
        OscCommands::apply (*harness, message (address, std::move (args), "127.0.0.1"));
    }

    // Declared before the harness, and members are destroyed in reverse order, so the processor is
    // gone before the folders it reads from.
    TemporaryFolder library;
    TemporaryFolder outside;
    juce::File templates;
    ProcessorHarness harness;
    juce::StringArray replies;
};
} // namespace

// The search goes through subfolders but must neither leave the library through a link nor run in
// circles, and it must skip hidden files and folders.
TEST_F (OscTemplateCommandsTest, FindsTemplatesByNameInsideTheTemplatesFolderOnly)
{
    const auto calm = writeTemplate ("Calm Sea/Calm Sea.otp", 1);
    const auto deep = writeTemplate ("Moods/Night/Harbour Dawn.otp", 1);

    // A link out of the library, and a link that leads back up the tree.
    const auto far = outside.getChildFile ("Far Away.otp");
    far.replaceWithText ("{}");
    // "Far Away" can be reached in two ways, through this link to the file and through the next
    // one to its folder. The search has to ignore both.
    ASSERT_EQ (::symlink (far.getFullPathName().toRawUTF8(), templates.getChildFile ("Far Away.otp").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (outside.getFolder().getFullPathName().toRawUTF8(),
                          templates.getChildFile ("Elsewhere").getFullPathName().toRawUTF8()), 0);
    // Leads from Templates/Moods/Loop back to Templates. A search that followed it would keep
    // meeting the same folders one level deeper.
    ASSERT_EQ (::symlink (templates.getFullPathName().toRawUTF8(),
                          templates.getChildFile ("Moods/Loop").getFullPathName().toRawUTF8()), 0);

    // Matches the file name without its extension, ignoring case and outer spaces, at any depth.
    EXPECT_EQ (OscCommands::findTemplateFile ("calm sea"), calm);
    EXPECT_EQ (OscCommands::findTemplateFile ("  HARBOUR DAWN "), deep);
    // A default-made File stands for "not found".
    EXPECT_EQ (OscCommands::findTemplateFile ("Far Away"), juce::File());
    EXPECT_EQ (OscCommands::findTemplateFile ("Nowhere"), juce::File());

    // Hidden leftovers: a save that died before its rename, a starter copy cut short.
    writeTemplate ("Calm Sea/.Calm Sea_temp5f3e9a1c.otp", 1);
    writeTemplate (".Dusk.partial/Dusk.otp", 1);
    EXPECT_EQ (OscCommands::findTemplateFile (".Calm Sea_temp5f3e9a1c"), juce::File());
    EXPECT_EQ (OscCommands::findTemplateFile ("Dusk"), juce::File());
    // Only spaces, so nothing is left after trimming; that must give no result instead of matching
    // some file.
    EXPECT_EQ (OscCommands::findTemplateFile ("   "), juce::File());
}

// The load has finished when send returns, so the file, the parts, the transport and the replies
// can be checked straight away. The second argument also starts playback at that measure.
TEST_F (OscTemplateCommandsTest, LoadRepliesAfterTheLoadAndCanStartAtAMeasure)
{
    const auto file = writeTemplate ("Moods/Harbour Dawn.otp", 2);

    send ("/orvo/template/load", { s ("harbour dawn "), i (3) });

    EXPECT_EQ (harness->remoteControl.getLastProblem(), "");
    EXPECT_EQ (harness->liveTemplate.getCurrentTemplateFile(), file.getFullPathName());
    EXPECT_EQ (harness->generativeEngine.getLiveTemplate().parts.size(), 2u);
    EXPECT_FALSE (harness->liveTemplate.isTemplateDirty());
    EXPECT_TRUE (harness->transport.isPlaying());
    EXPECT_EQ (harness->transport.getRestartMeasure(), 3);
    // Replies repeat the name exactly as the sender wrote it, so the sender can match them to its
    // request. The two spaces before 1.000 are the name's own trailing space and the separator.
    EXPECT_EQ (replies, juce::StringArray ({ "/orvo/template/progress harbour dawn  1.000", "/orvo/template/ready harbour dawn " }));
}

// A sender waiting for "ready" gets it after a failure as well, so "ready" means finished, not
// succeeded. The reason is found in the last problem.
TEST_F (OscTemplateCommandsTest, AFailedLoadStillRepliesAndKeepsItsReason)
{
    writeTemplate ("Good.otp", 3);
    // Loads three parts first, so that the failed load has something it must leave in place.
    send ("/orvo/template/load", { s ("Good") });
    replies.clear();

    templates.getChildFile ("Broken.otp").replaceWithText ("{ not a template");
    send ("/orvo/template/load", { s ("Broken") });

    EXPECT_TRUE (harness->remoteControl.getLastProblem().startsWith ("/orvo/template/load \"Broken\": ")) << harness->remoteControl.getLastProblem();
    EXPECT_EQ (harness->generativeEngine.getLiveTemplate().parts.size(), 3u);
    EXPECT_EQ (replies, juce::StringArray ({ "/orvo/template/progress Broken 1.000", "/orvo/template/ready Broken" }));

    // A name padded to any length still finds its template; the reason quotes the name's start.
    send ("/orvo/template/load", { s (juce::String::repeatedString (" ", 60000) + "Broken") });
    const auto& problem = harness->remoteControl.getLastProblem();
    EXPECT_TRUE (problem.startsWith ("/orvo/template/load \"" + juce::String::repeatedString (" ", 256) + "...\": ")) << problem.length();
    // The name sent has 60,006 characters, so this bound shows that the rest of the sentence
    // doesn't repeat it in full either.
    EXPECT_LT (problem.length(), 1000);
}

TEST_F (OscTemplateCommandsTest, AnOpenEditorLoadsTheTemplateItself)
{
    const auto file = writeTemplate ("Calm.otp", 1);
    juce::File requested;
    // With this handler set, as an open editor would do, the command passes on the file and leaves
    // the loading to the handler. This one only records the file, so the current template stays
    // empty.
    harness->liveTemplate.setTemplateFileRequestHandler ([&] (const juce::File& f) { requested = f; });

    // Built by hand because the fixture's send would add a sender address.
    OscCommands::apply (*harness, message ("/orvo/template/load", { s ("Calm") }));

    EXPECT_EQ (requested, file);
    EXPECT_EQ (harness->liveTemplate.getCurrentTemplateFile(), "");
    EXPECT_TRUE (replies.isEmpty()); // no sender address, nobody to answer
}

TEST (OscCommandsLive, ADatagramReachesTheProcessorOfTheApplication)
{
    ProcessorHarness harness (false);

    // Attached before the server starts, so the commands are in place for the first datagram.
    OscCommands::attach (*harness);
    const int port = orvo::test::freePort();

    juce::String error;
    harness->remoteControl.getServer().start (port, error);
    // Ends the test here, since without a listener the wait below could only run into its timeout.
    ASSERT_TRUE (harness->remoteControl.getServer().isListening()) << error;

    const auto bytes = osc::makeMessage ("/orvo/tempo", { f (77) });
    juce::DatagramSocket sender;
    sender.write ("127.0.0.1", port, bytes.getData(), (int) bytes.getSize());

    // The message takes effect on the message thread, which is this thread, so the loop has to run
    // while waiting.
    EXPECT_TRUE (orvo::test::runMessageLoopUntil ([&] { return harness->parameterMirror.parameterValue (ParamIDs::generativeTempo) == 77.0f; }, 5000));
    EXPECT_EQ (harness->remoteControl.getLastProblem(), "");
}

//==============================================================================
namespace
{
/** The processor of the application listening on a loopback port, with a library of templates
    and a socket that receives its replies. */
class OscOverUdpTest : public ::testing::Test
{
protected:
    OscOverUdpTest()
    {
        juce::PropertiesFile settings (AppFolders::settingsOptions ("ORVO Library"));
        settings.setValue ("orvoLibraryRoot", library.getFolder().getFullPathName());
        settings.saveIfNeeded();

        // Port 0 lets the system choose a free port. The socket must be bound before its number
        // can be passed on as the reply port.
        replySocket.bindToPort (0, "127.0.0.1");
        harness->remoteControl.setReplyPort (replySocket.getBoundPort());
        OscCommands::attach (*harness);

        juce::String error;

        // Another program can take a port between freePort finding it and the server binding it,
        // so each attempt asks for a new one. After 20 failures the server is left not listening,
        // which each test checks first.
        for (int attempt = 0; attempt < 20 && ! harness->remoteControl.getServer().isListening(); ++attempt)
        {
            harness->remoteControl.getServer().start (orvo::test::freePort(), error);
        }
    }

    /** A template in the library whose parts each play a sine of their own, which takes a moment
        to decode. */
    juce::File writeTemplate (const juce::String& name, int parts = 1)
    {
        GenerativeEngine engine;
        engine.newBlankTemplate();

        for (int n = 0; n < parts; ++n)
        {
            // Called before back(), which then is the part just added. The number in the
            // instrument name keeps the files apart: "Tide Sine 1", "Tide Sine 2" and so on.
            engine.addPart();
            engine.getLiveTemplate().parts.back().instrument = orvo::test::writeSineInstrument (
                library.getChildFile ("Instruments"), name + " Sine " + juce::String (n + 1), 60, 0.5f, 44100.0, 3.0);
        }

        const auto file = library.getChildFile ("Templates/" + name + ".otp");
        file.getParentDirectory().createDirectory();
        juce::String error;
        EXPECT_TRUE (engine.getLiveTemplate().writeToJsonFile (file, error)) << error;
        return file;
    }

    void sendDatagram (const juce::MemoryBlock& bytes)
    {
        sender.write ("127.0.0.1", harness->remoteControl.getServer().getPort(), bytes.getData(), (int) bytes.getSize());
    }

    /** Reads every reply that has arrived, as "address name [progress]". */
    void collectReplies()
    {
        char buffer[1024];

        // A timeout of 0 only polls. This runs inside the message loop, where waiting would hold
        // up the work that produces the replies.
        while (replySocket.waitUntilReady (true, 0) == 1)
        {
            const auto bytes = replySocket.read (buffer, sizeof (buffer), false);

            if (bytes <= 0)
                break;

            std::vector<osc::Message> messages;
            juce::String error;
            // One datagram can hold several messages, so each one that is read becomes its own
            // entry.
            osc::readDatagram (buffer, (size_t) bytes, messages, error);

            for (const auto& m : messages)
            {
                // Keeps what follows the last slash, so "/orvo/template/ready" with the name Tide
                // becomes "ready Tide".
                auto text = m.address.fromLastOccurrenceOf ("/", false, false);

                for (const auto& arg : m.args)
                    text << " " << (arg.type == 's' ? arg.text : juce::String (arg.number, 3));

                replies.add (text);
            }
        }
    }

    // Also true for a reply that was collected earlier, since the list keeps growing. A test that
    // waits for the same reply again has to clear it first.
    bool waitForReply (const juce::String& reply, int timeoutMs)
    {
        return orvo::test::runMessageLoopUntil ([&]
        {
            collectReplies();
            return replies.contains (reply);
        }, timeoutMs);
    }

    TemporaryFolder library;
    ProcessorHarness harness { false };
    juce::DatagramSocket replySocket { false };
    juce::DatagramSocket sender { false };
    juce::StringArray replies;
};
} // namespace

// A load must not wait for, or be answered by, the cancelled preload of the same template. Both
// ways of cancelling are tried.
TEST_F (OscOverUdpTest, ALoadAfterItsPreloadWasCancelledRunsAtOnce)
{
    ASSERT_TRUE (harness->remoteControl.getServer().isListening());
    const auto file = writeTemplate ("Tide");

    for (const auto* unload : { "/orvo/template/unload", "/orvo/template/unload_all" })
    {
        SCOPED_TRACE (unload);
        replies.clear();
        // Forgets the file loaded in the first round; otherwise the path check in the second round
        // could pass without a load.
        harness->liveTemplate.setCurrentTemplateFile ({});

        // One datagram, so the decode is still running when the load arrives.
        sendDatagram (orvo::test::bundleOf ({ osc::makeMessage ("/orvo/template/preload", { s ("Tide") }),
                                  osc::makeMessage (unload, { s ("Tide") }),
                                  osc::makeMessage ("/orvo/template/load", { s ("Tide") }) }));

        ASSERT_TRUE (waitForReply ("ready Tide", 10000)) << replies.joinIntoString (", ");
        EXPECT_TRUE (replies.contains ("progress Tide 1.000"));
        // The final progress comes directly before "ready", with no other reply between them.
        EXPECT_EQ (replies.indexOf ("progress Tide 1.000"), replies.indexOf ("ready Tide") - 1);
        EXPECT_EQ (harness->liveTemplate.getCurrentTemplateFile(), file.getFullPathName());
        EXPECT_EQ (harness->remoteControl.getLastProblem(), "");

        // The cancelled preload ends unheard and leaves nothing in the cache.
        ASSERT_TRUE (orvo::test::runMessageLoopUntil ([&] { return harness->templatePreload.getNumPreloadsInProgress() == 0; }, 20000));
        // Collects once more now that the preload has ended, so that a late second "ready" would
        // be counted. The single one has to come from the load.
        collectReplies();
        EXPECT_EQ (std::count (replies.begin(), replies.end(), "ready Tide"), 1);
        EXPECT_FALSE (harness->templatePreload.getPreloadCache().contains (file));
    }
}

// Fills the queue while nothing takes from it, checks its limits and its count of dropped
// datagrams, then shows that a new request still gets through.
TEST_F (OscOverUdpTest, AFloodIsBoundedAndTheNextRequestIsStillAnswered)
{
    ASSERT_TRUE (harness->remoteControl.getServer().isListening());
    writeTemplate ("Tide", 3);
    for (int n = 0; n < 15; ++n)
        harness->generativeEngine.addPart();

    // 10,000 datagrams of 40 part-control messages each, while the message thread is held up
    // (this test does not run the message loop while it sends).
    std::vector<juce::MemoryBlock> messages;
    // The part number n % 15 + 1 runs from 1 to 15 and starts again, ending at part 10 for n = 39.
    // Fifteen parts were added above, so each address has a control and the flood itself causes no
    // problem text.
    for (int n = 0; n < 40; ++n)
        messages.push_back (osc::makeMessage (OscCommands::partAddress (n % 15 + 1, "volume"), { f (-(double) n) }));
    const auto datagram = orvo::test::bundleOf (messages);

    for (int n = 0; n < 10000; ++n)
    {
        sendDatagram (datagram);

        if (n % 50 == 49)
            juce::Thread::sleep (1); // lets the receiver keep up, so the kernel drops little
    }

    // Wait until the receiver has read everything that reached the socket.
    for (juce::int64 seen = -1; seen != harness->remoteControl.getServer().getStats().packetsReceived;)
    {
        // Starts from -1 so that the loop runs at least once, and ends when the count has not
        // changed over a pause of 300 ms.
        seen = harness->remoteControl.getServer().getStats().packetsReceived;
        juce::Thread::sleep (300);
    }

    const auto stats = harness->remoteControl.getServer().getStats();
    const auto queued = harness->remoteControl.getServer().getQueuedPacketCount();
    // More datagrams must have arrived than the queue can hold, or the limits below would not have
    // been put to the test.
    ASSERT_GT (stats.packetsReceived, OscServer::maxQueuedPackets);
    EXPECT_LE (queued, OscServer::maxQueuedPackets);
    // Each datagram carries 40 messages, so the limit on messages can bind before the one on
    // packets.
    EXPECT_LE (queued * 40, OscServer::maxQueuedMessages);
    // The message loop has not run yet, so nothing has left the queue by being applied: what was
    // received is either still queued or was dropped.
    EXPECT_EQ (stats.droppedPackets, stats.packetsReceived - queued);

    // A request sent right after the flood is among the newest and is answered.
    sendDatagram (osc::makeMessage ("/orvo/template/preload", { s ("Tide") }));
    ASSERT_TRUE (waitForReply ("ready Tide", 5000)) << replies.joinIntoString (", ");
    EXPECT_TRUE (std::any_of (replies.begin(), replies.end(), [] (const juce::String& r) { return r.startsWith ("progress Tide"); }));
    // The reply came from the newest request, so the older packets ahead of it have been worked
    // off too.
    EXPECT_EQ (harness->remoteControl.getServer().getQueuedPacketCount(), 0);
    EXPECT_EQ (harness->remoteControl.getLastProblem(), "");
}
