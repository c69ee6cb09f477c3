/*
 * Each test puts a processor into a known condition, takes its state as a binary block, usually
 * restores that block into a second processor and checks what came across. The first group changes
 * attributes of the block's XML form, through stateWith and blobOf, to imitate older, damaged or
 * foreign states. The second group is about the unsaved mark: loadSaved sets a saved baseline,
 * restarted plays a quit and a new start, and dirtyNowAndAfterABlock reads the mark on both sides
 * of a rendered block. Parts are counted from 0 in the engine but sit on MIDI channels counted
 * from 1.
 */
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include "base/AppFolders.h"
#include "base/OrvoLibrary.h"
#include "processor/ParamIDs.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace orvo::test;

namespace
{
// Part i gets channel i + 1, so three instruments give parts 0 to 2 on channels 1 to 3. An empty
// juce::File makes a part without an instrument. The single state repeats the template's own key
// and tempo, so it makes no difference which of the two a restore takes them from.
GenerativeTemplate templateWithParts (const juce::String& name, const std::vector<juce::File>& instruments)
{
    GenerativeTemplate t;
    t.name = name;
    t.tempoBpm = 93.0;
    t.key = 5;

    for (size_t i = 0; i < instruments.size(); ++i)
    {
        GenerativePart part;
        part.name = "Part " + juce::String ((int) i + 1);
        part.midiChannel = (int) i + 1;
        part.instrument = instruments[i];
        t.parts.push_back (part);
    }

    GenerativeTemplate::TemplateState state;
    state.name = "Verse";
    state.key = 5;
    state.tempoBpm = 93.0f;
    t.states.push_back (state);
    return t;
}

void installWithInstruments (OrvoSamplerAudioProcessor& processor, GenerativeTemplate t)
{
    // Lives to the end of the function, so the template change and the loading of the instruments
    // both happen within its scope.
    ScopedProcessingSuspend suspend (processor);
    installTemplate (processor, std::move (t));
    processor.liveTemplate.loadEachPartsOwnInstrument();
}

juce::MemoryBlock stateOf (OrvoSamplerAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// JUCE gives null for a block without its header, and the callers use the result unchecked. Pass
// only blocks that the processor or blobOf has just written.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// The inverse of xmlOf: JUCE writes its magic number, the length of the text, the XML text and a
// closing zero byte.
juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

void restore (OrvoSamplerAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

/** A state of a fresh processor with a two-part template and the given attributes changed. */
juce::MemoryBlock stateWith (const std::map<juce::String, juce::String>& changes, const std::vector<juce::String>& removals = {})
{
    ProcessorHarness source;
    // Four parts without instruments: part indices 0 to 3 exist, and an attribute such as
    // instrumentPath7 points past the last part's channel.
    installWithInstruments (*source, templateWithParts ("Base", { juce::File(), juce::File(), juce::File(), juce::File() }));
    auto xml = xmlOf (stateOf (*source));

    // Changes go in before removals, so a name given in both ends up removed. Whatever is not
    // named keeps the value the fresh processor wrote, the embedded template included.
    for (const auto& [name, value] : changes)
        xml->setAttribute (name, value);

    for (const auto& name : removals)
        xml->removeAttribute (name);

    return blobOf (*xml);
}
} // namespace

TEST (SavedState, roundTripRestoresParametersTemplateInstrumentsAndSwitches)
{
    TemporaryFolder folder;
    const auto sine = writeSineInstrument (folder.getFolder(), "Sine");
    const auto templateFile = folder.getChildFile ("Song.otp");
    // The file has to exist on disk, because a path whose file is gone does not come back as it
    // was saved; the test of the vanished template file covers that case.
    writeText (templateFile, "{}");

    ProcessorHarness sourceHarness;
    auto& source = *sourceHarness;
    // The middle part has no instrument, so the restore has to keep the instruments on channels 1
    // and 3 apart from the gap on channel 2.
    installWithInstruments (source, templateWithParts ("Song", { sine, juce::File(), sine }));
    source.parameterMirror.writeParameter (ParamIDs::masterGain, -7.5f);
    source.generativeEngine.setPartMuted (1, true);
    source.generativeEngine.setPartSoloed (2, true);
    source.liveTemplate.getRecentTemplates().addFile (templateFile);
    source.liveTemplate.setCurrentTemplateFile (templateFile.getFullPathName());
    source.transport.setTempoBlink (false);
    source.output.setTemplateFade (2.5f);
    source.transport.restoreTempoChoice (true, 97.5);

    ProcessorHarness targetHarness;
    auto& target = *targetHarness;
    // Gives the target something of its own on a channel that none of the three parts uses. A
    // restore that only filled the parts' channels would leave this path standing.
    target.channelInstruments.setInstrumentFile (9, "/somewhere/else.json");
    restore (target, stateOf (source));

    const auto& restored = target.generativeEngine.getLiveTemplate();
    EXPECT_EQ (restored.name, "Song");
    EXPECT_EQ (restored.tempoBpm, 93.0);
    ASSERT_EQ (restored.parts.size(), 3u);
    ASSERT_EQ (restored.states.size(), 1u);
    EXPECT_EQ (restored.states[0].name, "Verse");
    EXPECT_NEAR (target.parameterMirror.parameterValue (ParamIDs::masterGain), -7.5f, 1.0e-4f);

    // Channel 1 belongs to part 0 and channel 3 to part 2. The path and the loaded flag are
    // checked separately, since a path could come back without its sound.
    EXPECT_EQ (target.channelInstruments.getInstrumentFile (1), sine.getFullPathName());
    EXPECT_TRUE (target.samplerEngine.getChannel (1).instrumentLoaded);
    EXPECT_EQ (target.channelInstruments.getInstrumentFile (3), sine.getFullPathName());
    EXPECT_EQ (target.channelInstruments.getInstrumentFile (9), "") << "channels past the parts are cleared";

    EXPECT_FALSE (target.generativeEngine.isPartMuted (0));
    EXPECT_TRUE (target.generativeEngine.isPartMuted (1));
    EXPECT_TRUE (target.generativeEngine.isPartSoloed (2));

    EXPECT_EQ (target.liveTemplate.getRecentTemplates().getFile (0), templateFile);
    EXPECT_EQ (target.liveTemplate.getCurrentTemplateFile(), templateFile.getFullPathName());
    EXPECT_FALSE (target.transport.isTempoBlinkOn());
    EXPECT_FLOAT_EQ (target.output.getTemplateFade(), 2.5f);
    EXPECT_TRUE (target.transport.isUsingTemplateTempo());
    EXPECT_DOUBLE_EQ (target.transport.getTempoAtChoice(), 97.5);
}

TEST (SavedState, attributesOfAnOlderStateDoNotOutliveIt)
{
    TemporaryFolder folder;
    const auto templateFile = folder.getChildFile ("Old.otp");
    writeText (templateFile, "{}");

    ProcessorHarness harness;
    auto& processor = *harness;
    // Plants three attributes that must not be written again once they no longer apply, and one
    // the processor does not know. Channel 7 lies past the four parts of the embedded template.
    restore (processor, stateWith ({ { "currentTemplateFile", templateFile.getFullPathName() },
                                     { "generativeTemplateJson", "{}" },
                                     { "instrumentPath7", "/gone/instrument.json" },
                                     { "somebodyElses", "kept" } }));
    // Shows that the attribute was really taken in; without this the missing attribute further
    // down would prove nothing.
    ASSERT_EQ (processor.liveTemplate.getCurrentTemplateFile(), templateFile.getFullPathName());

    processor.liveTemplate.setCurrentTemplateFile ({});
    const auto xml = xmlOf (stateOf (processor));

    // A save has to drop attributes that no longer hold instead of passing on those it was
    // restored from, while the unknown one must survive the round trip. The template itself is
    // written under generativeTemplateLocked only.
    EXPECT_FALSE (xml->hasAttribute ("currentTemplateFile"));
    EXPECT_FALSE (xml->hasAttribute ("generativeTemplateJson"));
    EXPECT_FALSE (xml->hasAttribute ("instrumentPath7"));
    EXPECT_TRUE (xml->hasAttribute ("generativeTemplateLocked"));
    EXPECT_EQ (xml->getStringAttribute ("somebodyElses"), "kept");
}

TEST (SavedState, dataThatIsNoStateOfThisProcessorChangesNothing)
{
    ProcessorHarness sourceHarness;
    const auto good = stateOf (*sourceHarness);

    // Copies the good block and overwrites its first two 32-bit words, the magic number and the
    // text length. Both are stored little-endian, hence the swap on big-endian machines. The text
    // behind them stays intact, so only the header can be the reason for a refusal.
    auto withHeader = [&good] (juce::uint32 magic, juce::uint32 length)
    {
        juce::MemoryBlock block (good);
        static_cast<juce::uint32*> (block.getData())[0] = juce::ByteOrder::swapIfBigEndian (magic);
        static_cast<juce::uint32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian (length);
        return block;
    };

    // Builds a block with a correct header round any text, so the case gets past the header check
    // and fails on the text itself. The length counts the UTF-8 bytes without the closing zero.
    auto blobOfText = [] (const juce::String& xmlText)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) xmlText.getNumBytesAsUTF8());
        out << xmlText;
        out.writeByte (0);
        return out.getMemoryBlock();
    };

    // 100000 opening tags of 12 bytes each, 1.2 MB of text with no closing tag. A parser that
    // calls itself for each level could run out of stack here, so the depth has to be noticed
    // before that.
    const auto deep = juce::String::repeatedString ("<PARAMETERS>", 100000);

    // The cases go deeper step by step: eight bytes are a header with no text, then the header
    // words are wrong, then the text is. The 9 subtracted from the size is two 4-byte words and
    // the closing zero, so that case has the right length and only the magic differs. The SETTINGS
    // element parses as XML and has to be turned away for its root.
    const std::pair<const char*, juce::MemoryBlock> cases[] {
        { "eight bytes", juce::MemoryBlock (good.getData(), 8) },
        { "a zero length", withHeader (0x21324356, 0) },
        { "another magic", withHeader (0x12345678, (juce::uint32) good.getSize() - 9) },
        { "text that is no XML", blobOfText ("this is not xml <<<") },
        { "another root element", blobOfText ("<SETTINGS masterGain=\"3\"/>") },
        { "nesting too deep to read", blobOfText (deep) },
    };

    for (const auto& [what, block] : cases)
    {
        ProcessorHarness harness;
        auto& processor = *harness;
        // One value each in the parameters, the template and the transport, so that a restore
        // which gives up halfway can be noticed in whichever it had already touched.
        processor.parameterMirror.writeParameter (ParamIDs::masterGain, -3.0f);
        processor.generativeEngine.getLiveTemplate().name = "Untouched";
        processor.transport.setTempoBlink (false);

        restore (processor, block);

        EXPECT_NEAR (processor.parameterMirror.parameterValue (ParamIDs::masterGain), -3.0f, 1.0e-4f) << what;
        EXPECT_EQ (processor.generativeEngine.getLiveTemplate().name, "Untouched") << what;
        EXPECT_FALSE (processor.transport.isTempoBlinkOn()) << what;
    }
}

