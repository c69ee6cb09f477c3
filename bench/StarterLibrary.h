#pragma once

#include "base/AppFolders.h"

#include <juce_core/juce_core.h>

namespace orvo::bench
{
/** A library as the installation leaves it, in a temporary folder: the built starter templates in
    "Templates" and the starter instruments they name in "ORVO Sample Libraries/Instruments". */
class StarterLibrary
{
public:
    StarterLibrary()
    {
        const auto starter = AppFolders::resourcesFolder().getChildFile ("StarterContent");
        const auto instruments = root.getFile().getChildFile ("ORVO Sample Libraries/Instruments");
        instruments.createDirectory();
        starter.getChildFile ("Templates").copyDirectoryTo (root.getFile().getChildFile ("Templates"));

        for (const auto* folder : { "Instruments", "Extra Instruments" })
            for (const auto& file : starter.getChildFile (folder).findChildFiles (juce::File::findFiles, false, "*.oin"))
                file.copyFileTo (instruments.getChildFile (file.getFileName()));

        templates = root.getFile().getChildFile ("Templates").findChildFiles (juce::File::findFiles, true, "*.otp");
        templates.sort();
    }

    ~StarterLibrary()  { root.getFile().deleteRecursively(); }

    const juce::TemporaryFile root;
    juce::Array<juce::File> templates;
};
} // namespace orvo::bench
