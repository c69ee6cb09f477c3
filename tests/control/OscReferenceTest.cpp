/*
 * Checks the OSC address list, from the entries built out of a processor to the text shown and
 * saved for a user. A fixture supplies a processor with a chosen number of parts, `describeAll`
 * turns it into entries, and the tests compare addresses, argument kinds, details and descriptions
 * with fixed texts. One test feeds the entries back: it builds arguments from an entry's own
 * wording and sends them through `apply`, so the list and the dispatcher cannot drift apart. The
 * later tests cover the text form, its saving to disk with success and failure, and the choice of
 * IP addresses offered to the sender.
 */
#include "control/OscCommands.h"
#include "processor/ParamIDs.h"
#include "processor/ProcessorHarness.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

using orvo::test::ProcessorHarness;
using orvo::test::TemporaryFolder;

namespace
{
/** An offline processor whose live template has `parts` parts, the first one selected. */
struct ProcessorWithParts
{
    // With `parts` = 0 the loop adds nothing and index 0 is still requested, so the fixture also
    // covers a template without parts.
    explicit ProcessorWithParts (int parts)
    {
        for (int n = 0; n < parts; ++n)
            harness->generativeEngine.addPart();

        harness->parameterMirror.selectGenerativePartAndLoad (0);
    }

    const OrvoSamplerAudioProcessor& processor() { return *harness; }

    ProcessorHarness harness;
};

// Searches by exact address and returns a reference into `entries`, so the vector must outlive the
// result. A missing address throws, which ends the test with the address in the message instead of
// comparing against a blank entry.
const OscCommands::Info& entryAt (const std::vector<OscCommands::Info>& entries, const juce::String& address)
{
    for (const auto& entry : entries)
        if (entry.address == address)
            return entry;

    throw std::runtime_error (("no entry " + address).toStdString());
}

juce::StringArray linesOf (const juce::String& text)
{
    // Empty lines stay in the result as empty strings, so indexes match the line numbers of the
    // text. A newline at the very end therefore yields one extra empty entry.
    juce::StringArray lines;
    lines.addTokens (text, "\n", {});
    return lines;
}

// Fills the fields directly, with no check that they agree: `type` is the OSC type tag, and the
// caller passes `text` for 's' and `number` for 'i' and 'f'.
osc::Arg argument (char type, double number, const juce::String& text = {})
{
    osc::Arg arg;
    arg.type = type;
    arg.number = number;
    arg.text = text;
    return arg;
}

/** Arguments a sender would write after reading an entry: the first choice by its name, a bool, a
    number, or a name for the commands that take one. */
std::vector<osc::Arg> argumentsFor (const OscCommands::Info& entry)
{
    // The order of the checks matters. "int or string" has to be caught before the last line,
    // whose test for a leading "int" would match it too and send the number 1 instead of a name.
    const auto& kinds = entry.arguments;

    // The prefix also matches "none, or bool", so /orvo/play is sent without an argument.
    if (kinds.startsWith ("none"))
        return {};

    if (kinds == "bool")
        return { argument ('T', 1.0) };

    // Cuts the first name out of the detail: "0-11, or a name: C, C#, D, ..." leaves "C, C#, D,
    // ..." after the first step and "C" after the second. The wording "a name: " and the ", "
    // separator in the detail are thus part of what this helper relies on.
    if (kinds == "int or string")
        return { argument ('s', 0.0, entry.detail.fromFirstOccurrenceOf ("a name: ", false, false).upToFirstOccurrenceOf (", ", false, false)) };

    if (kinds.startsWith ("two:"))
        return { argument ('s', 0.0, "D"), argument ('s', 0.0, "Dorian") };

    // A made-up name. Commands that look it up may refuse it, which the dispatcher test allows for
    // state and template addresses.
    if (kinds.startsWith ("string"))
        return { argument ('s', 0.0, "Nowhere") };

    // Kinds with a unit, such as "float (dB)", end up here as 'f'. The value is 1 whatever the
    // range, so tempo gets 1 although its range is 20 to 300 BPM, and the dispatcher test still
    // expects no problem to be reported.
    return { argument (kinds.startsWith ("int") ? 'i' : 'f', 1.0) };
}
} // namespace

