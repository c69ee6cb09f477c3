// Switching templates from the editor: the reports after a load, the tempo question, the
// unsaved-changes question, Reset Template, New Template and the wait for the fade.
#include "EditorFixture.h"

#include "processor/ParamIDs.h"
#include "processor/PartTestFixtures.h"

#include <deque>

using namespace orvo::test;

namespace template_loading_test
{
/** A template of the given part kinds at a tempo, written to file. */
juce::File writeTemplateFile (const juce::File& file, std::vector<GenerativePart::PartKind> kinds, double tempo = 120.0,
                              const juce::File& instrument = {})
{
    auto t = templateOfParts (kinds);
    t.tempoBpm = tempo;
    // Every part gets the same instrument, so a path that does not exist makes each of them count
    // as missing. The default is an empty File.
    for (auto& part : t.parts)
        part.instrument = instrument;
    juce::String error;
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (t.writeToJsonFile (file, error)) << error;
    return file;
}
} // namespace template_loading_test

using namespace template_loading_test;

class TemplateLoadingTest : public EditorTest
{
protected:
    TemporaryFolder folder;
    // Both names refer to the fixture's own lists, so clearing alerts or assigning answers here
    // changes what the scripted prompts hold.
    std::vector<ScriptedPrompts::Question>& alerts = prompts.questions;
    std::deque<int>& answers = prompts.questionAnswers.answers;

    // A question with no scripted answer gets 0, which is the last button, Cancel; 1 and 2 are the
    // buttons before it in order.
    TemplateLoadingTest() { prompts.questionAnswers.whenEmpty = 0; }

    LiveTemplate& live() { return processor().liveTemplate; }

    /** Renders one block while a host reports the tempo. */
    void hostAt (double bpm)
    {
        FakePlayHead head;
        head.info.setBpm (bpm);
        harness->setPlayHead (&head);
        harness.renderBlock (256);
        // The play head is a local object, so the harness must let go of it before it is
        // destroyed. The tempo read during the block stays known to the load that follows.
        harness->setPlayHead (nullptr);
    }

    // Shifting the tempo by 7 makes it differ from the loaded text whatever it was: 100 becomes
    // 107, which a reset has to bring back.
    void makeDirty() { processor().templateEdits.editLiveTemplate ([] (GenerativeTemplate& t) { t.tempoBpm += 7.0; }); }
};

TEST_F (TemplateLoadingTest, ALoadReportsMissingInstrumentsAndShowsTheFirstPartsPage)
{
    const auto gone = folder.getChildFile ("Gone.oin");
    const auto file = writeTemplateFile (folder.getChildFile ("Drums.otp"), { GenerativePart::Drum, GenerativePart::Generative }, 120.0, gone);

    // The direct load skips the wait for a fade, so its results can be checked on the next lines.
    editor->templates().loadTemplateFileNow (file);

    EXPECT_TRUE (prompts.warnings().empty());
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].title, "Instrument(s) not found");
    EXPECT_TRUE (alerts[0].message.startsWith ("Couldn't find the instrument for 2 part(s)"));
    // Parts are numbered from 1 in the report, one to a line, and both name the full path even
    // though it is the same file.
    EXPECT_TRUE (alerts[0].message.endsWith ("Part 1: " + gone.getFullPathName() + "\nPart 2: " + gone.getFullPathName()));
    // The first part is a drum part, so its tab wins over the second part's. A missing instrument
    // is no edit: the template stays clean and still enters the recent list.
    EXPECT_EQ (editor->getCurrentTopLevelTab(), Editor::TopLevelTab::Drum);
    EXPECT_FALSE (live().isTemplateDirty());
    EXPECT_EQ (live().getRecentTemplates().getFile (0), file);
}

TEST_F (TemplateLoadingTest, AnUnreadableTemplateSaysWhyAndAMissingOneSaysNothing)
{
    const auto junk = folder.getChildFile ("Junk.otp");
    writeText (junk, "not a template");
    editor->templates().loadTemplateFileNow (junk);
    ASSERT_EQ (prompts.warnings().size(), 1u);
    EXPECT_EQ (prompts.warnings()[0].title, "Couldn't load template");
    EXPECT_TRUE (alerts.empty()) << "no tempo question and no reports after a failed load";

    // A path with no file and a path that is a folder are both turned away in silence, so the
    // warning about the junk file stays the only one.
    editor->templates().loadTemplateFile (folder.getChildFile ("Gone.otp"));
    editor->templates().loadTemplateFile (folder.getFolder());
    EXPECT_EQ (prompts.warnings().size(), 1u);
}

