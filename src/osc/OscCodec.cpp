/*
 * Decodes OSC datagrams into messages and encodes single messages. Decoding moves one cursor
 * through the bytes: readPacket tells bundles from messages and calls itself for bundle elements,
 * readMessage takes the address and type tags, and readPayload reads one argument per tag. Each
 * level gets an end bound that the cursor must not pass, which keeps the unsigned subtraction of
 * position from end from wrapping. Encoding appends address, tags and payloads to a block in that
 * order. Both directions use big-endian numbers and four-byte alignment.
 */
#include "osc/OscCodec.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace osc
{
namespace
{
constexpr int maximumBundleDepth = 8;

const char* const bundleTooDeep = "OSC bundle: nested too deeply";
const char* const bundleTruncatedTimeTag = "OSC bundle: truncated time tag";
const char* const bundleElementTooLong = "OSC bundle: an element's size runs past the end of the packet";
const char* const badAddress = "OSC message: the address is missing or does not start with '/'";

/** A cursor over one datagram, read in place. */
struct Reader
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

// Size of a string on the wire, with at least one zero byte and filled to a multiple of four:
// length 3 takes 4 bytes, length 4 takes 8.
size_t paddedLength (size_t stringLength) noexcept
{
    return (stringLength / 4 + 1) * 4;
}

uint32_t readUint32 (const uint8_t* bytes) noexcept
{
    // Each byte is widened before its shift; as a plain int, a first byte of 128 or more would be
    // shifted into the sign bit. Callers make sure that four bytes are there.
    return ((uint32_t) bytes[0] << 24) | ((uint32_t) bytes[1] << 16) | ((uint32_t) bytes[2] << 8) | (uint32_t) bytes[3];
}

uint64_t readUint64 (const uint8_t* bytes) noexcept
{
    return ((uint64_t) readUint32 (bytes) << 32) | readUint32 (bytes + 4);
}

/** Finds the OSC string starting at the reader's position; false when its zero byte or its padding
    would lie at or past `end`. On success `length` is the string's length without padding. */
bool findString (const Reader& reader, size_t end, size_t& length) noexcept
{
    // The search covers only the bytes before `end`, so text without a terminator cannot lead it
    // further.
    const auto* start = reader.data + reader.position;
    const auto* zero = static_cast<const uint8_t*> (std::memchr (start, 0, end - reader.position));

    if (zero == nullptr)
        return false;

    length = (size_t) (zero - start);
    return paddedLength (length) <= end - reader.position;
}

juce::String textAt (const Reader& reader, size_t length)
{
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (reader.data + reader.position), (int) length);
}

juce::String messageError (const juce::String& address, const juce::String& problem)
{
    return "OSC message " + address + ": " + problem;
}

/** Reads one argument's payload; false when the payload runs past `end`. */
bool readPayload (Reader& reader, size_t end, Arg& arg)
{
    // Every case compares this count with its own size before it reads, and moves the cursor only
    // after that.
    const auto remaining = end - reader.position;
    const auto* bytes = reader.data + reader.position;

    switch (arg.type)
    {
        case 's':
        case 'S':
        {
            size_t length = 0;
            if (! findString (reader, end, length))
                return false;

            arg.text = textAt (reader, length);
            reader.position += paddedLength (length);
            return true;
        }

        case 'i':
        case 'c':
            if (remaining < 4) return false;
            // Going through int32_t keeps the sign: the bytes FF FF FF FF give -1. For 'm' and 'r'
            // below, the same bytes stay unsigned and give 4294967295.
            arg.integer = (int32_t) readUint32 (bytes);
            arg.number = (double) arg.integer;
            reader.position += 4;
            return true;

        case 'm':
        case 'r':
            if (remaining < 4) return false;
            arg.integer = readUint32 (bytes);
            arg.number = (double) arg.integer;
            reader.position += 4;
            return true;

        case 'f':
        {
            if (remaining < 4) return false;
            const auto bits = readUint32 (bytes);
            float value;
            // Copying the bits reinterprets them as a float without breaking the aliasing rules
            // that a pointer cast would.
            std::memcpy (&value, &bits, sizeof (value));
            arg.number = (double) value;
            reader.position += 4;
            return true;
        }

        case 'd':
        {
            if (remaining < 8) return false;
            const auto bits = readUint64 (bytes);
            double value;
            std::memcpy (&value, &bits, sizeof (value));
            arg.number = value;
            reader.position += 8;
            return true;
        }

        case 'h':
        case 't':
            if (remaining < 8) return false;
            arg.integer = (int64_t) readUint64 (bytes);
            // Above 2^53 the double may be rounded, while `integer` keeps the exact value.
            arg.number = (double) arg.integer;
            reader.position += 8;
            return true;

        case 'b':
        {
            if (remaining < 4) return false;
            const auto blobSize = (int32_t) readUint32 (bytes);

            // The sign is tested first, because a negative size cast to size_t would become huge.
            // Subtracting 4 cannot wrap, since at least four bytes were found above.
            if (blobSize < 0 || (size_t) blobSize > remaining - 4)
                return false;

            arg.blob.replaceAll (bytes + 4, (size_t) blobSize);
            reader.position += 4 + (size_t) blobSize;
            // A blob that ends the packet may lack its padding.
            reader.position += juce::jmin ((size_t) ((4 - blobSize % 4) % 4), end - reader.position);
            return true;
        }

        // The tag is the whole value here, so no bytes are read and the cursor stays. 'F', 'N' and
        // 'I' leave the number at 0, and `type` tells them apart.
        case 'T':
            arg.number = 1.0;
            return true;

        case 'F':
        case 'N':
        case 'I':
            return true;

        // isKnownTag and the bracket test in readMessage stop other tags before they get here. A
        // tag added to that list needs a case in this switch as well.
        default:
            jassertfalse;
            return false;
    }
}

bool isKnownTag (juce::juce_wchar tag) noexcept
{
    // Zero has to be excluded by hand, because strchr also finds the terminator of the list. The
    // upper bound keeps the later cast to char lossless.
    return tag < 128 && tag > 0 && std::strchr ("sSicmrfdhtbTFNI[]", (int) tag) != nullptr;
}

// Appends to `out` only once the whole message has been read, so a refusal partway adds nothing.
bool readMessage (Reader& reader, size_t end, std::vector<Message>& out, juce::String& error)
{
    size_t addressLength = 0;

    // The order matters: the cursor is compared with `end` before any byte is looked at. An empty
    // element, such as one with size 0 in a bundle, is refused here.
    if (reader.position >= end || ! findString (reader, end, addressLength) || addressLength == 0
        || reader.data[reader.position] != '/')
    {
        error = badAddress;
        return false;
    }

    Message message;
    message.address = textAt (reader, addressLength);
    reader.position += paddedLength (addressLength);

    // A bare address is an old-style message without a type tag string.
    if (reader.position == end)
    {
        out.push_back (std::move (message));
        return true;
    }

    size_t tagsLength = 0;

    if (! findString (reader, end, tagsLength) || reader.data[reader.position] != ',')
    {
        error = messageError (message.address, "the type tag string is missing");
        return false;
    }

    // The leading comma is dropped, so ",if" leaves the tags 'i' and 'f'.
    const auto tags = textAt (reader, tagsLength).substring (1);
    reader.position += paddedLength (tagsLength);

    for (auto tag : tags)
    {
        if (! isKnownTag (tag))
        {
            error = messageError (message.address, "unsupported type tag '" + juce::String::charToString (tag) + "'");
            return false;
        }

        // Brackets have no payload and are not kept, so arrays are flattened: ",[ii]" gives two
        // plain integer arguments.
        if (tag == '[' || tag == ']')
            continue;

        Arg arg;
        arg.type = (char) tag;

        if (! readPayload (reader, end, arg))
        {
            error = messageError (message.address, "the packet ends before all its arguments");
            return false;
        }

        message.args.push_back (std::move (arg));
    }

    // Bytes left after the last argument are not examined; readPacket then moves the cursor past
    // them.
    out.push_back (std::move (message));
    return true;
}

/** Reads the element from the reader's position to `end`: a bundle (opened recursively) or a
    message. Always leaves the reader at `end`. */
bool readPacket (Reader& reader, size_t end, int depth, std::vector<Message>& out, juce::String& error)
{
    static const char bundleTag[8] = { '#', 'b', 'u', 'n', 'd', 'l', 'e', 0 };

    // The length is tested first, so the comparison never reads beyond a short element. The tag's
    // eighth byte is its terminating zero.
    const auto isBundle = end - reader.position >= 8
                          && std::memcmp (reader.data + reader.position, bundleTag, 8) == 0;

    if (! isBundle)
    {
        const auto ok = readMessage (reader, end, out, error);
        // The message may have stopped early, on success or refusal, and the next sibling in a
        // bundle starts exactly at this element's end.
        reader.position = end;
        return ok;
    }

    // The outermost packet has depth 0, so bundles at depths 0 to 7 are opened and a ninth level
    // is refused. This also bounds the recursion, whatever the datagram holds.
    if (depth >= maximumBundleDepth)
    {
        error = bundleTooDeep;
        reader.position = end;
        return false;
    }

    reader.position += 8;

    if (end - reader.position < 8)
    {
        error = bundleTruncatedTimeTag;
        reader.position = end;
        return false;
    }

    // Steps over the time tag without reading it.
    reader.position += 8;
    // Once false, this stays false. In the loop the recursive call stands to the left of &&, so it
    // runs even after an earlier element was refused.
    auto result = true;

    // One to three leftover bytes cannot hold a size and are ignored. A bundle of just 16 bytes
    // has no elements and succeeds.
    while (end - reader.position >= 4)
    {
        const auto elementSize = (int32_t) readUint32 (reader.data + reader.position);
        reader.position += 4;

        // With a wrong size there is no telling where the next element starts, so the loop ends
        // here. Messages already decoded stay in `out`.
        if (elementSize < 0 || (size_t) elementSize > end - reader.position)
        {
            error = bundleElementTooLong;
            result = false;
            break;
        }

        // A refused element does not stop its siblings.
        result = readPacket (reader, reader.position + (size_t) elementSize, depth + 1, out, error) && result;
    }

    reader.position = end;
    return result;
}

//==============================================================================
void appendBigEndian (juce::MemoryBlock& block, uint64_t value, int numBytes)
{
    // Room for the widest value; numBytes must not exceed 8.
    uint8_t bytes[8];

    // The highest byte goes first: with four bytes the shifts are 24, 16, 8 and 0, so 0x01020304
    // is written as 01 02 03 04.
    for (int i = 0; i < numBytes; ++i)
        bytes[i] = (uint8_t) (value >> (8 * (numBytes - 1 - i)));

    block.append (bytes, (size_t) numBytes);
}

void appendString (juce::MemoryBlock& block, const juce::String& text)
{
    // The byte count excludes the terminator. One to four zeros follow below, so a text of 4 bytes
    // gets four and one of 3 bytes gets one, the same sizes paddedLength expects.
    const auto length = text.getNumBytesAsUTF8();
    block.append (text.toRawUTF8(), length);

    static const uint8_t zeros[4] {};
    block.append (zeros, 4 - length % 4);
}

/** Truncates toward zero and limits the result to the integer type's range; NaN gives 0. */
template <typename Integer>
Integer toInteger (double value) noexcept
{
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan (value))
        return 0;

    const auto truncated = std::trunc (value);

    if (truncated <= (double) std::numeric_limits<Integer>::min())
        return std::numeric_limits<Integer>::min();

    // The largest int64_t rounds up to 2^63 as a double, so >= is needed to keep that value from
    // the cast. As int32_t, 3000000000 becomes 2147483647; as uint32_t, -5 becomes 0.
    if (truncated >= (double) std::numeric_limits<Integer>::max())
        return std::numeric_limits<Integer>::max();

    return (Integer) truncated;
}