TEST (SavedState, settingsAndSwitchesAreReadWithTheirLimitsAndDefaults)
{
    // The fade, the blink and the two lists of part indices are what the restored processor must
    // report after the changes and removals have been applied to a good state.
    struct Case
    {
        const char* what;
        std::map<juce::String, juce::String> changes;
        std::vector<juce::String> removals;
        float fade;
        bool blink;
        std::vector<int> muted, soloed;
    };

    // The fade is held between 0 and 10, so 25 becomes 10 and -1 becomes 0; without the attribute
    // it is 1, and the blink is on. The lists are comma-separated indices from 0: "1,3" means the
    // second and the fourth part. Empty entries and indices out of range are passed over, and a
    // part named in both lists comes back soloed and not muted.
    const Case cases[] {
        { "fade above the limit", { { "templateFade", "25.0" } }, {}, 10.0f, true, {}, {} },
        { "fade below the limit", { { "templateFade", "-1.0" } }, {}, 0.0f, true, {}, {} },
        { "missing fade and blink", {}, { "templateFade", "tempoBlink" }, 1.0f, true, {}, {} },
        { "muted 1 and 3", { { "mutedParts", "1,3" } }, {}, 1.0f, true, { 1, 3 }, {} },
        { "only commas", { { "mutedParts", ",,," }, { "soloedParts", "" } }, {}, 1.0f, true, {}, {} },
        { "out of range", { { "mutedParts", "20,-1" } }, {}, 1.0f, true, {}, {} },
        { "in both lists solo wins", { { "mutedParts", "2" }, { "soloedParts", "2" } }, {}, 1.0f, true, {}, { 2 } },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness harness;
        auto& processor = *harness;
        restore (processor, stateWith (c.changes, c.removals));

        EXPECT_FLOAT_EQ (processor.output.getTemplateFade(), c.fade) << c.what;
        EXPECT_EQ (processor.transport.isTempoBlinkOn(), c.blink) << c.what;

        // Goes over all the engine's flags and not just the expected ones, so a flag set for the
        // wrong part fails too.
        for (int i = 0; i < GenerativeEngine::numFlags; ++i)
        {
            const bool muted = std::find (c.muted.begin(), c.muted.end(), i) != c.muted.end();
            const bool soloed = std::find (c.soloed.begin(), c.soloed.end(), i) != c.soloed.end();
            EXPECT_EQ (processor.generativeEngine.isPartMuted (i), muted) << c.what << " part " << i;
            EXPECT_EQ (processor.generativeEngine.isPartSoloed (i), soloed) << c.what << " part " << i;
        }
    }
}

