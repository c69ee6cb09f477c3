// The external-control map: defaults, controller lookup, MIDI learn across threads, and the
// "ORVO External Control" settings file.
#include "processor/ExternalControlMap.h"
#include "processor/ParameterHolder.h"
#include "base/AppFolders.h"
#include "processor/ParamIDs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using orvo::test::ParameterHolder;

juce::File settingsFile()
{
    // Looked up under the same fixed name in AppFolders, so a file written by a test is the one
    // that ExternalControlMap opens.
    return AppFolders::settingsFile ("ORVO External Control.settings");
}

/** Every test starts without a settings file and leaves none behind. */
class ExternalControlMapTest : public ::testing::Test
{
protected:
    // deleteRecursively removes a folder as well as a file. One test puts a folder at this path,
    // and a folder left there would make later saves fail.
    void SetUp() override { settingsFile().deleteRecursively(); }
    void TearDown() override { settingsFile().deleteRecursively(); }

    // Wraps the given VALUE elements in the PROPERTIES root that juce::PropertiesFile uses for its
    // XML. The text goes in unescaped, so it must be well-formed XML itself; an empty string gives
    // a valid file without any keys.
    static void writeSettings (const juce::String& values)
    {
        orvo::test::writeText (settingsFile(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + values + "</PROPERTIES>\n");
    }

    // Flattens a list to one text line per row, in list order, so that one string comparison
    // checks content and order together. A controller 74 row on channel 3 for attack becomes "cc
    // 74 ch3 [] attack". An empty list gives an empty string, and a row with an empty parameter ID
    // ends in a space.
    static juce::String rows (const ExternalControlMap::MappingList& list)
    {
        juce::StringArray lines;
        for (const auto& [source, paramID] : list)
            lines.add ((source.kind == ExternalControlSource::midiCC ? "cc " : "osc ") + juce::String (source.ccNumber)
                       + " ch" + juce::String (source.midiChannel) + " [" + source.oscAddress + "] " + paramID);
        return lines.joinIntoString ("\n");
    }
};

const char* const defaultRows = "cc 7 ch0 [] masterGain\n"
                                "cc 10 ch0 [] generativePartPan\n"
                                "cc 11 ch0 [] generativePartGain\n"
                                "cc 73 ch0 [] attack\n"
                                "cc 80 ch0 [] decay\n"
                                "cc 79 ch0 [] sustain\n"
                                "cc 72 ch0 [] release\n"
                                "cc 71 ch0 [] generativeFilterResonance\n"
                                "cc 74 ch0 [] generativeFilterCutoff\n"
                                "cc 91 ch0 [] generativeReverbMix\n"
                                "cc 93 ch0 [] generativeChorusMix";
} // namespace

TEST_F (ExternalControlMapTest, StartsWithTheBuiltInControllers)
{
    ExternalControlMap map;
    EXPECT_EQ (rows (map.getMappings()), defaultRows);
    EXPECT_EQ (rows (ExternalControlMap::defaultMappings()), defaultRows);
    EXPECT_FALSE (map.isLearning());
    EXPECT_TRUE (map.getPendingLearnParamID().isEmpty());

    juce::String error;
    map.load (error); // no settings file yet
    EXPECT_EQ (rows (map.getMappings()), defaultRows);
    EXPECT_TRUE (error.isEmpty());
}

TEST_F (ExternalControlMapTest, MappedControllersSetTheNormalisedValueOnAnyChannel)
{
    // The map is handed a pointer to the holder's tree, so the holder is declared first and
    // outlives the map.
    ParameterHolder holder;
    ExternalControlMap map;
    map.attachParameters (&holder.tree);

    struct Case { int channel, cc, value; const juce::String& paramID; float expected; };
    // The expected value is the 7-bit controller value divided by 127, so 64 gives about 0.504 and
    // only 127 reaches 1.0. The three masterGain cases share one holder and go to 1, then 0, then
    // 0.504, so the second and third must really change it.
    const Case cases[] {
        { 1, 7, 127, ParamIDs::masterGain, 1.0f },
        { 1, 7, 0, ParamIDs::masterGain, 0.0f },
        { 16, 7, 64, ParamIDs::masterGain, 64.0f / 127.0f },
        { 9, 74, 100, ParamIDs::generativeFilterCutoff, 100.0f / 127.0f }, // default rows have channel 0
        { 2, 93, 1, ParamIDs::generativeChorusMix, 1.0f / 127.0f },
    };

    for (const auto& c : cases)
    {
        map.handleController (c.channel, c.cc, c.value);
        EXPECT_FLOAT_EQ (holder.normalised (c.paramID), c.expected) << c.paramID << " cc " << c.cc;
    }

    // The same through a MIDI buffer, where notes pass untouched and controllers act in order.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 10, 0), 0);
    midi.addEvent (juce::MidiMessage::noteOn (3, 10, (juce::uint8) 127), 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 10, 127), 2);
    map.handleControllerMessages (midi);
    EXPECT_FLOAT_EQ (holder.normalised (ParamIDs::generativePartPan), 1.0f);

    // Unmapped controllers and rows naming no parameter move nothing.
    const auto before = holder.normalised (ParamIDs::attack);
    map.handleController (1, 20, 127);
    EXPECT_EQ (holder.normalised (ParamIDs::attack), before);
}