TEST_F (TemplateLoadingTest, TheTempoQuestionComesOnlyWhenHostAndTemplateDiffer)
{
    // Answer 2 takes the template's tempo, while 1 and 0 both follow the DAW. The 0.3 BPM between
    // 120.3 and 120 is too small to ask about. Whole tempos appear on the button without decimals,
    // so 96 and 99.5 cover both forms.
    const struct
    {
        double templateTempo;
        int answer;
        bool asked, useTemplate;
        const char* templateButton;
    } cases[] {
        { 120.3, 0, false, false, "" },
        { 96.0, 2, true, true, "Use the template's (96 BPM)" },
        { 99.5, 0, true, false, "Use the template's (99.5 BPM)" }, // Cancel follows the DAW
        { 80.0, 1, true, false, "Use the template's (80 BPM)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.templateTempo);
        hostAt (120.0);
        alerts.clear();
        // Assigning replaces the queue rather than adding to it: the first case asks nothing, and
        // its unused 0 would otherwise answer the next case's question.
        answers = { c.answer };
        editor->templates().loadTemplateFileNow (writeTemplateFile (folder.getChildFile ("T.otp"), { GenerativePart::Generative }, c.templateTempo));

        ASSERT_EQ (alerts.size(), c.asked ? 1u : 0u);
        if (c.asked)
        {
            EXPECT_EQ (alerts[0].title, "Which tempo?");
            EXPECT_EQ (alerts[0].buttons, juce::StringArray ({ "Follow the DAW (120 BPM)", c.templateButton, "Cancel" }));
        }
        EXPECT_EQ (processor().transport.isUsingTemplateTempo(), c.useTemplate);
        // The host's tempo is recorded at each load, even in the case that asks nothing.
        EXPECT_DOUBLE_EQ (processor().transport.getTempoAtChoice(), 120.0);
    }
}

TEST_F (TemplateLoadingTest, UnsavedChangesAreDiscardedOnlyWhenTheUserAgrees)
{
    editor->templates().loadTemplateFileNow (writeTemplateFile (folder.getChildFile ("A.otp"), { GenerativePart::Generative }));
    int runs = 0;
    editor->templates().confirmDiscardUnsavedChangesThen ([&] { ++runs; });
    EXPECT_EQ (runs, 1);
    EXPECT_TRUE (alerts.empty()) << "a template without changes asks nothing";

    makeDirty();
    for (const int answer : { 0, 1 })
    {
        // Cancel comes first and must not run the action; Discard Changes then does, so the count
        // goes from 1 to 2 over two questions.
        answers = { answer };
        editor->templates().confirmDiscardUnsavedChangesThen ([&] { ++runs; });
    }
    ASSERT_EQ (alerts.size(), 2u);
    EXPECT_EQ (alerts[0].title, "Unsaved changes");
    EXPECT_EQ (alerts[0].buttons, juce::StringArray ({ "Discard Changes", "Cancel" }));
    EXPECT_EQ (runs, 2);
}

TEST_F (TemplateLoadingTest, ResetGoesBackToTheLoadedTextAndKeepsTheTemplatesFile)
{
    // Before anything was loaded or saved, the blank template the editor started with is what a
    // reset goes back to.
    answers = { 1 };
    editor->templates().resetGenerativeTemplate ();
    EXPECT_TRUE (prompts.warnings().empty());
    EXPECT_FALSE (live().isTemplateDirty());

    const auto file = writeTemplateFile (folder.getChildFile ("Song.otp"), { GenerativePart::MidiImport }, 100.0);
    editor->templates().loadTemplateFileNow (file);
    const auto recents = live().getRecentTemplates().toString();
    makeDirty();
    // Leaving the MIDI page first gives the tab check at the end its meaning: the reset itself has
    // to bring back the page of the first part.
    EditorAccess::showTab (*editor, Editor::TopLevelTab::Generative);

    answers = { 0 };
    editor->templates().resetGenerativeTemplate ();
    EXPECT_TRUE (live().isTemplateDirty()) << "Cancel keeps the changes";

    alerts.clear();
    answers = { 1 };
    editor->templates().resetGenerativeTemplate ();
    ASSERT_EQ (alerts.size(), 1u) << "only the reset question: no reports, no tempo question";
    EXPECT_EQ (alerts[0].title, "Reset Template?");
    EXPECT_FALSE (live().isTemplateDirty());
    EXPECT_DOUBLE_EQ (processor().templateEdits.copyLiveTemplate().tempoBpm, 100.0);
    EXPECT_EQ (live().getCurrentTemplateFile(), file.getFullPathName());
    EXPECT_EQ (live().getRecentTemplates().toString(), recents);
    EXPECT_EQ (editor->getCurrentTopLevelTab(), Editor::TopLevelTab::MIDI);
    // A reset must not leave its temporary file behind. The search covers the temp folder itself
    // and not its subfolders.
    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::tempDirectory).findChildFiles (juce::File::findFiles, false, "*.orvoResetTemplate").size(), 0);
}

