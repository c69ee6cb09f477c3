#include "sampler/SampleNameReader.h"
#include "model/ModelNames.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <regex>
#include <string>

namespace
{
// The patterns run over the UTF-8 bytes of the name. A note name may not run on into further
// digits, so "A440" is neither A44 nor A4.
const std::regex& noteRegex()
{
    static const std::regex pattern ("([A-Ga-g])([#bs]?)(-?\\d{1,2})(?![0-9])", std::regex::ECMAScript);
    return pattern;
}

// Each match consumes the non-digit on both sides of its digits, so in "x_060_2" the underscore
// before the 2 belongs to the match of 060 and the 2 is not read.
const std::regex& numberRegex()
{
    static const std::regex pattern ("(?:^|[^0-9])(\\d{1,3})(?:[^0-9]|$)", std::regex::ECMAScript);
    return pattern;
}

// Digits too long for an int saturate instead of overflowing; their exact value is nobody's business.
int saturatedDecimal (const juce::String& digits) noexcept
{
    const auto value = digits.getLargeIntValue();
    return value > INT_MAX - 10 ? INT_MAX - 10 : (int) value;
}

bool isDigitsOnly (const juce::String& text) noexcept
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

// "v3" with prefix "v" gives 3 + 10; a prefix whose rest is not all digits does not apply.
int numberedLayerRank (const juce::String& lowerToken, const char* prefix)
{
    if (! lowerToken.startsWith (prefix))
        return -1;

    const auto rest = lowerToken.substring ((int) std::strlen (prefix));
    return isDigitsOnly (rest) ? saturatedDecimal (rest) + 10 : -1;
}

// A take token is "rr" followed by nothing but decimal digits; returns -1 for any other token.
int takeOfToken (const juce::String& lowerToken)
{
    if (! lowerToken.startsWith ("rr"))
        return -1;

    const auto rest = lowerToken.substring (2);
    return isDigitsOnly (rest) ? saturatedDecimal (rest) : -1;
}

// A lower-case note letter right after another letter ends a word ("Snare-1", "ride2"); a note
// name that begins its token ("Kick_C1", "Perc_c1") does not.
bool endsAWord (const std::string& text, const std::smatch& match)
{
    const auto at = (size_t) match.position (0);
    const auto letter = (unsigned char) text[at];
    return std::islower (letter) && at > 0 && std::isalpha ((unsigned char) text[at - 1]);
}

bool isReadAsNote (const std::string& text, const std::smatch& match, SampleNameReader::NoteNames which)
{
    return which == SampleNameReader::NoteNames::All || ! endsAWord (text, match);
}

bool containsAny (const juce::String& text, std::initializer_list<const char*> words)
{
    for (auto* word : words)
        if (text.contains (word))
            return true;

    return false;
}
} // namespace

int SampleNameReader::noteFromName (const juce::String& name, NoteNames which)
{
    const auto text = name.toStdString();
    int result = -1;

    for (std::sregex_iterator it (text.begin(), text.end(), noteRegex()), end; it != end; ++it)
    {
        const auto& match = *it;

        if (! isReadAsNote (text, match, which))
            continue;

        const auto letter = (char) std::toupper ((unsigned char) match.str (1)[0]);
        const auto accidental = match.str (2);
        const int shift = accidental == "#" || accidental == "s" ? 1 : (accidental == "b" ? -1 : 0);
        const int octave = std::stoi (match.str (3));
        const int note = pitchClassOfNoteLetter (letter) + shift + 12 * octave + 12;

        if (note >= 0 && note <= 127)
            result = note;
    }

    return result;
}

int SampleNameReader::bareNumberFromName (const juce::String& name)
{
    const auto text = name.toStdString();
    int result = -1;

    for (std::sregex_iterator it (text.begin(), text.end(), numberRegex()), end; it != end; ++it)
    {
        const int value = std::stoi ((*it).str (1));

        if (value >= 0 && value <= 127)
            result = value;
    }

    return result;
}