TEST_F (ExternalControlMapTest, TheFirstRowOfAControllerWins)
{
    // Controllers 20 and 21 each have two rows, so the lookup has to choose. The first row for 20
    // names no existing parameter on purpose: the search must stop there and not go on to the
    // sustain row. Controller number 22 appears only in a row of kind osc.
    writeSettings ("<VALUE name=\"mappings\"><ExternalControlMappings>"
                   "<Mapping kind=\"midiCC\" midiChannel=\"1\" ccNumber=\"20\" oscAddress=\"\" paramID=\"noSuchParameter\"/>"
                   "<Mapping kind=\"midiCC\" midiChannel=\"1\" ccNumber=\"21\" oscAddress=\"\" paramID=\"attack\"/>"
                   "<Mapping kind=\"midiCC\" midiChannel=\"2\" ccNumber=\"21\" oscAddress=\"\" paramID=\"decay\"/>"
                   "<Mapping kind=\"midiCC\" midiChannel=\"2\" ccNumber=\"20\" oscAddress=\"\" paramID=\"sustain\"/>"
                   "<Mapping kind=\"osc\" midiChannel=\"0\" ccNumber=\"22\" oscAddress=\"/x\" paramID=\"release\"/>"
                   "</ExternalControlMappings></VALUE>");

    ParameterHolder holder;
    ExternalControlMap map;
    map.attachParameters (&holder.tree);
    juce::String error;
    map.load (error);
    EXPECT_TRUE (error.isEmpty());

    EXPECT_EQ (map.targetForController (21), "attack");
    // The lookup returns the ID as it is stored, without checking that such a parameter exists.
    EXPECT_EQ (map.targetForController (20), "noSuchParameter");
    EXPECT_EQ (map.targetForController (22), ""); // OSC rows answer no controller

    const auto decayBefore = holder.normalised (ParamIDs::decay);
    const auto sustainBefore = holder.normalised (ParamIDs::sustain);
    const auto releaseBefore = holder.normalised (ParamIDs::release);
    // All three send 0, so a row used by mistake would pull decay, sustain or release down to 0.
    // Only attack, from the first row of 21, may move.
    map.handleController (1, 21, 0);
    map.handleController (1, 20, 0);
    map.handleController (1, 22, 0);

    EXPECT_EQ (holder.normalised (ParamIDs::attack), 0.0f);
    EXPECT_EQ (holder.normalised (ParamIDs::decay), decayBefore);
    EXPECT_EQ (holder.normalised (ParamIDs::sustain), sustainBefore);
    EXPECT_EQ (holder.normalised (ParamIDs::release), releaseBefore);
}

