#pragma once

#include <juce_core/juce_core.h>

/**
    Where an external control comes from: a MIDI controller number or an OSC address.

    A plain value; the external-control map pairs each source with the ID of the parameter it
    moves. The MIDI channel is the one a controller was learned on: it is kept and saved, but a
    mapping answers its controller number on every channel.
*/
struct ExternalControlSource
{
    enum Kind
    {
        midiCC = 0,
        osc = 1
    };

    int kind = midiCC;
    int midiChannel = 0;
    int ccNumber = 0;
    juce::String oscAddress;

    bool operator== (const ExternalControlSource& other) const
    {
        return kind == other.kind && midiChannel == other.midiChannel && ccNumber == other.ccNumber
               && oscAddress == other.oscAddress;
    }

    bool operator!= (const ExternalControlSource& other) const { return ! operator== (other); }
};
