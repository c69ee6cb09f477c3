// The OSC reader against a table of datagrams, and the writer byte for byte.
#include "osc/OscCodec.h"
#include "osc/OscSenderText.h"
#include "osc/OscServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
/** Builds datagrams the way a remote program would put them on the wire. */
struct Bytes
{
    std::vector<uint8_t> data;

    // Takes ints so that bytes such as 0xff can be listed without casts; each is cut to its low 8
    // bits. Returning the object lets calls be chained in wire order.
    Bytes& raw (std::initializer_list<int> values)
    {
        for (auto v : values)
            data.push_back ((uint8_t) v);
        return *this;
    }

    // Writes an OSC string, which ends in at least one zero byte and fills up to a multiple of
    // four.
    Bytes& str (const char* text)
    {
        const auto length = std::strlen (text);
        for (size_t i = 0; i < length; ++i)
            data.push_back ((uint8_t) text[i]);
        // The padding is 1 to 4 bytes, never 0: "/a" gets two zeros, and "abcd" gets four because
        // it still needs its end marker.
        data.resize (data.size() + 4 - length % 4, 0);
        return *this;
    }

    // OSC numbers are big-endian, so the highest byte goes first whatever the byte order of the
    // machine: 3 becomes 0, 0, 0, 3.
    Bytes& u32 (uint32_t v) { return raw ({ int (v >> 24), int ((v >> 16) & 0xff), int ((v >> 8) & 0xff), int (v & 0xff) }); }
    Bytes& i32 (int32_t v) { return u32 ((uint32_t) v); }
    // The high half goes first, in keeping with the byte order of u32.
    Bytes& u64 (uint64_t v) { return u32 ((uint32_t) (v >> 32)).u32 ((uint32_t) v); }

    Bytes& f32 (float v)
    {
        uint32_t bits;
        // Copying the bytes is the defined way to get at the bits of a float; reading it through a
        // pointer to an integer type is not.
        std::memcpy (&bits, &v, 4);
        return u32 (bits);
    }

    Bytes& f64 (double v)
    {
        uint64_t bits;
        std::memcpy (&bits, &v, 8);
        return u64 (bits);
    }

    /** One bundle element: its size, then its bytes. */
    Bytes& element (const Bytes& inner)
    {
        // The size is that of the bytes as they stand, with no padding added, so an empty Bytes
        // gives an element of size 0.
        i32 ((int32_t) inner.data.size());
        data.insert (data.end(), inner.data.begin(), inner.data.end());
        return *this;
    }
};

// The tags must include their comma, as message adds none; a test can so leave it out. Arguments
// are chained on by the caller in the order of the tags.
Bytes message (const char* address, const char* tags)
{
    return Bytes().str (address).str (tags);
}

Bytes bundle (std::initializer_list<Bytes> elements)
{
    Bytes b;
    // The header is 16 bytes: "#bundle" with its one zero byte, then an 8-byte time tag. A tag of
    // 1 means "immediately" in OSC.
    b.str ("#bundle").u64 (1);
    for (const auto& e : elements)
        b.element (e);
    return b;
}

// Wraps the content in one more bundle on each turn, from the inside out; with 0 levels it comes
// back unchanged.
Bytes nested (int levels, const Bytes& inside)
{
    auto result = inside;
    for (int i = 0; i < levels; ++i)
        result = bundle ({ result });
    return result;
}

