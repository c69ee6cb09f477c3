// The "OSC Mapping" window: the OSC switch and port, this computer's addresses, what the listener
// received, and the address reference with its copy and save buttons.
#include "editor/OscMappingDialog.h"
#include "editor/EditorPrompts.h"

#include "base/AppFolders.h"
#include "editor/ToolWindowTracker.h"
#include "editor/menus/HeaderMenus.h"
#include "processor/OrvoSamplerAudioProcessor.h"
#include "ui/ModelessToolWindow.h"
#include "ui/WrappedText.h"

#include <cmath>

namespace
{
// Also passed to the window's launch options in showOscMappingDialog, so the frame and the content
// it holds share one colour.
const juce::Colour windowBackground { 0xff1a1a1a };
const juce::Colour lightGrey { 0xffd3d3d3 };
const juce::Colour problemOrange { 0xffffb347 };
const juce::Colour addressBlue { 0xff7fb8ff };

constexpr int refreshIntervalMs = 500;
// Checked on the refresh tick, so "Copied" stays for at least 1500 ms and up to about one 500 ms
// interval longer.
constexpr int copiedShownMs = 1500;

const char* const helpText =
    "Send OSC 1.0 over UDP to this computer. In Unreal Engine: enable the OSC plugin, make an OSC Client aimed at this "
    "computer's IP address and the port above, then Send OSC Message to an address below. Messages and bundles both "
    "work; Float, Int32, Bool and String arguments are all understood; values are in real units; part numbers start "
    "at 1; patterns such as /orvo/part/*/mute reach every part.";

namespace Column
{
// The ids start at 1 because the JUCE table header does not accept 0 as a column id.
enum : int { address = 1, arguments, detail, description };
}

// A cell holds three lines: each argument and value text shows whole at its column's first
// width, and a description longer than that shows whole in the cell's tooltip.
constexpr float cellFontHeight = 13.0f;
constexpr int cellLines = 3;
// cellMargins is the total taken off a column's width, the 8 px indent included, which leaves 4 px
// free at the right edge.
constexpr int cellIndent = 8, cellMargins = 12;

// Painting and the tooltip's line count both take their font from here; with different fonts they
// would wrap differently and the tooltip would misjudge what is cut off.
juce::Font cellFont (int columnId)
{
    return juce::Font (columnId == Column::address ? juce::Font::getDefaultMonospacedFontName() : juce::Font::getDefaultSansSerifFontName(),
                       cellFontHeight, juce::Font::plain);
}

// A minimum scale of 1 stops the label from squeezing long text horizontally, so its letters keep
// their normal width.
void setUpLine (juce::Label& label, juce::Colour colour)
{
    label.setColour (juce::Label::textColourId, colour);
    label.setMinimumHorizontalScale (1.0f);
}
} // namespace