TEST_F (ExternalControlMapTest, LearningBindsTheNextControllerAndTheMessageThreadSavesIt)
{
    ParameterHolder holder;
    ExternalControlMap map;
    map.attachParameters (&holder.tree);
    map.setLearning (true);
    map.setPendingLearnParamID (ParamIDs::attack);

    const auto attackBefore = holder.normalised (ParamIDs::attack);
    const auto cutoffBefore = holder.normalised (ParamIDs::generativeFilterCutoff);

    // Audio thread: the learning message moves nothing...
    map.handleController (3, 74, 100);
    EXPECT_EQ (holder.normalised (ParamIDs::attack), attackBefore);
    EXPECT_EQ (holder.normalised (ParamIDs::generativeFilterCutoff), cutoffBefore);

    // ...and before the message thread has seen the learn, the next message already uses it:
    // controller 74 moves attack, not the cutoff, and attack's old controller 73 is gone.
    map.handleController (1, 74, 127);
    EXPECT_EQ (holder.normalised (ParamIDs::attack), 1.0f);
    EXPECT_EQ (holder.normalised (ParamIDs::generativeFilterCutoff), cutoffBefore);
    map.handleController (1, 73, 0);
    EXPECT_EQ (holder.normalised (ParamIDs::attack), 1.0f);
    EXPECT_EQ (rows (map.getMappings()), defaultRows); // the list itself is the message thread's

    // The list is updated only when the message loop runs, and the emptied pending ID is the sign
    // that it has happened. Without this wait the checks below could still see the old rows.
    ASSERT_TRUE (orvo::test::runMessageLoopUntil ([&] { return map.getPendingLearnParamID().isEmpty(); }, 10000));
    // Two rows go and one comes: attack's old row for controller 73 and the cutoff's row for
    // controller 74 are dropped, and the new row is appended with channel 3 from the learning
    // message. Eleven default rows become ten.
    const auto learnedRows = "cc 7 ch0 [] masterGain\n"
                             "cc 10 ch0 [] generativePartPan\n"
                             "cc 11 ch0 [] generativePartGain\n"
                             "cc 80 ch0 [] decay\n"
                             "cc 79 ch0 [] sustain\n"
                             "cc 72 ch0 [] release\n"
                             "cc 71 ch0 [] generativeFilterResonance\n"
                             "cc 91 ch0 [] generativeReverbMix\n"
                             "cc 93 ch0 [] generativeChorusMix\n"
                             "cc 74 ch3 [] attack";
    EXPECT_EQ (rows (map.getMappings()), learnedRows);
    // A finished learn clears the pending parameter but leaves learning mode on.
    EXPECT_TRUE (map.isLearning());

    // Channel 1 moves attack although the row was learned on channel 3: the stored channel does
    // not limit which messages match.
    map.handleController (1, 74, 0);
    EXPECT_EQ (holder.normalised (ParamIDs::attack), 0.0f);

    // The test never calls save, so a second map that reads the learned rows proves that handling
    // the learn on the message thread wrote the file.
    ExternalControlMap reloaded;
    juce::String error;
    reloaded.load (error);
    EXPECT_EQ (rows (reloaded.getMappings()), learnedRows);
}

TEST_F (ExternalControlMapTest, LearningFromTheAudioThreadLandsWhileTheMessageThreadEditsTheList)
{
    ParameterHolder holder;
    ExternalControlMap map;
    map.attachParameters (&holder.tree);
    map.setLearning (true);
    map.setPendingLearnParamID (ParamIDs::sustain);

    // The audio thread learns controller 40 and keeps sending controllers while the message
    // thread removes rows and publishes new snapshots.
    std::atomic<bool> finished { false };
    // The first message is the one learned. The loop then alternates controller 40 with controller
    // 7, and its last value for 40 is 78 (1998 % 128). The extra message with 127 after the loop
    // gives sustain a known end value of 1.0.
    std::thread audio ([&]
    {
        map.handleController (1, 40, 0);
        for (int i = 0; i < 2000; ++i)
            map.handleController (1, i % 2 == 0 ? 40 : 7, i % 128);
        map.handleController (1, 40, 127);
        finished = true;
    });

    // This edit may land before, during or after the learn, depending on the scheduler, and the
    // checks below have to hold in each case.
    map.removeMappingsFor (ParamIDs::generativeChorusMix);
    // Both conditions are needed: finished says the last controller has been sent, and the empty
    // pending ID says the message thread has taken the learned row into its list.
    ASSERT_TRUE (orvo::test::runMessageLoopUntil ([&] { return finished.load() && map.getPendingLearnParamID().isEmpty(); }, 10000));
    audio.join();

    EXPECT_EQ (map.targetForController (40), "sustain");
    EXPECT_EQ (map.targetForController (79), "");
    EXPECT_EQ (map.targetForController (93), "");
    EXPECT_EQ (holder.normalised (ParamIDs::sustain), 1.0f);
}