TEST (SavedState, withoutATemplateEachChannelGetsItsInstrumentPath)
{
    TemporaryFolder folder;
    const auto sine = writeSineInstrument (folder.getFolder(), "Sine");
    const auto sampleFolder = folder.getChildFile ("Samples");
    writeSineInstrument (sampleFolder, "C4", 60);
    // Without its JSON file the folder is no ready instrument any more. The path then names a
    // plain folder, and channel 5 has to be loaded from what is left in it.
    sampleFolder.getChildFile ("C4.json").deleteFile();

    struct Case
    {
        const char* what;
        std::map<juce::String, juce::String> changes;
        std::vector<juce::String> removals;
    };

    // All three have to go: any one left behind could still make the state look like one with a
    // template.
    const std::vector<juce::String> templateAttributes { "generativeTemplateLocked", "generativeTemplateJson", "generativeTemplateName" };
    const std::map<juce::String, juce::String> paths { { "instrumentPath2", sine.getFullPathName() },
                                                       { "instrumentPath5", sampleFolder.getFullPathName() },
                                                       { "instrumentPath6", folder.getChildFile ("missing.json").getFullPathName() } };
    auto withDamagedTemplate = paths;
    // JUCE's memory-block text is a byte count, a dot and the encoded data. This one claims
    // 2000000000 bytes, while four characters of six bits carry three. The template is therefore
    // present but unreadable, and the restore has to fall back to the channel paths.
    withDamagedTemplate["generativeTemplateLocked"] = "2000000000.ABCD";

    const Case cases[] {
        { "no template attribute", paths, templateAttributes },
        { "a template that cannot be read", withDamagedTemplate, {} },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness harness;
        auto& processor = *harness;
        processor.samplerEngine.clearInstrumentForChannel (6);
        restore (processor, stateWith (c.changes, c.removals));

        EXPECT_EQ (processor.channelInstruments.getInstrumentFile (2), sine.getFullPathName()) << c.what;
        EXPECT_TRUE (processor.samplerEngine.getChannel (2).instrumentLoaded) << c.what;
        EXPECT_EQ (processor.channelInstruments.getInstrumentFile (5), sampleFolder.getFullPathName()) << c.what;
        EXPECT_TRUE (processor.samplerEngine.getChannel (5).instrumentLoaded) << c.what;
        // The file for channel 6 does not exist, and a path that could not be loaded must not stay
        // behind as the channel's instrument.
        EXPECT_EQ (processor.channelInstruments.getInstrumentFile (6), "") << c.what;
        EXPECT_TRUE (processor.generativeEngine.getLiveTemplate().parts.empty()) << c.what;
    }
}

