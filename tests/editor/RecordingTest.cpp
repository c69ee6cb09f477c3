// The header's record button: a recording into the temporary folder, the Save dialog's answer
// and what each failure says, with real processor blocks and the files read back.
#include "EditorFixture.h"

#include "processor/PartTestFixtures.h"

#include <cstdlib>
#include <regex>

using namespace orvo::test;

namespace recording_test
{
/** The whole file as JUCE's readers see it, with its rate; no channels when it reads as no audio. */
struct ReadBack
{
    // Reads everything in the constructor, so the reader is gone by the time a test looks at the
    // fields. The file on disk is free to be deleted or replaced afterwards.
    explicit ReadBack (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        // An unreadable file leaves the name empty and the rate at 0.0, so a test fails on a
        // compared value and never dereferences a null reader.
        if (reader == nullptr)
            return;

        formatName = reader->getFormatName();
        sampleRate = reader->sampleRate;
        // The buffer takes its size before the read because the reader fills the samples it is
        // given and does not enlarge the buffer. The length must fit an int, which holds for the
        // short takes here: the longest has 20480 samples.
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }

    juce::String formatName;
    double sampleRate = 0.0;
    juce::AudioBuffer<float> audio;
};

/** Points the system's temporary folder at a folder of the test's own while it lives. */
class ScopedTemporaryFolder
{
public:
    // TMPDIR belongs to the whole process. Scopes may nest, each one saving the value it finds, so
    // they have to end in reverse order for the outer folder to come back.
    explicit ScopedTemporaryFolder (const juce::File& folder)
    {
        // The old value is copied before setenv runs, as the pointer from getenv may not survive a
        // change to the variable.
        if (const char* value = std::getenv ("TMPDIR"))
            previous = value;

        ::setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTemporaryFolder() { ::setenv ("TMPDIR", previous.toRawUTF8(), 1); }

private:
    juce::String previous;
};
} // namespace recording_test

using namespace recording_test;

// Fixture for recordings driven through the editor's own controls: SetUp gets a note sounding,
// clickRecord() starts and stops, render() supplies the audio in between, and the Save dialog's
// answer is given by calling `chosen` on the request. The recording waits in `temporary` until
// then, while `saved` holds the targets.
class RecordingTest : public EditorTest
{
protected:
    TemporaryFolder temporary, saved, instruments;
    // Has to stay below `temporary`: its initialiser reads that folder's path, and members are
    // destroyed in reverse, so TMPDIR is put back before the folder object goes.
    std::unique_ptr<ScopedTemporaryFolder> temporaryFolder = std::make_unique<ScopedTemporaryFolder> (temporary.getFolder());
    // A reference to the list inside prompts, not a copy, so clearing it here also empties the
    // record of dialogs there.
    std::vector<ScriptedPrompts::AskedFile>& saveRequests = prompts.files; // the Save dialogs, open until answered

    void SetUp() override
    {
        // The part is installed before the sine is loaded, so that the instrument on channel one
        // has a part to sound for it.
        installParts (harness, { GenerativePart::Generative });
        ASSERT_EQ (loadSineOnChannelOne (harness, instruments.getFolder()), juce::String());

        // A held note, past its attack before any recording starts: a fade at the file's start
        // shows against a steady level.
        harness.renderBlock (512, atBlockStart (juce::MidiMessage::noteOn (1, 69, 1.0f)));
        // Ten blocks are 5120 samples, about 107 ms at 48 kHz.
        render (10);
    }

    void render (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            harness.renderBlock (512);
    }

    void clickRecord()
    {
        // triggerClick() only posts the click as a message. Without running the message loop the
        // recording would not have started or stopped when the test renders its next block.
        EditorAccess::recordButton (*editor).triggerClick();
        runMessageLoopFor (30);
    }

    /** The record button and the two boxes show a running recording, or no recording. */
    void expectRecordControls (bool recording)
    {
        // Format and pre-FX have to stay fixed for the length of a recording, so both boxes are
        // locked while it runs and released when it stops. The recorder itself is compared too, so
        // the controls can't agree with each other and still be wrong.
        EXPECT_EQ (EditorAccess::recordButton (*editor).getToggleState(), recording);
        EXPECT_EQ (EditorAccess::recordFormatBox (*editor).isEnabled(), ! recording);
        EXPECT_EQ (EditorAccess::preFxBox (*editor).isEnabled(), ! recording);
        EXPECT_EQ (processor().recorder.isRecording(), recording);
    }

