// The export for the companion player: the refusal of game-audio templates, the chooser's
// proposal and the package's extension, the result alerts, and Cancel while the package is written.
#include "editor/EditorFixture.h"
#include "processor/PartTestFixtures.h"

#include "editor/templates/PlayerExportJob.h"

#include <memory>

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

/** Holds the export's writer at one point of its write until the job has handed it the Cancel.
    The job's hooks share it, so it outlives a test that stops early. */
struct WriterGate
{
    explicit WriterGate (PlayerPackage::WritePoint point) : holdAt (point) {}

    static PlayerExportJob::Hooks hooksFor (const std::shared_ptr<WriterGate>& gate)
    {
        PlayerExportJob::Hooks hooks;
        hooks.writerReached = [gate] (PlayerPackage::WritePoint point)
        {
            if (point != gate->holdAt)
                return;

            gate->writerHeld.signal();
            // Runs out only when no Cancel ever comes, and the test then fails on what it sees.
            gate->cancelArrived = gate->cancelReachedWriter.wait (60000);
        };
        hooks.cancelHandedToWriter = [gate] { gate->cancelReachedWriter.signal(); };
        return hooks;
    }

    const PlayerPackage::WritePoint holdAt;
    juce::WaitableEvent writerHeld, cancelReachedWriter;
    std::atomic<bool> cancelArrived { false };
};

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

    /** Exports over an old package, holds the writer at the point, presses Cancel while it is
        held there, and waits for what the export says at its end. */
    void cancelWithTheWriterHeldAt (PlayerPackage::WritePoint point)
    {
        writeText (songPackage, "the old package");
        const auto gate = std::make_shared<WriterGate> (point);

        forgetWhatWasSaid();
        editor->headerMenus().exportTargetChosen (songPackage, WriterGate::hooksFor (gate));
        auto* progressWindow = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (progressWindow, nullptr);
        EXPECT_EQ (progressWindow->getName(), "Exporting to ORVO Player...");

        // Held there, the new package is complete beside the old one, which is still in place.
        ASSERT_TRUE (gate->writerHeld.wait (60000));
        EXPECT_TRUE (partialOf (songPackage).existsAsFile());
        EXPECT_EQ (songPackage.loadFileAsString(), "the old package");

        // The job hands the Cancel to the writer, then waits for the writer to return.
        progressWindow->exitModalState (0);
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! said().isEmpty(); }, 60000));
        EXPECT_TRUE (gate->cancelArrived.load());
    }

    TemporaryFolder folder;
    const juce::File songPackage = folder.getChildFile ("Song.orvopack");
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

    // A cancelled chooser ends the export there: an export would have opened its progress window at once.
    forgetWhatWasSaid();
    prompts.fileAnswers.whenEmpty = juce::File();
    editor->headerMenus().exportToOrvoPlayer();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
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
    // Before the writer's last look at the Cancel, the complete package never takes the old one's place.
    ASSERT_NO_FATAL_FAILURE (cancelWithTheWriterHeldAt (PlayerPackage::WritePoint::archiveWritten));

    EXPECT_EQ (said(), juce::StringArray ("Couldn't export: The export was cancelled."));
    EXPECT_EQ (songPackage.loadFileAsString(), "the old package");
    EXPECT_FALSE (partialOf (songPackage).exists());
}

TEST_F (PlayerExportTest, ACancelAfterTheWritersLastLookSaysThePackageIsReady)
{
    // Past that look the writer replaces the old package, and saying "cancelled" would hide it.
    ASSERT_NO_FATAL_FAILURE (cancelWithTheWriterHeldAt (PlayerPackage::WritePoint::pastLastCancelLook));

    ASSERT_TRUE (songPackage.existsAsFile());
    EXPECT_EQ (said(), juce::StringArray ("\"Song.orvopack\" is ready (" + juce::File::descriptionOfSizeInBytes (songPackage.getSize())
                                          + ")." + readyAdvice));
    EXPECT_EQ (manifestTemplateName (songPackage), "Song");
    EXPECT_FALSE (partialOf (songPackage).exists());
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