bool SampleNameReader::containsNoteName (const juce::String& name, NoteNames which)
{
    const auto text = name.toStdString();

    for (std::sregex_iterator it (text.begin(), text.end(), noteRegex()), end; it != end; ++it)
        if (isReadAsNote (text, *it, which))
            return true;

    return false;
}

int SampleNameReader::dynamicRankForToken (const juce::String& token)
{
    const auto t = token.toLowerCase();

    if (t == "ppp")                                   return 0;
    if (t == "pp")                                    return 1;
    if (t == "p" || t == "soft")                      return 2;
    if (t == "mp")                                    return 3;
    if (t == "med" || t == "medium" || t == "mid")    return 4;
    if (t == "mf")                                    return 5;
    if (t == "f" || t == "loud" || t == "hard")       return 6;
    if (t == "ff")                                    return 7;
    if (t == "fff")                                   return 8;

    for (auto* prefix : { "vel", "vl", "v", "layer" })
    {
        const int rank = numberedLayerRank (t, prefix);

        if (rank >= 0)
            return rank;
    }

    return -1;
}

SampleNameReader::Tokens SampleNameReader::readTokens (const juce::String& name, TakeRule rule)
{
    juce::StringArray pieces;
    pieces.addTokens (name, "_- .", "");
    pieces.removeEmptyStrings (true);

    Tokens result;
    result.take = rule == TakeRule::Melodic ? 0 : 1;

    for (const auto& piece : pieces)
    {
        const bool takeStillOpen = rule == TakeRule::DrumKit || result.take == 0;

        if (takeStillOpen)
        {
            const int take = takeOfToken (piece.toLowerCase());

            if (take >= 0)
            {
                // A melodic "rr0" says nothing, so a later token may still give the take.
                if (rule == TakeRule::DrumKit || take >= 1)
                    result.take = take;

                continue;
            }
        }

        if (result.velocityRank < 0)
        {
            const int rank = dynamicRankForToken (piece);

            if (rank >= 0)
            {
                result.velocityRank = rank;
                result.velocityToken = piece;
            }
        }
    }

    return result;
}

int SampleNameReader::drumNoteForPath (const juce::String& relativePath)
{
    // Spaces around the whole text let " hh " and " rim " match at either end as whole words.
    auto text = " " + relativePath.toLowerCase() + " ";

    for (auto separator : { '_', '-', '.', '/', '\\' })
        text = text.replaceCharacter ((juce::juce_wchar) separator, ' ');

    if (containsAny (text, { "hihat", "hi hat", " hh ", " hat ", " hats " }))
    {
        if (containsAny (text, { "pedal", "chick", "chik", "foot" }))  return 44;
        if (containsAny (text, { "open", " oh " }))                     return 46;
        return 42;
    }

    if (containsAny (text, { "kick", " bd ", "bass drum", "bassdrum" }))
        return 36;

    if (containsAny (text, { "sidestick", "side stick", "cross stick", "crossstick", "rimclick", " rim " }))
        return 37;

    if (containsAny (text, { "snare", " sd " }))  return 38;
    if (text.contains ("clap"))                   return 39;

    if (text.contains ("tom"))
    {
        if (containsAny (text, { "floor", "low", " 1 ", "lo " }))  return 41;
        if (containsAny (text, { "high", " 3 ", " hi " }))         return 48;
        return 45;
    }

    if (text.contains ("splash"))  return 55;
    if (text.contains ("china"))   return 52;
    if (text.contains ("crash"))   return 49;
    if (text.contains ("ride"))    return text.contains ("bell") ? 53 : 51;
    if (text.contains ("cowbell")) return 56;
    if (text.contains ("tamb"))    return 54;
    if (text.contains ("conga"))   return 63;
    if (text.contains ("bongo"))   return 60;
    if (containsAny (text, { "shaker", "maraca" }))  return 70;
    if (text.contains ("clave"))   return 75;

    return -1;
}

juce::String SampleNameReader::noteName (int note)
{
    return juce::MidiMessage::getMidiNoteName (note, true, true, 4);
}