    /** Records the given number of blocks with the format box at formatId, stopped into the Save dialog. */
    void recordBlocks (int formatId, int blocks)
    {
        // Set without a notification, so the format has to be read from the box itself and can't
        // depend on its change handler having run.
        EditorAccess::recordFormatBox (*editor).setSelectedId (formatId, juce::dontSendNotification);
        clickRecord();
        render (blocks);
        // The second click ends the recording and leaves an unanswered request in saveRequests.
        // The caller has to answer it through `chosen`.
        clickRecord();
    }
};

TEST_F (RecordingTest, RecordsEachFormatAndSavesItWithFadesAtBothEnds)
{
    // 40 blocks are 20480 samples, about 427 ms: room for a 2400-sample fade at each end and
    // steady level between them.
    constexpr int blocks = 40;
    constexpr int length = blocks * 512;

    // The pre-FX flag varies between the cases, so each one also has to switch off or on what the
    // case before it left behind.
    const struct { int formatId; const char* extension; const char* formatName; bool preFx; } cases[] {
        { 0, "wav", "WAV file", false },      // nothing selected: WAV
        { 1, "wav", "WAV file", true },
        { 2, "aiff", "AIFF file", false },
        { 3, "flac", "FLAC file", true },
        { 4, "ogg", "Ogg-Vorbis file", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.formatId) + " " + c.extension);
        EditorAccess::recordFormatBox (*editor).setSelectedId (c.formatId, juce::dontSendNotification);
        EditorAccess::preFxBox (*editor).setToggleState (c.preFx, juce::dontSendNotification);

        clickRecord();
        expectRecordControls (true);
        EXPECT_EQ (processor().isRecordingDry(), c.preFx);

        render (blocks);
        clickRecord();
        expectRecordControls (false);

        // The finished recording waits in the temporary folder under a new random name.
        ASSERT_EQ (saveRequests.size(), 1u);
        // Exactly one file is expected in every round, so this also catches a recording left
        // behind by the previous case.
        const auto waiting = fileNamesIn (temporary.getFolder());
        ASSERT_EQ (waiting.size(), 1);
        EXPECT_TRUE (std::regex_match (waiting[0].toStdString(),
                                       std::regex (std::string ("ORVO Recording [0-9a-f]{32}\\.") + c.extension)))
            << waiting[0];

        // Without a library the dialog proposes the documents folder, or the nearest folder there
        // is (the test's HOME has none), and a name of this second.
        const auto& proposed = saveRequests[0].startFolder;
        EXPECT_EQ (proposed.getParentDirectory(), temporaryHome());
        EXPECT_TRUE (std::regex_match (proposed.getFileName().toStdString(),
                                       std::regex (std::string ("ORVO Recording \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.")
                                                   + c.extension)))
            << proposed.getFileName();

        // Every extension gives its own target name except "wav", which comes twice: the second
        // WAV case saves over the file of the first.
        const auto target = saved.getChildFile (juce::String ("take.") + c.extension);
        saveRequests[0].chosen (target);
        // Emptied so that the next case finds its own request at index 0. `proposed` refers into
        // this list and must not be used after this line.
        saveRequests.clear();

        EXPECT_TRUE (fileNamesIn (temporary.getFolder()).isEmpty());
        EXPECT_TRUE (prompts.warnings().empty());

        const ReadBack file (target);
        EXPECT_EQ (file.formatName, c.formatName);
        EXPECT_EQ (file.sampleRate, 48000.0);
        ASSERT_EQ (file.audio.getNumChannels(), 2);
        // The length is exact: the fades are applied within the rendered samples and neither add
        // nor drop any.
        ASSERT_EQ (file.audio.getNumSamples(), length);

        // 50 ms fades: silent at both ends, rising through the first 2400 samples, whole after them.
        const float level = file.audio.getMagnitude (0, 4800, 4800);
        // The reference level comes from samples 4800 to 9599, well clear of both fades. The lower
        // bound keeps the relative checks below from passing on a silent file.
        EXPECT_GT (level, 0.1f);
        // The first 48 samples are 1 ms. A straight ramp over 2400 samples has reached 48 / 2400 =
        // 2 % there, inside the 5 % allowed.
        EXPECT_LT (file.audio.getMagnitude (0, 0, 48), 0.05f * level);
        // Samples 1000 to 1399 lie between 42 % and 58 % of a straight ramp, so their peak has to
        // fall within 35 % to 65 % of the level.
        EXPECT_NEAR (file.audio.getMagnitude (0, 1000, 400), 0.5f * level, 0.15f * level);
        EXPECT_LT (file.audio.getMagnitude (0, length - 48, 48), 0.05f * level);
        // This window covers samples 15680 to 18079 and stops exactly where the closing fade
        // begins, at 20480 - 2400 = 18080. A fade that started too early would lower its peak only
        // if it began well before that.
        EXPECT_NEAR (file.audio.getMagnitude (0, length - 4800, 2400), level, 0.1f * level);
    }
}

