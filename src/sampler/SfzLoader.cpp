/*
 * Turns SFZ text into an Instrument by splitting it at whitespace and feeding the tokens one at a
 * time to a small state machine. Each header selects the table that the following opcodes fill,
 * and a region becomes a Zone only once the next header or the end of the text closes it. At that
 * point the inherited tables are merged, the values are parsed and the sample path is resolved and
 * checked. Numeric text never raises an error: out-of-range integers saturate, and text that is no
 * number falls back to a default.
 */
#include "sampler/SfzLoader.h"

#include <array>
#include <cmath>
#include <limits>
#include <map>

namespace SfzLoader
{
namespace
{
using OpcodeTable = std::map<juce::String, juce::String>;

/** The leading integer of the text as C's atoll reads it, saturating instead of overflowing. */
int64_t leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (! p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    constexpr auto limit = std::numeric_limits<int64_t>::max();
    int64_t value = 0;

    while (! p.isEmpty() && *p >= '0' && *p <= '9')
    {
        const auto digit = (int64_t) (p.getAndAdvance() - '0');
        // Tests before multiplying, so the product can't overflow. With value 922337203685477580,
        // a digit of 7 gives exactly the limit, while 8 lowers the bound to 922337203685477579 and
        // saturates. Once at the limit, further digits leave it there.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }

    // The magnitude never exceeds the positive limit, so negating it can't overflow.
    return negative ? -value : value;
}

// Turns an inclusive last frame into an exclusive end, so 99 becomes 100. The largest value stays
// as it is, because adding one would overflow.
int64_t frameAfter (int64_t frame)
{
    return frame < std::numeric_limits<int64_t>::max() ? frame + 1 : frame;
}

// Clamps to the int range rather than letting the cast wrap: "99999999999" gives 2147483647.
int leadingInt (const juce::String& text)
{
    return (int) juce::jlimit ((int64_t) std::numeric_limits<int>::min(), (int64_t) std::numeric_limits<int>::max(), leadingInteger (text));
}

double leadingDouble (const juce::String& text)
{
    auto p = text.getCharPointer();
    const double value = juce::CharacterFunctions::readDoubleValue (p);
    // An infinite or not-a-number result would spread through later gain and pan arithmetic, so it
    // counts as 0.
    return std::isfinite (value) ? value : 0.0;
}

/** A note number given as a number or as a name with octave ("c#4", "Db4", "a-1"). */
int parseNoteValue (const juce::String& input)
{
    const auto text = input.trim();

    if (text.containsOnly ("0123456789-"))
        return leadingInt (text);

    if (text.length() < 2)
        return 60;

    // Semitones above C, indexed by letter from A, since octaves start at C and not at A.
    static const std::array<int, 7> pitchClasses { 9, 11, 0, 2, 4, 5, 7 };   // A .. G
    const auto letter = juce::CharacterFunctions::toUpperCase (text[0]);

    if (letter < 'A' || letter > 'G')
        return 60;

    int note = pitchClasses[(size_t) (letter - 'A')];
    int octaveStart = 1;

    if (text[1] == '#' || text[1] == 's')
    {
        ++note;
        octaveStart = 2;
    }
    else if (text[1] == 'b')
    {
        --note;
        octaveStart = 2;
    }

    const auto octave = text.substring (octaveStart);

    // A name without an octave, such as "c#", gives middle C, as other unrecognised text does.
    if (octave.isEmpty())
        return 60;

    // Widened to 64 bits so that a saturated octave can't overflow when multiplied by 12. The
    // final 12 puts C-1 at note 0: "c#4" gives 1 + 48 + 12 = 61, and "a-1" gives 9 - 12 + 12 = 9.
    const auto octaveNumber = (int64_t) leadingInt (octave);
    return (int) juce::jlimit ((int64_t) std::numeric_limits<int>::min(), (int64_t) std::numeric_limits<int>::max(),
                               note + 12 * octaveNumber + 12);
}

bool isHeader (const juce::String& token)
{
    return token.length() >= 3 && token.startsWithChar ('<') && token.endsWithChar ('>');
}

/** The opcode name of an opcode token, or an empty string when the token is not one. */
juce::String opcodeName (const juce::String& token)
{
    const int equals = token.indexOfChar ('=');

    if (equals < 1)
        return {};

    // The strict character set keeps a later piece of a spaced path, such as "a-b=c.wav", from
    // being taken for an opcode; handle then appends it to the value.
    for (int i = 0; i < equals; ++i)
        if (! (juce::CharacterFunctions::isLetterOrDigit (token[i]) || token[i] == '_'))
            return {};

    return token.substring (0, equals).toLowerCase();
}

// Accepts paths written with Windows separators on every platform.
juce::File childWithForwardSlashes (const juce::File& folder, const juce::String& path)
{
    return folder.getChildFile (path.replaceCharacter ('\\', '/'));
}

enum class Section { none, control, global, master, group, region };

struct Parser
{
    explicit Parser (const juce::File& sfzFile) : baseFolder (sfzFile.getParentDirectory()) {}

    void handle (const juce::String& token)
    {
        if (isHeader (token))
        {
            // Must come before startSection, which changes the section and may clear the very
            // tables that the finished region still needs.
            flushRegion();
            // Stray text after a header must not be appended to an opcode of the same name in the
            // new section.
            lastOpcode.clear();
            startSection (token.substring (1, token.length() - 1).toLowerCase());
            return;
        }

        const auto name = opcodeName (token);

        if (name.isNotEmpty())
        {
            lastOpcode = name;

            if (current != nullptr)
                (*current)[name] = token.fromFirstOccurrenceOf ("=", false, false);

            return;
        }

        // Values with spaces (sample paths) arrive as several tokens: rejoin them.
        if (current != nullptr && lastOpcode.isNotEmpty())
            (*current)[lastOpcode] << " " << token;
    }

    // Repeated control and global headers add to what is already there, whereas master, group and
    // region start empty each time. An unknown header leaves current null, so its opcodes are
    // dropped.
    void startSection (const juce::String& header)
    {
        if (header == "control")      { section = Section::control; current = &control; }
        else if (header == "global")  { section = Section::global;  current = &global; }
        else if (header == "master")  { section = Section::master;  current = &master;  master.clear(); }
        else if (header == "group")   { section = Section::group;   current = &group;   group.clear(); }
        else if (header == "region")  { section = Section::region;  current = &region;  region.clear(); }
        else                          { section = Section::none;    current = nullptr; }
    }

    void flushRegion()
    {
        // Called at every header, so it does nothing unless a region is the section being closed.
        if (section != Section::region)
            return;

        // Later tables overwrite earlier ones, so the narrowest section wins: volume=-6 in global
        // and volume=-3 in the region give -3.
        OpcodeTable effective = global;

        for (const auto* table : { &master, &group, &region })
            for (const auto& [name, value] : *table)
                effective[name] = value;

        auto has = [&effective] (const char* name) { return effective.find (name) != effective.end(); };
        // Dereferences the lookup unchecked, so call it only after has returned true for the same
        // name.
        auto value = [&effective] (const char* name) { return effective.find (name)->second; };

        if (! has ("sample"))
        {
            ++unusableRegions;
            return;
        }

        auto sampleFolder = baseFolder;
        const auto defaultPath = control.find ("default_path");

        if (defaultPath != control.end())
            sampleFolder = childWithForwardSlashes (baseFolder, defaultPath->second);

        Zone zone;
        zone.sampleFile = childWithForwardSlashes (sampleFolder, value ("sample"));

        // Sets all three notes first so that the specific opcodes below can override them: key=60
        // with lokey=58 gives the range 58 to 60 with root 60.
        if (has ("key"))
            zone.rootNote = zone.loNote = zone.hiNote = parseNoteValue (value ("key"));

        if (has ("lokey"))             zone.loNote = parseNoteValue (value ("lokey"));
        if (has ("hikey"))             zone.hiNote = parseNoteValue (value ("hikey"));
        if (has ("pitch_keycenter"))   zone.rootNote = parseNoteValue (value ("pitch_keycenter"));
        if (has ("lovel"))             zone.loVelocity = leadingInt (value ("lovel"));
        if (has ("hivel"))             zone.hiVelocity = leadingInt (value ("hivel"));

        if (has ("volume"))            zone.gainDb = leadingDouble (value ("volume"));
        else if (has ("gain"))         zone.gainDb = leadingDouble (value ("gain"));

        // SFZ pan runs from -100 to 100 and a zone's from -1 to 1: -50 becomes -0.5, and 150 is
        // held at 1.
        if (has ("pan"))
            zone.pan = juce::jlimit (-1.0, 1.0, leadingDouble (value ("pan")) / 100.0);

        if (has ("loop_mode"))
        {
            const auto mode = value ("loop_mode");
            // "no_loop" also contains "loop", so it needs its own exclusion; "one_shot" doesn't
            // match at all.
            zone.loopEnabled = mode.containsIgnoreCase ("loop") && mode != "no_loop";
        }

        if (has ("loop_start"))        zone.loopStart = leadingInteger (value ("loop_start"));
        else if (has ("loopstart"))    zone.loopStart = leadingInteger (value ("loopstart"));

        // An SFZ loop end names the loop's last sample; a zone's loop ends at the frame after it,
        // or every pass would skip a sample and click at the seam.
        if (has ("loop_end"))          zone.loopEnd = frameAfter (leadingInteger (value ("loop_end")));
        else if (has ("loopend"))      zone.loopEnd = frameAfter (leadingInteger (value ("loopend")));

        if (zone.sampleFile.existsAsFile())
            zones.push_back (std::move (zone));
        else
            ++unusableRegions;
    }

    const juce::File baseFolder;
    OpcodeTable control, global, master, group, region;
    Section section = Section::none;
    // Points at one of this object's own tables, so a copied Parser would still write into the
    // original. Null before the first known header.
    OpcodeTable* current = nullptr;
    juce::String lastOpcode;
    int unusableRegions = 0;
    std::vector<Zone> zones;
};
} // namespace

std::unique_ptr<Instrument> loadFromSfz (const juce::File& file, juce::String& error)
{
    error.clear();

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
    {
        error = "SFZ file not found: " + file.getFullPathName();
        return {};
    }

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());

    for (auto& line : lines)
    {
        const int comment = line.indexOf ("//");

        if (comment >= 0)
            line = line.substring (0, comment);
    }

    juce::StringArray tokens;
    tokens.addTokens (lines.joinIntoString ("\n"), " \t\r\n", {});

    Parser parser (file);

    for (const auto& token : tokens)
        if (token.containsNonWhitespaceChars())
            parser.handle (token);

    // No header follows the last region, so it has to be closed here or it would be lost.
    parser.flushRegion();

    if (! parser.zones.empty())
    {
        auto instrument = std::make_unique<Instrument>();
        instrument->name = file.getFileNameWithoutExtension();
        instrument->zones = std::move (parser.zones);
        return instrument;
    }

    if (parser.unusableRegions == 0)
        error = "No <region> opcodes found in SFZ file.";
    else
        error = "No usable regions found in SFZ file (" + juce::String (parser.unusableRegions)
              + " region(s) referenced missing or unreadable sample files).";

    return {};
}
} // namespace SfzLoader