TEST_F (TemplateLoadingTest, NewTemplateStartsABlankTemplateOfTheChosenKind)
{
    editor->templates().loadTemplateFileNow (writeTemplateFile (folder.getChildFile ("Song.otp"), { GenerativePart::Drum }));

    answers = { 0 };
    editor->templates().startNewTemplate ();
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].title, "New Template");
    EXPECT_EQ (alerts[0].buttons, juce::StringArray ({ "ORVO Sampler template (now)", "ORVO Core template", "Cancel" }));
    EXPECT_EQ (processor().templateEdits.copyLiveTemplate().parts.size(), 1u) << "Cancel changes nothing";

    // Answer 2 is the Core template and sets gameAudio, answer 1 the Sampler template and clears
    // it. Going through 2 first means the second pass has to switch the flag back off.
    for (const int answer : { 2, 1 })
    {
        answers = { answer };
        editor->templates().startNewTemplate ();
        const auto blank = processor().templateEdits.copyLiveTemplate();
        EXPECT_TRUE (blank.parts.empty());
        EXPECT_EQ (blank.gameAudio, answer == 2);
        EXPECT_TRUE (processor().templateEdits.isTemplateKindKnown());
        EXPECT_TRUE (live().getCurrentTemplateFile().isEmpty());
        EXPECT_FALSE (live().isTemplateDirty());
        EXPECT_EQ (editor->getCurrentTopLevelTab(), Editor::TopLevelTab::Generative);
    }
}

TEST_F (TemplateLoadingTest, WhilePlayingTheSwitchWaitsForTheFadeAndLoadsOnlyTheLastPick)
{
    const auto a = writeTemplateFile (folder.getChildFile ("A/A.otp"), { GenerativePart::Drum });
    const auto b = writeTemplateFile (folder.getChildFile ("B/B.otp"), { GenerativePart::MidiImport });
    const auto c = writeTemplateFile (folder.getChildFile ("C/C.otp"), { GenerativePart::Generative });
    const auto& cache = processor().templatePreload.getPreloadCache();
    // C is cached before any pick, with an empty string as the sign of success, so the later
    // switch to C does not own that preload.
    ASSERT_EQ (processor().templatePreload.preloadTemplate (c, {}, {}), juce::String());
    processor().output.setTemplateFade (0.2f);
    // A running transport is what makes loadTemplateFile wait for the fade instead of loading at
    // once.
    processor().transport.requestStart();
    // Time stands still at 0 until the test moves it, so the fade cannot run out during the checks
    // on the pending switch, however slow the machine.
    double clockMs = 0.0;
    editor->templates().setClock ([&clockMs] { return clockMs; });

    editor->templates().loadTemplateFile (a);
    auto& label = EditorAccess::templateNameLabel (*editor);
    EXPECT_EQ (label.getText(), "A   -   Loading...");
    EXPECT_TRUE (cache.contains (a)) << "A's instruments are preloaded while the switch waits";
    editor->templates().loadTemplateFile (a);
    EXPECT_TRUE (cache.contains (a)) << "picked again, A keeps its preload";

    // A replaced switch takes its preload along, unless the template was cached before its pick.
    editor->templates().loadTemplateFile (c);
    EXPECT_FALSE (cache.contains (a));
    editor->templates().loadTemplateFile (b);
    EXPECT_TRUE (cache.contains (c));
    EXPECT_EQ (label.getText(), "B   -   Loading...");
    EXPECT_TRUE (live().getCurrentTemplateFile().isEmpty()) << "nothing loads before the fade-out";

    // A template that cannot be read says so at once, and the pending switch goes on.
    const auto junk = folder.getChildFile ("Junk.otp");
    writeText (junk, "not a template");
    editor->templates().loadTemplateFile (junk);
    ASSERT_EQ (prompts.warnings().size(), 1u);
    EXPECT_EQ (prompts.warnings()[0].title, "Couldn't load template");

    // No audio runs here, so the fade-out ends on time: once 200 ms and the margin have passed.
    clockMs = 601.0;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return live().getCurrentTemplateFile().isNotEmpty(); }, 3000));
    EXPECT_EQ (live().getCurrentTemplateFile(), b.getFullPathName());
    EXPECT_EQ (live().getRecentTemplates().getNumFiles(), 1) << "A was never loaded";
    EXPECT_FALSE (label.getText().contains ("Loading"));
    // The switch brought B into the cache itself, so it takes it out again once the load is done.
    EXPECT_FALSE (processor().templatePreload.getPreloadCache().contains (b)) << "B was not cached before the request";
}