TEST (OscReference, ListsEveryAddressOnceWithPartsAsAPattern)
{
    // The same checks run without parts and with four, because part controls are listed once as a
    // pattern and the number of parts must not change the list's length.
    for (int parts : { 0, 4 })
    {
        ProcessorWithParts fixture (parts);
        const auto entries = OscCommands::describeAll (fixture.processor());
        // An ASSERT, since the fixed indexes below go up to 112 and would read past the end of a
        // shorter list. Adding or removing a control means changing this number, the indexes after
        // it and the line count in the saved file test.
        ASSERT_EQ (entries.size(), 113u) << parts << " parts";

        std::set<juce::String> addresses;
        for (const auto& entry : entries)
        {
            // `insert` reports false in `second` when the address is already in the set, which is
            // how a duplicate shows up.
            EXPECT_TRUE (addresses.insert (entry.address).second) << entry.address;
            // "?" is the kind `describeParam` gives for a parameter id it cannot find, so this
            // catches a row whose id no longer exists.
            EXPECT_NE (entry.arguments, "?") << entry.address;
            EXPECT_TRUE (entry.description.isNotEmpty()) << entry.address;
            // A digit in a part address would mean that a real part number was written out where
            // the pattern {n} belongs.
            EXPECT_FALSE (entry.address.containsAnyOf ("0123456789") && entry.address.startsWith ("/orvo/part/")) << entry.address;
        }

        // These nine commands take indexes 0 to 8, which is why the first parameter row, tempo, is
        // expected at index 9 below.
        const char* const fixedOrder[] { "/orvo/play", "/orvo/play_from", "/orvo/stop", "/orvo/state", "/orvo/keyscale",
                                         "/orvo/template/load", "/orvo/template/preload", "/orvo/template/unload",
                                         "/orvo/template/unload_all" };
        for (size_t i = 0; i < std::size (fixedOrder); ++i)
            EXPECT_EQ (entries[i].address, fixedOrder[i]);

        EXPECT_EQ (entries[9].address, "/orvo/tempo");
        EXPECT_EQ (entries[16].address, "/orvo/master/reverb/on");
        EXPECT_EQ (entries[38].address, "/orvo/part/{n}/mute");
        EXPECT_EQ (entries[39].address, "/orvo/part/{n}/solo");
        EXPECT_EQ (entries[40].address, "/orvo/part/{n}/volume");
        EXPECT_EQ (entries[112].address, "/orvo/part/{n}/automation/pan");

        // Without parts the part patterns still describe the first part's addresses.
        const auto range = "true / false  (n = 1 to " + juce::String (juce::jmax (1, parts)) + ")";
        // With no parts the detail ends in "(n = 1 to 1)", with four in "(n = 1 to 4)". Two spaces
        // stand before the bracket.
        EXPECT_EQ (entries[38].detail, range);
        EXPECT_EQ (entries[39].detail, range);
    }
}

