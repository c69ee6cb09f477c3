// The OSC server on 127.0.0.1, fed by real UDP sockets.
#include "osc/OscCodec.h"
#include "osc/OscServer.h"
#include "osc/OscTestDatagrams.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
using orvo::test::bundleOf;
using orvo::test::freePort;
using orvo::test::runMessageLoopUntil;

// An upper limit in milliseconds, not a delay: waits end once their condition holds, so a large
// value costs time just when a test fails.
constexpr int waitMs = 10000;

juce::MemoryBlock datagram (const char* address, std::vector<osc::Arg> args = {})
{
    return osc::makeMessage (address, args);
}

/** A server listening on a free loopback port, recording what reaches its handler. */
struct ListeningServer
{
    // Installs the handler before start, so no message can arrive without one. The handler
    // captures this, so the fixture must stay where it was built while the server lives.
    ListeningServer()
    {
        server = std::make_unique<OscServer>();
        server->onMessage = [this] (const osc::Message& m)
        {
            // Sticky: a single call on another thread turns the flag false for good. It starts
            // true, so it means something only after messages have arrived.
            onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
            received.push_back (m);
        };

        juce::String error;
        // freePort closes its probe before the server binds, so another process can take the port
        // in between; each retry asks for a new one. After 20 failures the tests' own isListening
        // assertion reports it.
        for (int attempt = 0; attempt < 20 && ! server->isListening(); ++attempt)
            server->start (freePort(), error);
    }

    void send (const juce::MemoryBlock& bytes)
    {
        sender.write ("127.0.0.1", server->getPort(), bytes.getData(), (int) bytes.getSize());
    }

    juce::DatagramSocket sender { false };
    // Held by pointer so that a test can destroy the server early and still read what was
    // received.
    std::unique_ptr<OscServer> server;
    std::vector<osc::Message> received;
    bool onMessageThread = true;
};

// Joined into one string, the addresses check order, count and content in a single comparison.
juce::StringArray addresses (const std::vector<osc::Message>& messages)
{
    juce::StringArray result;
    for (const auto& m : messages)
        result.add (m.address);
    return result;
}
} // namespace

TEST (OscServer, DeliversDatagramsOnTheMessageThreadInOrder)
{
    ListeningServer fixture;
    ASSERT_TRUE (fixture.server->isListening());

    fixture.send (datagram ("/one"));
    // The nested bundle is flattened in order. One datagram carries two messages here, hence 3
    // packets but 4 messages in the statistics below.
    fixture.send (bundleOf ({ datagram ("/two"), bundleOf ({ datagram ("/three") }) }));
    fixture.send (datagram ("/four", { { 'f', 0.5, {}, {} }, { 's', 0.0, "x", {} } }));

    // Waits for at least 4, so a surplus message shows up in the address list instead of as a
    // timeout.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return fixture.received.size() >= 4; }, waitMs));
    EXPECT_EQ (addresses (fixture.received).joinIntoString (" "), "/one /two /three /four");
    EXPECT_TRUE (fixture.onMessageThread);

    for (const auto& m : fixture.received)
        EXPECT_EQ (m.senderIp, "127.0.0.1");

    const auto stats = fixture.server->getStats();
    EXPECT_EQ (stats.packetsReceived, 3);
    EXPECT_EQ (stats.messagesReceived, 4);
    EXPECT_EQ (stats.unreadablePackets, 0);
    EXPECT_EQ (stats.lastMessageText, "/four 0.500 \"x\"");
}

