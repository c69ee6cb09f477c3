#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <limits>

/**
    The ways the editor's knobs write their values as text and read back what the user types into
    their text boxes.

    A format is a pair of functions that replace the ones a parameter attachment gives a slider.
    Either may be empty: a format without a parse function leaves the attachment's parse function
    in place, which reads the parameter's own text. Typed text is read leniently (the leading
    number counts, anything after it is ignored), because users type "50%", "120 bpm" or "3 l"
    into boxes that show such texts.
*/
struct ValueTextFormat
{
    std::function<juce::String (double)> text;
    std::function<double (const juce::String&)> parse;

    /** Gives the slider this format's functions and refreshes its text. */
    void applyTo (juce::Slider& slider) const;

    /** roundToInt (v x 100) and "%"; typed numbers are percentages. */
    static ValueTextFormat percent();
    /** As percent(), but "OFF" wherever the percentage rounds to 0 or less. */
    static ValueTextFormat percentOrOff();
    /** roundToInt (v x 100) without a unit. */
    static ValueTextFormat hundredths();
    /** The rounded value followed by the suffix (" ms", " BPM" or nothing); typed text is read as a
        leading integer, so a number of any length lands at the end of the slider's range. */
    static ValueTextFormat wholeWithSuffix (const juce::String& suffix);
    /** The rounded value while above 0; otherwise the zero word ("∞", "OFF"), or the number when
        the word is empty. Typing the word, "off", "∞" or nothing gives 0. */
    static ValueTextFormat wholeWithZeroWord (const juce::String& zeroWord);
    static ValueTextFormat wholeNumber();
    static ValueTextFormat wholeHertz();
    static ValueTextFormat hertzTwoDecimals();
    /** A filter resonance of 0.1 to 10 shown as 0 to 100. */
    static ValueTextFormat resonancePercent();
    /** One decimal and " dB"; -100 dB and below is silence, "-∞ dB". */
    static ValueTextFormat decibels();
    /** -1..1 in tenths: "C", "5L", "10R"; typed text may carry spaces and lower case. */
    static ValueTextFormat pan();
    /** The tempo-sync division name of the rounded index; typed text stays the attachment's. */
    static ValueTextFormat syncDivision();
    /** The slider's position along its travel in tenths, "0.0" to "10.0". */
    static ValueTextFormat travelTenths (juce::Slider& slider);

    /** The leading decimal number of a text, 0 when it has none. A number too large for a double
        reads as the largest one of its sign, which the slider then clamps to its range. */
    static double leadingNumber (const juce::String& text);
    /** The leading whole number of a text: blanks, an optional sign and the digits up to the first
        other character, 0 without digits. Read digit by digit, it stops growing at limit (its
        negative for a minus sign), so no length of digits wraps around. */
    static int leadingInteger (const juce::String& text, int limit = std::numeric_limits<int>::max());
};