//==============================================================================
OscMappingContent::OscMappingContent (OrvoSamplerAudioProcessor& p, EditorPrompts& editorPrompts) : processor (p), prompts (editorPrompts)
{
    auto& remote = processor.remoteControl;

    // Set before onClick exists and without a notification, so showing the current state applies
    // no settings.
    receiveToggle.setToggleState (remote.isEnabled(), juce::dontSendNotification);
    receiveToggle.onClick = [this] { applySettings(); };

    // Five digits still allow values up to 99999; applySettings brings those above 65535 back into
    // range.
    portEditor.setInputRestrictions (5, "0123456789");
    portEditor.setText (juce::String (remote.getPort()), juce::dontSendNotification);
    portEditor.onReturnKey = [this] { applySettings(); };
    // Leaving the field after Return applies a second time; applySettings then finds nothing
    // changed and returns early.
    portEditor.onFocusLost = [this] { applySettings(); };

    setUpLine (ipLabel, juce::Colours::white);
    copyIpButton.setTooltip ("Copy this computer's IP address, to paste into the game's OSC client.");
    copyIpButton.onClick = [this] { copyAddress(); };

    setUpLine (statusLabel, juce::Colours::white);
    statusLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    // A port already in use or templates being preloaded need a second line beside the port
    // field; two lines of the bold type fill the row exactly.
    statusLabel.setBorderSize ({ 0, 5, 0, 5 });
    setUpLine (lastReceivedLabel, lightGrey);
    setUpLine (lastProblemLabel, problemOrange);
    lastProblemLabel.setJustificationType (juce::Justification::topLeft);
    setUpLine (helpLabel, lightGrey);
    // Three lines hold the whole help text only below the labels' usual size.
    helpLabel.setFont (juce::Font (13.0f));
    helpLabel.setJustificationType (juce::Justification::topLeft);
    helpLabel.setText (helpText, juce::dontSendNotification);

    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff222222));
    // Three lines of 13 px plus 8 px of spare height give rows of 47 px.
    table.setRowHeight (cellLines * (int) cellFontHeight + 8);

    copyListButton.onClick = [this] { copyReference(); };
    clearButton.setTooltip ("Forget the last message received, the counts and the last problem.");
    clearButton.onClick = [this] { clearReceived(); };
    saveButton.onClick = [this] { saveReference(); };

    for (auto* child : std::initializer_list<juce::Component*> { &receiveToggle, &portLabel, &portEditor, &ipLabel,
                                                                 &copyIpButton, &statusLabel, &lastReceivedLabel,
                                                                 &lastProblemLabel, &helpLabel, &table, &copyListButton,
                                                                 &clearButton, &saveButton })
        addAndMakeVisible (child);

    // The starting widths add up to 840 px (190 + 110 + 240 + 300). At the window's 900 px the
    // table is 872 px wide, so 32 px are left for the scroll bar.
    auto& header = table.getHeader();
    const auto flags = juce::TableHeaderComponent::defaultFlags;
    header.addColumn ("Address", Column::address, 190, 120, 400, flags);
    header.addColumn ("Send", Column::arguments, 110, 80, 300, flags);
    header.addColumn ("Values", Column::detail, 240, 100, 600, flags);
    header.addColumn ("What it does", Column::description, 300, 150, 900, flags);

    // Filled once, before the table gets its model, so the first row count it asks for is the real
    // one. The timer refreshes the status lines but leaves these rows as they are.
    rows = OscCommands::describeAll (processor);
    table.setModel (this);
    table.updateContent();

    // Fills the lines now; otherwise they would stay blank until the first timer tick, 500 ms
    // later.
    refreshStatus();
    startTimer (refreshIntervalMs);
}

OscMappingContent::~OscMappingContent()
{
    stopTimer();
    // The focus leaves the port field while the members go, when nothing may be applied any more.
    portEditor.onFocusLost = nullptr;
    // This object is the table's model while the table is one of its parts, so the link is cut
    // before either starts to go.
    table.setModel (nullptr);
}

//==============================================================================
void OscMappingContent::paint (juce::Graphics& g)
{
    g.fillAll (windowBackground);
}

void OscMappingContent::resized()
{
    // Each strip is cut off what the previous ones left, so the order of the calls is the layout.
    // At 900 x 664 the margins leave 636 px of height; 170 go to the rows above the table and 38
    // to the buttons and their gap, which leaves the table 428.
    auto area = getLocalBounds().reduced (14);

    auto top = area.removeFromTop (28);
    receiveToggle.setBounds (top.removeFromLeft (210));
    top.removeFromLeft (16);
    portLabel.setBounds (top.removeFromLeft (64));
    portEditor.setBounds (top.removeFromLeft (70));
    top.removeFromLeft (16);
    // The status takes what the row has left: 872 - 376 = 496 px at the starting size.
    statusLabel.setBounds (top);
    area.removeFromTop (4);

    auto ipRow = area.removeFromTop (24);
    copyIpButton.setBounds (ipRow.removeFromRight (70).reduced (0, 1));
    ipLabel.setBounds (ipRow);

    auto receivedRow = area.removeFromTop (22);
    clearButton.setBounds (receivedRow.removeFromRight (70).reduced (0, 1));
    lastReceivedLabel.setBounds (receivedRow);

    // A problem names the address and what it needed, often more than one line holds; the help's
    // three lines give up the height, so the table keeps its own.
    lastProblemLabel.setBounds (area.removeFromTop (32));
    area.removeFromTop (4);
    helpLabel.setBounds (area.removeFromTop (48));
    area.removeFromTop (8);

    auto buttons = area.removeFromBottom (30);
    copyListButton.setBounds (buttons.removeFromLeft (120));
    buttons.removeFromLeft (10);
    saveButton.setBounds (buttons.removeFromLeft (180));
    area.removeFromBottom (8);

    table.setBounds (area);
}

