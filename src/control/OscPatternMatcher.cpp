/*
 * Turns an OSC address pattern into a list of components, each a list of elements, and tests plain
 * addresses against it. A successful parse has to come first: it checks length, characters and
 * wildcard counts before it stores anything, and valid records the outcome for both matches
 * overloads. Pattern and address go through the same splitComponents, so both lose their empty
 * parts alike and can be compared index by index. One failing pair in matchComponent fails the
 * whole address.
 */
#include "control/OscPatternMatcher.h"

#include "osc/OscSenderText.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* const wildcardCharacters = "*?[]{}";

// strchr also finds the list's terminating zero, so a zero character needs its own test. Closing
// brackets count too: "[1-3]" uses up two of a component's wildcards.
bool isWildcard (char c) noexcept
{
    return std::strchr (wildcardCharacters, c) != nullptr && c != 0;
}

/** Printable ASCII without the space and '#': what an OSC address may hold besides '/'. */
bool isAllowedCharacter (juce::juce_wchar c) noexcept
{
    return c > ' ' && c <= '~' && c != '#';
}

// A pattern the matcher reads is short enough to be quoted whole in any sentence.
static_assert (OscSenderText::maxShownLength >= OscPatternMatcher::maxPatternLength);
} // namespace

bool OscPatternMatcher::isPattern (const juce::String& address)
{
    return address.containsAnyOf (wildcardCharacters);
}

bool OscPatternMatcher::parse (const juce::String& pattern, juce::String& error)
{
    // Cleared before the first check, so a refused pattern leaves nothing of the one parsed
    // earlier.
    components.clear();
    valid = false;

    if (pattern.length() > maxPatternLength)
    {
        error = OscSenderText::shown (pattern) + " is refused: an OSC address pattern may be at most "
                + juce::String (maxPatternLength) + " characters long";
        return false;
    }

    // An empty pattern fails here for want of a leading '/', and the loop is then skipped.
    bool allowed = pattern.startsWithChar ('/');

    for (auto p = pattern.getCharPointer(); allowed && ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        allowed = c == '/' || isAllowedCharacter (c);
    }

    if (! allowed)
    {
        error = pattern + " is not a valid OSC address pattern";
        return false;
    }

    // Only printable ASCII is left by now, so one byte of the std::string is one character of the
    // pattern.
    const auto parts = splitComponents (pattern.toStdString());

    for (const auto& part : parts)
    {
        // Counted on the raw text, before runs of '*' collapse: nine '*' in a row are refused
        // although they would parse to one element.
        if (std::count_if (part.begin(), part.end(), isWildcard) > maxWildcardsPerComponent)
        {
            error = pattern + " is refused: each part of an OSC address pattern may hold at most "
                    + juce::String (maxWildcardsPerComponent) + " wildcard characters";
            return false;
        }
    }

    for (const auto& part : parts)
        components.push_back (parseComponent (part));

    valid = true;
    return true;
}

bool OscPatternMatcher::matches (const juce::String& address) const
{
    return valid && matches (splitAddress (address));
}

std::vector<std::string> OscPatternMatcher::splitAddress (const juce::String& address)
{
    return splitComponents (address.toStdString());
}

bool OscPatternMatcher::matches (const std::vector<std::string>& targets) const
{
    if (! valid || targets.size() != components.size())
        return false;

    for (size_t i = 0; i < targets.size(); ++i)
        if (! matchComponent (components[i], targets[i]))
            return false;

    return true;
}

std::vector<std::string> OscPatternMatcher::splitComponents (const std::string& address)
{
    std::vector<std::string> parts;
    size_t start = 0;

    // After a trailing '/' start equals the size, which gives one more empty part to drop:
    // "/a//b/" yields "a" and "b".
    while (start <= address.size())
    {
        auto end = address.find ('/', start);

        if (end == std::string::npos)
            end = address.size();

        if (end > start)
            parts.push_back (address.substr (start, end - start));

        start = end + 1;
    }

    return parts;
}

