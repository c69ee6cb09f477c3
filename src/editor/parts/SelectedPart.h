#pragma once

#include "engine/GenerativeEngine.h"
#include "processor/PartParameterMirror.h"

#include <juce_core/juce_core.h>

/** The part list and the selected part as the part strip and the parts workflow read them on the
    message thread. */
namespace SelectedPart
{
/** The engine's own part list. Parts are added, removed and reordered only on the message thread
    (with processing suspended); the audio block writes knob values into them, never their number
    or kind. Reading those two needs neither the callback lock nor a copy. */
inline const GenerativeTemplate& partList (const GenerativeEngine& engine) noexcept
{
    return engine.getLiveTemplate();
}

/** The selected part's index in the part list, clamped to it; -1 while there are no parts. */
inline int index (const GenerativeEngine& engine, const PartParameterMirror& mirror)
{
    const int count = (int) partList (engine).parts.size();
    return count == 0 ? -1 : juce::jlimit (0, count - 1, mirror.getSelectedPartIndex());
}

/** The word the part texts use for a kind of part: "Generative", "MIDI" or "Drum". */
inline juce::String nounOf (GenerativePart::PartKind kind)
{
    switch (kind)
    {
        case GenerativePart::MidiImport: return "MIDI";
        case GenerativePart::Drum:       return "Drum";
        case GenerativePart::Generative: break;
    }
    return "Generative";
}
} // namespace SelectedPart