//==============================================================================
int OscMappingContent::getNumRows()
{
    return (int) rows.size();
}

void OscMappingContent::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    if (selected)
        g.fillAll (juce::Colour (0xff3a4a5a));
    else
        g.fillAll (juce::Colour (row % 2 != 0 ? 0xff202020 : 0xff262626));
}

void OscMappingContent::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    // Keeps a row number outside the list from reaching the row data; such a cell stays empty.
    if (row < 0 || row >= (int) rows.size())
        return;

    g.setColour (columnId == Column::address ? addressBlue : juce::Colours::white);
    g.setFont (cellFont (columnId));
    // The text box starts 8 px in and ends 4 px before the column's right edge, the same width
    // getCellTooltip measures with.
    WrappedText::draw (g, cellText (row, columnId), juce::Rectangle<int> (cellIndent, 0, width - cellMargins, height).toFloat(),
                       juce::Justification::centredLeft);
}

juce::String OscMappingContent::getCellTooltip (int row, int columnId)
{
    const auto text = cellText (row, columnId);
    const auto width = (float) (table.getHeader().getColumnWidth (columnId) - cellMargins);
    // 47 / 13 is 3.6, cut to 3 whole lines. Text that wraps to four or more lines at the column's
    // present width returns itself as the tooltip, and shorter text returns an empty string.
    // Narrowing a column can therefore bring a tooltip up.
    const int linesShown = (int) ((float) table.getRowHeight() / cellFontHeight);
    return WrappedText::lines (text, cellFont (columnId), width).size() > linesShown ? text : juce::String();
}

juce::String OscMappingContent::cellText (int row, int columnId) const
{
    if (row < 0 || row >= (int) rows.size())
        return {};

    const auto& entry = rows[(size_t) row];
    // The description is the fallback: an id other than the first three columns' lands there too.
    return columnId == Column::address ? entry.address
         : columnId == Column::arguments ? entry.arguments
         : columnId == Column::detail ? entry.detail
         : entry.description;
}

void OscMappingContent::timerCallback()
{
    // One timer serves both jobs: the status lines are read anew, then the copy buttons whose time
    // is up get their own text back.
    refreshStatus();
    restoreCopiedButtons (juce::Time::getMillisecondCounter());
}

//==============================================================================
juce::String OscMappingContent::statusText (const ServerFacts& facts)
{
    // The order matters: a start error shows only while receiving is switched on, and the port
    // only while the server really listens.
    if (! facts.enabled)
        return "Off";

    if (! facts.listening)
        return facts.listenError.isNotEmpty() ? facts.listenError : juce::String ("Not listening");

    // With 2 templates of 157286400 bytes together and 1 preload running, the port is followed by
    // "preloaded: 2 templates (150 MB)" and "loading 1 more". Sizes round to the nearest MB, so
    // less than half an MB reads 0.
    juce::String text;
    text << "Listening on UDP port " << facts.port;

    // The templates a game preloaded are what make its next switch instant; the one listening
    // line is where its developer looks.
    if (facts.cachedTemplates > 0 || facts.preloadsRunning > 0)
        text << "  -  preloaded: " << (juce::int64) facts.cachedTemplates
             << (facts.cachedTemplates == 1 ? " template (" : " templates (")
             << (juce::int64) std::llround ((double) facts.cachedBytes / 1048576.0) << " MB)";

    // A first preload still running reads "preloaded: 0 templates (0 MB)" followed by "loading 1
    // more", because either count above zero brings up the preloaded part.
    if (facts.preloadsRunning > 0)
        text << "  -  loading " << (juce::int64) facts.preloadsRunning << " more";

    return text;
}

juce::String OscMappingContent::addressText (const juce::StringArray& addresses)
{
    if (addresses.isEmpty())
        return "This computer's IP address: not connected to a network";

    auto text = "This computer's IP address: " + addresses.joinIntoString ("  or  ");

    // The hint appears from two addresses on, when the reader has to choose between them.
    if (addresses.size() > 1)
        text << "   (use the one on the same network as the game)";

    return text;
}