TEST_F (TemplateLoadingTest, TheLoadHappensOnceTheOutputIsSilentAndTheOutputComesBack)
{
    const auto a = writeTemplateFile (folder.getChildFile ("A/A.otp"), { GenerativePart::Generative });
    processor().output.setTemplateFade (0.5f);
    processor().transport.requestStart();
    harness.renderBlock (512);
    ASSERT_FLOAT_EQ (processor().output.getPublishedFadeGain(), 1.0f);

    // The switch's clock runs with the audio rendered, as beside a device: the time it allows the
    // fade passes only as the blocks come, however slowly this machine renders them.
    double renderedMs = 0.0;
    editor->templates().setClock ([&renderedMs] { return renderedMs; });
    const auto loaded = [this] { return live().getCurrentTemplateFile().isNotEmpty(); };

    editor->templates().loadTemplateFile (a);
    // A negative value stands for not loaded yet; real gains start at 0.
    float gainAtLoad = -1.0f;

    // Blocks of about 10 ms and the message loop take turns, as a device and the editor would, for
    // at most three seconds of audio. Once a block reports silence the next one waits for the
    // switch to see it, as from a device slower than the editor.
    for (int block = 0; block < 282; ++block)
    {
        harness.renderBlock (512);
        // At 48 kHz, for example, a block adds 10.67 ms, so a fade-out of 0.5 s takes about 47
        // blocks and 282 blocks make about 3 s.
        renderedMs += 512 * 1000.0 / harness.rate;
        runMessageLoopFor (10);
        if (gainAtLoad < 0.0f && processor().output.getPublishedFadeGain() <= 0.003f)
        {
            ASSERT_TRUE (runMessageLoopUntil (loaded, 3000)) << "the switch waits on after the output went silent";
        }
        // No block is rendered between the load and this reading, so the gain is the one at which
        // the load took place. It is taken once, because later blocks already fade in.
        if (gainAtLoad < 0.0f && loaded())
            gainAtLoad = processor().output.getPublishedFadeGain();
        // Full gain counts only after the load, since the output also has it before the fade-out
        // begins.
        if (gainAtLoad >= 0.0f && processor().output.getPublishedFadeGain() >= 1.0f)
            break;
    }

    ASSERT_GE (gainAtLoad, 0.0f) << "the template never loaded";
    EXPECT_LE (gainAtLoad, 0.003f);
    EXPECT_FLOAT_EQ (processor().output.getPublishedFadeGain(), 1.0f) << "the output fades in again";
}

TEST_F (TemplateLoadingTest, ClosingTheEditorDropsAPendingSwitch)
{
    const auto a = writeTemplateFile (folder.getChildFile ("A/A.otp"), { GenerativePart::Drum });
    processor().output.setTemplateFade (0.2f);
    processor().transport.requestStart();
    double clockMs = 0.0;
    editor->templates().setClock ([&clockMs] { return clockMs; });
    editor->templates().loadTemplateFile (a);
    // The preload shows that a switch is pending; without one, the checks after closing would pass
    // for no reason.
    ASSERT_TRUE (processor().templatePreload.getPreloadCache().contains (a));

    // The time for the fade has passed, so a switch that outlived the editor would load at its
    // first look however slowly this machine runs.
    clockMs = 601.0;
    editor.reset();

    // The message loop gets time to run a leftover timer or callback, which would show up as a
    // loaded template.
    runMessageLoopFor (800);
    EXPECT_TRUE (live().getCurrentTemplateFile().isEmpty());
    EXPECT_FALSE (processor().templatePreload.getPreloadCache().contains (a)) << "the dropped switch takes its preload along";
}