TEST (OscReference, ArgumentsAndDetailsComeFromTheParameters)
{
    struct Case
    {
        const char* address;
        const char* arguments;
        const char* detail;
    };

    // The rows also pin how choices are shortened: key has 12 and meter has 7, so six names are
    // followed by "...", while the three note lengths are written out in full. The last row shows
    // that a command without arguments has an empty detail.
    const Case cases[] {
        { "/orvo/tempo", "float (BPM)", "20 to 300 BPM" },
        { "/orvo/key", "int or string", "0-11, or a name: C, C#, D, D#, E, F, ..." },
        { "/orvo/meter", "int or string", "0-6, or a name: 2/4, 3/4, 4/4, 5/8, 6/8, 7/8, ..." },
        { "/orvo/metronome/on", "bool", "true / false" },
        { "/orvo/master/reverb/freeze", "bool", "true / false" },
        { "/orvo/master/delay/time", "float (ms)", "12 to 2000 ms" },
        { "/orvo/part/{n}/volume", "float (dB)", "-100 to 12 dB" },
        { "/orvo/part/{n}/pan", "float", "-1 to 1" },
        { "/orvo/part/{n}/envelope/attack", "float (s)", "0 to 5 s" },
        { "/orvo/part/{n}/pitch/low", "int", "0 to 127" },
        { "/orvo/part/{n}/midi/octave", "int", "-4 to 4" },
        { "/orvo/part/{n}/run/notelength", "int or string", "0-2, or a name: Quarter, 8th, 16th" },
        { "/orvo/part/{n}/lookahead/watch", "int", "a part number, 1 to 4" },
        { "/orvo/part/{n}/pause/target", "int", "0 = none, or a part number 1 to 4" },
        { "/orvo/part/{n}/reverb/on", "bool", "true / false" },
        { "/orvo/part/{n}/chorus/rate", "float (Hz)", "0.05 to 20 Hz" },
        { "/orvo/stop", "none", "" },
    };

    // Four parts, because the details of lookahead/watch and pause/target name the highest part
    // number.
    ProcessorWithParts fixture (4);
    const auto entries = OscCommands::describeAll (fixture.processor());

    for (const auto& c : cases)
    {
        const auto& entry = entryAt (entries, c.address);
        EXPECT_EQ (entry.arguments, c.arguments) << c.address;
        EXPECT_EQ (entry.detail, c.detail) << c.address;
    }

    EXPECT_EQ (entryAt (entries, "/orvo/key").description,
               "Key (flats work: Db Eb Gb Ab Bb). Ignored while a Key/Scale Arrangement is running");
    EXPECT_EQ (entryAt (entries, "/orvo/tempo").description, "Tempo");
    EXPECT_EQ (entryAt (entries, "/orvo/template/preload").description,
               "Decode a template's instruments ahead of time, without changing what is playing or shown. Harmless if "
               "it is already preloaded or loaded. Keeps at most 8 templates (about 3 GB of audio); the least recently "
               "used goes first. ORVO answers the sender on UDP port 8001: /orvo/template/progress (the name, then 0 "
               "to 1) while it decodes, and /orvo/template/ready (the name) when it is done.");
    // Just the end is compared, so the earlier sentences of this description can change without
    // breaking the test.
    EXPECT_TRUE (entryAt (entries, "/orvo/template/load").description.endsWith (
        "like /orvo/play_from sent at the same moment. ORVO answers the sender on UDP port 8001: /orvo/template/progress "
        "(the name, then 0 to 1) and /orvo/template/ready (the name) once it is loaded."));

    // A row whose parameter left the tree is still listed, as unknown.
    const auto unknown = OscCommands::describeParam (fixture.processor(), "noSuchParameter", "dB", false, 4);
    EXPECT_EQ (unknown.arguments, "?");
    EXPECT_EQ (unknown.detail, "");
}

TEST (OscReference, RangeBoundsAreWrittenShort)
{
    // The rows ask for two decimals on small values (0.7071 gives 0.71) and one on larger ones
    // (12.75 gives 12.8, 1234.56 gives 1234.6). Trailing zeros go, and so does the point when
    // nothing follows it: 9.999 rounds to 10 and 0.001 to 0.
    const std::pair<float, const char*> cases[] {
        { 20.0f, "20" },    { -100.0f, "-100" }, { 0.0f, "0" },       { 20000.0f, "20000" }, { 0.05f, "0.05" },
        { 0.5f, "0.5" },    { 0.7071f, "0.71" }, { 12.5f, "12.5" },   { 12.75f, "12.8" },    { 0.001f, "0" },
        { -0.25f, "-0.25" }, { 9.999f, "10" },   { 1234.56f, "1234.6" },
    };

    for (const auto& [value, expected] : cases)
        EXPECT_EQ (OscCommands::formatNumber (value), expected) << value;
}

TEST (OscReference, EveryDescribedAddressReachesTheDispatcher)
{
    ProcessorWithParts fixture (3);
    auto& processor = *fixture.harness;

    // Part 1 is selected and shown by the parameters; part 2 is written through the row setters.
    for (const juce::String partNumber : { "1", "2" })
    {
        // The list is built anew for each part number, before that round's commands run. The
        // commands share one processor, so what an earlier one changed is still in place for the
        // later ones.
        for (const auto& entry : OscCommands::describeAll (processor))
        {
            // Addresses without {n} pass through unchanged and are therefore sent in both rounds.
            const auto address = entry.address.replace ("{n}", partNumber);
            // Planting a problem first makes the empty text expected below meaningful: `apply` has
            // to clear it, not merely add no new one.
            processor.remoteControl.setLastProblem ("earlier problem");
            OscCommands::apply (processor, { address, argumentsFor (entry), {} });

            // The fixed commands may refuse the made-up state and template names; the controls
            // must take exactly what the reference says they take.
            if (entry.address.startsWith ("/orvo/state") || entry.address.startsWith ("/orvo/template/"))
                EXPECT_FALSE (processor.remoteControl.getLastProblem().startsWith ("No ORVO control")) << address << ": " << processor.remoteControl.getLastProblem();
            else
                EXPECT_EQ (processor.remoteControl.getLastProblem(), "") << address;
        }
    }
}