TEST (SavedState, aVanishedTemplateFileIsReplacedByTheLibraryTemplateOfThatName)
{
    TemporaryFolder library;
    {
        // The inner scope ends this settings object before the library reads the same file, and
        // the explicit save puts the value on disk at once.
        juce::PropertiesFile settings (AppFolders::settingsOptions ("ORVO Library"));
        settings.setValue ("orvoLibraryRoot", library.getFolder().getFullPathName());
        ASSERT_TRUE (settings.save());
    }
    ASSERT_TRUE (OrvoLibrary::isConfigured());
    const auto libraryTemplate = OrvoLibrary::getTemplatesFolder().getChildFile ("Base.otp");
    writeText (libraryTemplate, "{}");
    // Lies in the library root, outside the templates folder. It exists so that the third case is
    // refused because of where the name leads and not because nothing is there.
    writeText (library.getChildFile ("Elsewhere.otp"), "{}");

    // Never created, so each case starts from a saved path that leads nowhere.
    const auto gone = library.getChildFile ("gone/Base.otp").getFullPathName();

    struct Case
    {
        const char* what;
        juce::String name;
        juce::String expected;
    };

    const Case cases[] {
        { "same name in the library", "Base", libraryTemplate.getFullPathName() },
        { "no such library template", "Other", "" },
        { "a name leading out of the templates folder", "../Elsewhere", "" },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness harness;
        // The name looked up is the generativeTemplateName attribute. The embedded template is
        // called "Base" in all three cases, yet "Other" must find nothing although Base.otp is in
        // the library.
        restore (*harness, stateWith ({ { "currentTemplateFile", gone }, { "generativeTemplateName", c.name } }));
        EXPECT_EQ (harness->liveTemplate.getCurrentTemplateFile(), c.expected) << c.what;
    }

    // Takes the library root out of the shared settings again, because the temporary folder it
    // names goes away with this test.
    juce::PropertiesFile settings (AppFolders::settingsOptions ("ORVO Library"));
    settings.removeValue ("orvoLibraryRoot");
    EXPECT_TRUE (settings.save());
}