TEST (OscServer, CountsUnreadableDatagramsAndStillDeliversTheirGoodMessages)
{
    ListeningServer fixture;
    ASSERT_TRUE (fixture.server->isListening());

    fixture.send (juce::MemoryBlock ("ab", 2));
    fixture.send (juce::MemoryBlock());
    // The length is passed because the text holds a zero byte. Four bytes satisfy OSC's alignment,
    // so the element fails on its missing '/', while "/good" before it is still delivered.
    fixture.send (bundleOf ({ datagram ("/good"), juce::MemoryBlock ("bad\0", 4) }));
    fixture.send (datagram ("/last"));

    ASSERT_TRUE (runMessageLoopUntil ([&] { return fixture.received.size() >= 2; }, waitMs));
    EXPECT_EQ (addresses (fixture.received).joinIntoString (" "), "/good /last");

    auto stats = fixture.server->getStats();
    EXPECT_EQ (stats.packetsReceived, 3); // the empty datagram counts for nothing
    EXPECT_EQ (stats.messagesReceived, 2);
    // "ab" counts once and the bundle once, although part of the bundle was readable. The error
    // text comes from the bundle, the later failure, and the readable "/last" does not clear it.
    EXPECT_EQ (stats.unreadablePackets, 2);
    EXPECT_EQ (stats.lastErrorText, "OSC message: the address is missing or does not start with '/'");

    fixture.send (juce::MemoryBlock ("abc", 3));
    // No message results from this datagram, so the wait has to watch the counter instead of the
    // handler's list.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return fixture.server->getStats().unreadablePackets == 3; }, waitMs));
    EXPECT_EQ (fixture.server->getStats().lastErrorText, "OSC packet: too short");

    fixture.server->clearStats();
    stats = fixture.server->getStats();
    EXPECT_EQ (stats.packetsReceived + stats.messagesReceived + stats.unreadablePackets, 0);
    EXPECT_TRUE (stats.lastMessageText.isEmpty() && stats.lastErrorText.isEmpty());
}

TEST (OscServer, RefusesPortsOutOfRangeAndStopsTheOldReceiver)
{
    ListeningServer fixture;
    ASSERT_TRUE (fixture.server->isListening());

    // The values sit just outside 1 to 65535, plus a negative one. Port 0 comes first and meets a
    // running receiver, so that round shows a refused start also ends the old one; later rounds
    // start from a stopped server.
    for (const auto port : { 0, 65536, -1 })
    {
        juce::String error;
        fixture.server->start (port, error);
        EXPECT_EQ (error, "The port must be between 1 and 65535.");
        EXPECT_FALSE (fixture.server->isListening());
        EXPECT_EQ (fixture.server->getPort(), 0);
    }
}

TEST (OscServer, APortHeldByAnotherSocketIsReportedAsInUse)
{
    // The holder is reusable, as JUCE makes every socket; the server must still not share the port.
    juce::DatagramSocket holder (false);
    // Port 0 lets the system choose. Unlike freePort's probe, this socket stays bound for the
    // whole test, so the port is certain to be taken.
    ASSERT_TRUE (holder.bindToPort (0));
    const auto heldPort = holder.getBoundPort();

    OscServer server;
    juce::String error;
    server.start (heldPort, error);

    EXPECT_EQ (error, "Port " + juce::String (heldPort) + " is already in use by another program (or another copy of ORVO).");
    EXPECT_FALSE (server.isListening());
    EXPECT_EQ (server.getPort(), 0);
}

TEST (OscServer, SuccessfulStartLeavesTheErrorTextAlone)
{
    OscServer server;
    // Text that is not empty tells "left alone" from "cleared".
    juce::String error ("earlier text");

    for (int attempt = 0; attempt < 20 && ! server.isListening(); ++attempt)
        server.start (freePort(), error);

    ASSERT_TRUE (server.isListening());
    EXPECT_EQ (error, "earlier text");
    EXPECT_GT (server.getPort(), 0);

    server.stop();
    EXPECT_FALSE (server.isListening());
    EXPECT_EQ (server.getPort(), 0);
}

