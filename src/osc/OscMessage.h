#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace osc
{
/**
    One argument of an OSC message, as read from or written to the wire.

    Every numeric kind is held in `number` (a 't' time tag as its raw 64-bit integer, 'T' as 1.0);
    strings and blobs have fields of their own. The type tag says which field carries the value.
    The reader also keeps the exact value of an integer kind ('i', 'c', 'h', 't', 'm', 'r') in
    `integer`, since a double cannot hold every 64-bit integer; the writer uses `number`.
*/
struct Arg
{
    char type = 0;
    double number = 0.0;
    juce::String text;
    juce::MemoryBlock blob;
    juce::int64 integer = 0;
};

/**
    One decoded OSC message: its address, its arguments in wire order, and the dotted IPv4 address
    of the program that sent it.

    The codec leaves `senderIp` empty; the server stamps it on every message of a datagram.
*/
struct Message
{
    juce::String address;
    std::vector<Arg> args;
    juce::String senderIp;
};
} // namespace osc
