// The OSC Mapping window: the switch and port field against a real UDP server on 127.0.0.1, the
// status lines it shows, copying the address reference and saving it through the save hook.
#include "EditorFixture.h"

#include "control/OscCommands.h"
#include "editor/OscMappingDialog.h"
#include "osc/OscCodec.h"
#include "osc/OscTestDatagrams.h"
#include "ui/TextProbe.h"

using namespace orvo::test;

/** The window's controls, as a person would reach them. */
struct OscMappingContentAccess
{
    static juce::ToggleButton& toggle (OscMappingContent& c)   { return c.receiveToggle; }
    static juce::TextEditor& portField (OscMappingContent& c)  { return c.portEditor; }
    static juce::String status (OscMappingContent& c)          { return c.statusLabel.getText(); }
    static juce::String received (OscMappingContent& c)        { return c.lastReceivedLabel.getText(); }
    static juce::String problem (OscMappingContent& c)         { return c.lastProblemLabel.getText(); }
    static juce::String addressLine (OscMappingContent& c)     { return c.ipLabel.getText(); }
    static juce::TextButton& copyIp (OscMappingContent& c)     { return c.copyIpButton; }
    static juce::TextButton& copyList (OscMappingContent& c)   { return c.copyListButton; }
    static juce::TextButton& clear (OscMappingContent& c)      { return c.clearButton; }
    static juce::TextButton& save (OscMappingContent& c)       { return c.saveButton; }
    static juce::TableListBox& table (OscMappingContent& c)    { return c.table; }
    static juce::Label& statusLine (OscMappingContent& c)      { return c.statusLabel; }
    static juce::Label& problemLine (OscMappingContent& c)     { return c.lastProblemLabel; }
    static juce::Label& helpLine (OscMappingContent& c)        { return c.helpLabel; }
    /** The refresh's look at the buttons that show "Copied", at a given time of the millisecond
        counter: run by the test, so that a busy machine that delays the timer cannot make the
        test look too early. */
    static void restoreCopied (OscMappingContent& c, juce::uint32 nowMillis) { c.restoreCopiedButtons (nowMillis); }
    static bool refreshRuns (OscMappingContent& c)             { return c.isTimerRunning(); }
};

namespace osc_mapping_dialog_test
{
using Access = OscMappingContentAccess;
constexpr int oscMappingItem = 11; // the settings menu's "OSC Mapping..."
constexpr int waitMs = 10000;

ExternalControlMap::OscSettings savedOscSettings() { return ExternalControlMap::readOscSettings(); }

class OscMappingDialogTest : public EditorTest
{
protected:
    ~OscMappingDialogTest() override
    {
        editor.reset();
        ExternalControlMap::openSettings()->getFile().deleteFile();
    }

    /** Opens the window from the settings menu and returns its content. */
    OscMappingContent& open()
    {
        EditorAccess::chooseSetting (*editor, oscMappingItem, {});
        auto* window = editor->toolWindows().window (ToolWindowTracker::Kind::oscMapping).getComponent();
        auto* content = window != nullptr ? dynamic_cast<OscMappingContent*> (window->getContentComponent()) : nullptr;
        EXPECT_NE (content, nullptr);
        return *content;
    }

    /** Types into the emptied port field as the keyboard would, then presses Return. */
    static void typePort (OscMappingContent& content, const juce::String& typed)
    {
        auto& field = Access::portField (content);
        field.clear();
        field.insertTextAtCaret (typed);
        pressReturn (field);
    }

    /** The field hears Return through a message it posts to itself. */
    static void pressReturn (juce::TextEditor& field)
    {
        field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        runMessageLoopFor (50);
    }

    /** A click on a button, delivered by the message loop like a real one. */
    static void click (juce::Button& button)
    {
        int clicks = 0;
        const auto previous = button.onClick;
        button.onClick = [&] { ++clicks; if (previous) previous(); };
        button.triggerClick();
        runMessageLoopUntil ([&] { return clicks > 0; }, waitMs);
        button.onClick = previous;
    }

