#pragma once

/**
    How the processor shows one part setting as a parameter of the selected part: its place in the
    processor's parameter list, the name and range a host sees, and how the part's value and the
    parameter's value convert into each other.

    The place, the name, the range, the default and the choices are what hosts, saved sessions and
    mapped controllers remember of a parameter, so none of them may change once a parameter exists.
    A setting added later takes no place and goes to the end of the list.

    The model holds only this description; the processor makes its parameter objects from it.
*/
struct PartParameterShape
{
    enum class Kind { floating, integer, toggle, choice };

    /** How the parameter's value stands for the part's. */
    enum class View
    {
        stored,          // the field itself: a number, a switch, an enumeration's index
        numberChoice,    // the nearest of the number choices; choosing one stores its number
        arpeggioChance,  // 0 while the arpeggio is off, and choosing 0 turns it off
        lookAheadChance, // choosing 0 turns the look-ahead off
        watchedPart,     // a part index, "none" shown as the first part; a part never watches itself
        pausedPart,      // "None" or a part number counted from 1; a part never pauses itself
        lookAheadSync    // switched off where it would close a loop of parts waiting on each other
    };

    /** A choice that stands for a number of the part rather than for an enumeration. */
    struct NumberChoice
    {
        float value;
        const char* name;
    };

    int position = -1;
    const char* name = nullptr;
    Kind kind = Kind::floating;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float skew = 1.0f;
    float defaultValue = 0.0f;
    const char* label = "";
    const char* const* choiceNames = nullptr;    // null for a choice of an enumeration: its row's names
    const NumberChoice* numberChoices = nullptr;
    int numChoices = 0;
    View view = View::stored;

    static constexpr PartParameterShape linear (float minimum, float maximum, float defaultValue, const char* label = "")
    {
        PartParameterShape s;
        s.minimum = minimum;
        s.maximum = maximum;
        s.defaultValue = defaultValue;
        s.label = label;
        return s;
    }

    static constexpr PartParameterShape skewed (float minimum, float maximum, float skew, float defaultValue, const char* label = "")
    {
        auto s = linear (minimum, maximum, defaultValue, label);
        s.skew = skew;
        return s;
    }

    static constexpr PartParameterShape integer (int minimum, int maximum, int defaultValue)
    {
        auto s = linear ((float) minimum, (float) maximum, (float) defaultValue);
        s.kind = Kind::integer;
        return s;
    }

    static constexpr PartParameterShape toggle()
    {
        PartParameterShape s;
        s.kind = Kind::toggle;
        return s;
    }

    /** A choice among the names of the row's enumeration. */
    static constexpr PartParameterShape choice (int defaultIndex)
    {
        PartParameterShape s;
        s.kind = Kind::choice;
        s.defaultValue = (float) defaultIndex;
        return s;
    }

    /** A choice among the given names. */
    template <int N>
    static constexpr PartParameterShape choice (const char* const (&names)[N], int defaultIndex)
    {
        auto s = choice (defaultIndex);
        s.choiceNames = names;
        s.numChoices = N;
        return s;
    }

    /** A choice among numbers the part stores. */
    template <int N>
    static constexpr PartParameterShape choice (const NumberChoice (&choices)[N], int defaultIndex)
    {
        auto s = choice (defaultIndex);
        s.numberChoices = choices;
        s.numChoices = N;
        s.view = View::numberChoice;
        return s;
    }

    /** The shape with another view. */
    constexpr PartParameterShape viewed (View v) const
    {
        auto s = *this;
        s.view = v;
        return s;
    }

    /** The name of choice i. */
    const char* choiceName (int i) const noexcept { return numberChoices != nullptr ? numberChoices[i].name : choiceNames[i]; }
};
