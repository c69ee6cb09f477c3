/*
 * Loads a template from JSON text and writes it back. Loading settles the global settings first, a
 * theme's analysis before the explicit keys that override it, then builds a base part from them
 * and copies that base for each entry of "parts". A failed step fills the error text and returns
 * nothing, so the caller doesn't see a partly read template. Writing builds the JSON tree in a
 * fixed key order and hands its text to an atomic file replacement.
 */
#include "model/GenerativeTemplate.h"
#include "model/PartRules.h"

#include "base/AtomicFile.h"
#include "model/EffectSettings.h"
#include "model/JsonFields.h"
#include "model/JsonText.h"
#include "model/KeyScalePlan.h"
#include "model/ModelNames.h"
#include "model/PartJson.h"
#include "model/TemplateStates.h"

namespace
{
/** The nearest power of two from 1 to 64, the larger one on a tie. */
int nearestMeterDenominator (int denominator)
{
    int best = 1;

    // Because of the <=, a later and larger candidate wins a tie: 6 is 2 away from both 4 and 8
    // and gives 8. Zero and negative values give 1, and anything above 64 gives 64. The 64-bit
    // difference can't overflow for extreme values.
    for (int candidate = 1; candidate <= 64; candidate *= 2)
        if (std::abs ((juce::int64) candidate - denominator) <= std::abs ((juce::int64) best - denominator))
            best = candidate;

    return best;
}

// Supplies the rule tables that a default-constructed part lacks, and a cutoff of 2000 in place of
// the struct's 3600.
GenerativePart makeBasePart (const GenerativeTemplate& templ)
{
    GenerativePart base;
    base.name = templ.name;
    base.midiChannel = 1;
    base.scaleRule = GenerativeTemplate::defaultScaleRule (templ.mode);
    base.scaleRuleIsDefault = true;
    base.nextNoteRule = defaultNextNoteRule;
    base.harmonyRule = defaultHarmonyRule;
    base.rhythmRule = defaultRhythmRule;
    base.filterCutoff = 2000.0f;
    return base;
}

juce::String damagedFileMessage (const juce::File& file)
{
    return "This template file is damaged or isn't a ORVO template: " + file.getFileName();
}
} // namespace

double GenerativeTemplate::quarterNotesPerMeasure() const noexcept
{
    // The 4.0 keeps the division in floating point, so 7/8 gives 3.5. The lower limit of 1 guards
    // against a zero denominator set without going through the reader.
    return meterNumerator * 4.0 / juce::jmax (1, meterDenominator);
}

std::optional<GenerativeTemplate> GenerativeTemplate::loadFromJson (const juce::File& file, juce::String& error,
                                                                    const ThemeReader& readTheme)
{
    using namespace jsonfields;

    error.clear();

    if (! file.existsAsFile())
    {
        error = "Template file not found: " + file.getFullPathName();
        return std::nullopt;
    }

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
    {
        error = damagedFileMessage (file);
        return std::nullopt;
    }

    return loadFromJsonText (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()),
                             file, error, readTheme);
}

