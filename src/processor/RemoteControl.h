#pragma once

#include "osc/OscMessage.h"
#include "osc/OscServer.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/**
    The processor's side of OSC remote control: the server that listens for packets, the switch
    and port it was started with, the last problem a message ran into (shown in the OSC dialog) and
    where replies go.

    The commands themselves live in the remote-control layer above the processor, which installs
    its message handler here; until it does, received messages are ignored. Everything here is used
    on the message thread: the server delivers its messages there.
*/
class RemoteControl
{
public:
    using MessageHandler = std::function<void (const osc::Message&)>;
    using ReplyHandler = std::function<void (const juce::String& address, const std::vector<osc::Arg>& args)>;

    RemoteControl();

    /** Reads the saved switch and port and, when the switch is on and listen is true, starts the
        server; a failure to start is kept as the start error. */
    void startFromSettings (bool listen);

    bool isEnabled() const noexcept                        { return enabled; }
    int getPort() const noexcept                           { return port; }
    /** Why the server could not start with the current settings; empty when it did or was off. */
    const juce::String& getStartError() const noexcept     { return startError; }

    /** Takes over a new switch and port (limited to 1..65535) and saves both in the
        external-control settings at once. The start error, the statistics and the last problem
        are forgotten, and the server is stopped and, with the switch on, started again on the
        port; a failure to start becomes the start error. The switch stays on even then, so the
        next start of the application tries again. A settings file that cannot be written changes
        nothing of this. */
    void changeSettings (bool enable, int newPort);

    /** Forgets what was received (the server's statistics) and the last problem. */
    void clearReceived();

    /** The UDP server: start, stop, statistics. */
    OscServer& getServer() noexcept                        { return server; }

    /** Installs what applies a received message (the command layer). */
    void setMessageHandler (MessageHandler handler)        { messageHandler = std::move (handler); }

    /** Sends replies to a handler instead of the network (the dialog's monitor and tests). */
    void setReplyHandler (ReplyHandler handler)            { replyHandler = std::move (handler); }
    /** Sends a reply to the sender's address on the reply port, or to the reply handler. */
    void sendReply (const juce::String& senderIp, const juce::String& address, const std::vector<osc::Arg>& args);
    int getReplyPort() const noexcept                      { return replyPort; }
    void setReplyPort (int newPort) noexcept               { replyPort = newPort; }

    /** The first problem of the last message that had one; cleared by a message that applied. */
    const juce::String& getLastProblem() const noexcept    { return lastProblem; }
    void setLastProblem (const juce::String& problem)      { lastProblem = problem; }
    void clearLastProblem()                                { lastProblem.clear(); }

private:
    bool enabled = false;
    int port = 8000;
    juce::String startError;
    juce::String lastProblem;
    int replyPort = 8001;
    MessageHandler messageHandler;
    ReplyHandler replyHandler;

    // Last, so that it stops delivering before the handlers it calls go.
    OscServer server;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RemoteControl)
};