TEST_F (ExternalControlMapTest, LearnControllerReplacesRowsOfTheControllerAndTheParameter)
{
    ExternalControlMap map;
    map.learnController (5, 7); // nothing pending: nothing happens
    EXPECT_EQ (rows (map.getMappings()), defaultRows);

    // Channel-mode controller numbers are learned like any other.
    map.setPendingLearnParamID (ParamIDs::generativeReverbMix);
    // learnController changes the list at once on the calling thread, without a message loop and
    // without learning mode being on; the pending parameter alone decides. It also clears that
    // parameter, which is why the second learn sets its own.
    map.learnController (5, 121);
    map.setPendingLearnParamID (ParamIDs::masterGain);
    map.learnController (2, 10);

    EXPECT_TRUE (map.getPendingLearnParamID().isEmpty());
    // The first learn drops the reverb mix row for controller 91 and appends controller 121. The
    // second drops two rows, controller 7 because it held masterGain and controller 10 because
    // that number is now taken, and appends one. That makes 11 - 1 + 1 - 2 + 1 = 10 rows, and the
    // pan is left without a controller.
    EXPECT_EQ (rows (map.getMappings()), "cc 11 ch0 [] generativePartGain\n"
                                         "cc 73 ch0 [] attack\n"
                                         "cc 80 ch0 [] decay\n"
                                         "cc 79 ch0 [] sustain\n"
                                         "cc 72 ch0 [] release\n"
                                         "cc 71 ch0 [] generativeFilterResonance\n"
                                         "cc 74 ch0 [] generativeFilterCutoff\n"
                                         "cc 93 ch0 [] generativeChorusMix\n"
                                         "cc 121 ch5 [] generativeReverbMix\n"
                                         "cc 10 ch2 [] masterGain");

    map.removeMappingsFor ("attack");
    EXPECT_EQ (map.targetForController (73), "");
    map.clear();
    EXPECT_TRUE (map.getMappings().empty());
    map.resetToDefaults();
    EXPECT_EQ (rows (map.getMappings()), defaultRows);

    // Switching learning off forgets the pending parameter.
    map.setLearning (true);
    map.setPendingLearnParamID (ParamIDs::decay);
    map.setLearning (false);
    EXPECT_TRUE (map.getPendingLearnParamID().isEmpty());
}

TEST_F (ExternalControlMapTest, TheSavedXmlKeepsTheOscKeysAndReadsBackUnchanged)
{
    // The rows are irregular on purpose: one spells its kind in capitals, one leaves out most
    // attributes, and one has another tag name and an empty parameter ID. The two OSC keys are
    // there to show that saving the mappings does not lose them.
    writeSettings ("<VALUE name=\"oscEnabled\" val=\"1\"/><VALUE name=\"oscPort\" val=\"9001\"/>"
                   "<VALUE name=\"mappings\"><ExternalControlMappings>"
                   "<Mapping kind=\"osc\" midiChannel=\"0\" ccNumber=\"0\" oscAddress=\"/orvo/x\" paramID=\"release\"/>"
                   "<Mapping kind=\"OSC\" midiChannel=\"4\" ccNumber=\"30\" oscAddress=\"\" paramID=\"decay\"/>"
                   "<Mapping ccNumber=\"31\" paramID=\"sustain\"/>"
                   "<Other kind=\"midiCC\" midiChannel=\"16\" ccNumber=\"127\" oscAddress=\"\" paramID=\"\"/>"
                   "</ExternalControlMappings></VALUE>");

    ExternalControlMap map;
    juce::String error;
    map.load (error);
    EXPECT_TRUE (error.isEmpty());

    // The kind is compared by exact case, so "OSC" is read as a controller row, and so is a row
    // without a kind. A missing channel becomes 0, and the tag name of a row does not matter.
    const auto expectedRows = "osc 0 ch0 [/orvo/x] release\n"
                              "cc 30 ch4 [] decay\n"
                              "cc 31 ch0 [] sustain\n"
                              "cc 127 ch16 [] ";
    EXPECT_EQ (rows (map.getMappings()), expectedRows);

    map.save (error);
    EXPECT_TRUE (error.isEmpty());

    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    juce::StringArray written;
    for (auto* value : xml->getChildIterator())
    {
        if (value->getStringAttribute ("name") != "mappings")
        {
            written.add (value->getStringAttribute ("name") + "=" + value->getStringAttribute ("val"));
            continue;
        }

        auto* list = value->getFirstChildElement();
        ASSERT_NE (list, nullptr);
        EXPECT_EQ (list->getTagName(), "ExternalControlMappings");

        for (auto* row : list->getChildIterator())
        {
            juce::StringArray attributes;
            for (int i = 0; i < row->getNumAttributes(); ++i)
                attributes.add (row->getAttributeName (i) + "=" + row->getAttributeValue (i));
            written.add (row->getTagName() + " " + attributes.joinIntoString (" "));
        }
    }

    // Sorting makes the comparison independent of the order of elements in the file; the order of
    // the rows is checked by the reload further down. The case-sensitive sort puts Mapping before
    // oscEnabled.
    written.sort (false);
    EXPECT_EQ (written.joinIntoString ("\n"),
               "Mapping kind=midiCC midiChannel=0 ccNumber=31 oscAddress= paramID=sustain\n"
               "Mapping kind=midiCC midiChannel=16 ccNumber=127 oscAddress= paramID=\n"
               "Mapping kind=midiCC midiChannel=4 ccNumber=30 oscAddress= paramID=decay\n"
               "Mapping kind=osc midiChannel=0 ccNumber=0 oscAddress=/orvo/x paramID=release\n"
               "oscEnabled=1\n"
               "oscPort=9001");

    ExternalControlMap reloaded;
    reloaded.load (error);
    EXPECT_EQ (rows (reloaded.getMappings()), expectedRows);
}