// Malformed brackets do not make parse fail. They become a never element, so the pattern is
// accepted but this component matches nothing. A stray ']' or '}' is taken as a literal.
OscPatternMatcher::Component OscPatternMatcher::parseComponent (const std::string& text)
{
    Component component;
    const size_t size = text.size();

    for (size_t i = 0; i < size;)
    {
        const char c = text[i++];
        Element element;

        if (c == '?')
        {
            element.kind = Element::anyChar;
        }
        else if (c == '*')
        {
            // "**" means the same as "*"; keeping one keeps the element list short.
            if (! component.empty() && component.back().kind == Element::anyRun)
                continue;

            element.kind = Element::anyRun;
        }
        else if (c == '[')
        {
            element.kind = Element::never;
            std::string set;
            bool negated = false;

            while (i < size)
            {
                const char s = text[i++];

                if (s == ']')
                {
                    element.kind = Element::charSet;
                    element.characters = set;
                    element.negated = negated;
                    break;
                }

                if (s == '-')
                {
                    if (i < size && text[i] == ']')
                    {
                        // A '-' right before the closing bracket stands for itself.
                        set += '-';
                        continue;
                    }

                    // A range needs a start before it and an ordinary character after it.
                    if (set.empty() || i >= size || text[i] == ',' || text[i] == '{' || text[i] == '}')
                    {
                        // A never element already decides the result, so the rest of the component
                        // is skipped.
                        element.kind = Element::never;
                        i = size;
                        break;
                    }

                    // The start is in the set already, and the end is read again as an ordinary
                    // character on the next pass. For "1-3" the loop adds '2' and '3', then '3'
                    // comes once more, which a lookup does not mind. A descending "3-1" adds
                    // nothing here and leaves just its two ends.
                    const int from = set.back();
                    const int to = text[i];

                    for (int r = from + 1; r <= to; ++r)
                        set += (char) r;

                    continue;
                }

                // Only a '!' ahead of all members negates; the second one in "[!!]" is a member
                // itself.
                if (s == '!' && set.empty() && ! negated)
                {
                    negated = true;
                    continue;
                }

                set += s;
            }
        }
        else if (c == '{')
        {
            element.kind = Element::never;
            std::string current;

            while (i < size)
            {
                const char s = text[i++];

                if (s == '}')
                {
                    // The text after the last comma counts as well: "{a,}" lists "a" and an empty
                    // string, which consumes nothing.
                    element.kind = Element::stringSet;
                    element.strings.push_back (current);
                    break;
                }

                if (s == ',')
                {
                    element.strings.push_back (current);
                    current.clear();
                    continue;
                }

                current += s;
            }

            if (element.kind == Element::never)
                element.strings.clear();
        }
        else
        {
            element.kind = Element::literal;
            element.character = c;
        }

        component.push_back (std::move (element));
    }

    return component;
}

// For "a*b" against "acb" the reachable positions go from {0} to {1} after 'a', {1, 2, 3} after
// '*' and {3} after 'b'; 3 is the length, so it matches. Each element reads reachable and writes
// next, so it cannot build on its own results.
bool OscPatternMatcher::matchComponent (const Component& component, const std::string& target)
{
    // reachable[i]: the elements so far can have consumed exactly the first i characters.
    const size_t n = target.size();
    std::vector<char> reachable (n + 1, 0), next (n + 1, 0);
    reachable[0] = 1;

    for (const auto& element : component)
    {
        std::fill (next.begin(), next.end(), 0);

        switch (element.kind)
        {
            case Element::literal:
                for (size_t i = 0; i < n; ++i)
                    if (reachable[i] && target[i] == element.character)
                        next[i + 1] = 1;
                break;

            case Element::anyChar:
                for (size_t i = 0; i < n; ++i)
                    if (reachable[i])
                        next[i + 1] = 1;
                break;

            case Element::anyRun:
            {
                char any = 0;

                // Runs up to and including n, since a run may be empty or reach the end of the
                // target.
                for (size_t i = 0; i <= n; ++i)
                {
                    any = (char) (any | reachable[i]);
                    next[i] = any;
                }
                break;
            }

            case Element::charSet:
                // An empty set consumes nothing, as the common OSC matchers treat "[]".
                if (element.characters.empty())
                {
                    next = reachable;
                    break;
                }

                for (size_t i = 0; i < n; ++i)
                {
                    const bool inSet = element.characters.find (target[i]) != std::string::npos;

                    if (reachable[i] && inSet != element.negated)
                        next[i + 1] = 1;
                }
                break;

            case Element::stringSet:
                for (size_t i = 0; i <= n; ++i)
                {
                    if (! reachable[i])
                        continue;

                    // "{1,10}" against "10" reaches positions 1 and 2, and the next element may go
                    // on from either. The size test keeps the index inside next.
                    for (const auto& s : element.strings)
                        if (s.size() <= n - i && target.compare (i, s.size(), s) == 0)
                            next[i + s.size()] = 1;
                }
                break;

            case Element::never:
                break;
        }

        // The old positions land in next, which is why it is cleared at the top of the loop.
        std::swap (reachable, next);

        if (std::find (reachable.begin(), reachable.end(), 1) == reachable.end())
            return false;
    }

    // Only the full length counts; a match of just the beginning is not enough.
    return reachable[n] != 0;
}