TEST (OscTextReference, HeaderThenTwoLinesPerEntry)
{
    ProcessorWithParts fixture (2);
    // Taken from the same processor as the text, so the number of entries can be used to work out
    // the number of lines.
    const auto entries = OscCommands::describeAll (fixture.processor());
    const auto text = OscCommands::describeAsText (fixture.processor(), 8000, { "192.168.1.20", "10.0.0.5" });

    ASSERT_TRUE (text.endsWith ("\n"));
    EXPECT_FALSE (text.endsWith ("\n\n"));
    EXPECT_FALSE (text.containsChar ('\r'));

    // Drops the final newline, which would otherwise count as one more, empty line.
    const auto lines = linesOf (text.dropLastCharacters (1));
    ASSERT_EQ (lines.size(), 8 + 2 * (int) entries.size());

    EXPECT_EQ (lines[0], "ORVO OSC control");
    EXPECT_EQ (lines[1], "Send OSC 1.0 over UDP to this computer, IP address 192.168.1.20 or 10.0.0.5, port 8000. "
                         "Messages and bundles both work.");
    EXPECT_EQ (lines[2], "Arguments: Float, Int32, Bool (true/false) and String, as Unreal Engine's OSC plugin sends them.");
    EXPECT_EQ (lines[6], "knobs show while Master FX Mode is on.");
    EXPECT_EQ (lines[7], "");

    // An entry without detail has no brackets.
    EXPECT_EQ (lines[8], "/orvo/play   none, or bool   [no argument starts; true starts, false stops]");
    EXPECT_EQ (lines[9], "    Start ORVO (the same as its ORVO button), from measure 1. Does nothing if it is already playing");
    EXPECT_EQ (lines[12], "/orvo/stop   none");
    EXPECT_EQ (lines[13], "    Stop ORVO; notes already sounding fade out");
    EXPECT_EQ (lines[26], "/orvo/tempo   float (BPM)   [20 to 300 BPM]");
    EXPECT_EQ (lines[lines.size() - 2], "/orvo/part/{n}/automation/pan   float   [0 to 1]");
    EXPECT_EQ (lines[lines.size() - 1], "    Chance the Pan lane plays");

    // An empty address list must still give a readable sentence, with a placeholder where the
    // addresses would stand.
    const auto offline = linesOf (OscCommands::describeAsText (fixture.processor(), 9000, {}));
    EXPECT_EQ (offline[1], "Send OSC 1.0 over UDP to this computer, IP address (no network found), port 9000. "
                           "Messages and bundles both work.");
}

