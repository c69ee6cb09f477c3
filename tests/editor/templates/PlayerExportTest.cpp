// The export for the companion player: the refusal of game-audio templates, the chooser's
// proposal and the package's extension, the result alerts, and Cancel while the package is written.
#include "editor/EditorFixture.h"
#include "processor/PartTestFixtures.h"

#include "editor/templates/PlayerExportJob.h"

#include <unistd.h>

using namespace orvo::test;

namespace player_export_test
{
const juce::String readyAdvice ("\n\nSend it to your iPhone with AirDrop, Messages, email or Files, then open it in ORVO Player.");

/** The template name the package's manifest gives. */
juce::String manifestTemplateName (const juce::File& package)
{
    juce::ZipFile zip (package);
    const int index = zip.getIndexOfFileName ("manifest.json");
    if (index < 0)
        return {};

    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
    return juce::JSON::parse (in->readEntireStreamAsString())["templateName"].toString();
}

juce::File partialOf (const juce::File& target)
{
    return target.getSiblingFile (target.getFileName() + ".partial");
}

/** One part without an instrument, and every question the export asks answered by the test. */
class PlayerExportTest : public EditorTest
{
protected:
    PlayerExportTest()
    {
        installParts (harness, { GenerativePart::Generative });

        prompts.fileAnswers.whenEmpty = juce::File();
    }

    /** The notes and warnings as "title: message", then the messages that a package is ready. */
    juce::StringArray said() const
    {
        juce::StringArray lines;
        for (const auto& m : prompts.messages)
            lines.add (m.title + ": " + m.message);
        for (const auto& a : prompts.alerts)
            if (a.title == "Exported to ORVO Player")
                lines.add (a.message);
        return lines;
    }

    void forgetWhatWasSaid()
    {
        prompts.messages.clear();
        prompts.alerts.clear();
    }

    /** The files the export's chooser proposed. */
    juce::StringArray proposals() const
    {
        juce::StringArray files;
        for (const auto& asked : prompts.files)
            files.add (asked.startFolder.getFullPathName());
        return files;
    }

    /** "Show in Finder" of the newest alert that a package is ready. */
    void revealPackage()
    {
        for (auto it = prompts.alerts.rbegin(); it != prompts.alerts.rend(); ++it)
            if (it->title == "Exported to ORVO Player")
                return it->answer (1);
        ADD_FAILURE() << "no package was said to be ready";
    }

    /** Exports to the answer and waits for what the export says at its end. */
    juce::String exportTo (const juce::File& chosen)
    {
        forgetWhatWasSaid();
        prompts.fileAnswers.whenEmpty = chosen;
        editor->headerMenus().exportToOrvoPlayer();
        EXPECT_TRUE (runMessageLoopUntil ([this] { return ! said().isEmpty(); }, 60000));
        return said()[0];
    }