TEST (SavedState, anOlderStateWithTheTemplatesJsonTextStillLoads)
{
    // The locked attribute is the template's JSON in JUCE's memory-block text. Decoding it and
    // moving the result to generativeTemplateJson gives the older form without a stored sample
    // that would have to be kept up to date.
    const auto xml = xmlOf (stateWith ({}));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (bytes.fromBase64Encoding (xml->getStringAttribute ("generativeTemplateLocked")));
    xml->setAttribute ("generativeTemplateJson", bytes.toString());
    xml->removeAttribute ("generativeTemplateLocked");

    ProcessorHarness harness;
    restore (*harness, blobOf (*xml));
    EXPECT_EQ (harness->generativeEngine.getLiveTemplate().name, "Base");
    EXPECT_EQ (harness->generativeEngine.getLiveTemplate().parts.size(), 4u);
}

//==============================================================================
// The unsaved mark across a restart: the state carries the saved baseline, and the restored
// template is judged against it.

namespace
{
// Takes the template from the build's resources and not from an installed library, so these tests
// need no installation first.
juce::File starterTemplate (const juce::String& relativePath)
{
    return builtResourcesFolder().getChildFile ("StarterContent/Templates/" + relativePath);
}

/** Loads a template file and takes it as saved, as the template menu's load does. */
void loadSaved (ProcessorHarness& harness, const juce::File& file)
{
    // A fatal assertion returns from this function only, which is why it is void. After a failed
    // load the mark is not set, and the calling test runs on.
    juce::String error;
    ASSERT_TRUE (harness->liveTemplate.loadGenerativeTemplate (file, error, false)) << error;
    harness->liveTemplate.markTemplateSaved();
}

/** The state of source restored into a new processor, as a quit and a new start do. The block
    rendered first lets the parameters reach the template, as a running device would. */
std::unique_ptr<ProcessorHarness> restarted (ProcessorHarness& source)
{
    source.renderBlock (source.maxBlock);
    auto target = std::make_unique<ProcessorHarness>();
    // The first star gives the harness, the second its processor. The state is taken after the
    // block above, so it holds parameter changes that were still on their way to the template.
    restore (**target, stateOf (*source));
    return target;
}

// Returns the mark as it was before the block. Rendering passes the parameters on to the template,
// and if the restore had left the two apart, the first block would look like an edit by the user.
// The check does not end the test, so the caller still gets its answer.
bool dirtyNowAndAfterABlock (ProcessorHarness& harness)
{
    const bool now = harness->liveTemplate.isTemplateDirty();
    harness.renderBlock (harness.maxBlock);
    EXPECT_EQ (harness->liveTemplate.isTemplateDirty(), now) << "the first block changed the unsaved mark";
    return now;
}
} // namespace

