#include "osc/OscServer.h"

#include "osc/OscCodec.h"
#include "osc/OscSenderText.h"
#include "base/OrvoLog.h"

#include <juce_events/juce_events.h>

#include <vector>

namespace
{
constexpr int receiveBufferSize = 65536;
constexpr int waitTimeoutMs = 200;
// The receiver looks at its stop flag at least every waitTimeoutMs, so it always ends; it is
// waited for however long a busy machine takes to schedule it, never killed with a socket open.
constexpr int stopTimeoutMs = -1;

bool isValidPort (int port) noexcept
{
    return port >= 1 && port <= 65535;
}
} // namespace

OscServer::OscServer() : juce::Thread ("ORVO OSC receiver") {}

OscServer::~OscServer()
{
    lifetime->alive = false;
    stop();
}

void OscServer::start (int newPort, juce::String& error)
{
    stop();

    if (! isValidPort (newPort))
    {
        error = "The port must be between 1 and 65535.";
        return;
    }

    auto socket = std::make_unique<juce::DatagramSocket> (false);

    // JUCE marks its sockets reusable; on Linux that would let two programs share the port without
    // either noticing, so another program holding it must make this bind fail.
    socket->setEnablePortReuse (false);

    if (socket->getRawSocketHandle() < 0 || ! socket->bindToPort (newPort))
    {
        error = "Port " + juce::String (newPort) + " is already in use by another program (or another copy of ORVO).";
        return;
    }

    receiveSocket = std::move (socket);
    port = newPort;
    listening = true;
    startThread (juce::Thread::Priority::normal);
}

void OscServer::stop()
{
    if (! isThreadRunning() && ! listening && receiveSocket == nullptr)
        return;

    signalThreadShouldExit();

    // Closing the socket ends a wait on it at once instead of after its timeout.
    if (receiveSocket != nullptr)
        receiveSocket->shutdown();

    stopThread (stopTimeoutMs);
    receiveSocket.reset();
    listening = false;
    port = 0;
}

OscServer::Stats OscServer::getStats() const
{
    const juce::ScopedLock sl (statsLock);
    return stats;
}

void OscServer::clearStats()
{
    const juce::ScopedLock sl (statsLock);
    stats = {};
}

int OscServer::getQueuedPacketCount() const
{
    const juce::ScopedLock sl (queueLock);
    return (int) queue.size();
}

void OscServer::sendTo (const juce::String& host, int destinationPort, const juce::MemoryBlock& data)
{
    if (host.isEmpty() || ! isValidPort (destinationPort) || data.isEmpty())
        return;

    const juce::ScopedLock sl (sendLock);

    if (sendSocket == nullptr)
        sendSocket = std::make_unique<juce::DatagramSocket> (false);

    // A reply that cannot be delivered is lost; the sender asks again if it cares.
    sendSocket->write (host, destinationPort, data.getData(), (int) data.getSize());
}

juce::String OscServer::describeMessage (const osc::Message& message)
{
    auto text = OscSenderText::shown (message.address);

    for (const auto& arg : message.args)
    {
        text << ' ';

        switch (arg.type)
        {
            case 's':
            case 'S': text << '"' << OscSenderText::shown (arg.text) << '"'; break;
            case 'T': text << "true"; break;
            case 'F': text << "false"; break;
            case 'N': text << "nil"; break;
            case 'b': text << "<blob " << (juce::int64) arg.blob.getSize() << ">"; break;
            case 'h':
            case 'i': text << juce::String (arg.integer); break;
            default: text << juce::String (arg.number, 3); break;
        }
    }

    return text;
}

