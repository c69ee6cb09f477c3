/*
 * Turns the text of a skin.json into a SkinManifest in stages: parseJson yields a JSON value or an
 * error, parse checks the top-level object and its version, and each remaining property then goes
 * to a field or to readKnobs or readControls. An error ends the parse with no manifest. The
 * readers instead append to manifest.warnings and carry on, leaving the field at its default. They
 * write straight into the manifest that parse holds, which the caller receives only at the end, so
 * a refused file never gives a half-filled result.
 */
#include "ui/SkinManifest.h"

#include "model/JsonText.h"

#include <cmath>

namespace
{
juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

/** A value as an integer the way a number or a numeric text reads, truncated towards zero and
    held inside the int range, so that a huge or odd number in a file cannot overflow. */
int toClampedInt (const juce::var& value)
{
    // Stays 0 for null, an object or an array, so a slice of that kind becomes 0 and a
    // formatVersion of that kind is refused as below 1.
    double number = 0.0;

    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        number = (double) value;
    else if (value.isString())
        number = value.toString().trim().getDoubleValue();

    // NaN has no place in an ordering, so it must be stopped before jlimit, and an infinity counts
    // as unreadable rather than as the largest int.
    if (! std::isfinite (number))
        return 0;

    // The limits are the exact ends of the int range, which keeps the cast defined: 1.9 gives 1,
    // -0.5 gives 0 and 5000000000 gives 2147483647.
    return (int) juce::jlimit (-2147483648.0, 2147483647.0, std::trunc (number));
}

/** The file name rule of every picture field: the name as written, or empty with a warning. */
juce::String readFileName (const juce::var& value, const juce::String& label, juce::StringArray& warnings)
{
    if (! value.isString())
    {
        warnings.add (label + " must be a file name - ignored");
        return {};
    }

    const auto text = value.toString();

    // An empty text fails this check too, so "pointer": "" earns a warning, unlike a field that is
    // simply absent.
    if (! SkinManifest::isPlainPngFileName (text))
    {
        warnings.add (label + " " + quoted (text) + " isn't a plain .png file name in the skin folder - ignored");
        return {};
    }

    return text;
}

// Adds the usable entries of the "knobs" object to manifest.knobs, keyed by knob name. A bad entry
// is skipped with a warning and the ones after it are still read.
void readKnobs (const juce::var& value, SkinManifest& manifest)
{
    auto& warnings = manifest.warnings;
    auto* object = value.getDynamicObject();

    if (object == nullptr || value.isArray())
    {
        warnings.add ("\"knobs\" must be an object - ignored");
        return;
    }

    for (const auto& entry : object->getProperties())
    {
        // The limit counts entries kept, not entries read, so skipped ones use up no room. The
        // test comes before the entry is looked at: once 128 are stored, the next one of any kind
        // ends the loop with a single warning.
        if ((int) manifest.knobs.size() >= SkinManifest::maxKnobEntries)
        {
            warnings.add ("Too many knob entries (the limit is " + juce::String (SkinManifest::maxKnobEntries)
                          + ") - the rest were ignored");
            return;
        }

        const auto knobName = entry.name.toString();

        if (! SkinManifest::isValidKnobName (knobName))
        {
            warnings.add ("Knob entry " + quoted (knobName) + " isn't a valid name - ignored");
            continue;
        }

        auto* knob = entry.value.getDynamicObject();

        if (knob == nullptr || entry.value.isArray())
        {
            warnings.add ("Knob entry " + quoted (knobName) + " must be an object - ignored");
            continue;
        }

        SkinManifest::KnobArt art;

        for (const auto& field : knob->getProperties())
        {
            const auto key = field.name.toString();

            if (key == "body")
                art.body = readFileName (field.value, "Knob " + quoted (knobName) + " body", warnings);
            else if (key == "pointer")
                art.pointer = readFileName (field.value, "Knob " + quoted (knobName) + " pointer", warnings);
            else
                warnings.add ("Knob " + quoted (knobName) + " has an unknown field " + quoted (key) + " - ignored");
        }

        // An entry without a usable picture is not stored, so each stored KnobArt names at least
        // one file.
        if (art.body.isNotEmpty() || art.pointer.isNotEmpty())
            manifest.knobs[knobName] = art;
    }
}

// Works like readKnobs but needs no entry limit: the keys must come from controlKinds, so the map
// cannot grow past those few names.
void readControls (const juce::var& value, SkinManifest& manifest)
{
    auto& warnings = manifest.warnings;
    auto* object = value.getDynamicObject();

    if (object == nullptr || value.isArray())
    {
        warnings.add ("\"controls\" must be an object - ignored");
        return;
    }

    for (const auto& entry : object->getProperties())
    {
        const auto kind = entry.name.toString();

        if (! SkinManifest::controlKinds().contains (kind))
        {
            warnings.add ("Control " + quoted (kind) + " isn't one of button, tab, checkbox, dropdown - ignored");
            continue;
        }

        auto* control = entry.value.getDynamicObject();

        if (control == nullptr || entry.value.isArray())
        {
            warnings.add ("Control " + quoted (kind) + " must be an object - ignored");
            continue;
        }

        SkinManifest::ControlArt art;
        // Pairs each JSON field name with the ControlArt member it fills, so one loop serves all
        // the states. A new state needs a row here and a place in the test that decides whether to
        // store the entry.
        const std::pair<const char*, juce::String SkinManifest::ControlArt::*> states[] {
            { "normal", &SkinManifest::ControlArt::normal }, { "over", &SkinManifest::ControlArt::over },
            { "down", &SkinManifest::ControlArt::down },     { "on", &SkinManifest::ControlArt::on },
        };

        for (const auto& field : control->getProperties())
        {
            const auto key = field.name.toString();
            bool known = false;

            for (const auto& [stateName, member] : states)
            {
                if (key == stateName)
                {
                    art.*member = readFileName (field.value, "Control " + quoted (kind) + " " + key, warnings);
                    // Set even when readFileName refused the name, because that has already added
                    // its own warning and the field is not an unknown one.
                    known = true;
                }
            }

            // Out-of-range slices are pulled to the nearest limit without a warning: 200 becomes
            // 64, -5 becomes 0 and the text "12" reads as 12.
            if (key == "slice")
                art.slice = juce::jlimit (0, SkinManifest::maxSlice, toClampedInt (field.value));
            else if (! known)
                warnings.add ("Control " + quoted (kind) + " has an unknown field " + quoted (key) + " - ignored");
        }

        // A slice alone does not keep an entry: { "slice": 12 } names no picture and is dropped.
        if (art.normal.isNotEmpty() || art.over.isNotEmpty() || art.down.isNotEmpty() || art.on.isNotEmpty())
            manifest.controls[kind] = art;
    }
}

/** Parses the whole text as JSON; on a syntax error tells a valid JSON value that is not an
    object or array (a bare number, a text, null) apart from text that is not JSON at all. */
std::optional<juce::var> parseJson (const juce::String& text, juce::String& error)
{
    // JUCE's parser descends once per level of nesting: a small file of brackets could exhaust
    // the stack, so such a file is refused before it is parsed.
    if (! jsonNestingWithin (text))
    {
        error = "skin.json isn't valid JSON: it is nested more than " + juce::String (maxJsonNestingDepth) + " levels deep";
        return std::nullopt;
    }

    juce::var parsed;
    const auto result = juce::JSON::parse (text, parsed);

    if (result.wasOk())
        return parsed;

    // JUCE reads only an object or an array at the top; any other value is valid JSON but no
    // manifest, which deserves the sentence about the object rather than a syntax message.
    juce::var wrapped;
    // The text 42 becomes an array holding 42, which is returned for parse to refuse as not an
    // object. The size test turns away a text such as 1, 2, which is valid only inside the added
    // brackets.
    if (juce::JSON::parse ("[" + text + "\n]", wrapped).wasOk() && wrapped.size() == 1)
        return wrapped[0];

    error = "skin.json isn't valid JSON: " + result.getErrorMessage();
    return std::nullopt;
}
} // namespace