TEST (OscTextReference, SavedFileHasCrLfLinesAndNoByteOrderMark)
{
    ProcessorWithParts fixture (1);
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("ORVO OSC addresses.txt");
    // The old content is 2000 lines of 27 characters, 54000 in total. If saving wrote over the
    // start without shortening the file, its tail would remain and the check for "older" would
    // find it.
    file.replaceWithText (juce::String::repeatedString ("an older, much longer list\n", 2000));

    const auto result = OscCommands::saveTextReference (fixture.processor(), 8000, file);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    // Compares raw bytes, because reading the file as text could hide a byte-order mark or a wrong
    // line ending.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    ASSERT_GT (bytes.getSize(), 4u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), 4), "ORVO");  // no byte-order mark
    const auto saved = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());

    EXPECT_TRUE (saved.startsWith ("ORVO OSC control\r\nSend OSC 1.0 over UDP"));
    EXPECT_FALSE (saved.contains ("older"));
    // Apart from the line endings the file must equal the text form. Both calls leave the IP
    // address list to the default.
    EXPECT_EQ (saved.replace ("\r\n", "\n"), OscCommands::describeAsText (fixture.processor(), 8000));
    // With the pairs removed, no single carriage return or line feed may remain.
    EXPECT_FALSE (saved.replace ("\r\n", "").containsAnyOf ("\r\n"));
    // Each removed pair shortens the text by two characters. There are 8 + 226 = 234 lines, the
    // last one ended as well, so the difference must be 468.
    EXPECT_EQ (saved.length() - saved.replace ("\r\n", "").length(), 2 * (8 + 2 * 113));

    // Only the file itself is left: the temporary copy was renamed over it.
    EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (OscTextReference, AFileThatCannotBeWrittenIsNamedInTheFailure)
{
    ProcessorWithParts fixture (1);
    TemporaryFolder folder;

    // A file where the folder should be stops any writer, the superuser's included.
    const auto notAFolder = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (notAFolder.replaceWithText ("not a folder"));
    // The second obstacle is a folder that already has the target's own name. The file inside
    // keeps it from being empty, so a file cannot simply be renamed over it.
    const auto existingFolder = folder.getChildFile ("ORVO OSC addresses.txt");
    ASSERT_TRUE (existingFolder.createDirectory());
    ASSERT_TRUE (existingFolder.getChildFile ("keep.txt").replaceWithText ("kept"));

    for (const auto& target : { notAFolder.getChildFile ("ORVO OSC addresses.txt"), existingFolder })
    {
        const auto result = OscCommands::saveTextReference (fixture.processor(), 8000, target);
        ASSERT_TRUE (result.failed()) << target.getFullPathName();
        // The message must give the full path in quotes, then a colon and a reason. The reason's
        // wording is left open, apart from the full stop at the end.
        EXPECT_TRUE (result.getErrorMessage().startsWith ("The OSC address list could not be saved as \"" + target.getFullPathName() + "\": "))
            << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().endsWith (".")) << result.getErrorMessage();
    }

    // A failed save must leave what was there untouched. The count does not descend into folders,
    // so keep.txt is not included, and a leftover temporary copy would raise it to three.
    EXPECT_EQ (notAFolder.loadFileAsString(), "not a folder");
    EXPECT_TRUE (existingFolder.isDirectory());
    EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

TEST (OscLocalAddresses, KeepsReachableIpv4AddressesOnceInTheSystemsOrder)
{
    struct Case
    {
        std::vector<juce::String> interfaces;
        juce::StringArray expected;
    };

    const Case cases[] {
        { { "127.0.0.1", "169.254.3.4", "192.168.1.20", "fe80::1", "192.168.1.20" }, { "192.168.1.20" } },
        { { "192.168.1.20", "10.0.0.5" }, { "192.168.1.20", "10.0.0.5" } },
        { { "0.0.0.0", "255.255.255.255", "127.5.5.5", "::1", "169.254.0.1" }, {} },
        { { "10.0.0.5", "172.16.0.2", "10.0.0.5", "169.255.0.1" }, { "10.0.0.5", "172.16.0.2", "169.255.0.1" } },
        { {}, {} },
    };

    for (const auto& c : cases)
    {
        juce::Array<juce::IPAddress> list;
        for (const auto& text : c.interfaces)
            list.add (juce::IPAddress (text));

        EXPECT_EQ (OscCommands::usableIpAddresses (list), c.expected) << juce::StringArray (c.interfaces.data(), (int) c.interfaces.size()).joinIntoString (" ");
    }

    // This computer's own list passes the same filter: dotted quads, each once.
    const auto own = OscCommands::localIpAddresses();
    std::set<juce::String> seen;

    for (const auto& address : own)
    {
        juce::StringArray parts;
        parts.addTokens (address, ".", {});
        ASSERT_EQ (parts.size(), 4) << address;

        for (const auto& part : parts)
        {
            // `containsOnly` is true for an empty string, hence the separate check that the part
            // has content.
            EXPECT_TRUE (part.containsOnly ("0123456789") && part.isNotEmpty() && part.getIntValue() <= 255) << address;
            // Writing the number back out catches leading zeros: "010" would come back as "10".
            EXPECT_EQ (juce::String (part.getIntValue()), part) << address;
        }

        EXPECT_FALSE (address.startsWith ("127.") || address.startsWith ("169.254.") || address == "0.0.0.0") << address;
        EXPECT_TRUE (seen.insert (address).second) << address;
    }
}