TEST (SavedState, aSavedStarterTemplateIsStillSavedAfterARestart)
{
    const char* const starters[] { "Ambient/Glass Garden/Glass Garden.otp", "Cinematic/Harbour Lights/Harbour Lights.otp",
                                   "Game Audio/Dungeon Crawl/Dungeon Crawl.otp", "Grooves/Night Drive/Night Drive.otp",
                                   "Grooves/Studio Session/Studio Session.otp" };

    for (const auto* starter : starters)
    {
        // The last part selected at the quit: the restore shows it in the parameters again.
        ProcessorHarness source;
        loadSaved (source, starterTemplate (starter));
        const int parts = (int) source->generativeEngine.getLiveTemplate().parts.size();
        // Selecting a part loads its values into the parameters. The block after it carries them
        // back to the template, and that round trip must not count as an edit, which the assertion
        // makes sure of before the restart.
        source->parameterMirror.selectGenerativePartAndLoad (parts - 1);
        source.renderBlock (source.maxBlock);
        ASSERT_FALSE (source->liveTemplate.isTemplateDirty()) << starter;

        auto target = restarted (source);
        ASSERT_EQ ((int) (*target)->generativeEngine.getLiveTemplate().parts.size(), parts) << starter;
        EXPECT_TRUE ((*target)->liveTemplate.getMissingInstrumentFiles().isEmpty()) << starter;
        EXPECT_FALSE (dirtyNowAndAfterABlock (*target)) << starter;
    }
}

TEST (SavedState, anEditedTemplateIsStillUnsavedAfterARestartUntilItIsSaved)
{
    // Each edit takes a different way into the template: straight into the engine, through a
    // parameter of the whole template, or through a parameter of the selected part.
    struct Case
    {
        const char* what;
        const char* starter;
        std::function<void (OrvoSamplerAudioProcessor&)> edit;
    };

    const Case cases[] {
        { "a muted part", "Grooves/Night Drive/Night Drive.otp",
          [] (OrvoSamplerAudioProcessor& p) { p.generativeEngine.setPartMuted (2, true); } },
        { "a muted part of a template with states", "Game Audio/Dungeon Crawl/Dungeon Crawl.otp",
          [] (OrvoSamplerAudioProcessor& p) { p.generativeEngine.setPartMuted (1, true); } },
        { "a changed tempo", "Grooves/Night Drive/Night Drive.otp",
          [] (OrvoSamplerAudioProcessor& p) { p.parameterMirror.writeParameter (ParamIDs::generativeTempo, 131.0f); } },
        { "a changed part volume", "Ambient/Glass Garden/Glass Garden.otp",
          [] (OrvoSamplerAudioProcessor& p)
          {
              // The gain parameter belongs to whichever part is selected, so the selection must
              // come first; otherwise the value would go to another part.
              p.parameterMirror.selectGenerativePartAndLoad (1);
              p.parameterMirror.writeParameter (ParamIDs::generativePartGain, -17.0f);
          } },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness source;
        loadSaved (source, starterTemplate (c.starter));
        c.edit (*source);
        // A value written to a parameter reaches the template only when a block is rendered, so
        // the mark is not asked for before that.
        source.renderBlock (source.maxBlock);
        ASSERT_TRUE (source->liveTemplate.isTemplateDirty()) << c.what;

        auto target = restarted (source);
        // The restored template already contains the edit. It can count as unsaved only because
        // the state also carries the baseline it differs from.
        EXPECT_TRUE (dirtyNowAndAfterABlock (*target)) << c.what;

        (*target)->liveTemplate.markTemplateSaved();
        EXPECT_FALSE (dirtyNowAndAfterABlock (*target)) << c.what;

        // Saved after the restart, it stays saved through the next one.
        auto again = restarted (*target);
        EXPECT_FALSE (dirtyNowAndAfterABlock (*again)) << c.what;
    }
}