juce::String OscMappingContent::lastReceivedText (const OscServer::Stats& stats)
{
    // Unreadable datagrams alone are no message: the problem line says what was wrong with them.
    if (stats.messagesReceived == 0)
        return "Nothing received yet";

    juce::String text;
    // The bracket stays open here so the unreadable count can join it: 12 messages and 2 bad
    // datagrams end as "(12 messages, 2 unreadable)".
    text << "Last received: " << stats.lastMessageText << "    (" << stats.messagesReceived << " messages";

    if (stats.unreadablePackets > 0)
        text << ", " << stats.unreadablePackets << " unreadable";

    return text + ")";
}

juce::String OscMappingContent::problemText (const juce::String& lastProblem, const OscServer::Stats& stats)
{
    // A problem kept by the remote control comes first; the server's text about an unreadable
    // datagram shows only when there is none.
    if (lastProblem.isNotEmpty())
        return lastProblem;

    return stats.unreadablePackets > 0 ? stats.lastErrorText : juce::String();
}

void OscMappingContent::refreshStatus()
{
    auto& remote = processor.remoteControl;
    auto& server = remote.getServer();
    const auto& preloads = processor.templatePreload;

    ServerFacts facts;
    facts.enabled = remote.isEnabled();
    facts.listening = server.isListening();
    // This is the server's own port, which the status line names while it listens; the port field
    // and the saved list use the configured one from the remote control.
    facts.port = server.getPort();
    facts.cachedTemplates = preloads.getPreloadCache().getEntries().size();
    facts.cachedBytes = preloads.getPreloadCache().totalBytes();
    facts.preloadsRunning = preloads.getNumPreloadsInProgress();
    facts.listenError = remote.getStartError();
    statusLabel.setText ("Status: " + statusText (facts), juce::dontSendNotification);

    // Read anew on each refresh, so a network joined or left while the window is open shows at the
    // next tick, and the copy button is enabled or disabled with it.
    const auto addresses = OscCommands::localIpAddresses();
    ipLabel.setText (addressText (addresses), juce::dontSendNotification);
    copyIpButton.setEnabled (! addresses.isEmpty());

    // One copy of the counters feeds both the received line and the problem line, so the two
    // describe the same moment.
    const auto stats = server.getStats();
    lastReceivedLabel.setText (lastReceivedText (stats), juce::dontSendNotification);

    const auto problem = problemText (remote.getLastProblem(), stats);
    // Without a problem the label is emptied, caption included, which also removes an earlier
    // problem once it has been cleared.
    lastProblemLabel.setText (problem.isNotEmpty() ? "Last problem: " + problem : juce::String(), juce::dontSendNotification);
}

void OscMappingContent::applySettings()
{
    auto& remote = processor.remoteControl;

    // An empty field or 0 means nobody chose a port: the current one stays.
    const int typed = portEditor.getText().getIntValue();
    // 70000 becomes 65535, while an empty field reads as 0 and keeps the current port.
    const int port = juce::jlimit (1, 65535, typed < 1 ? remote.getPort() : typed);
    // Written back before the early return below, so the field shows the port in force even when
    // the typed text led to no change.
    portEditor.setText (juce::String (port), juce::dontSendNotification);

    const bool enable = receiveToggle.getToggleState();

    // Return in an unchanged field must not restart the server, which would drop what it counted.
    if (enable == remote.isEnabled() && port == remote.getPort())
        return;

    // The refresh follows at once, so a failed start shows its error in the status line without
    // waiting for the timer.
    remote.changeSettings (enable, port);
    refreshStatus();
}

//==============================================================================
void OscMappingContent::copyAddress()
{
    // The list is read again at the click, as it may have emptied since the button was last
    // enabled. Of several addresses the first is copied.
    const auto addresses = OscCommands::localIpAddresses();

    if (addresses.isEmpty())
        return;

    juce::SystemClipboard::copyTextToClipboard (addresses[0]);
    confirmCopy (copyIpButton, "Copy");
}

void OscMappingContent::copyReference()
{
    juce::SystemClipboard::copyTextToClipboard (OscCommands::describeAsText (processor, processor.remoteControl.getPort()));
    confirmCopy (copyListButton, "Copy list");
}

