#pragma once

#include <juce_core/juce_core.h>

/**
    Text that a remote program sent (an address, a pattern, a template or state name) as a problem
    sentence or the last message's description quotes it. Nothing bounds what a datagram holds,
    and the OSC window shows both for as long as it is open, so they quote the start of such a
    text, enough to recognise the message by, rather than all of it.
*/
namespace OscSenderText
{
/** The most characters of a sender's text that a sentence quotes: as many as the longest pattern
    the matcher reads, so that only a pattern refused for its length is ever shown cut. */
constexpr int maxShownLength = 256;

/** The text as it is, or its first maxShownLength characters and "..." when it is longer. */
juce::String shown (const juce::String& text);
} // namespace OscSenderText
