#pragma once

#include "osc/OscMessage.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

/**
    Listens for OSC over UDP on one port of every local interface and hands what arrives to the
    message thread.

    A receiver thread of its own ("ORVO OSC receiver") waits on the socket, decodes each datagram
    with the OSC codec, keeps statistics for the OSC mapping dialog and queues all messages of one
    datagram, stamped with the sender's IPv4 address, as one batch for the message thread; there the
    installed handler sees them one after another, in wire order. The same object sends replies to
    remote programs with sendTo.

    The queue is bounded: when datagrams arrive faster than the message thread handles them, the
    oldest waiting batches are dropped (the newest requests are the ones a sender still waits for),
    counted in the statistics and reported in one log line once the queue has drained.

    The processor owns one server for its whole life and restarts it when the user changes the port.
*/
class OscServer : private juce::Thread
{
public:
    /** A copy of the statistics, taken together. */
    struct Stats
    {
        juce::int64 packetsReceived = 0;
        juce::int64 messagesReceived = 0;
        juce::int64 unreadablePackets = 0;
        juce::int64 droppedPackets = 0; // decoded, but dropped from a full queue unhandled
        juce::String lastMessageText;
        juce::String lastErrorText;
    };

    /** At most this many datagrams, holding at most maxQueuedMessages messages together, wait
        for the message thread; a single larger datagram is still queued on its own. */
    static constexpr int maxQueuedPackets = 256;
    static constexpr int maxQueuedMessages = 16384;

    /** Not listening, port 0, statistics empty. */
    OscServer();

    /** Drops batches still queued for the message thread, then stops the receiver. */
    ~OscServer() override;

    /** The message handler, called on the message thread once per received message. Install it
        before the first start. */
    std::function<void (const osc::Message&)> onMessage;

    /** Stops any receiver, then listens on `port`. On failure `error` receives a sentence and the
        server is not listening; on success `error` is left as it was. Message thread. */
    void start (int port, juce::String& error);

    /** Stops the receiver thread, waiting for it to end, and closes the receive socket. */
    void stop();

    /** True from a successful start until the next stop, or until the socket fails. */
    bool isListening() const noexcept { return listening.load(); }

    /** The port being listened on, 0 when not listening. */
    int getPort() const noexcept { return port.load(); }

    /** The statistics, all taken at one moment. */
    Stats getStats() const;

    /** Sets the counters to 0 and the texts to empty. */
    void clearStats();

    /** The number of datagrams waiting for the message thread. Any thread. */
    int getQueuedPacketCount() const;

    /** Sends the bytes as one UDP datagram to the host and port; silently does nothing when the
        host is empty, the port is outside 1..65535, there are no bytes or the send fails. Any thread. */
    void sendTo (const juce::String& host, int port, const juce::MemoryBlock& data);

    /** One-line text of a message as the statistics show it: the address, then each argument;
        an address or a text argument longer than OscSenderText's bound shows only its start. */
    static juce::String describeMessage (const osc::Message& message);

private:
    /** Outlives the server inside queued batches, so a late batch can tell the server is gone. */
    struct Lifetime
    {
        std::atomic<bool> alive { true };
    };

    void run() override;
    void receiverFailed();
    void queueBatch (std::vector<osc::Message>&& messages, const std::shared_ptr<Lifetime>& lifetimeCopy);
    void deliverQueued (const std::shared_ptr<Lifetime>& lifetimeCopy);

    std::unique_ptr<juce::DatagramSocket> receiveSocket;
    std::atomic<bool> listening { false };
    std::atomic<int> port { 0 };
    std::shared_ptr<Lifetime> lifetime = std::make_shared<Lifetime>();

    juce::CriticalSection sendLock;
    std::unique_ptr<juce::DatagramSocket> sendSocket;

    juce::CriticalSection statsLock;
    Stats stats;

    juce::CriticalSection queueLock;                  // guards the four members below
    std::deque<std::vector<osc::Message>> queue;      // batches waiting for the message thread
    size_t queuedMessages = 0;
    bool deliveryPosted = false;                      // a delivery is on its way to the message thread
    juce::int64 droppedSinceLastLog = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscServer)
};