    RemoteControl& remote() { return processor().remoteControl; }
};

TEST_F (OscMappingDialogTest, OpensFromTheSettingsMenuOnceWithTheSettingsAndEveryAddress)
{
    auto& content = open();
    auto* window = editor->toolWindows().window (ToolWindowTracker::Kind::oscMapping).getComponent();
    EXPECT_EQ (window->getName(), "OSC Mapping");
    EXPECT_EQ (content.getWidth(), 900);
    EXPECT_EQ (content.getHeight(), 664);

    EXPECT_FALSE (Access::toggle (content).getToggleState());
    EXPECT_EQ (Access::portField (content).getText(), "8000");
    EXPECT_EQ (Access::status (content), "Status: Off");
    EXPECT_EQ (Access::received (content), "Nothing received yet");
    EXPECT_EQ (Access::problem (content), "");
    EXPECT_EQ (content.getNumRows(), (int) OscCommands::describeAll (processor()).size());
    EXPECT_GT (content.getNumRows(), 30);

    // A second request brings the same window forward.
    EXPECT_EQ (&open(), &content);
}

TEST_F (OscMappingDialogTest, ThePortFieldTakesFiveDigitsAndKeepsThePortInRange)
{
    auto& content = open();
    const auto settingsFile = ExternalControlMap::openSettings()->getFile();

    // Return in the untouched field neither writes the settings nor restarts anything.
    pressReturn (Access::portField (content));
    EXPECT_FALSE (settingsFile.existsAsFile());

    struct Case { const char* typed; const char* field; int port; };
    const Case cases[] {
        { "9000", "9000", 9000 },
        { "7a0b000x1", "65535", 65535 }, // letters refused, a sixth digit too: 70000
        { "99999", "65535", 65535 },
        { "", "65535", 65535 },          // nothing typed: the port stays
        { "0", "65535", 65535 },
        { "00000", "65535", 65535 },
        { "12", "12", 12 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        typePort (content, c.typed);
        EXPECT_EQ (Access::portField (content).getText(), c.field);
        EXPECT_EQ (remote().getPort(), c.port);
        EXPECT_EQ (savedOscSettings().port, c.port);
        EXPECT_FALSE (savedOscSettings().enabled);
        EXPECT_FALSE (remote().getServer().isListening());
        EXPECT_EQ (Access::status (content), "Status: Off");
    }
}

TEST_F (OscMappingDialogTest, SwitchedOnItListensAndShowsWhatArrives)
{
    OscCommands::attach (processor());
    auto& content = open();
    const int port = freePort();
    typePort (content, juce::String (port));
    click (Access::toggle (content));

    ASSERT_TRUE (remote().getServer().isListening());
    EXPECT_EQ (remote().getServer().getPort(), port);
    EXPECT_TRUE (savedOscSettings().enabled);
    EXPECT_EQ (savedOscSettings().port, port);
    EXPECT_EQ (Access::status (content), "Status: Listening on UDP port " + juce::String (port));

    // An unreadable datagram, then a message; the timer brings both to the lines.
    juce::DatagramSocket sender (false);
    const auto send = [&] (const juce::MemoryBlock& bytes) { sender.write ("127.0.0.1", port, bytes.getData(), (int) bytes.getSize()); };
    send (juce::MemoryBlock ("abc", 3));
    send (osc::makeMessage ("/orvo/play", {}));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return Access::received (content).startsWith ("Last received"); }, waitMs));
    EXPECT_EQ (Access::received (content), "Last received: /orvo/play    (1 messages, 1 unreadable)");
    EXPECT_EQ (Access::problem (content), "Last problem: OSC packet: too short");

    // A message that could not be applied names its own problem before the datagram's.
    send (osc::makeMessage ("/orvo/nothing", {}));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return Access::received (content).contains ("2 messages"); }, waitMs));
    EXPECT_EQ (Access::problem (content), "Last problem: No ORVO control at /orvo/nothing (see Settings > OSC Mapping...)");

    click (Access::clear (content));
    EXPECT_EQ (Access::received (content), "Nothing received yet");
    EXPECT_EQ (Access::problem (content), "");

    // Another port starts over with nothing received.
    send (osc::makeMessage ("/orvo/play", {}));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return Access::received (content).startsWith ("Last received"); }, waitMs));
    const int nextPort = freePort();
    typePort (content, juce::String (nextPort));
    EXPECT_EQ (remote().getServer().getPort(), nextPort);
    EXPECT_EQ (Access::received (content), "Nothing received yet");

    click (Access::toggle (content));
    EXPECT_FALSE (remote().getServer().isListening());
    EXPECT_FALSE (savedOscSettings().enabled);
    EXPECT_EQ (Access::status (content), "Status: Off");
}

