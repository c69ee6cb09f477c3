/*
 * Passes incoming OSC messages to a replaceable handler, applies the saved or newly chosen switch
 * and port to the server, and routes replies to a handler or the network.
 */
#include "processor/RemoteControl.h"

#include "osc/OscCodec.h"
#include "processor/ExternalControlMap.h"

RemoteControl::RemoteControl()
{
    server.onMessage = [this] (const osc::Message& message)
    {
        if (messageHandler != nullptr)
            messageHandler (message);
    };
}

void RemoteControl::startFromSettings (bool listen)
{
    // The switch and port are read once here; the OSC dialog restarts the server itself.
    const auto settings = ExternalControlMap::readOscSettings();
    enabled = settings.enabled;
    port = settings.port;

    if (listen && enabled)
        server.start (port, startError);
}

void RemoteControl::changeSettings (bool enable, int newPort)
{
    enabled = enable;
    port = juce::jlimit (1, 65535, newPort);
    ExternalControlMap::writeOscSettings (enabled, port);

    // With the switch off no start follows that could replace an old error, so it is cleared here.
    startError.clear();
    server.stop();
    clearReceived();

    if (enabled)
        server.start (port, startError);
}

void RemoteControl::clearReceived()
{
    server.clearStats();
    lastProblem.clear();
}

void RemoteControl::sendReply (const juce::String& senderIp, const juce::String& address, const std::vector<osc::Arg>& args)
{
    // An empty sender drops the reply before the reply handler is considered, so the handler does
    // not see it either.
    if (senderIp.isEmpty())
        return;

    if (replyHandler)
        replyHandler (address, args);
    else
        server.sendTo (senderIp, replyPort, osc::makeMessage (address, args));
}