void OscMappingContent::confirmCopy (juce::TextButton& button, const juce::String& ownText)
{
    // ownText comes from the caller because from here on the button itself reads "Copied".
    button.setButtonText ("Copied");

    // The window's own refresh gives the text back: a delayed call of its own could outlive the
    // window.
    const auto restoreAt = juce::Time::getMillisecondCounter() + (juce::uint32) copiedShownMs;
    // A button has at most one entry. A second click moves its deadline: clicks at 0 and 1000 ms
    // give the text back from 2500 ms on, not from 1500.
    for (auto& copied : copiedButtons)
    {
        if (copied.button == &button)
        {
            copied.restoreAtMillis = restoreAt;
            return;
        }
    }
    copiedButtons.push_back ({ &button, ownText, restoreAt });
}

void OscMappingContent::restoreCopiedButtons (juce::uint32 nowMillis)
{
    // The millisecond counter is 32 bits wide and wraps after about 49.7 days, so the signed
    // difference is tested instead of the two values. With a deadline of 4294967290 and a counter
    // that has wrapped to 5, the difference is 11 and the button is due; a plain comparison would
    // leave it waiting for weeks.
    const auto due = [nowMillis] (const CopiedButton& copied) { return (juce::int32) (nowMillis - copied.restoreAtMillis) >= 0; };

    // The texts go back before the erase below, which drops the entries that hold them.
    for (auto& copied : copiedButtons)
        if (due (copied))
            copied.button->setButtonText (copied.ownText);

    copiedButtons.erase (std::remove_if (copiedButtons.begin(), copiedButtons.end(), due), copiedButtons.end());
}

void OscMappingContent::clearReceived()
{
    processor.remoteControl.clearReceived();
    // Shows the result now instead of at the next tick.
    refreshStatus();
}

void OscMappingContent::saveReference()
{
    // The answer may come after this window is gone. The safe pointer turns null when the
    // component is deleted, which a captured this would not.
    juce::Component::SafePointer<OscMappingContent> safeThis (this);

    FileRequest request;
    request.kind = FileRequest::Kind::saveOscReference;
    request.title = "Save the ORVO OSC address list";
    // The path carries a file name as well as a folder, so the dialog has a name to propose.
    request.startFolder = AppFolders::nearestExistingFolder (juce::File::userDesktopDirectory).getChildFile ("ORVO OSC addresses.txt");
    request.patterns = "*.txt";

    prompts.chooseFile (request, [safeThis] (const juce::File& file)
    {
        // A window closed while its dialog was open takes its answer with it.
        if (safeThis == nullptr || file.getFullPathName().isEmpty())
            return;

        // The port written is the one configured, whether or not the server listens on it now.
        auto& p = safeThis->processor;
        const auto result = OscCommands::saveTextReference (p, p.remoteControl.getPort(), file);

        // Only a failure is reported; a successful save shows no message.
        if (result.failed())
            safeThis->prompts.showMessage ({ juce::MessageBoxIconType::WarningIcon, "Couldn't save the address list", result.getErrorMessage() });
    });
}

//==============================================================================
void HeaderMenus::showOscMappingDialog()
{
    // An open window is brought forward and nothing else is built, so there is one mapping window
    // at a time.
    if (ModelessToolWindow::bringToFront (toolWindows.window (ToolWindowTracker::Kind::oscMapping)))
        return;

    // The content keeps references to the processor and the prompts, so both must outlive the
    // window.
    auto content = std::make_unique<OscMappingContent> (topics.processor, prompts);
    // Sized before it is handed over, as the window takes its starting size from its content.
    content->setSize (900, 664);

    juce::DialogWindow::LaunchOptions options;
    // The content now belongs to the options and then to the window; the local pointer is empty
    // after this call.
    ModelessToolWindow::setUpOptions (options, "OSC Mapping", windowBackground, std::move (content), nullptr, true);
    // The tracker's slot is what the check at the top looks up next time, and through it the
    // editor can delete a window still open when it goes.
    toolWindows.window (ToolWindowTracker::Kind::oscMapping) = ModelessToolWindow::showInFront (options);
}