TEST_F (OscMappingDialogTest, APortInUseShowsTheServersSentenceAndStaysSwitchedOn)
{
    juce::DatagramSocket holder (false);
    ASSERT_TRUE (holder.bindToPort (0, "127.0.0.1"));
    const int port = holder.getBoundPort();

    auto& content = open();
    typePort (content, juce::String (port));
    click (Access::toggle (content));

    EXPECT_FALSE (remote().getServer().isListening());
    EXPECT_EQ (Access::status (content),
               "Status: Port " + juce::String (port) + " is already in use by another program (or another copy of ORVO).");
    EXPECT_TRUE (Access::toggle (content).getToggleState());
    EXPECT_TRUE (savedOscSettings().enabled); // the next start of the application tries again
    EXPECT_EQ (savedOscSettings().port, port);

    // Once the port is free, switching off and on again listens.
    holder.shutdown();
    click (Access::toggle (content));
    click (Access::toggle (content));
    EXPECT_TRUE (remote().getServer().isListening());
    EXPECT_EQ (Access::status (content), "Status: Listening on UDP port " + juce::String (port));
}

TEST_F (OscMappingDialogTest, EveryCellShowsItsWholeTextOrHasItInItsTooltip)
{
    auto& content = open();
    auto& table = Access::table (content);
    const auto rows = OscCommands::describeAll (processor());
    ASSERT_EQ (table.getNumRows(), (int) rows.size());

    // The columns at the widths the window opens with: every address, argument and value text in
    // its cell, word for word; a description longer than a cell holds is whole in the tooltip.
    juce::StringArray faults;
    int inTooltips = 0;
    for (int row = 0; row < (int) rows.size(); ++row)
    {
        const juce::String texts[] { rows[(size_t) row].address, rows[(size_t) row].arguments, rows[(size_t) row].detail,
                                     rows[(size_t) row].description };
        for (int column = 1; column <= 4; ++column)
        {
            const auto& text = texts[column - 1];
            const int width = table.getHeader().getColumnWidth (column), height = table.getRowHeight();
            const auto fault = textprobe::faultOf (textprobe::glyphsOf (width, height, [&] (juce::Graphics& g)
            {
                content.paintCell (g, row, column, width, height, false);
            }), text);
            const auto tooltip = content.getCellTooltip (row, column);

            if (fault.isNotEmpty() && column < 4)
                faults.add (text + ": " + fault);
            if (tooltip != (fault.isEmpty() ? juce::String() : text))
                faults.add (text + ": the tooltip reads \"" + tooltip + "\"");
            inTooltips += column == 4 && fault.isNotEmpty() ? 1 : 0;
        }
    }
    EXPECT_TRUE (faults.isEmpty()) << faults.joinIntoString ("\n");
    EXPECT_GT (inTooltips, 0) << "the longest descriptions need their tooltips";
}