void appendPayload (juce::MemoryBlock& block, const Arg& arg)
{
    switch (arg.type)
    {
        case 's':
        case 'S':
            appendString (block, arg.text);
            break;

        case 'i':
        case 'c':
            // The signed result is passed on as its 32-bit pattern, so -1 is written as FF FF FF
            // FF.
            appendBigEndian (block, (uint32_t) toInteger<int32_t> (arg.number), 4);
            break;

        case 'm':
        case 'r':
            appendBigEndian (block, toInteger<uint32_t> (arg.number), 4);
            break;

        case 'f':
        {
            const auto value = (float) arg.number;
            uint32_t bits;
            // Moves the float's bits into an integer, so that the byte order on the wire does not
            // depend on the machine.
            std::memcpy (&bits, &value, sizeof (bits));
            appendBigEndian (block, bits, 4);
            break;
        }

        case 'd':
        {
            uint64_t bits;
            std::memcpy (&bits, &arg.number, sizeof (bits));
            appendBigEndian (block, bits, 8);
            break;
        }

        case 'h':
        case 't':
            appendBigEndian (block, (uint64_t) toInteger<int64_t> (arg.number), 8);
            break;

        case 'b':
        {
            // The size field holds the blob's length without padding, which is how the reader
            // finds the end of the data.
            appendBigEndian (block, (uint32_t) arg.blob.getSize(), 4);
            block.append (arg.blob.getData(), arg.blob.getSize());
            static const uint8_t zeros[4] {};
            // Unlike a string, a blob needs no terminator: 5 bytes get three zeros, and 8 bytes
            // get none.
            block.append (zeros, (4 - arg.blob.getSize() % 4) % 4);
            break;
        }

        default:
            // 'T', 'F', 'N', 'I' and the array brackets live in the type tag string only.
            break;
    }
}
} // namespace

// `out` is appended to, not cleared, and `error` is written only on a refusal, so the return value
// tells whether its text belongs to this call.
bool readDatagram (const void* data, size_t size, std::vector<Message>& out, juce::String& error)
{
    Reader reader { static_cast<const uint8_t*> (data), size, 0 };
    return readPacket (reader, size, 0, out, error);
}

juce::MemoryBlock makeMessage (const juce::String& address, const std::vector<Arg>& args)
{
    juce::MemoryBlock block;
    appendString (block, address);

    // The comma is written even without arguments, so the result always has a type tag string.
    juce::String tags (",");
    for (const auto& arg : args)
        tags += juce::String::charToString ((juce::juce_wchar) (uint8_t) arg.type);

    appendString (block, tags);

    // Payloads follow in the order of their tags, because the reader pairs the two by position
    // only.
    for (const auto& arg : args)
        appendPayload (block, arg);

    return block;
}
} // namespace osc