void OscServer::run()
{
    juce::HeapBlock<char> buffer (receiveBufferSize);
    const auto lifetimeCopy = lifetime;

    while (! threadShouldExit())
    {
        const auto ready = receiveSocket->waitUntilReady (true, waitTimeoutMs);

        if (ready < 0)
        {
            if (! threadShouldExit())
                receiverFailed();

            break;
        }

        if (ready == 0)
            continue;

        juce::String senderIp;
        int senderPort = 0;
        const auto bytesRead = receiveSocket->read (buffer.getData(), receiveBufferSize, false, senderIp, senderPort);

        if (bytesRead <= 0)
            continue;

        std::vector<osc::Message> messages;
        juce::String error;
        auto decoded = false;

        if (bytesRead >= 4)
            decoded = osc::readDatagram (buffer.getData(), (size_t) bytesRead, messages, error);
        else
            error = "OSC packet: too short";

        {
            const juce::ScopedLock sl (statsLock);
            ++stats.packetsReceived;
            stats.messagesReceived += (juce::int64) messages.size();

            if (! decoded)
            {
                ++stats.unreadablePackets;
                stats.lastErrorText = error;
            }

            if (! messages.empty())
                stats.lastMessageText = describeMessage (messages.back());
        }

        if (messages.empty())
            continue;

        for (auto& message : messages)
            message.senderIp = senderIp;

        queueBatch (std::move (messages), lifetimeCopy);
    }
}

void OscServer::queueBatch (std::vector<osc::Message>&& messages, const std::shared_ptr<Lifetime>& lifetimeCopy)
{
    std::vector<std::vector<osc::Message>> dropped;
    bool postDelivery = false;

    {
        const juce::ScopedLock sl (queueLock);
        queuedMessages += messages.size();
        queue.push_back (std::move (messages));

        while (queue.size() > 1 && (queue.size() > (size_t) maxQueuedPackets || queuedMessages > (size_t) maxQueuedMessages))
        {
            queuedMessages -= queue.front().size();
            dropped.push_back (std::move (queue.front()));
            queue.pop_front();
        }

        droppedSinceLastLog += (juce::int64) dropped.size();
        postDelivery = ! deliveryPosted;
        deliveryPosted = true;
    }

    if (! dropped.empty())
    {
        const juce::ScopedLock sl (statsLock);
        stats.droppedPackets += (juce::int64) dropped.size();
    }

    // One delivery at a time is on its way, so a busy message thread is never buried in callbacks.
    if (postDelivery)
    {
        const auto posted = juce::MessageManager::callAsync ([this, lifetimeCopy]
        {
            if (lifetimeCopy->alive)
                deliverQueued (lifetimeCopy);
        });

        // Without a message thread the next datagram tries again.
        if (! posted)
        {
            const juce::ScopedLock sl (queueLock);
            deliveryPosted = false;
        }
    }
}

void OscServer::deliverQueued (const std::shared_ptr<Lifetime>& lifetimeCopy)
{
    std::deque<std::vector<osc::Message>> batches;

    {
        const juce::ScopedLock sl (queueLock);
        batches.swap (queue);
        queuedMessages = 0;
        deliveryPosted = false;
    }

    // Only what was queued when this delivery began: later datagrams come with the next one, so
    // other work of the message thread gets its turn in between.
    for (const auto& batch : batches)
    {
        for (const auto& message : batch)
        {
            // A handler may destroy the server, so the flag is asked again before every message.
            if (! lifetimeCopy->alive || onMessage == nullptr)
                return;

            onMessage (message);
        }
    }

    if (! lifetimeCopy->alive)
        return;

    juce::int64 dropped = 0;

    {
        const juce::ScopedLock sl (queueLock);

        // Once the queue has drained, the whole burst is reported in one line.
        if (queue.empty())
            std::swap (dropped, droppedSinceLastLog);
    }

    if (dropped > 0)
        OrvoLog::write ("The OSC receiver dropped " + juce::String (dropped)
                        + " datagram(s) that arrived faster than ORVO could handle them.");
}

void OscServer::receiverFailed()
{
    // The socket broke under the receiver: say so instead of claiming to listen with no thread.
    const auto failedPort = port.load();
    const auto text = "The OSC receiver stopped listening on port " + juce::String (failedPort)
                      + " because its socket failed.";
    OrvoLog::write (text);

    {
        const juce::ScopedLock sl (statsLock);
        stats.lastErrorText = text;
    }

    // Last, so that whoever sees the server stopped also sees why.
    port = 0;
    listening = false;
}