//==============================================================================
std::optional<SkinManifest> SkinManifest::parse (const juce::String& text, juce::String& error)
{
    juce::String parseError;
    const auto parsed = parseJson (text, parseError);

    if (! parsed.has_value())
    {
        error = parseError;
        return std::nullopt;
    }

    auto* object = parsed->getDynamicObject();

    if (object == nullptr || parsed->isArray())
    {
        error = "skin.json must contain a single JSON object";
        return std::nullopt;
    }

    SkinManifest manifest;

    // The version is settled before any other property, wherever it stands in the file, so a newer
    // format is refused outright instead of being read with warnings. A file without the property
    // keeps the default, currentFormatVersion.
    if (object->hasProperty ("formatVersion"))
    {
        const int version = toClampedInt (object->getProperty ("formatVersion"));

        if (version > currentFormatVersion)
        {
            error = "This skin was made for a newer version of ORVO (skin format " + juce::String (version)
                  + ", this ORVO reads format " + juce::String (currentFormatVersion) + ")";
            return std::nullopt;
        }

        // This also catches what toClampedInt cannot read: null and the text "one" both arrive as
        // 0.
        if (version < 1)
        {
            error = "skin.json has an invalid formatVersion";
            return std::nullopt;
        }

        manifest.formatVersion = version;
    }

    for (const auto& entry : object->getProperties())
    {
        const auto key = entry.name.toString();

        if (key == "formatVersion")
            continue;

        // A value that is not a text is converted to one, and anything past maxTextLength is cut
        // off without a warning.
        if (key == "name")
            manifest.name = entry.value.toString().substring (0, maxTextLength);
        else if (key == "author")
            manifest.author = entry.value.toString().substring (0, maxTextLength);
        else if (key == "background")
            manifest.background = readFileName (entry.value, "background", manifest.warnings);
        else if (key == "knobs")
            readKnobs (entry.value, manifest);
        else if (key == "controls")
            readControls (entry.value, manifest);
        else
            manifest.warnings.add ("Unknown setting " + quoted (key) + " - ignored");
    }

    return manifest;
}

bool SkinManifest::isPlainPngFileName (const juce::String& fileName)
{
    const int length = fileName.length();

    // The two dot rules catch what the ending lets through: ".png" has no stem and starts with a
    // dot, and "a..png" contains "..".
    if (length < 1 || length > maxFileNameLength || ! fileName.endsWithIgnoreCase (".png")
        || fileName.startsWithChar ('.') || fileName.contains (".."))
        return false;

    for (auto p = fileName.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        // Slash, backslash and colon are not in this set, so "art/knob.png" fails at the slash and
        // no folder or drive can be part of a name.
        if (! (juce::CharacterFunctions::isLetterOrDigit (c) || c == ' ' || c == '-' || c == '.' || c == '_'))
            return false;
    }

    return true;
}

bool SkinManifest::isValidKnobName (const juce::String& knobName)
{
    const int length = knobName.length();

    if (length < 1 || length > maxKnobNameLength)
        return false;

    for (auto p = knobName.getCharPointer(); ! p.isEmpty(); ++p)
        if (! juce::CharacterFunctions::isLetterOrDigit (*p))
            return false;

    return true;
}

const juce::StringArray& SkinManifest::controlKinds()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The warning in readControls spells out the same names and has to change along
    // with this list.
    static const juce::StringArray kinds { "button", "tab", "checkbox", "dropdown" };
    return kinds;
}
