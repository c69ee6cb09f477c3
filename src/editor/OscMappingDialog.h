#pragma once

#include "control/OscCommands.h"
#include "osc/OscServer.h"
#include "ui/WrappedLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class EditorPrompts;
class OrvoSamplerAudioProcessor;

/**
    The content of the "OSC Mapping" window: the switch and UDP port of the processor's OSC server,
    the addresses under which this computer can be reached, what the listener is doing and what it
    received, and the reference of every OSC address, which can be copied or saved as a text file
    for whoever programs the sending side (typically a game).

    The switch and the port change the processor only through applySettings, which saves them and
    restarts the server; everything else is read from the processor and shown. The status lines
    follow the server every 500 ms. The address table is a snapshot taken when the window opens:
    it does not follow a template with more or fewer parts until the window is opened again.

    Message thread only.
*/
class OscMappingContent : public juce::Component,
                          public juce::TableListBoxModel,
                          public juce::Timer
{
public:
    /** Builds the controls from the processor's settings, fills the table and starts following
        the server. */
    OscMappingContent (OrvoSamplerAudioProcessor& processor, EditorPrompts& prompts);
    ~OscMappingContent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    /** The cell's whole text when the cell shows less of it, else nothing. */
    juce::String getCellTooltip (int row, int columnId) override;

    /** Refreshes the status lines. */
    void timerCallback() override;

    /** Rewrites the status, address, last-received and last-problem lines from the processor. */
    void refreshStatus();

    /** Takes over the switch and the port field. A field without a port above 0 keeps the current
        port, one above 65535 becomes 65535, and the field shows the port taken. When neither the
        switch nor the port changed nothing is saved or restarted. */
    void applySettings();

    //==============================================================================
    // The texts of the status lines, from what one refresh read.

    /** What the status line says after "Status: ". */
    struct ServerFacts
    {
        bool enabled = false;
        bool listening = false;
        int port = 0;
        size_t cachedTemplates = 0;
        std::int64_t cachedBytes = 0;
        size_t preloadsRunning = 0;
        juce::String listenError;
    };
    static juce::String statusText (const ServerFacts& facts);
    /** The address line for these usable addresses. */
    static juce::String addressText (const juce::StringArray& addresses);
    /** The last message with the counts, or that nothing was received. */
    static juce::String lastReceivedText (const OscServer::Stats& stats);
    /** The problem line: the last problem of a message, else the server's last error once an
        unreadable datagram came; empty when there is neither. */
    static juce::String problemText (const juce::String& lastProblem, const OscServer::Stats& stats);

private:
    void copyAddress();
    void copyReference();
    void clearReceived();
    void saveReference();
    /** Shows "Copied" on the button, and its own text again about 1500 ms later (the next status
        refresh after that). */
    void confirmCopy (juce::TextButton& button, const juce::String& ownText);
    /** Gives the buttons that showed "Copied" long enough their own text back. */
    void restoreCopiedButtons (juce::uint32 nowMillis);
    /** The text a table cell shows; empty for a row that does not exist. */
    juce::String cellText (int row, int columnId) const;

    OrvoSamplerAudioProcessor& processor;
    EditorPrompts& prompts;
    std::vector<OscCommands::Info> rows;

    /** A button showing "Copied", its own text and when to show that again. */
    struct CopiedButton
    {
        juce::TextButton* button;
        juce::String ownText;
        juce::uint32 restoreAtMillis;
    };
    std::vector<CopiedButton> copiedButtons;

    juce::ToggleButton receiveToggle { "Receive OSC messages" };
    juce::Label portLabel { {}, "UDP port" };
    juce::TextEditor portEditor;
    WrappedLabel statusLabel;
    juce::Label lastReceivedLabel;
    WrappedLabel lastProblemLabel, helpLabel;
    juce::Label ipLabel;
    juce::TableListBox table;
    juce::TextButton copyListButton { "Copy list" }, saveButton { "Save as text file..." }, clearButton { "Clear" },
        copyIpButton { "Copy" };
    // The window's own: the editor's tooltips show only inside the editor's window.
    juce::TooltipWindow tooltips { this, 500 };

    friend struct OscMappingContentAccess; // the dialog's tests type, click and read its lines

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscMappingContent)
};
