/*
 * Loads the user's rule presets from a JSON file, saves them back and applies one to a part's
 * rules. Loading classifies the file first, then turns the elements of "presets" into entries one
 * by one and leaves out those that break a rule. Saving reads the same file again before it
 * writes, so that it can refuse to replace a file it could not understand and can carry over
 * elements that loading left out. No state is kept between calls; the file is the only store.
 */
#include "engine/UserRulePresets.h"

#include "base/AppFolders.h"
#include "base/AtomicFile.h"
#include "model/JsonText.h"
#include "base/OrvoLibrary.h"

#include <cmath>

namespace UserRulePresets
{
namespace
{
constexpr const char* fileName = "my_rule_presets.json";

// A presets file holds at most a hundred small objects; anything far larger is not one.
constexpr juce::int64 maximumFileBytes = 8 * 1024 * 1024;

// The position of a name is its Kind value, since the code casts between the two. The names are
// also what the file stores, so renaming one makes existing presets of that kind fail to load.
const char* kindNames[] { "scale", "nextNote", "harmony", "rhythm", "voice" };

/** juce::var's conversion to int, without its undefined behaviour for numbers out of int range. */
int weightFrom (const juce::var& value)
{
    // Limiting comes before the cast, because casting a double that int cannot hold is undefined.
    // NaN needs its own test, as it would pass through jlimit unchanged.
    if (value.isDouble())
    {
        const auto number = (double) value;
        return std::isnan (number) ? 0 : (int) juce::jlimit (-1.0, 101.0, number);
    }

    // The limits lie one step outside 0..100, and weightsFrom does the final clamp: the string
    // "250" becomes 101 here and 100 there.
    if (value.isInt64() || value.isString())
    {
        const auto number = value.isString() ? value.toString().getLargeIntValue() : (juce::int64) value;
        return (int) juce::jlimit ((juce::int64) -1, (juce::int64) 101, number);
    }

    return (int) value;
}

enum class FileState
{
    absent,      // no file, or one without content: nothing to keep
    readable,
    unreadable,
    damaged
};

/** Reads and parses the file; root is set only for a readable one. */
FileState readFile (const juce::File& file, juce::var& root)
{
    root = juce::var();

    if (! file.exists())
        return FileState::absent;

    // The size is checked before anything is read, so a huge file is never loaded into memory.
    if (file.isDirectory() || file.getSize() > maximumFileBytes)
        return FileState::unreadable;

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return FileState::unreadable;

    const auto text = stream.readEntireStreamAsString();

    if (text.trim().isEmpty())
        return FileState::absent;

    // The nesting test must stay first: the || then skips the parser for text that fails it.
    if (! jsonNestingWithin (text) || juce::JSON::parse (text, root).failed())
    {
        root = juce::var();
        return FileState::damaged;
    }

    // Someone else's JSON, or a presets list that is no list: not ours to overwrite.
    if (! root.isObject() || root.isArray() || (root.hasProperty ("presets") && ! root["presets"].isArray()))
    {
        root = juce::var();
        return FileState::damaged;
    }

    // An object without a "presets" property also gets here; it yields no entries and may be
    // overwritten.
    return FileState::readable;
}

int kindFromName (const juce::String& name)
{
    for (int kind = 0; kind < (int) std::size (kindNames); ++kind)
        if (name == kindNames[kind])
            return kind;

    // entryFrom refuses an element with an unknown kind, but save still writes it back, so such
    // presets survive in the file.
    return -1;
}

/** The entry an element stands for, or nothing when the element breaks a rule; duplicate tells
    whether the rule it breaks is only that an accepted entry of its kind already has its name. */
std::optional<Entry> entryFrom (const juce::var& element, const std::vector<Entry>& accepted, bool& duplicate)
{
    duplicate = false;

    if (! element.isObject())
        return std::nullopt;

    const auto kind = kindFromName (element["kind"].toString());

    // Once the list is full, the remaining elements are not loaded, though save keeps them in the
    // file.
    if (kind < 0 || (int) accepted.size() >= maximumPresets)
        return std::nullopt;

    Entry entry;
    entry.kind = kind;
    entry.name = cleanName (element["name"].toString());
    entry.description = element["description"].toString();

    // Tested after cleaning, so a name made only of spaces or tabs is refused as well.
    if (entry.name.isEmpty())
        return std::nullopt;

    const auto scale = detail::weightsFrom<12> (element, "scale");
    const auto nextNote = detail::weightsFrom<12> (element, "nextNote");
    const auto harmony = detail::weightsFrom<12> (element, "harmony");
    const auto rhythm = detail::weightsFrom<9> (element, "rhythm");

    bool complete = false;

    switch ((Kind) kind)
    {
        case Kind::scale:    complete = scale.has_value(); break;
        case Kind::nextNote: complete = nextNote.has_value(); break;
        case Kind::harmony:  complete = harmony.has_value(); break;
        case Kind::rhythm:   complete = rhythm.has_value(); break;
        // A voice may come without a scale; apply then keeps the default one.
        case Kind::voice:    complete = nextNote && harmony && rhythm; break;
    }

    if (! complete)
        return std::nullopt;

    if (scale && (kind == (int) Kind::scale || kind == (int) Kind::voice))
    {
        entry.scale = *scale;
        entry.hasScale = true;
    }

    if (nextNote) entry.nextNote = *nextNote;
    if (harmony)  entry.harmony = *harmony;
    if (rhythm)   entry.rhythm = *rhythm;

    // This check comes last, so duplicate is set only for an element that is otherwise valid.
    // Names clash within one kind and regardless of case: a voice "warm" is dropped after a voice
    // "Warm", but a scale "Warm" is not.
    for (const auto& other : accepted)
    {
        if (other.kind == entry.kind && other.name.equalsIgnoreCase (entry.name))
        {
            duplicate = true;
            return std::nullopt;
        }
    }

    return entry;
}

/** Reads the elements of "presets"; the skipped ones go to skipped when it is given, except
    those skipped for repeating the name of an entry that was read. The list shown to the user
    stands for such a name, so once the user deletes or renames that preset its shadow must not
    come back in its place. */
std::vector<Entry> entriesFrom (const juce::var& root, juce::Array<juce::var>* skipped)
{
    std::vector<Entry> entries;

    if (const auto* elements = root["presets"].getArray())
    {
        for (const auto& element : *elements)
        {
            bool duplicate = false;

            // Passing the entries read so far makes the first element in file order win a name
            // clash.
            if (auto entry = entryFrom (element, entries, duplicate))
                entries.push_back (std::move (*entry));
            else if (skipped != nullptr && ! duplicate)
                skipped->add (element);
        }
    }

    return entries;
}

juce::var toVar (const Entry& entry)
{
    // An out-of-range kind is written as "scale", which keeps the index into kindNames within
    // bounds.
    const auto kind = juce::isPositiveAndBelow (entry.kind, (int) std::size (kindNames)) ? (Kind) entry.kind : Kind::scale;
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("kind", kindNames[(int) kind]);
    object->setProperty ("name", entry.name);
    object->setProperty ("description", entry.description);

    // A voice without a scale gets no "scale" property, so it loads again with hasScale false.
    if ((kind == Kind::scale || kind == Kind::voice) && entry.hasScale)
        object->setProperty ("scale", detail::toVar (entry.scale));

    if (kind == Kind::nextNote || kind == Kind::voice)
        object->setProperty ("nextNote", detail::toVar (entry.nextNote));

    if (kind == Kind::harmony || kind == Kind::voice)
        object->setProperty ("harmony", detail::toVar (entry.harmony));

    if (kind == Kind::rhythm || kind == Kind::voice)
        object->setProperty ("rhythm", detail::toVar (entry.rhythm));

    // The var takes over the object by reference counting, so the unique_ptr must let go of it
    // here.
    return object.release();
}

bool writeText (const juce::File& file, const juce::String& text)
{
    // Existing CRLF pairs are reduced to LF first; otherwise the second replacement would turn
    // "\r\n" into "\r\r\n".
    const auto crlf = text.replace ("\r\n", "\n").replace ("\n", "\r\n");
    return replaceFileAtomically (file, crlf.toRawUTF8(), crlf.getNumBytesAsUTF8());
}
} // namespace

namespace detail
{
template <size_t N>
std::optional<std::array<int, N>> weightsFrom (const juce::var& object, const juce::Identifier& key)
{
    const auto* elements = object[key].getArray();

    // A table of the wrong length is refused whole, not padded or cut: eleven scale weights count
    // as no scale.
    if (elements == nullptr || elements->size() != (int) N)
        return std::nullopt;

    std::array<int, N> weights {};

    for (size_t i = 0; i < N; ++i)
        weights[i] = juce::jlimit (0, 100, weightFrom (elements->getReference ((int) i)));

    return weights;
}

template <size_t N>
juce::var toVar (const std::array<int, N>& weights)
{
    juce::Array<juce::var> elements;

    for (const auto weight : weights)
        elements.add (weight);

    return elements;
}

// The template bodies are in this .cpp, so other source files can link only to the sizes
// instantiated here. A table of another length needs its own pair of lines.
template std::optional<std::array<int, 12>> weightsFrom<12> (const juce::var&, const juce::Identifier&);
template std::optional<std::array<int, 9>> weightsFrom<9> (const juce::var&, const juce::Identifier&);
template juce::var toVar<12> (const std::array<int, 12>&);
template juce::var toVar<9> (const std::array<int, 9>&);
} // namespace detail

PartRules apply (const Entry& preset, const PartRules& current, const PartRules& defaults)
{
    switch (preset.kind)
    {
        case (int) Kind::scale:
        {
            auto rules = current;

            if (preset.hasScale)
            {
                rules.scale = preset.scale;
                rules.scaleIsDefault = false;
            }

            return rules;
        }

        case (int) Kind::nextNote: { auto rules = current; rules.nextNote = preset.nextNote; return rules; }
        case (int) Kind::harmony:  { auto rules = current; rules.harmony = preset.harmony; return rules; }
        case (int) Kind::rhythm:   { auto rules = current; rules.rhythm = preset.rhythm; return rules; }

        case (int) Kind::voice:
        {
            // A voice ignores current altogether, whereas the other kinds change one table of it.
            auto rules = defaults;

            if (preset.hasScale)
            {
                rules.scale = preset.scale;
                rules.scaleIsDefault = false;
            }

            rules.nextNote = preset.nextNote;
            rules.harmony = preset.harmony;
            rules.rhythm = preset.rhythm;
            return rules;
        }

        // An unknown kind leaves the part's rules as they were.
        default:
            return current;
    }
}

juce::String cleanName (const juce::String& name)
{
    // The second trim is needed because the cut can fall just after a space. Line breaks and tabs
    // inside the name are removed, not replaced by a space: "Soft\tpad" becomes "Softpad".
    return name.removeCharacters ("\r\n\t").trim().substring (0, maximumNameLength).trim();
}

juce::File userPresetsFile()
{
    // The location is worked out on each call, so configuring the library later changes which file
    // the next load uses.
    if (OrvoLibrary::isConfigured())
        return OrvoLibrary::getRootFolder().getChildFile ("Rule Presets").getChildFile (fileName);

    return AppFolders::settingsFile (fileName);
}

std::vector<Entry> load (const juce::File& file)
{
    juce::var root;

    // Absent, unreadable and damaged files all give an empty list here; only save tells them
    // apart.
    if (readFile (file, root) != FileState::readable)
        return {};

    return entriesFrom (root, nullptr);
}

std::vector<Entry> loadUserPresets()
{
    return load (userPresetsFile());
}

bool save (const juce::File& file, const std::vector<Entry>& entries, juce::String& error)
{
    error.clear();

    juce::var existing;
    juce::Array<juce::var> skipped;

    // The file's state is settled before anything is created or written, so a refused save leaves
    // the disk unchanged.
    switch (readFile (file, existing))
    {
        case FileState::absent:
            break;

        case FileState::readable:
            // Only the skipped elements matter here, and the entries returned are dropped. The
            // caller must therefore pass the complete list, because a valid preset missing from it
            // is deleted from the file.
            entriesFrom (existing, &skipped);
            break;

        case FileState::unreadable:
            error = "Couldn't read the rule presets file, so it was left as it is: " + file.getFullPathName();
            return false;

        case FileState::damaged:
            error = "The rule presets file is damaged, so it was left as it is: " + file.getFullPathName();
            return false;
    }

    juce::Array<juce::var> presets;

    for (const auto& entry : entries)
        presets.add (toVar (entry));

    // Skipped elements go after the caller's entries, so on the next load the caller's entries are
    // read first and win any name clash.
    presets.addArray (skipped);

    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("version", 1);
    root->setProperty ("presets", presets);

    if (! file.getParentDirectory().createDirectory())
    {
        error = "Couldn't create the folder of the rule presets file: " + file.getFullPathName();
        return false;
    }

    // The false asks for JSON spread over several lines, whose line ends writeText then converts.
    if (! writeText (file, juce::JSON::toString (juce::var (root.release()), false)))
    {
        error = "Couldn't write the rule presets file: " + file.getFullPathName();
        return false;
    }

    return true;
}
} // namespace UserRulePresets