// Turns decoded messages into one line of text, so that a single comparison covers their number
// and order, the addresses, the argument types and the values.
juce::String describe (const std::vector<osc::Message>& messages)
{
    juce::StringArray lines;

    for (const auto& m : messages)
    {
        auto line = m.address;

        for (const auto& arg : m.args)
        {
            // The type is a plain char and is converted so that it prints as its letter.
            line << ' ' << juce::String::charToString ((juce::juce_wchar) arg.type) << ':';

            // Text is shown as it is and a blob as hex digits without gaps. Numbers get six
            // decimals, then lose their trailing zeros and a bare point: 0.25 goes from 0.250000
            // to 0.25, and 1 from 1.000000 over "1." to 1.
            if (arg.type == 's' || arg.type == 'S')
                line << arg.text;
            else if (arg.type == 'b')
                line << juce::String::toHexString (arg.blob.getData(), (int) arg.blob.getSize(), 0);
            else
                line << juce::String (arg.number, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        }

        lines.add (line);
    }

    return lines.joinIntoString (" | ");
}

/** The bytes of a blob. JUCE compares two empty blocks with memcmp on null pointers, which the
    undefined-behaviour sanitizer stops at, so blobs are compared as vectors. */
std::vector<uint8_t> bytesOf (const juce::MemoryBlock& block)
{
    if (block.isEmpty())
        return {};

    const auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

// One row of the table. The result and the messages are stated separately because a bundle can be
// refused in part: ok is then false while messages still lists the elements that were read.
struct Case
{
    const char* name;
    Bytes datagram;
    bool ok;
    const char* messages;
    const char* error;
};
} // namespace

TEST (OscCodec, DecodesTheTableOfDatagrams)
{
    // Errors are compared in full, so the wording is fixed here too. The last text names the
    // address, which is why the rows that use it all send to /a.
    const char* const tooDeep = "OSC bundle: nested too deeply";
    const char* const badAddress = "OSC message: the address is missing or does not start with '/'";
    const char* const elementTooLong = "OSC bundle: an element's size runs past the end of the packet";
    const char* const shortArgs = "OSC message /a: the packet ends before all its arguments";

    // Padding shows in what follows it: the 3-byte blob is filled up with one zero, and the 9
    // after it is only found if that zero is skipped. In the bundles, a refused element whose size
    // is sound does not stop its neighbours from being read, but a size that is negative or too
    // large does end the reading, as the next element can no longer be found.
    const Case cases[] {
        // Messages and every argument tag.
        { "address only", Bytes().str ("/orvo/play"), true, "/orvo/play", "" },
        { "empty type tags", message ("/orvo/play", ","), true, "/orvo/play", "" },
        { "true consumes no payload", message ("/a", ",T"), true, "/a T:1", "" },
        { "no-payload tags", message ("/a", ",FNIT"), true, "/a F:0 N:0 I:0 T:1", "" },
        { "strings", message ("/a", ",sS").str ("abcd").str ("xyz"), true, "/a s:abcd S:xyz", "" },
        { "32-bit numbers", message ("/a", ",icfmr").i32 (-7).i32 (65).f32 (0.25f).u32 (0xffffffff).u32 (3),
          true, "/a i:-7 c:65 f:0.25 m:4294967295 r:3", "" },
        { "int of all ones is -1", message ("/a", ",i").raw ({ 0xff, 0xff, 0xff, 0xff }), true, "/a i:-1", "" },
        { "64-bit numbers", message ("/a", ",dh").f64 (-1.5).u64 ((uint64_t) -5), true, "/a d:-1.5 h:-5", "" },
        { "time tag is its raw integer", message ("/a", ",t").u64 (0x0000000100000002ull), true, "/a t:4294967298", "" },
        { "array brackets leave no trace", message ("/a", ",[ii]").i32 (1).i32 (2), true, "/a i:1 i:2", "" },
        { "padded blob then int", message ("/a", ",bi").i32 (3).raw ({ 1, 2, 3, 0 }).i32 (9), true, "/a b:010203 i:9", "" },
        { "blob needing no padding", message ("/a", ",b").i32 (4).raw ({ 1, 2, 3, 4 }), true, "/a b:01020304", "" },
        { "empty blob", message ("/a", ",b").i32 (0), true, "/a b:", "" },
        { "blob at the end without padding", message ("/a", ",b").i32 (3).raw ({ 1, 2, 3 }), true, "/a b:010203", "" },
        { "bytes after the last argument", message ("/a", ",i").i32 (1).raw ({ 9, 9, 9, 9 }), true, "/a i:1", "" },

        // Refused messages.
        { "no slash", Bytes().str ("abc"), false, "", badAddress },
        { "empty address", Bytes().raw ({ 0, 0, 0, 0 }), false, "", badAddress },
        { "address without its zero byte", Bytes().raw ({ '/', 'a', 'b', 'c' }), false, "", badAddress },
        { "address padding past the end", Bytes().raw ({ '/', 'a', 'b', 'c', 0 }), false, "", badAddress },
        { "type tags without a comma", Bytes().str ("/a").str ("i").i32 (1), false, "",
          "OSC message /a: the type tag string is missing" },
        { "type tags without their zero byte", Bytes().str ("/a").raw ({ ',', 'i', 'i', 'i' }), false, "",
          "OSC message /a: the type tag string is missing" },
        { "unsupported tag", message ("/a", ",ix").i32 (1), false, "", "OSC message /a: unsupported type tag 'x'" },
        { "int cut short", message ("/a", ",i").raw ({ 0, 1 }), false, "", shortArgs },
        { "double cut short", message ("/a", ",d").i32 (1), false, "", shortArgs },
        { "string without its zero byte", message ("/a", ",s").raw ({ 'a', 'b', 'c', 'd' }), false, "", shortArgs },
        { "blob without a size", message ("/a", ",b").raw ({ 0, 0 }), false, "", shortArgs },
        { "blob size negative", message ("/a", ",b").i32 (-1), false, "", shortArgs },
        { "blob longer than the packet", message ("/a", ",b").i32 (5).raw ({ 1, 2, 3, 4 }), false, "", shortArgs },

        // Bundles.
        { "empty bundle", bundle ({}), true, "", "" },
        { "bundle of two", bundle ({ message ("/a", ",i").i32 (1), message ("/b", ",") }), true, "/a i:1 | /b", "" },
        { "bundle leftover bytes ignored", bundle ({ message ("/a", ",") }).raw ({ 0, 0, 0 }), true, "/a", "" },
        { "eight levels", nested (8, message ("/deep", ",i").i32 (8)), true, "/deep i:8", "" },
        { "nine levels", bundle ({ message ("/outer", ","), nested (8, bundle ({ message ("/lost", ",") })),
                                   message ("/after", ",") }),
          false, "/outer | /after", tooDeep },
        { "refused middle element", bundle ({ message ("/a", ","), Bytes().str ("bad"), message ("/c", ",") }),
          false, "/a | /c", badAddress },
        { "element of size 0", bundle ({ Bytes(), message ("/b", ",") }), false, "/b", badAddress },
        { "element past the end", bundle ({ message ("/a", ",") }).i32 (100).raw ({ 1, 2, 3, 4 }), false, "/a",
          elementTooLong },
        { "negative element size", bundle ({ message ("/a", ",") }).i32 (-4), false, "/a", elementTooLong },
        { "truncated time tag", Bytes().str ("#bundle").raw ({ 0, 0, 0, 1 }), false, "", "OSC bundle: truncated time tag" },
        { "short bundle header is a message", Bytes().raw ({ '#', 'b', 'u', 'n', 0, 0, 0, 0 }), false, "", badAddress },
    };

    for (const auto& c : cases)
    {
        // Puts the name of the row into every failure message of this turn.
        SCOPED_TRACE (c.name);
        // Both outputs are new for each row, so a message or an error from one datagram cannot
        // pass for the result of the next.
        std::vector<osc::Message> out;
        juce::String error;
        const auto ok = osc::readDatagram (c.datagram.data.data(), c.datagram.data.size(), out, error);

        EXPECT_EQ (ok, c.ok);
        EXPECT_EQ (describe (out), c.messages);
        EXPECT_EQ (error, c.error);

        // The reader is given bytes only and knows no sender, so it must leave this field empty.
        for (const auto& m : out)
            EXPECT_TRUE (m.senderIp.isEmpty());
    }
}

TEST (OscCodec, KeepsTheLastRefusalWhenSeveralElementsFail)
{
    // The first element fails on its address and the third on its tag 'q'. The good one between
    // them is still delivered, and the error left at the end is that of the third.
    const auto datagram = bundle ({ Bytes().str ("bad"), message ("/ok", ","), message ("/a", ",q") });
    std::vector<osc::Message> out;
    juce::String error;

    EXPECT_FALSE (osc::readDatagram (datagram.data.data(), datagram.data.size(), out, error));
    EXPECT_EQ (describe (out), "/ok");
    EXPECT_EQ (error, "OSC message /a: unsupported type tag 'q'");
}

TEST (OscCodec, WritesRepliesByteForByte)
{
    // 20 characters of address take four zero bytes; the 's' argument "done" takes four more.
    const auto ready = osc::makeMessage ("/orvo/template/ready", { osc::Arg { 's', 0.0, "done", {} } });
    // The tags ",s" fill four bytes, so the total is 24 + 4 + 8 = 36.
    const auto expectedReady = Bytes().str ("/orvo/template/ready").str (",s").str ("done");
    // The size is settled before the bytes are compared, or memcmp could read past the end of a
    // reply that is too short.
    ASSERT_EQ (ready.getSize(), 36u);
    EXPECT_EQ (0, std::memcmp (ready.getData(), expectedReady.data.data(), 36));

    const auto progress = osc::makeMessage ("/orvo/template/progress",
                                            { osc::Arg { 's', 0.0, "Song.otp", {} }, osc::Arg { 'f', 0.5, {}, {} } });
    // The address has 23 characters and needs one zero byte, while the 8 of "Song.otp" need four.
    // That makes 24 + 4 + 12 + 4 = 44 bytes.
    const auto expectedProgress = Bytes().str ("/orvo/template/progress").str (",sf").str ("Song.otp").f32 (0.5f);
    ASSERT_EQ (progress.getSize(), expectedProgress.data.size());
    EXPECT_EQ (0, std::memcmp (progress.getData(), expectedProgress.data.data(), progress.getSize()));
}

TEST (OscCodec, WrittenArgumentsReadBackAsWritten)
{
    const uint8_t blobBytes[] { 0xde, 0xad, 0xbe, 0xef, 0x01 };
    // Each entry gives type, number, text and blob, and only the member that fits the type is
    // filled. The blob and the UTF-8 text are both 5 bytes long, so each needs three bytes of
    // padding.
    std::vector<osc::Arg> args {
        { 'i', -123.9, {}, {} },   // truncated toward zero
        { 'i', 1.0e12, {}, {} },   // limited to 32 bits
        { 'h', -9.0e15, {}, {} },
        { 'd', 0.1, {}, {} },
        { 'f', 0.1, {}, {} },
        { 'm', 4294967295.0, {}, {} },
        { 't', 42.0, {}, {} },
        { 'c', 97.0, {}, {} },
        { 'b', 0.0, {}, juce::MemoryBlock (blobBytes, sizeof (blobBytes)) },
        { 'T', 1.0, {}, {} },
        { 'N', 0.0, {}, {} },
        { 'S', 0.0, juce::String::fromUTF8 ("caf\xc3\xa9"), {} },
    };

    // Everything in an OSC message is filled up to four bytes, so the total must divide by four as
    // well.
    const auto bytes = osc::makeMessage ("/x", args);
    ASSERT_EQ (bytes.getSize() % 4, 0u);

    std::vector<osc::Message> out;
    juce::String error;
    ASSERT_TRUE (osc::readDatagram (bytes.getData(), bytes.getSize(), out, error)) << error;
    ASSERT_EQ (out.size(), 1u);
    const auto& read = out[0].args;
    // The loop below indexes both lists with the same number, so their lengths have to agree
    // first.
    ASSERT_EQ (read.size(), args.size());

    // What the numbers look like after the trip, in the order of args. The 'f' value returns as
    // the float nearest to 0.1, widened to a double, while 'd' keeps all its bits. -9.0e15 lies
    // within the whole numbers a double holds exactly, so the 'h' value can be compared without a
    // tolerance.
    const double expectedNumbers[] { -123, 2147483647, -9.0e15, 0.1, (double) 0.1f, 4294967295.0, 42, 97, 0, 1, 0, 0 };

    for (size_t i = 0; i < args.size(); ++i)
    {
        SCOPED_TRACE (args[i].type);
        EXPECT_EQ (read[i].type, args[i].type);
        EXPECT_EQ (read[i].number, expectedNumbers[i]);
        EXPECT_EQ (read[i].text, args[i].text);
        // For types without a blob both sides are empty, which also shows that the reader leaves
        // no stray bytes there.
        EXPECT_EQ (bytesOf (read[i].blob), bytesOf (args[i].blob));
    }
}

TEST (OscCodec, IntegersRenderFromTheirExactValue)
{
    // The extremes of 'h' lie beyond what a double converts back to a 64-bit integer, and 2^53 + 1
    // is the first integer a double cannot hold.
    const auto datagram = message ("/n", ",hhhii")
                              .u64 (0x7FFFFFFFFFFFFFFFull)
                              .u64 (0x8000000000000000ull)
                              .u64 (9007199254740993ull)
                              .i32 (-1)
                              .i32 (2147483647);
    std::vector<osc::Message> out;
    juce::String error;

    ASSERT_TRUE (osc::readDatagram (datagram.data.data(), datagram.data.size(), out, error)) << error;
    ASSERT_EQ (out.size(), 1u);
    // The whole number is kept in a member of its own, since as a double the largest 64-bit value
    // would round up to 2^63.
    EXPECT_EQ (out[0].args[0].integer, std::numeric_limits<juce::int64>::max());
    // Had the text been made from a double, the third value would end in 992 instead of 993.
    EXPECT_EQ (OscServer::describeMessage (out[0]),
               "/n 9223372036854775807 -9223372036854775808 9007199254740993 -1 2147483647");
}

TEST (OscCodec, TheDescriptionQuotesTheStartOfALongAddressOrText)
{
    // The OSC window shows the last message for as long as it is open; one datagram must not be
    // able to make every paint of it lay out tens of thousands of characters.
    osc::Message longMessage;
    // The address comes to 1 + 4 * 15000 = 60001 characters.
    longMessage.address = "/" + juce::String::repeatedString ("abc/", 15000);
    longMessage.args.push_back ({});
    longMessage.args.back().type = 's';
    longMessage.args.back().text = juce::String::repeatedString ("x", 60000);

    // The limit applies to the address and to the text separately. The dots of the text stand
    // inside its closing quote.
    const auto expected = longMessage.address.substring (0, OscSenderText::maxShownLength) + "... \""
                        + juce::String::repeatedString ("x", OscSenderText::maxShownLength) + "...\"";
    EXPECT_EQ (OscServer::describeMessage (longMessage), expected);

    // Strings within the limit are shown whole and without dots; only the text argument is put in
    // quotes.
    osc::Message shortMessage;
    shortMessage.address = "/orvo/tempo";
    shortMessage.args.push_back ({});
    shortMessage.args.back().type = 's';
    shortMessage.args.back().text = "fast";
    EXPECT_EQ (OscServer::describeMessage (shortMessage), "/orvo/tempo \"fast\"");
}
