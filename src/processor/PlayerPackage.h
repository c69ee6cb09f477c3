#pragma once

#include "model/GenerativeTemplate.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

/**
    The export package for the companion phone player: one ZIP file (".orvopack") that carries a
    template with the instrument and MIDI files it plays.

    Inside, the package is laid out like a library folder, so the template's references to its
    files can become relative paths within the package: a manifest first, then the template
    under "Templates/<folder>/", its MIDI files beside it in "MIDI/", and the instrument
    containers under "ORVO Sample Libraries/Instruments/". Text is deflated; instruments are
    stored as they are, since their audio hardly compresses and the player reads them in place.

    Every name inside the archive is made of plain components (no path separators, no control
    characters, no leading dot), so unpacking can never reach outside the package's folders;
    two different files that would share a name get numbered names and the template follows them.
    The archive is written to a ".partial" sibling that is renamed over the target only once
    complete, so a failed, too large or cancelled export leaves an existing target as it was.
    JUCE's ZIP writer has 32-bit size fields only, so a package that would pass 4 GiB is refused
    before anything is written rather than written corrupt.

    Runs on a worker thread with the caller's own copy of the template; it reads the files the
    template names and writes only the partial file and the target. The progress value and the
    cancel flag are the only state shared with other threads; the write hook, when given, is
    called on the writing thread.
*/
class PlayerPackage
{
public:
    PlayerPackage() = delete;

    inline static const juce::String manifestName { "manifest.json" };
    inline static const juce::String templatesPrefix { "Templates/" };
    inline static const juce::String instrumentsPrefix { "ORVO Sample Libraries/Instruments/" };

    /** The largest entry and archive that a ZIP without 64-bit extensions can describe. */
    static constexpr juce::int64 maxZipBytes = 0xffffffffLL;

    /** What the manifest says about one instrument container of the template. */
    struct InstrumentEntry
    {
        juce::String file;      // its name inside the package, extension included
        juce::int64 bytes = 0;  // its size on disk; 0 when it cannot be read
        bool included = true;   // packed, rather than expected among the player's own instruments
    };

    /** The package's description of itself, which the player reads first. */
    struct Manifest
    {
        int format = 1;
        juce::String templateName;
        juce::String templateFolder;
        int numParts = 0;
        std::vector<InstrumentEntry> instruments;

        /** The manifest's JSON object, keys in the order the player expects. */
        juce::var toJsonVar() const;
    };

    /** The points of a write at which the writer calls its hook, in the order it reaches them. */
    enum class WritePoint
    {
        entryOpened,        // once per entry, before its bytes are read; the cancel is looked at next
        archiveWritten,     // the partial file is complete and closed; the cancel's last look comes next
        pastLastCancelLook  // that last look found no cancel; the partial file replaces the target next
    };

    /** Called on the writing thread at each WritePoint, so that a test can hold the writer at a
        known point of its work and decide what it meets there. */
    using WriteHook = std::function<void (WritePoint)>;

    /** Writes the package of the template to the target, replacing the target only when the new
        package is complete. Instruments whose package name is in instrumentsNotIncluded are
        listed but not packed (the player ships with them). The progress value, when given, runs
        from 0 to 1 and may be read by another thread meanwhile; setting the cancel flag makes the
        call stop and leave the target alone. The size limit is there so tests can reach the
        refusal without writing gigabytes, and the hook so they can hold the writer at a known
        point. Returns false with a whole sentence in error when the template cannot be sent or
        the file cannot be written. */
    static bool write (const GenerativeTemplate& generativeTemplate,
                       const juce::StringArray& instrumentsNotIncluded,
                       const juce::File& target,
                       std::atomic<double>* progress,
                       juce::String& error,
                       const std::atomic<bool>* cancelled = nullptr,
                       juce::int64 sizeLimit = maxZipBytes,
                       const WriteHook& reached = nullptr);
};
