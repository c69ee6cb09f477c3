// The value texts the knobs show and how typed text is read back.
#include "EditorFixture.h"

#include "editor/PartParameterId.h"
#include "editor/ValueTextFormats.h"
#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

namespace
{
// Typed whole numbers are expected to stop at intMax and typed decimals at doubleMax. The negative
// side mirrors them as -intMax and -doubleMax, so the lower integer end is one above the smallest
// int.
const double intMax = (double) std::numeric_limits<int>::max();
const double doubleMax = std::numeric_limits<double>::max();
// The bytes go through CharPointer_UTF8 because juce::String takes a plain char pointer as ASCII.
const juce::String infinity (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));
const juce::String minusInfinityDb (juce::CharPointer_UTF8 ("-\xe2\x88\x9e dB"));

/** Every slider below the component that edits the parameter, in child order. */
void slidersWithId (juce::Component& parent, const juce::String& id, std::vector<juce::Slider*>& found)
{
    for (auto* child : parent.getChildren())
    {
        // A match is appended and the walk goes on, so one ID carried by several sliders gives
        // several entries.
        if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->getComponentID() == id)
            found.push_back (slider);
        // The same vector goes down the whole tree and is never cleared, so calls for different
        // IDs add to one list.
        slidersWithId (*child, id, found);
    }
}
}

TEST (ValueTextFormat, ShowsValues)
{
    struct Case { const char* name; ValueTextFormat format; double value; juce::String text; };
    // The rows sit where rounding or a range end decides the text. 0.125 is 12.5 percent and goes
    // to the even 12; 0.004 is 0.4 percent, rounds to 0 and so shows the word; pan 0.04 is 0.4 of
    // a step and counts as centre. The sync rows at -3 and 40 show that an index outside the list
    // takes its first or last division.
    const Case cases[] = {
        { "percent", ValueTextFormat::percent(), 0.5, "50%" },
        { "percent rounds half to even", ValueTextFormat::percent(), 0.125, "12%" },
        { "percent or off at 0", ValueTextFormat::percentOrOff(), 0.004, "OFF" },
        { "percent or off above 0", ValueTextFormat::percentOrOff(), 0.3, "30%" },
        { "hundredths", ValueTextFormat::hundredths(), 0.37, "37" },
        { "whole with suffix", ValueTextFormat::wholeWithSuffix (" BPM"), 119.6, "120 BPM" },
        { "whole with zero word", ValueTextFormat::wholeWithZeroWord ("OFF"), 0.0, "OFF" },
        { "whole with zero word above 0", ValueTextFormat::wholeWithZeroWord (infinity), 4.0, "4" },
        { "whole with no zero word", ValueTextFormat::wholeWithZeroWord ({}), 0.0, "0" },
        { "whole hertz", ValueTextFormat::wholeHertz(), 440.4, "440 Hz" },
        { "hertz two decimals", ValueTextFormat::hertzTwoDecimals(), 0.5, "0.50 Hz" },
        { "resonance bottom", ValueTextFormat::resonancePercent(), 0.1, "0" },
        { "resonance top", ValueTextFormat::resonancePercent(), 10.0, "100" },
        { "decibels", ValueTextFormat::decibels(), -6.0, "-6.0 dB" },
        { "decibels at silence", ValueTextFormat::decibels(), -100.0, minusInfinityDb },
        { "pan centre", ValueTextFormat::pan(), 0.04, "C" },
        { "pan left", ValueTextFormat::pan(), -0.5, "5L" },
        { "pan right", ValueTextFormat::pan(), 1.0, "10R" },
        { "sync division", ValueTextFormat::syncDivision(), 8.0, "1/4" },
        { "sync division below range", ValueTextFormat::syncDivision(), -3.0, "1/32" },
        { "sync division above range", ValueTextFormat::syncDivision(), 40.0, "1/1" },
    };

    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the streamed name
    // tells which row it was.
    for (const auto& c : cases)
        EXPECT_EQ (c.format.text (c.value), c.text) << c.name;
}

TEST (ValueTextFormat, ReadsTypedText)
{
    struct Case { const char* name; ValueTextFormat format; juce::String typed; double value; };
    // Parsing has to accept what the knob shows as well as looser typing: units, spaces and letter
    // case do not matter, and text without a number gives 0. Resonance maps 0 to 100 onto 0.1 to
    // 10, so "50" is 0.1 + 0.5 * 9.9 = 5.05. Pan counts tenths, so "3 l" is -0.3, while "12R"
    // would be 1.2 and is held at 1.
    const Case cases[] = {
        { "percent", ValueTextFormat::percent(), "50%", 0.5 },
        { "percent without a number", ValueTextFormat::percent(), "lots", 0.0 },
        { "hundredths", ValueTextFormat::hundredths(), "37", 0.37 },
        { "whole with suffix", ValueTextFormat::wholeWithSuffix (" BPM"), "120 BPM", 120.0 },
        { "whole with suffix reads an integer", ValueTextFormat::wholeWithSuffix (" ms"), "12.7ms", 12.0 },
        { "rest for: off", ValueTextFormat::wholeWithZeroWord ("OFF"), "off", 0.0 },
        { "rest for: empty", ValueTextFormat::wholeWithZeroWord ("OFF"), "  ", 0.0 },
        { "play for: infinity", ValueTextFormat::wholeWithZeroWord (infinity), infinity, 0.0 },
        { "play for: a number", ValueTextFormat::wholeWithZeroWord (infinity), "8 bars", 8.0 },
        { "whole hertz", ValueTextFormat::wholeHertz(), "440 Hz", 440.0 },
        { "resonance", ValueTextFormat::resonancePercent(), "50", 5.05 },
        { "decibels", ValueTextFormat::decibels(), "-6 dB", -6.0 },
        { "pan clamps", ValueTextFormat::pan(), "12R", 1.0 },
        { "pan centre in lower case", ValueTextFormat::pan(), "c", 0.0 },
        { "pan left with a space", ValueTextFormat::pan(), "3 l", -0.3 },
        { "pan without a side", ValueTextFormat::pan(), "4", 0.4 },
        // Digits past any range stop growing instead of wrapping around.
        { "whole with suffix, past 32 bits", ValueTextFormat::wholeWithSuffix (" BPM"), "4294967396", intMax },
        { "whole with suffix, 20 digits", ValueTextFormat::wholeWithSuffix ({}), "99999999999999999999", intMax },
        { "whole with suffix, negative", ValueTextFormat::wholeWithSuffix (" ms"), "-99999999999999999999 ms", -intMax },
        { "whole hertz, past a double", ValueTextFormat::wholeHertz(), juce::String::repeatedString ("9", 400), doubleMax },
        { "decibels, past a double", ValueTextFormat::decibels(), "-1e999 dB", -doubleMax },
        { "a typed infinity is no number", ValueTextFormat::wholeHertz(), "inf", 0.0 },
    };

    // EXPECT_DOUBLE_EQ leaves room for the last bits, which scaled values such as 5.05 or -0.3
    // need.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (c.format.parse (c.typed), c.value) << c.name;
}

