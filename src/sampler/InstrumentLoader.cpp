/*
 * Turns a JSON description into an Instrument, stopping at the first failure with a message in the
 * caller's error string. The text passes the nesting check, then the parser, then checks of its
 * shape, before zones are built one by one. The instrument is handed over only at the end, so a
 * failure partway discards the zones gathered so far.
 */
#include "sampler/InstrumentLoader.h"
#include "sampler/InstrumentJson.h"

namespace InstrumentLoader
{
std::unique_ptr<Instrument> loadFromJson (const juce::File& file, juce::String& error)
{
    error.clear();

    auto fail = [&error] (const juce::String& message) -> std::unique_ptr<Instrument>
    {
        error = message;
        return {};
    };

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return fail ("Instrument file not found: " + file.getFullPathName());

    const auto text = file.loadFileAsString();

    // Has to come before the parse, because the parser recurses once per level.
    if (! InstrumentJson::nestingWithin (text))
        return fail ("Failed to parse JSON: arrays and objects are nested more than "
                     + juce::String (InstrumentJson::maxNesting) + " levels deep");

    juce::var root;
    const auto parsed = juce::JSON::parse (text, root);

    if (parsed.failed())
        return fail ("Failed to parse JSON: " + parsed.getErrorMessage());

    const auto* object = root.getDynamicObject();

    if (object == nullptr)
        return fail ("Instrument JSON must be an object at the top level.");

    const auto zones = object->getProperty ("zones");

    if (! zones.isArray())
        return fail ("Instrument JSON must contain a \"zones\" array.");

    auto instrument = std::make_unique<Instrument>();
    instrument->name = object->getProperty ("name").toString();

    // A missing or empty name falls back to the file's: "Piano.json" gives "Piano".
    if (instrument->name.isEmpty())
        instrument->name = file.getFileNameWithoutExtension();

    const auto baseFolder = file.getParentDirectory();

    for (const auto& element : *zones.getArray())
    {
        const auto* zoneObject = element.getDynamicObject();

        // Elements that aren't objects are skipped, whereas an object without a usable "file"
        // fails the whole load.
        if (zoneObject == nullptr)
            continue;

        Zone zone;
        const auto path = zoneObject->getProperty ("file").toString();

        if (path.isEmpty())
            return fail ("A zone is missing its \"file\" property.");

        // getChildFile returns an absolute path as it is and resolves a relative one against the
        // description's folder.
        zone.sampleFile = baseFolder.getChildFile (path);

        if (! zone.sampleFile.existsAsFile())
            return fail ("Sample file not found: " + zone.sampleFile.getFullPathName());

        InstrumentJson::readZoneSettings (*zoneObject, zone);
        instrument->zones.push_back (std::move (zone));
    }

    // Reached with an empty array or one holding no objects.
    if (instrument->zones.empty())
        return fail ("Instrument JSON contained no valid zones.");

    return instrument;
}
} // namespace InstrumentLoader