TEST (SavedState, aTemplateWithStatesComesBackAsItPlayedNotAsItsFirstState)
{
    // A template file holds its first state; the session must hold the state that played and
    // what was changed since, or a restart would lose it without a word.
    ProcessorHarness source;
    loadSaved (source, starterTemplate ("Game Audio/Dungeon Crawl/Dungeon Crawl.otp"));
    // An empty string means that the recall worked; otherwise it holds the message.
    ASSERT_TRUE (source->namedStates.recallTemplateState ("Battle", 0.0).isEmpty());
    const auto battleTempo = source->generativeEngine.getLiveTemplate().tempoBpm;
    // Guards the test itself: with equal tempos, a restart that fell back to the first state could
    // not be told from a correct one.
    ASSERT_NE (battleTempo, source->generativeEngine.getLiveTemplate().states.front().tempoBpm);

    source.renderBlock (source.maxBlock);
    // Whether a recall alone counts as an edit is left open here. What matters is that the restart
    // gives the same answer.
    const bool dirtyAfterTheRecall = source->liveTemplate.isTemplateDirty();

    auto recalled = restarted (source);
    EXPECT_EQ ((*recalled)->generativeEngine.getLiveTemplate().tempoBpm, battleTempo);
    EXPECT_EQ ((*recalled)->namedStates.getCurrentTemplateStateName(), "Battle");
    EXPECT_EQ (dirtyNowAndAfterABlock (*recalled), dirtyAfterTheRecall);

    (*recalled)->parameterMirror.writeParameter (ParamIDs::generativeTempo, 131.0f);
    recalled->renderBlock (recalled->maxBlock);
    ASSERT_TRUE ((*recalled)->liveTemplate.isTemplateDirty());

    // The second restart starts from a restored processor, so the state's name and a tempo changed
    // since the recall must both survive: "Battle" with 131 instead of the tempo it was recalled
    // with.
    auto edited = restarted (*recalled);
    EXPECT_EQ ((*edited)->generativeEngine.getLiveTemplate().tempoBpm, 131.0);
    EXPECT_EQ ((*edited)->namedStates.getCurrentTemplateStateName(), "Battle");
    EXPECT_TRUE (dirtyNowAndAfterABlock (*edited));

    // What a file of it holds is unchanged: its first state.
    const auto fileForm = (*edited)->liveTemplate.buildLiveTemplateSnapshot();
    // The live tempo is 131 at this point, so the snapshot must have taken its tempo from the
    // first state and not from what is playing.
    EXPECT_EQ (fileForm.tempoBpm, fileForm.states.front().tempoBpm);
}