TEST_F (RecordingTest, CancellingTheSaveDialogDeletesTheRecording)
{
    recordBlocks (1, 10);
    ASSERT_EQ (saveRequests.size(), 1u);
    EXPECT_EQ (fileNamesIn (temporary.getFolder()).size(), 1);

    // An empty File is the dialog's answer when the user cancels.
    saveRequests[0].chosen (juce::File());

    EXPECT_TRUE (fileNamesIn (temporary.getFolder()).isEmpty());
    // The pending recording has to be forgotten along with its file, or the editor would go on
    // naming a path that is gone.
    EXPECT_EQ (editor->recording().pendingRecording(), juce::File());
    EXPECT_TRUE (prompts.warnings().empty());
}

TEST_F (RecordingTest, WithALibraryTheDialogProposesItsRecordingsFolderMadeWhenMissing)
{
    TemporaryFolder library;
    storeLibraryRootSetting (library.getFolder());
    const auto recordings = library.getChildFile ("Recordings");

    // Cancelling in the first round deletes the recording but leaves the Recordings folder, which
    // is how the second round meets an existing one.
    for (int round = 0; round < 2; ++round)   // missing, then already there
    {
        recordBlocks (3, 4);
        ASSERT_EQ (saveRequests.size(), 1u);
        EXPECT_EQ (saveRequests[0].startFolder.getParentDirectory(), recordings);
        EXPECT_TRUE (recordings.isDirectory());
        EXPECT_EQ (saveRequests[0].startFolder.getFileExtension(), ".flac");
        saveRequests[0].chosen (juce::File());
        saveRequests.clear();
    }

    // Clears the stored setting while the library folder object is still alive, so it does not go
    // on naming this test's folder.
    storeLibraryRootSetting (juce::File());
}

