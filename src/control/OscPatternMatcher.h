#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/**
    An OSC 1.0 address pattern ("/orvo/part/[1-3]/mute", "/orvo/part/{1,2}/volume") that can be
    tested against plain addresses.

    Patterns come straight from the network, so matching must not depend on how hostile they are: a
    pattern is refused outright when it is longer than maxPatternLength characters or when one of
    its '/'-separated components holds more than maxWildcardsPerComponent wildcard characters, and
    the matcher itself walks the target once per pattern element, keeping the set of positions it
    can be at, instead of backtracking. Runs of '*' are collapsed while the pattern is parsed.

    The rules are those of the OSC 1.0 wildcards: '?' is one character, '*' any run, "[...]" one
    character of a set or range ('!' first negates it), "{a,b}" one of the listed strings. Matching
    is case-sensitive and compares component by component; empty components (a doubled or trailing
    '/') are ignored, as OSC address parsers usually do.
*/
class OscPatternMatcher
{
public:
    static constexpr int maxPatternLength = 256;
    static constexpr int maxWildcardsPerComponent = 8;

    /** True when the address holds any of the OSC wildcard characters * ? [ ] { }. */
    static bool isPattern (const juce::String& address);

    /** Reads a pattern. Returns false with a sentence naming the pattern when it is not a valid OSC
        address pattern or is refused by the limits above; the matcher then matches nothing. */
    bool parse (const juce::String& pattern, juce::String& error);

    /** True when the parsed pattern matches the whole address. */
    bool matches (const juce::String& address) const;

    /** The same for an address already split with splitAddress, so that a list of addresses that
        is matched again and again is split only once. */
    bool matches (const std::vector<std::string>& addressComponents) const;

    /** The non-empty '/'-separated components of an address, as matching compares them. */
    static std::vector<std::string> splitAddress (const juce::String& address);

private:
    struct Element
    {
        enum Kind { literal, anyChar, anyRun, charSet, stringSet, never };

        Kind kind = literal;
        char character = 0;
        bool negated = false;
        std::string characters;
        std::vector<std::string> strings;
    };

    using Component = std::vector<Element>;

    static Component parseComponent (const std::string& text);
    static bool matchComponent (const Component& component, const std::string& target);
    static std::vector<std::string> splitComponents (const std::string& address);

    std::vector<Component> components;
    bool valid = false;
};