TEST (SavedState, aBaselineThatIsMissingOrUnreadableLeavesTheRestoredTemplateSaved)
{
    ProcessorHarness source;
    loadSaved (source, starterTemplate ("Grooves/Night Drive/Night Drive.otp"));
    // Makes the template differ from its baseline. With the baseline intact it would come back
    // unsaved, so a clean mark in the cases below comes from the damage alone.
    source->generativeEngine.setPartMuted (2, true);
    const auto edited = xmlOf (stateOf (*source));
    ASSERT_TRUE (edited->hasAttribute ("generativeTemplateSavedLocked"));

    // Encodes a text as the state does. sizeInBytes counts the closing zero, which must not be
    // encoded, hence the 1 less: "this is not json" gives a count of 16.
    auto locked = [] (const juce::String& text)
    {
        const auto utf8 = text.toUTF8();
        return juce::MemoryBlock (utf8.getAddress(), utf8.sizeInBytes() - 1).toBase64Encoding();
    };

    // The cases fail one stage after another: no attribute, a false byte count, no count and dot
    // at all, decoded bytes that are no JSON, JSON of the wrong kind. The last one has as many
    // closing as opening brackets, so only its depth is wrong.
    const std::pair<const char*, std::optional<juce::String>> cases[] {
        { "a state of an older version, without a baseline", std::nullopt },
        { "a byte count the text cannot hold", juce::String ("2000000000.ABCD") },
        { "no memory-block text", juce::String ("{ \"name\": \"Night Drive\" }") },
        { "text that is no JSON", locked ("this is not json") },
        { "JSON that is no object", locked ("[1, 2, 3]") },
        { "nesting too deep to parse safely",
          locked ("{ \"a\": " + juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000) + " }") },
    };

    for (const auto& [what, baseline] : cases)
    {
        // A copy for each case, so that the damage of one does not carry over into the next.
        auto xml = std::make_unique<juce::XmlElement> (*edited);

        if (baseline.has_value())
            xml->setAttribute ("generativeTemplateSavedLocked", *baseline);
        else
            xml->removeAttribute ("generativeTemplateSavedLocked");

        ProcessorHarness target;
        restore (*target, blobOf (*xml));
        // The template must come back with its edit even though the baseline is useless: a bad
        // baseline costs the mark, not the music.
        ASSERT_TRUE (target->generativeEngine.isPartMuted (2)) << what;
        EXPECT_FALSE (dirtyNowAndAfterABlock (target)) << what;
    }
}

TEST (SavedState, aNewBlankTemplateIsStillSavedAfterARestart)
{
    ProcessorHarness source;
    loadSaved (source, starterTemplate ("Grooves/Studio Session/Studio Session.otp"));
    // Starts from a loaded template, so the restart has to bring back the emptiness itself and not
    // the template that was there before.
    source->liveTemplate.newGenerativeTemplate();
    source->liveTemplate.markTemplateSaved();
    ASSERT_FALSE (source->liveTemplate.isTemplateDirty());

    auto target = restarted (source);
    EXPECT_TRUE ((*target)->generativeEngine.getLiveTemplate().parts.empty());
    EXPECT_FALSE (dirtyNowAndAfterABlock (*target));
    EXPECT_TRUE ((*target)->hasRestoredSession()) << "the blank template is the session to continue";

    // A fresh processor's state, the one the very first quit writes.
    ProcessorHarness fresh;
    auto freshTarget = restarted (fresh);
    EXPECT_FALSE (dirtyNowAndAfterABlock (*freshTarget));
}

TEST (SavedState, onlyAStateThatBringsBackATemplateIsASessionToContinue)
{
    ProcessorHarness fresh;
    EXPECT_FALSE (fresh->hasRestoredSession());

    // A valid magic number and a length of 16, little-endian, in front of text that is no XML. The
    // header alone passes, and the restore must still not report a session.
    const char garbage[] = "VC2!\x10\0\0\0not a state at all";
    restore (*fresh, juce::MemoryBlock (garbage, sizeof (garbage)));
    EXPECT_FALSE (fresh->hasRestoredSession());

    // The processor that refused the garbage still writes a complete state of its own, and
    // restoring that one does count as a session.
    auto restored = restarted (fresh);
    EXPECT_TRUE ((*restored)->hasRestoredSession());
}