TEST_F (OscMappingDialogTest, LongStatusAndProblemSentencesReadWhole)
{
    juce::DatagramSocket holder (false);
    ASSERT_TRUE (holder.bindToPort (0, "127.0.0.1"));
    auto& content = open();
    typePort (content, juce::String (holder.getBoundPort()));
    click (Access::toggle (content));
    ASSERT_TRUE (Access::status (content).contains ("is already in use"));

    remote().setLastProblem ("/orvo/keyscale was ignored: the Key/Scale Arrangement is running and owns the key and scale "
                             "(switch its Schedule off to set them by hand)");
    content.refreshStatus();

    for (auto* line : { &Access::statusLine (content), &Access::problemLine (content), &Access::helpLine (content) })
        EXPECT_EQ (textprobe::faultOf (textprobe::glyphsOf (content), line->getText()), juce::String()) << line->getText();
}

TEST (OscMappingStatusTexts, SayWhatTheServerDoesAndReceived)
{
    using Facts = OscMappingContent::ServerFacts;
    const auto facts = [] (bool enabled, bool listening, size_t cached, std::int64_t bytes, size_t running, const char* error)
    {
        Facts f;
        f.enabled = enabled;
        f.listening = listening;
        f.port = 9000;
        f.cachedTemplates = cached;
        f.cachedBytes = bytes;
        f.preloadsRunning = running;
        f.listenError = error;
        return f;
    };
    constexpr std::int64_t mb = 1024 * 1024;

    const std::pair<Facts, const char*> statuses[] {
        { facts (false, false, 0, 0, 0, "Port 9000 is taken"), "Off" },
        { facts (true, true, 0, 0, 0, ""), "Listening on UDP port 9000" },
        { facts (true, true, 2, 1536 * mb, 1, ""),
          "Listening on UDP port 9000  -  preloaded: 2 templates (1536 MB)  -  loading 1 more" },
        { facts (true, true, 1, 700 * mb + mb / 2, 0, ""), "Listening on UDP port 9000  -  preloaded: 1 template (701 MB)" },
        { facts (true, true, 0, 0, 1, ""), "Listening on UDP port 9000  -  preloaded: 0 templates (0 MB)  -  loading 1 more" },
        { facts (true, false, 0, 0, 0, "The port must be between 1 and 65535."), "The port must be between 1 and 65535." },
        { facts (true, false, 0, 0, 0, ""), "Not listening" },
    };
    for (const auto& [f, expected] : statuses)
        EXPECT_EQ (OscMappingContent::statusText (f), expected);

    EXPECT_EQ (OscMappingContent::addressText ({}), "This computer's IP address: not connected to a network");
    EXPECT_EQ (OscMappingContent::addressText ({ "192.168.1.20" }), "This computer's IP address: 192.168.1.20");
    EXPECT_EQ (OscMappingContent::addressText ({ "192.168.1.20", "10.0.0.5" }),
               "This computer's IP address: 192.168.1.20  or  10.0.0.5   (use the one on the same network as the game)");

    const auto stats = [] (juce::int64 messages, juce::int64 unreadable)
    {
        OscServer::Stats s;
        s.messagesReceived = messages;
        s.unreadablePackets = unreadable;
        s.lastMessageText = "/orvo/state \"Battle\"";
        s.lastErrorText = "OSC packet: too short";
        return s;
    };
    EXPECT_EQ (OscMappingContent::lastReceivedText (stats (5, 2)), "Last received: /orvo/state \"Battle\"    (5 messages, 2 unreadable)");
    EXPECT_EQ (OscMappingContent::lastReceivedText (stats (5, 0)), "Last received: /orvo/state \"Battle\"    (5 messages)");
    EXPECT_EQ (OscMappingContent::lastReceivedText (stats (0, 2)), "Nothing received yet");

    EXPECT_EQ (OscMappingContent::problemText ("No state named x", stats (0, 2)), "No state named x");
    EXPECT_EQ (OscMappingContent::problemText ({}, stats (0, 2)), "OSC packet: too short");
    EXPECT_EQ (OscMappingContent::problemText ({}, stats (3, 0)), ""); // an old error without an unreadable datagram
}