TEST (OscServer, BatchesArrivingAfterTheServerIsGoneCallNothing)
{
    ListeningServer fixture;
    ASSERT_TRUE (fixture.server->isListening());

    fixture.send (datagram ("/late"));
    // Wait until the receiver has posted the batch, without letting the message loop run it.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) waitMs;
    // The packet count rises without the message loop, so this thread can poll it. Sleeping here
    // keeps the batch queued.
    while (fixture.server->getStats().packetsReceived == 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (5);

    ASSERT_EQ (fixture.server->getStats().packetsReceived, 1);
    fixture.server.reset();

    auto drained = false;
    // Posted after the batch, so the batch has had its turn once drained is true. Without this the
    // empty list would prove nothing.
    juce::MessageManager::callAsync ([&] { drained = true; });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return drained; }, waitMs));
    EXPECT_TRUE (fixture.received.empty());
}

TEST (OscServer, SendToDeliversOneDatagram)
{
    juce::DatagramSocket receiver (false);
    ASSERT_TRUE (receiver.bindToPort (0, "127.0.0.1"));

    OscServer server;
    const auto reply = datagram ("/orvo/template/ready", { { 's', 0.0, "done", {} } });
    // The server was never started: sending needs no listening port.
    server.sendTo ("127.0.0.1", receiver.getBoundPort(), reply);

    ASSERT_EQ (receiver.waitUntilReady (true, waitMs), 1);
    // The reply takes 36 bytes: 24 for the padded address, 4 for the type tags and 8 for "done".
    // It fits without being cut.
    char buffer[256];
    const auto bytes = receiver.read (buffer, sizeof (buffer), false);
    ASSERT_EQ (bytes, (int) reply.getSize());
    EXPECT_EQ (juce::MemoryBlock (buffer, (size_t) bytes), reply);
}

TEST (OscServer, AReceiverWhoseSocketFailsStopsListeningAndSaysSo)
{
    ListeningServer fixture;
    ASSERT_TRUE (fixture.server->isListening());
    // Read now, because getPort returns 0 after the failure and the expected text names the port.
    const auto port = fixture.server->getPort();

    // Find the receive socket's descriptor through its local port and put a non-socket in its
    // place, so the receiver's next wait fails the way a broken socket does.
    int socketFd = -1;
    {
        // The table writes ports as four upper-case hex digits, so port 5000 is looked up as
        // ":1388".
        const auto hexPort = juce::String::toHexString (port).paddedLeft ('0', 4).toUpperCase();
        juce::String inode;
        std::ifstream table ("/proc/net/udp");
        for (std::string line; std::getline (table, line);)
        {
            // Columns are padded with runs of spaces, so empty tokens must go before counting:
            // field 1 is the local address and field 9 the inode.
            auto fields = juce::StringArray::fromTokens (juce::String (line).trim(), " ", "");
            fields.removeEmptyStrings();
            if (fields.size() > 9 && fields[1].endsWith (":" + hexPort))
                inode = fields[9];
        }
        ASSERT_TRUE (inode.isNotEmpty());

        for (const auto& entry : juce::File ("/proc/self/fd").findChildFiles (juce::File::findFilesAndDirectories, false))
        {
            // readlink adds no terminator; the zeroed buffer and the byte held back supply it.
            char target[64] {};
            const auto length = ::readlink (entry.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
            if (length > 0 && juce::String (target) == "socket:[" + inode + "]")
                socketFd = entry.getFileName().getIntValue();
        }
    }
    ASSERT_GE (socketFd, 0);

    const auto devNull = ::open ("/dev/null", O_RDONLY);
    ASSERT_GE (devNull, 0);
    // dup2 replaces the socket under the same descriptor number, so the receiver goes on using
    // that number and meets /dev/null.
    ASSERT_EQ (::dup2 (devNull, socketFd), socketFd);
    ::close (devNull);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! fixture.server->isListening(); }, waitMs));
    EXPECT_EQ (fixture.server->getPort(), 0);
    EXPECT_EQ (fixture.server->getStats().lastErrorText,
               "The OSC receiver stopped listening on port " + juce::String (port) + " because its socket failed.");
}