std::optional<GenerativeTemplate> GenerativeTemplate::loadFromJsonText (const juce::String& text, const juce::File& file,
                                                                        juce::String& error, const ThemeReader& readTheme)
{
    using namespace jsonfields;

    error.clear();

    // Nesting is checked before parsing because JUCE's parser recurses into nested values, and
    // very deep text could exhaust the stack.
    if (! jsonNestingWithin (text))
    {
        error = damagedFileMessage (file);
        return std::nullopt;
    }

    juce::var json;
    const auto parsed = juce::JSON::parse (text, json);
    // This pointer only borrows the object that json holds, so json must stay in scope for as long
    // as root is used.
    auto* root = json.getDynamicObject();

    if (parsed.failed() || root == nullptr)
    {
        // JUCE's parser refuses a lone number, string or null at the root; that text is valid JSON
        // all the same, and what is wrong with it is only that it holds no template object.
        const auto isOtherJsonValue = ! juce::JSON::fromString (text).isVoid() || text.trim() == "null";
        error = "Failed to parse template JSON: " + (parsed.failed() && ! isOtherJsonValue ? parsed.getErrorMessage() : juce::String());
        return std::nullopt;
    }

    const auto folder = file.getParentDirectory();
    GenerativeTemplate templ;
    // Set by a theme, a recognised key or mode name, a tempo, or a complete meter pair; one of
    // them is enough.
    bool hasExplicitSource = false;

    templ.name = get (*root, "name").toString();

    if (templ.name.isEmpty())
        templ.name = file.getFileNameWithoutExtension();

    // The theme is read before the explicit keys so that they can override it: a 3/4 theme with
    // "tempoBpm" 90 keeps its meter but takes the tempo 90.
    if (auto* themeMidi = find (*root, "themeMidi"))
    {
        hasExplicitSource = true;
        const auto themeFile = folder.getChildFile (themeMidi->toString());

        // Calling an empty std::function would throw, so a missing reader is reported as an error
        // instead.
        if (readTheme == nullptr)
        {
            error = "The theme MIDI file " + themeFile.getFullPathName() + " of " + file.getFullPathName()
                    + " cannot be analysed here.";
            return std::nullopt;
        }

        juce::String analysisError;
        const auto analysis = readTheme (themeFile, analysisError);

        if (analysisError.isNotEmpty())
        {
            error = analysisError;
            return std::nullopt;
        }

        templ.key = analysis.keyRoot;
        // The analysis tells only minor from major; the other modes can come only from the "mode"
        // key.
        templ.mode = analysis.isMinor ? Minor : Major;
        templ.tempoBpm = analysis.tempoBpm;
        templ.meterNumerator = analysis.meterNumerator;
        templ.meterDenominator = analysis.meterDenominator;
    }

    if (auto* value = find (*root, "key"))
    {
        const auto key = parsePitchClassName (value->toString());

        if (key >= 0)
        {
            templ.key = key;
            hasExplicitSource = true;
        }
    }

    if (auto* value = find (*root, "mode"))
    {
        const auto mode = parseModeName (value->toString());

        if (mode >= 0)
        {
            templ.mode = (Mode) mode;
            hasExplicitSource = true;
        }
    }

    if (auto* value = find (*root, "tempoBpm"))
    {
        templ.tempoBpm = toDouble (*value);
        hasExplicitSource = true;
    }

    // Both halves are required. A lone numerator is ignored, so it never mixes with the
    // denominator of the theme or of the default 4/4.
    if (has (*root, "meterNumerator") && has (*root, "meterDenominator"))
    {
        templ.meterNumerator = toInt (get (*root, "meterNumerator"));
        templ.meterDenominator = toInt (get (*root, "meterDenominator"));
        hasExplicitSource = true;
    }

    // A numerator below 1 or a denominator that is no power of two would make a measure empty,
    // endless or a division by zero for the engine.
    templ.meterNumerator = juce::jmax (1, templ.meterNumerator);
    templ.meterDenominator = nearestMeterDenominator (templ.meterDenominator);

    if (auto* value = find (*root, "drumsInformHarmony"))
        templ.drumsInformHarmony = toBool (*value);

    if (auto* value = find (*root, "gameAudio"))
        templ.gameAudio = toBool (*value);

    if (auto* value = find (*root, "loudnessTrimDb"))
        templ.loudnessTrimDb = juce::jlimit (-24.0f, 24.0f, toFloat (*value));

    if (auto* moods = get (*root, "moods").getArray())
    {
        std::vector<juce::String> texts;

        for (const auto& mood : *moods)
            texts.push_back (mood.toString());

        templ.moods = normalisedMoods (texts);
    }

    // The tempo is passed along to the states, so this has to follow the theme and "tempoBpm"
    // steps.
    templ.states = readTemplateStates (get (*root, "states"), templ.tempoBpm);
    readKeyScalePlan (*root, templ.keyScalePlan);

    if (! hasExplicitSource)
    {
        error = "Template has neither a \"themeMidi\" reference nor explicit key/tempo/meter - at least one is required.";
        return std::nullopt;
    }

    readMasterEffectSettings (*root, templ.masterEffectSettings);

    // Part keys at the top level describe the part every part starts from; effect keys there
    // configure the master chain only.
    auto base = makeBasePart (templ);
    juce::String partError;
    readPartFields (*root, base, folder, partError);
    base.effects = {};

    auto* partList = get (*root, "parts").getArray();

    // Without a "parts" array the base itself becomes the only part. An empty array goes on to the
    // loop instead and gives a template with no parts.
    if (partList == nullptr)
    {
        templ.parts.push_back (std::move (base));
        return templ;
    }

    // Entries beyond maxParts are dropped without an error and aren't even checked for being
    // objects.
    for (int i = 0; i < juce::jmin (partList->size(), maxParts); ++i)
    {
        auto* partObject = partList->getReference (i).getDynamicObject();

        if (partObject == nullptr)
        {
            error = "Entry " + juce::String (i) + " of \"parts\" is not a JSON object.";
            return std::nullopt;
        }

        // Each entry starts from its own copy of the base. The name and channel are replaced
        // before the entry is read, so the top-level ones aren't inherited: a second entry that
        // sets neither becomes "Part 2" on channel 2.
        auto part = base;
        part.name = "Part " + juce::String (i + 1);
        part.midiChannel = i + 1;
        readPartFields (*partObject, part, folder, partError);
        templ.parts.push_back (std::move (part));
    }

    return templ;
}

