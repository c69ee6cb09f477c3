#include "osc/OscSenderText.h"

juce::String OscSenderText::shown (const juce::String& text)
{
    // Counted from the start only as far as the bound: the text itself may be very long.
    auto end = text.getCharPointer();

    for (int i = 0; i < maxShownLength; ++i)
    {
        if (end.isEmpty())
            return text;

        ++end;
    }

    return end.isEmpty() ? text : juce::String (text.getCharPointer(), end) + "...";
}