TEST_F (ExternalControlMapTest, MissingOrUnreadableListsGiveTheDefaultsButAnEmptyListStaysEmpty)
{
    struct Case { const char* name; const char* values; const char* expected; };
    const Case cases[] {
        { "only the OSC keys", "<VALUE name=\"oscEnabled\" val=\"1\"/><VALUE name=\"oscPort\" val=\"9000\"/>", defaultRows },
        { "mappings not XML", "<VALUE name=\"mappings\" val=\"not xml at all\"/>", defaultRows },
        { "saved empty list", "<VALUE name=\"mappings\"><ExternalControlMappings/></VALUE>", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeSettings (c.values);

        ExternalControlMap map;
        // Cleared first, so that default rows seen after load must come from load and not from the
        // constructor.
        map.clear();
        juce::String error;
        map.load (error);
        EXPECT_EQ (rows (map.getMappings()), c.expected);
        EXPECT_TRUE (error.isEmpty());
    }

    // The first save adds the list and keeps the OSC keys.
    writeSettings ("<VALUE name=\"oscEnabled\" val=\"1\"/><VALUE name=\"oscPort\" val=\"9000\"/>");
    ExternalControlMap map;
    juce::String error;
    map.save (error);
    EXPECT_TRUE (error.isEmpty());
    const auto settings = ExternalControlMap::openSettings();
    EXPECT_TRUE (settings->containsKey ("mappings"));
    EXPECT_TRUE (ExternalControlMap::readOscSettings().enabled);
    EXPECT_EQ (ExternalControlMap::readOscSettings().port, 9000);
}

TEST_F (ExternalControlMapTest, OscPortsAreLimitedWhenReadAndWritten)
{
    struct Case { const char* values; bool enabled; int port; };
    // Ports are clamped to 1..65535 and not swapped for the default: 0 and -5 become 1, and 70000
    // becomes 65535. The default 8000 appears when the key is absent, and a missing oscEnabled
    // reads as off.
    const Case cases[] {
        { "", false, 8000 },
        { "<VALUE name=\"oscEnabled\" val=\"1\"/><VALUE name=\"oscPort\" val=\"0\"/>", true, 1 },
        { "<VALUE name=\"oscPort\" val=\"70000\"/>", false, 65535 },
        { "<VALUE name=\"oscPort\" val=\"-5\"/>", false, 1 },
        { "<VALUE name=\"oscEnabled\" val=\"0\"/><VALUE name=\"oscPort\" val=\"9000\"/>", false, 9000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.values);
        writeSettings (c.values);
        const auto read = ExternalControlMap::readOscSettings();
        EXPECT_EQ (read.enabled, c.enabled);
        EXPECT_EQ (read.port, c.port);
    }

    settingsFile().deleteFile();
    EXPECT_EQ (ExternalControlMap::readOscSettings().port, 8000);

    ASSERT_TRUE (ExternalControlMap::writeOscSettings (true, 70000));
    // Read as stored text, because readOscSettings clamps on its own and would hide a port written
    // without a limit.
    EXPECT_EQ (ExternalControlMap::openSettings()->getValue ("oscPort"), "65535");
    ASSERT_TRUE (ExternalControlMap::writeOscSettings (false, 0));
    EXPECT_EQ (ExternalControlMap::openSettings()->getValue ("oscPort"), "1");
    EXPECT_FALSE (ExternalControlMap::readOscSettings().enabled);
}

TEST_F (ExternalControlMapTest, ASettingsFileThatCannotBeWrittenIsNamedInTheError)
{
    // A folder where the file should be: reading falls back to the defaults, writing fails.
    ASSERT_TRUE (settingsFile().createDirectory());

    ExternalControlMap map;
    map.clear();
    juce::String error;
    map.load (error);
    EXPECT_EQ (rows (map.getMappings()), defaultRows);
    // Only saving reports the problem; a load that finds no readable file leaves the error empty.
    EXPECT_TRUE (error.isEmpty());

    map.removeMappingsFor ("attack");
    map.save (error);
    EXPECT_EQ (error, "Couldn't save MIDI CC mappings to " + settingsFile().getFullPathName());
    // The failed save leaves the list in memory as edited: 11 default rows less the one for
    // attack.
    EXPECT_EQ (map.getMappings().size(), 10u);
}