    TemporaryFolder folder;
};

TEST_F (PlayerExportTest, AGameAudioTemplateNeverReachesTheChooser)
{
    processor().templateEdits.setGenerativeTemplateGameAudio (true);
    editor->headerMenus().exportToOrvoPlayer();

    EXPECT_EQ (said(), juce::StringArray ("Game Audio template: This is a Game Audio template, made for a game. Game Audio "
                                        "templates never go to ORVO Player. (If it is an ordinary template, save it again "
                                        "and answer No to the Game Audio question.)"));
    EXPECT_TRUE (proposals().isEmpty());
}

TEST_F (PlayerExportTest, TheChosenFileGetsThePackageExtensionAndTheUnnamedTemplateItsName)
{
    // The test's HOME has no Desktop: the package is proposed in the nearest folder there is.
    const auto home = temporaryHome();

    struct Case
    {
        const char* typed;
        const char* written;
    };
    const Case cases[] = { { "Tune", "Tune.orvopack" }, { "Tune.zip", "Tune.orvopack" }, { "Loud.ORVOPACK", "Loud.ORVOPACK" } };

    for (const auto& c : cases)
    {
        const auto target = folder.getChildFile (c.written);
        const auto message = exportTo (folder.getChildFile (c.typed));

        EXPECT_EQ (proposals().strings.getLast(), home.getChildFile ("My Template.orvopack").getFullPathName()) << c.typed;
        ASSERT_TRUE (target.existsAsFile()) << c.typed << ": " << message;
        EXPECT_FALSE (partialOf (target).exists()) << c.typed;
        EXPECT_EQ (message, "\"" + target.getFileName() + "\" is ready (" + juce::File::descriptionOfSizeInBytes (target.getSize())
                                + ")." + readyAdvice) << c.typed;
        EXPECT_EQ (manifestTemplateName (target), target.getFileNameWithoutExtension()) << c.typed;
    }

    // "Show in Finder" opens the package's folder.
    revealPackage();
    EXPECT_EQ (prompts.revealed, std::vector<juce::File> { folder.getFolder() });

    // A named template proposes its own name and keeps it inside the package.
    processor().templateEdits.editLiveTemplate ([] (GenerativeTemplate& t) { t.name = "Song"; });
    exportTo (folder.getChildFile ("Other"));
    EXPECT_EQ (proposals().strings.getLast(), home.getChildFile ("Song.orvopack").getFullPathName());
    EXPECT_EQ (manifestTemplateName (folder.getChildFile ("Other.orvopack")), "Song");

    // Saved where proposed, the package is written there; a Desktop, once there, is proposed.
    const auto proposed = juce::File (proposals().strings.getLast());
    EXPECT_TRUE (exportTo (proposed).startsWith ("\"Song.orvopack\" is ready"));
    EXPECT_TRUE (proposed.deleteFile());
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    ASSERT_TRUE (desktop.createDirectory());
    exportTo (folder.getChildFile ("Other"));
    EXPECT_EQ (proposals().strings.getLast(), desktop.getChildFile ("Song.orvopack").getFullPathName());
    EXPECT_TRUE (desktop.deleteRecursively());

    // A cancelled chooser ends the export there.
    forgetWhatWasSaid();
    prompts.fileAnswers.whenEmpty = juce::File();
    editor->headerMenus().exportToOrvoPlayer();
    runMessageLoopFor (300);
    EXPECT_TRUE (said().isEmpty());
}

TEST_F (PlayerExportTest, AFailedExportSaysWhyAndLeavesNoPartialFile)
{
    const auto notAContainer = folder.getChildFile ("Lead.wav");
    writeText (notAContainer, "not an instrument container");
    processor().channelInstruments.setInstrumentFile (1, notAContainer.getFullPathName());

    const auto target = folder.getChildFile ("Song.orvopack");
    const auto message = exportTo (target);

    EXPECT_TRUE (message.startsWith ("Couldn't export: Part 1")) << message;
    EXPECT_FALSE (target.exists());
    EXPECT_FALSE (partialOf (target).exists());
}

TEST_F (PlayerExportTest, CancelWhileThePackageIsWrittenKeepsTheOldPackage)
{
    const auto target = folder.getChildFile ("Song.orvopack");
    writeText (target, "the old package");

    // Sparse, so it costs no disk until the writer copies it into the partial file; large enough
    // that the writer, which always runs to its end, is still at work when the Cancel reaches it.
    const auto big = folder.getChildFile ("Big.oin");
    ASSERT_TRUE (big.create());
    ASSERT_EQ (truncate (big.getFullPathName().toRawUTF8(), 32 * 1024 * 1024), 0);
    processor().channelInstruments.setInstrumentFile (1, big.getFullPathName());

    forgetWhatWasSaid();
    editor->headerMenus().exportTargetChosen (target);
    auto* progressWindow = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (progressWindow, nullptr);
    EXPECT_EQ (progressWindow->getName(), "Exporting to ORVO Player...");

    // Cancel at once: the job hands it to the writer, which finishes the package but never puts
    // it in the old one's place; the job waits for the writer to stop.
    progressWindow->exitModalState (0);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! said().isEmpty(); }, 60000));

    EXPECT_EQ (said(), juce::StringArray ("Couldn't export: The export was cancelled."));
    EXPECT_EQ (target.loadFileAsString(), "the old package");
    EXPECT_FALSE (partialOf (target).exists());
}

TEST (PlayerExportJob, StarterInstrumentsAreTheContainersDirectlyInTheInstrumentsFolder)
{
    TemporaryFolder starter;
    EXPECT_TRUE (PlayerExportJob::findStarterInstrumentNames (starter.getFolder()).isEmpty());

    for (const auto* name : { "Instruments/Piano.oin", "Instruments/Harp.oin", "Instruments/notes.txt", "Instruments/Old/Organ.oin" })
        writeText (starter.getChildFile (name), "x");

    auto names = PlayerExportJob::findStarterInstrumentNames (starter.getFolder());
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "Harp.oin", "Piano.oin" }));
}
} // namespace player_export_test