// Goes through both directions: "Off" holds no number and parses to 0, and 0 is formatted as the
// word in its own spelling, whatever case was typed.
TEST (ValueTextFormat, TypedZeroWordReadsBackAsTheWord)
{
    const auto restFor = ValueTextFormat::wholeWithZeroWord ("OFF");
    EXPECT_EQ (restFor.text (restFor.parse ("Off")), "OFF");
}

TEST (ValueTextFormat, TravelTenthsFollowsTheSlidersRange)
{
    juce::Slider slider;
    slider.setRange (0.0, 4.0);
    // The text is the position along the range in tenths of the travel, with one decimal: 1.0 of 0
    // to 4 is a quarter of the way, so 2.5. The range has to be set on the slider before texts are
    // asked for.
    const auto tenths = ValueTextFormat::travelTenths (slider);
    EXPECT_EQ (tenths.text (0.0), "0.0");
    EXPECT_EQ (tenths.text (1.0), "2.5");
    EXPECT_EQ (tenths.text (4.0), "10.0");
    EXPECT_EQ (tenths.parse, nullptr); // the attachment's parse function stays
}

// Typing into the boxes of the editor's whole-number knobs: a number of any length, or of either
// sign, lands at the end of the box's range, and text after the number is ignored.
class TypedNumbersTest : public EditorTest
{
};

TEST_F (TypedNumbersTest, WholeNumbersOfAnyLengthTakeTheEndOfTheBoxesRange)
{
    installParts (harness, { GenerativePart::Generative, GenerativePart::MidiImport });

    std::vector<juce::Slider*> boxes;
    // Five IDs give six boxes, because one of them is carried by two sliders.
    for (const auto& id : { juce::String (ParamIDs::generativeTempo), juce::String (ParamIDs::generativeDelayTime),
                            partParameterId (&GenerativePart::microDelayMs), partParameterId (&GenerativePart::phraseLength),
                            partParameterId (&GenerativePart::runRoundRobinCount) })
        slidersWithId (*editor, id, boxes);
    // The count is asserted first, since a box that was not found would otherwise be skipped
    // silently by the loop below.
    ASSERT_EQ (boxes.size(), 6u) << "BPM, Dly Time, both Micro Delay boxes, Phrase Len and Repeat Gap";

    for (auto* box : boxes)
    {
        SCOPED_TRACE (box->getComponentID().toStdString());
        // A juce::Slider keeps its text box as a child Label; the first one found is taken.
        juce::Label* text = nullptr;
        for (auto* child : box->getChildren())
            if (text == nullptr)
                text = dynamic_cast<juce::Label*> (child);
        ASSERT_NE (text, nullptr);
        // The ends come from the box itself, so the expected values follow a changed parameter
        // range.
        const double low = box->getMinimum(), high = box->getMaximum();
        // Rounded to a whole number so that the typed text has no decimals; a range of 20 to 300
        // would give 160.
        const int middle = juce::roundToInt ((low + high) / 2.0);

        struct Case { juce::String typed; double value; };
        // 4294967396 is 2^32 + 100: cut to 32 bits it would become a believable 100 instead of the
        // end of the range. "1e9" reads as 1, which jlimit raises to the low end for a box that
        // starts above 1.
        const Case cases[] {
            { "4294967396", high },                    // wraps to 100 through 32 bits
            { "99999999999999999999", high },          // 20 digits
            { "-4294967396", low },
            { "-99999999999999999999999999", low },
            { juce::String (middle) + "abc", (double) middle },
            { "  " + juce::String (middle) + " ms", (double) middle },
            { "1e9", juce::jlimit (low, high, 1.0) },  // a whole number: the exponent is text after it
        };

        for (const auto& c : cases)
        {
            // The synchronous notification makes the slider take the text before this call
            // returns, so the value can be read without running the message loop.
            text->setText (c.typed, juce::sendNotificationSync);
            EXPECT_NEAR (box->getValue(), c.value, 1.0e-3) << c.typed; // the parameter keeps a float
            // An ID without a parameter here has its box checked alone.
            if (auto* parameter = processor().parameters.getParameter (box->getComponentID()))
            {
                // getValue is normalised to 0 to 1, so it is converted back to the box's units
                // before the two are compared.
                EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), box->getValue(), 1.0e-3) << c.typed;
            }
        }
    }
}