juce::var GenerativeTemplate::toJsonVar() const
{
    auto root = std::make_unique<juce::DynamicObject>();
    auto& o = *root;

    o.setProperty ("name", name);
    o.setProperty ("key", clampedName (key, pitchClassNames, numPitchClasses));
    o.setProperty ("mode", clampedName (mode, modeNames, numModes));
    o.setProperty ("tempoBpm", tempoBpm);
    o.setProperty ("meterNumerator", meterNumerator);
    o.setProperty ("meterDenominator", meterDenominator);

    // From here to the states, a key is written only when its value differs from the default,
    // which the reader keeps for an absent key.
    if (drumsInformHarmony)
        o.setProperty ("drumsInformHarmony", true);

    if (gameAudio)
        o.setProperty ("gameAudio", true);

    if (loudnessTrimDb != 0.0f)
        o.setProperty ("loudnessTrimDb", (double) loudnessTrimDb);

    if (! moods.empty())
    {
        juce::Array<juce::var> moodList;

        for (const auto& mood : moods)
            moodList.add (mood);

        o.setProperty ("moods", moodList);
    }

    if (! states.empty())
        o.setProperty ("states", templateStatesToJson (states));

    writeKeyScalePlan (keyScalePlan, o);
    writeMasterEffectSettings (masterEffectSettings, o);

    juce::Array<juce::var> partList;

    for (const auto& part : parts)
        partList.add (partToJsonVar (part));

    o.setProperty ("parts", partList);
    // The returned var takes over the reference-counted object, so the unique_ptr must give it up
    // here.
    return root.release();
}

bool GenerativeTemplate::writeToJsonFile (const juce::File& file, juce::String& error) const
{
    error.clear();

    const auto text = juce::JSON::toString (toJsonVar(), false);
    // This points into text rather than copying it, so text has to outlive the write.
    const auto utf8 = text.toUTF8();

    // sizeInBytes() counts the terminating zero, which the subtraction keeps out of the file.
    if (! replaceFileAtomically (file, utf8.getAddress(), utf8.sizeInBytes() - 1))
    {
        error = "Couldn't write template to: " + file.getFullPathName();
        return false;
    }

    return true;
}

std::vector<juce::String> GenerativeTemplate::normalisedMoods (const std::vector<juce::String>& moods)
{
    std::vector<juce::String> result;

    // The canonical list drives the outer loop, which sets the order, and the break drops repeats:
    // "horror", "CALM", "Calm" becomes "Calm", "Horror". Unknown moods match nothing and vanish.
    for (const auto* canonical : moodNames)
        for (const auto& mood : moods)
            if (mood.equalsIgnoreCase (canonical))
            {
                result.emplace_back (canonical);
                break;
            }

    return result;
}