TEST_F (RecordingTest, AStartThatFailsSaysWhyAndRecordsNothing)
{
    const auto missing = temporary.getChildFile ("no such folder");
    const auto file = "/ORVO Recording [0-9a-f]{32}\\.flac";

    // The messages are regular expressions because the recording's file name contains random hex
    // digits. That is why literal brackets and full stops in the texts are escaped.
    const struct { juce::File temporaryFolder; double sampleRate; bool deviceRunning; std::string message; } cases[] {
        { missing, 48000.0, true, "Couldn't create " + missing.getFullPathName().toStdString() + file },
        { temporary.getFolder(), 0.0, true, "Couldn't start recording to " + temporary.getFolder().getFullPathName().toStdString() + file
                                                + ": no audio device is running \\(the sample rate is 0 Hz\\)\\." },
        // No device ever started, or the one that ran has stopped: the processor keeps its nominal
        // rate, but no block would ever reach the file.
        { temporary.getFolder(), 44100.0, false, "No audio device is running, so there is nothing to record\\. Choose an output "
                                                 "in Settings > Audio/MIDI Settings\\.\\.\\. and try again\\." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        // Overrides the fixture's TMPDIR for this case only and gives it back at the end of the
        // loop body.
        const ScopedTemporaryFolder folder (c.temporaryFolder);
        if (c.deviceRunning)
            harness.prepare (48000.0, 512);
        else
            processor().releaseResources(); // as the device player does when its device stops
        // Comes after prepare(), which sets a rate of its own. In the last case the rate is a
        // plausible 44100 Hz, so a check of the rate alone would let the start through.
        processor().setRateAndBufferSizeDetails (c.sampleRate, 512);
        prompts.messages.clear();

        EditorAccess::recordFormatBox (*editor).setSelectedId (3, juce::dontSendNotification);
        // One click is enough: a start that fails leaves nothing running to stop.
        clickRecord();

        expectRecordControls (false);
        ASSERT_EQ (prompts.warnings().size(), 1u);
        EXPECT_EQ (prompts.warnings()[0].title, "Couldn't start recording");
        EXPECT_TRUE (std::regex_match (prompts.warnings()[0].message.toStdString(), std::regex (c.message))) << prompts.warnings()[0].message;
        EXPECT_TRUE (fileNamesIn (temporary.getFolder()).isEmpty());
        EXPECT_TRUE (saveRequests.empty());
    }

    // The last case released the processor and changed its rate, so it is prepared again before
    // the fixture is torn down.
    harness.prepare (48000.0, 512);
}

TEST_F (RecordingTest, SavingOverAFileReplacesItOnlyWithTheWholeRecording)
{
    TemporaryFolder otherFileSystemFallback;
    const juce::File sharedMemory ("/dev/shm");
    // /dev/shm is a memory file system on Linux, so a recording made there can't simply be renamed
    // into `saved` and has to be copied. Where it doesn't exist an ordinary folder stands in, and
    // the case still runs as a plain save.
    const auto elsewhere = sharedMemory.isDirectory() ? sharedMemory.getNonexistentChildFile ("orvo-recording-test", {}, false)
                                                      : otherFileSystemFallback.getFolder();
    elsewhere.createDirectory();

    const auto folderTarget = saved.getChildFile ("a folder.wav");
    folderTarget.createDirectory();

    enum class Then { keep, recordingGone };
    const struct { const char* name; juce::File temporaryFolder; juce::File target; Then then; bool saves; } cases[] {
        { "same file system", temporary.getFolder(), saved.getChildFile ("old.wav"), Then::keep, true },
        { "copied from another file system", elsewhere, saved.getChildFile ("old.wav"), Then::keep, true },
        { "recording deleted meanwhile", temporary.getFolder(), saved.getChildFile ("old.wav"), Then::recordingGone, false },
        { "a folder in the way", temporary.getFolder(), folderTarget, Then::keep, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedTemporaryFolder folder (c.temporaryFolder);
        prompts.messages.clear();

        // Written anew for each case, because a successful save has replaced the earlier take with
        // a recording.
        if (! c.target.isDirectory())
            writeText (c.target, "the user's earlier take");

        recordBlocks (1, 8);
        ASSERT_EQ (saveRequests.size(), 1u);
        // Copied before the dialog is answered, since the checks below need the path after a save
        // has moved the file away.
        const auto recording = editor->recording().pendingRecording();
        ASSERT_TRUE (recording.existsAsFile());

        // Removes the recording between the stop and the answer, so the save finds its source
        // missing only once a target has been chosen.
        if (c.then == Then::recordingGone)
            recording.deleteFile();

        saveRequests[0].chosen (c.target);
        saveRequests.clear();

        if (c.saves)
        {
            EXPECT_TRUE (prompts.warnings().empty());
            EXPECT_EQ (ReadBack (c.target).audio.getNumSamples(), 8 * 512);
            EXPECT_FALSE (recording.exists());
            EXPECT_EQ (fileNamesIn (saved.getFolder()), juce::StringArray ("old.wav"));   // no sibling left over
            continue;
        }

        ASSERT_EQ (prompts.warnings().size(), 1u);
        EXPECT_EQ (prompts.warnings()[0].title, "Couldn't save recording");

        if (c.target.isDirectory())
        {
            EXPECT_TRUE (c.target.isDirectory());
            EXPECT_EQ (prompts.warnings()[0].message, "Couldn't move the recording to " + c.target.getFullPathName()
                                                + " - it's still available at " + recording.getFullPathName());
            // A failed move must not cost the user the take: the file stays on disk and remains
            // the pending recording, at the path the message gives.
            EXPECT_TRUE (recording.existsAsFile());
            EXPECT_EQ (editor->recording().pendingRecording(), recording);
            recording.deleteFile();
        }
        else
        {
            // The old file must survive untouched, which rules out deleting or truncating the
            // target before the recording is known to be there.
            EXPECT_EQ (c.target.loadFileAsString(), "the user's earlier take");
            EXPECT_EQ (prompts.warnings()[0].message, "The recording " + recording.getFullPathName() + " no longer exists, so "
                                                + c.target.getFullPathName() + " was left as it was.");
        }
    }

    // Only the folder made under shared memory is removed by hand. The fallback belongs to its own
    // TemporaryFolder object.
    if (elsewhere.getParentDirectory() == sharedMemory)
        elsewhere.deleteRecursively();
}

TEST_F (RecordingTest, AnEditorOpenedDuringARecordingStopsAndSavesIt)
{
    EditorAccess::recordFormatBox (*editor).setSelectedId (3, juce::dontSendNotification);
    EditorAccess::preFxBox (*editor).setToggleState (true, juce::dontSendNotification);
    clickRecord();
    render (6);

    // The window closes and opens again while the recording runs.
    editor.reset();
    // The old editor is destroyed before the new one opens, so the recording has to live in the
    // processor, and the new editor has to learn from there that it is running and with which
    // settings.
    editor = openEditor();
    expectRecordControls (true);
    EXPECT_EQ (EditorAccess::recordFormatBox (*editor).getSelectedId(), 3);
    EXPECT_TRUE (EditorAccess::preFxBox (*editor).getToggleState());

    render (6);
    clickRecord();
    expectRecordControls (false);

    ASSERT_EQ (saveRequests.size(), 1u);
    EXPECT_EQ (saveRequests[0].startFolder.getFileExtension(), ".flac");
    const auto target = saved.getChildFile ("both windows.flac");
    saveRequests[0].chosen (target);

    EXPECT_TRUE (prompts.warnings().empty());
    EXPECT_EQ (ReadBack (target).formatName, "FLAC file");
    // Six blocks before the window closed and six after it reopened make 12 * 512 = 6144 samples,
    // so no block was lost in between.
    EXPECT_EQ (ReadBack (target).audio.getNumSamples(), 12 * 512);
    EXPECT_TRUE (fileNamesIn (temporary.getFolder()).isEmpty());
}
