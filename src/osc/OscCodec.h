#pragma once

#include "osc/OscMessage.h"

#include <juce_core/juce_core.h>

#include <vector>

/**
    ORVO's own reader and writer of the OSC 1.0 encoding.

    The reader turns one received UDP datagram into a flat list of messages: bundles are opened
    (at most eight levels deep) and their time tags ignored, so every message is handled as soon as
    its datagram arrives. It accepts a message without a type tag string, a blob missing its padding
    at the very end, and trailing bytes after the last argument; everything else that does not fit
    is refused with a fixed sentence. Nothing is read outside the datagram and no length taken from
    the data is trusted before it is compared with the bytes there are.

    The writer builds the bytes of one message, as the replies to remote programs need.
*/
namespace osc
{
/** Decodes one datagram, appending every message it holds to `out` in wire order. Returns false
    when any part was refused; `error` then holds the sentence of the last refusal, and the
    messages decoded around the refused part are still in `out`. */
bool readDatagram (const void* data, size_t size, std::vector<Message>& out, juce::String& error);

/** The encoded bytes of one message (no bundle around it). Numbers that do not fit the tag's
    integer width are limited to that width. */
juce::MemoryBlock makeMessage (const juce::String& address, const std::vector<Arg>& args);
} // namespace osc