TEST_F (OscMappingDialogTest, CopyPutsTheReferenceOrTheAddressOnTheClipboard)
{
    auto& content = open();
    typePort (content, "9100");

    juce::SystemClipboard::copyTextToClipboard ("before");
    click (Access::copyList (content));
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), OscCommands::describeAsText (processor(), 9100));
    EXPECT_EQ (Access::copyList (content).getButtonText(), "Copied");

    // The refresh gives the text back once it has shown long enough (1.5 s).
    EXPECT_TRUE (Access::refreshRuns (content));
    Access::restoreCopied (content, juce::Time::getMillisecondCounter() + 1500);
    EXPECT_EQ (Access::copyList (content).getButtonText(), "Copy list");

    const auto addresses = OscCommands::localIpAddresses();
    EXPECT_EQ (Access::addressLine (content), OscMappingContent::addressText (addresses));
    EXPECT_EQ (Access::copyIp (content).isEnabled(), ! addresses.isEmpty());

    if (! addresses.isEmpty())
    {
        click (Access::copyIp (content));
        EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), addresses[0]);
        EXPECT_EQ (Access::copyIp (content).getButtonText(), "Copied");
    }
}

TEST_F (OscMappingDialogTest, SaveWritesTheReferenceWhereTheUserChooses)
{
    TemporaryFolder folder;
    auto& content = open();
    typePort (content, "9200"); // configured, not listening: the file names it all the same

    const auto answer = [this] (const juce::File& file)
    {
        const auto chosen = prompts.files.back().chosen;
        chosen (file);
    };

    const auto target = folder.getChildFile ("ORVO OSC addresses.txt");
    writeText (target, "old text that is longer than nothing");

    click (Access::save (content));
    ASSERT_EQ (prompts.files.size(), 1u);
    answer ({}); // cancelled
    EXPECT_EQ (target.loadFileAsString(), "old text that is longer than nothing");

    // The test's HOME has no Desktop: the list is proposed in the nearest folder there is, and
    // saving it where proposed works.
    click (Access::save (content));
    const auto proposed = prompts.files.back().startFolder;
    EXPECT_EQ (proposed, temporaryHome().getChildFile ("ORVO OSC addresses.txt"));
    answer (proposed);
    EXPECT_TRUE (prompts.warnings().empty()) << prompts.warnings()[0].message;
    EXPECT_TRUE (proposed.deleteFile());

    click (Access::save (content));
    answer (target);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    const auto expected = OscCommands::describeAsText (processor(), 9200).replace ("\n", "\r\n");
    EXPECT_EQ (bytes.toString(), expected);
    EXPECT_NE ((unsigned char) bytes[0], 0xef); // no byte-order mark
    EXPECT_TRUE (expected.contains (", port 9200. "));

    // A file that cannot be written is reported with the writer's sentence, and the folder in
    // the way stays as it was.
    const auto blocked = folder.getChildFile ("blocked.txt");
    ASSERT_TRUE (blocked.createDirectory());
    click (Access::save (content));
    answer (blocked);
    const auto problems = prompts.warnings();
    ASSERT_EQ (problems.size(), 1u);
    EXPECT_EQ (problems[0].title, "Couldn't save the address list");
    EXPECT_TRUE (problems[0].message.startsWith ("The OSC address list could not be saved as \"" + blocked.getFullPathName() + "\"")) << problems[0].message;
    EXPECT_TRUE (blocked.isDirectory());

    // A window closed while its dialog was open writes nothing.
    click (Access::save (content));
    const auto later = folder.getChildFile ("later.txt");
    delete editor->toolWindows().window (ToolWindowTracker::Kind::oscMapping).getComponent();
    answer (later);
    EXPECT_FALSE (later.exists());
}
} // namespace osc_mapping_dialog_test
