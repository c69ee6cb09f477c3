/*
 * Checks the edits that change the live template from outside the audio block: moods, the game
 * audio answer, the key plan, and key with mode. Each test calls one edit, reads the result from
 * the live template or the parameters, and then confirms that processing is no longer suspended.
 * Key and mode take a longer path: they are written as parameters first and reach the engine with
 * the next rendered block.
 */
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace
{
using Change = GenerativeTemplate::KeyScaleChange;

// Fields that are not set here keep the defaults of KeyScaleChange; the root serves the test as a
// label for telling the changes apart after sorting.
Change changeAt (int measure, double beat, int root)
{
    Change change;
    change.measure = measure;
    change.beat = beat;
    change.root = root;
    return change;
}
} // namespace

TEST (TemplateEdits, MoodsAreStoredInTheirOwnSpellingAndOrderOnce)
{
    struct Case { std::vector<juce::String> given; std::vector<juce::String> stored; };
    // The first case covers three rules at once: "Rainy" is not a known mood and is dropped,
    // "calm" and "CALM" collapse into one, and Fantasy is stored ahead of Calm although it was
    // given later. The empty list then has to clear what the first case stored, because all cases
    // share one processor.
    const Case cases[] {
        { { "calm", "Rainy", "Fantasy", "CALM" }, { "Fantasy", "Calm" } },
        { {}, {} },
        { { "ambient", "horror", "ACTION", "tense" }, { "Tense", "Action", "Horror", "Ambient" } },
    };

    ProcessorHarness h;

    for (const auto& c : cases)
    {
        h->templateEdits.setGenerativeTemplateMoods (c.given);
        EXPECT_EQ (h->generativeEngine.getLiveTemplate().moods, c.stored);
        EXPECT_FALSE (h->isSuspended());
    }
}

TEST (TemplateEdits, EitherGameAudioAnswerSettlesTheTemplatesKind)
{
    for (bool flag : { false, true })
    {
        // A new processor for each answer, since the first answer would leave the kind known. The
        // field starts at the opposite value, so a call that stored nothing would be noticed.
        ProcessorHarness h;
        h->generativeEngine.getLiveTemplate().gameAudio = ! flag;
        ASSERT_FALSE (h->templateEdits.isTemplateKindKnown());

        h->templateEdits.setGenerativeTemplateGameAudio (flag);

        EXPECT_EQ (h->generativeEngine.getLiveTemplate().gameAudio, flag);
        EXPECT_TRUE (h->templateEdits.isTemplateKindKnown());
        EXPECT_FALSE (h->isSuspended());
    }
}

TEST (TemplateEdits, AKeyScalePlanIsInstalledSortedWithItsScheduleSettings)
{
    ProcessorHarness h;

    // Adjacent numbers in this list differ, so two neighbouring arguments stored in each other's
    // place would show up below.
    h->templateEdits.setKeyScaleChanges ({ { changeAt (3, 1.0, 1), changeAt (1, 2.0, 2), changeAt (1, 1.0, 3), changeAt (1, 1.0, 4) },
                             GenerativeTemplate::ScheduleEnd, true, true, 2, 1.5, 3, 6, 2.0, 4, 3.0, 12.0 });

    const auto& t = h->generativeEngine.getLiveTemplate();
    std::vector<int> roots;
    for (const auto& change : t.keyScalePlan.keyScaleChanges)
        roots.push_back (change.root);

    // Sorted by measure and then by beat. Roots 3 and 4 share measure 1, beat 1 and keep the order
    // in which they were given.
    EXPECT_EQ (roots, (std::vector<int> { 3, 4, 2, 1 }));
    EXPECT_EQ (t.keyScalePlan.keyScaleScheduleEnd, GenerativeTemplate::ScheduleEnd);
    EXPECT_TRUE (t.keyScalePlan.keyScaleScheduleEnabled);
    EXPECT_TRUE (t.keyScalePlan.keyScaleInnerLoopEnabled);
    EXPECT_EQ (t.keyScalePlan.keyScaleLoopBackToMeasure, 2);
    EXPECT_DOUBLE_EQ (t.keyScalePlan.keyScaleLoopBackToBeat, 1.5);
    EXPECT_EQ (t.keyScalePlan.keyScaleLoopRepeatCount, 3);
    EXPECT_EQ (t.keyScalePlan.keyScaleLoopBodyEndMeasure, 6);
    EXPECT_DOUBLE_EQ (t.keyScalePlan.keyScaleLoopBodyEndBeat, 2.0);
    EXPECT_EQ (t.keyScalePlan.keyScaleLoopFirstPassEndMeasure, 4);
    EXPECT_DOUBLE_EQ (t.keyScalePlan.keyScaleLoopFirstPassEndBeat, 3.0);
    EXPECT_DOUBLE_EQ (t.keyScalePlan.keyScaleOuterDurationMeasures, 12.0);
    EXPECT_FALSE (h->isSuspended());
}

TEST (TemplateEdits, KeyAndModeChangeTogetherWhileTheAudioBlockIsHeldOff)
{
    ProcessorHarness h;
    std::vector<std::pair<juce::String, bool>> seen; // parameter, block held off when it changed
    // The callback records the suspension at the moment the parameter changes; looking after the
    // call would be too late, as the edit has released it by then.
    auto watch = [&] (const juce::String& id)
    {
        return std::make_unique<juce::ParameterAttachment> (*h->parameters.getParameter (id),
                                                            [&seen, &h, id] (float) { seen.push_back ({ id, h->isSuspended() }); });
    };
    // The attachments must be held in variables: a discarded one would be destroyed at once and
    // stop listening before the edit.
    const auto root = watch (ParamIDs::generativeKeyRoot);
    const auto mode = watch (ParamIDs::generativeKeyMode);

    h->templateEdits.setKeyAndScaleTogether (5, (int) GenerativeTemplate::Phrygian);

    using Seen = std::vector<std::pair<juce::String, bool>>;
    // One entry for each parameter, root before mode, both with processing suspended, so no block
    // can run between the two and play the new key in the old mode.
    EXPECT_EQ (seen, (Seen { { ParamIDs::generativeKeyRoot, true }, { ParamIDs::generativeKeyMode, true } }));
    EXPECT_EQ ((int) h->parameterMirror.parameterValue (ParamIDs::generativeKeyRoot), 5);
    EXPECT_EQ ((int) h->parameterMirror.parameterValue (ParamIDs::generativeKeyMode), (int) GenerativeTemplate::Phrygian);
    EXPECT_FALSE (h->isSuspended());

    // The next block hands both to the engine at once.
    h.renderBlock (256);
    EXPECT_EQ (h->generativeEngine.getLiveTemplate().key, 5);
    EXPECT_EQ (h->generativeEngine.getLiveTemplate().mode, GenerativeTemplate::Phrygian);

    // A caller that holds its own guard keeps the block held off after the edit.
    {
        const ScopedProcessingSuspend outer (*h);
        // The edit suspends and releases processing itself. Its release must not end the
        // suspension of the outer guard, which lasts until that guard leaves its scope.
        h->templateEdits.setKeyAndScaleTogether (0, 0);
        EXPECT_TRUE (h->isSuspended());
    }
    EXPECT_FALSE (h->isSuspended());
}
