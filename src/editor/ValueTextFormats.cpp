/*
 * Builds the pairs of functions that turn slider values into text and typed text back into values.
 * Each factory returns such a pair, applyTo installs it on a slider, and most parsers end in
 * leadingNumber or leadingInteger, which accept trailing units and never fail: text without a
 * number reads as 0.
 */
#include "editor/ValueTextFormats.h"

#include "model/ModelNames.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

void ValueTextFormat::applyTo (juce::Slider& slider) const
{
    if (text != nullptr)
        slider.textFromValueFunction = text;
    if (parse != nullptr)
        slider.valueFromTextFunction = parse;
    // The slider still shows text made by its previous function until it is told to rebuild it.
    slider.updateText();
}

double ValueTextFormat::leadingNumber (const juce::String& text)
{
    const auto s = text.trimStart();
    // Points into s, so s has to stay alive until the parsing is done.
    const char* start = s.toRawUTF8();
    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it on success; a stale ERANGE would make a
    // typed "inf" pass for an overflow below.
    errno = 0;
    const double value = std::strtod (start, &end);
    // strtod also reads "inf", "nan" and hexadecimal forms, none of which a user means here.
    if (end == start || std::isnan (value) || s.startsWithIgnoreCase ("0x"))
        return 0.0;
    // Only digits past a double's range overflow (errno says so); a typed "inf" does not count.
    if (std::isinf (value))
        return errno == ERANGE ? std::copysign (std::numeric_limits<double>::max(), value) : 0.0;
    return value;
}

int ValueTextFormat::leadingInteger (const juce::String& text, int limit)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';

    int value = 0;
    for (; p.isDigit(); ++p)
    {
        const int digit = (int) (*p - '0');
        // Tests for overflow before multiplying, since signed overflow is undefined. With the
        // default limit 2147483647, a value of 214748364 still takes a 7, but an 8 gives the
        // limit, and further digits leave it there.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }

    return negative ? -value : value;
}

namespace
{
juce::String rounded (double v) { return juce::String (juce::roundToInt (v)); }
// "50%" reads as 50 and becomes 0.5.
double percentFromText (const juce::String& t) { return ValueTextFormat::leadingNumber (t) / 100.0; }
}

ValueTextFormat ValueTextFormat::percent()
{
    return { [] (double v) { return rounded (v * 100.0) + "%"; }, percentFromText };
}

ValueTextFormat ValueTextFormat::percentOrOff()
{
    // The rounded percentage decides, not the raw value: 0.004 shows "OFF", 0.006 shows "1%".
    // Typing "off" needs no case of its own, because text without a leading number reads as 0.
    return { [] (double v) { return juce::roundToInt (v * 100.0) <= 0 ? juce::String ("OFF") : rounded (v * 100.0) + "%"; },
             percentFromText };
}

ValueTextFormat ValueTextFormat::hundredths()
{
    return { [] (double v) { return rounded (v * 100.0); }, percentFromText };
}

ValueTextFormat ValueTextFormat::wholeWithSuffix (const juce::String& suffix)
{
    // The suffix is captured by value, as the function outlives this call. Parsing stops at the
    // first non-digit, so "120.7 BPM" gives 120.
    return { [suffix] (double v) { return rounded (v) + suffix; },
             [] (const juce::String& t) { return (double) leadingInteger (t); } };
}

ValueTextFormat ValueTextFormat::wholeWithZeroWord (const juce::String& zeroWord)
{
    return { [zeroWord] (double v)
             {
                 const int n = juce::roundToInt (v);
                 return n > 0 || zeroWord.isEmpty() ? juce::String (n) : zeroWord;
             },
             [zeroWord] (const juce::String& t)
             {
                 const auto trimmed = t.trim();
                 // The zero word is compared exactly, "off" in either case.
                 if (trimmed.isEmpty() || (zeroWord.isNotEmpty() && trimmed == zeroWord)
                     || trimmed.equalsIgnoreCase ("off") || trimmed == juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e")))
                     return 0.0;
                 return leadingNumber (trimmed);
             } };
}

ValueTextFormat ValueTextFormat::wholeNumber()
{
    return { [] (double v) { return rounded (v); }, leadingNumber };
}

ValueTextFormat ValueTextFormat::wholeHertz()
{
    return { [] (double v) { return rounded (v) + " Hz"; }, leadingNumber };
}

ValueTextFormat ValueTextFormat::hertzTwoDecimals()
{
    return { [] (double v) { return juce::String (v, 2) + " Hz"; }, leadingNumber };
}

ValueTextFormat ValueTextFormat::resonancePercent()
{
    // Maps 0.1..10 linearly onto 0..100 and back: 5.05 shows 50, and typing 50 gives 0.5 * 9.9 +
    // 0.1 = 5.05.
    return { [] (double v) { return rounded ((v - 0.1) / 9.9 * 100.0); },
             [] (const juce::String& t) { return leadingNumber (t) / 100.0 * 9.9 + 0.1; } };
}

ValueTextFormat ValueTextFormat::decibels()
{
    return { [] (double v)
             {
                 return v <= -100.0 ? juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e dB"))
                                    : juce::String (v, 1) + " dB";
             },
             leadingNumber };
}

ValueTextFormat ValueTextFormat::pan()
{
    return { [] (double v)
             {
                 // The side is chosen after rounding, so 0.04 shows "C" rather than "0R"; -0.5
                 // becomes -5 and shows "5L".
                 const int p = juce::roundToInt (v * 10.0);
                 if (p == 0)
                     return juce::String ("C");
                 return juce::String (std::abs (p)) + (p < 0 ? "L" : "R");
             },
             [] (const juce::String& t)
             {
                 const auto s = t.trim().toUpperCase();
                 if (s.isEmpty() || s == "C")
                     return 0.0;
                 const double n = s.retainCharacters ("0123456789").getDoubleValue();
                 // "5 l" becomes -0.5; "30R" would be 3.0 and is held at 1.0.
                 return juce::jlimit (-1.0, 1.0, (s.endsWith ("L") ? -n : n) / 10.0);
             } };
}

ValueTextFormat ValueTextFormat::syncDivision()
{
    return { [] (double v)
             {
                 // Clamped so that a value outside the table still picks an existing name.
                 return juce::String (syncDivisionNames[juce::jlimit (0, numSyncDivisions - 1, juce::roundToInt (v))]);
             },
             nullptr };
}

ValueTextFormat ValueTextFormat::travelTenths (juce::Slider& slider)
{
    // The slider is captured by reference and must outlive every copy of this function. Going
    // through its proportion includes the skew, so the text follows the knob's position, not its
    // value: three tenths of the travel shows "3.0".
    return { [&slider] (double v) { return juce::String (slider.valueToProportionOfLength (v) * 10.0, 1); }, nullptr };
}
