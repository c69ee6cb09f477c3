/*
 * Exercises the named states of a generative template end to end: capturing the live setup,
 * recalling it at once or over a fade, and the effect on levels, mutes, solos, key plan and
 * transport. Each scenario starts from a fresh harness, installs parts at chosen levels, captures
 * or applies a state, then reads the result back from the parameter knobs or the live template.
 * Because the selected part's level lives in a knob, the helpers depend on part 0 being selected,
 * which the installer sees to. Glides are mostly driven by handing them a computed time instead of
 * waiting, so midpoints and ends can be checked exactly; a single test lets the real timer run.
 */
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvo::test;

namespace
{
using TemplateState = GenerativeTemplate::TemplateState;
using PartSetting = TemplateState::PartSetting;

/** Installs parts at the given levels; part 1 is selected, so its level lives in the part-gain knob. */
void installPartsAtLevels (ProcessorHarness& h, std::vector<float> levelsDb)
{
    // The template is built aside and installed in one step, so the live one never holds a
    // half-filled list of parts.
    GenerativeTemplate t;

    for (size_t i = 0; i < levelsDb.size(); ++i)
    {
        GenerativePart part;
        // Channels and names count from 1 while part indices count from 0, so index 0 becomes
        // channel 1 and "Part 1".
        part.midiChannel = (int) i + 1;
        part.name = "Part " + juce::String ((int) i + 1);
        part.gainDb = levelsDb[i];
        t.parts.push_back (part);
    }

    {
        // Processing is held off only for this scope, while the parts are swapped; it resumes
        // before the selection below.
        const ScopedProcessingSuspend suspend (*h);
        h->generativeEngine.installTemplate (t);
    }

    // This has to follow the install: it loads the new part 0 into the knobs. Without it levelOf
    // (h, 0) would read a knob value that does not belong to the installed part.
    h->parameterMirror.selectGenerativePartAndLoad (0);
}

/** The level a part plays at: the knob for the selected part 0, the part's own gain otherwise. */
float levelOf (ProcessorHarness& h, int part)
{
    // Right only while part 0 is selected. The test that selects part 1 reads the knob and the
    // gain directly instead.
    return part == 0 ? h->parameterMirror.parameterValue (ParamIDs::generativePartGain)
                     : h->generativeEngine.getLiveTemplate().parts[(size_t) part].gainDb;
}

bool isMuted (ProcessorHarness& h, int part) { return h->generativeEngine.isPartMuted (part); }
bool isSoloed (ProcessorHarness& h, int part) { return h->generativeEngine.isPartSoloed (part); }

// Sets only the name and the part settings. Key, mode, tempo, plan and restart measure keep their
// defaults, and tests that need others set them on the result.
TemplateState stateOf (const juce::String& name, std::vector<PartSetting> settings)
{
    TemplateState state;
    state.name = name;
    state.parts = std::move (settings);
    return state;
}

// Builds what a state stores for one part. `values` is keyed by field name, and leaving it out
// gives a setting that carries just the mute and the level.
PartSetting settingOf (bool muted, float volumeDb, std::map<juce::String, double> values = {})
{
    PartSetting setting;
    setting.muted = muted;
    setting.volumeDb = volumeDb;
    setting.values = std::move (values);
    return setting;
}

// Returns null when the part has no glide. The pointer reaches into the list of ramps, so use it
// before the next tick or recall changes that list.
const NamedStates::StateRamp* rampOf (ProcessorHarness& h, int part)
{
    for (auto& ramp : h->namedStates.getRamps())
        if (ramp.partIndex == part)
            return &ramp;

    return nullptr;
}

/** Advances the glides to the moment the first of them reaches the given progress (the glides of
    one recall share their start and duration); with no glide, to now. */
void tickAt (ProcessorHarness& h, double progress)
{
    // The time is computed from the first ramp, not read from the clock: with a duration of 2000
    // ms, progress 0.5 is startMs + 1000. The empty check comes first because front() on an empty
    // list is undefined.
    const auto& ramps = h->namedStates.getRamps();
    h->namedStates.advanceRamps (ramps.empty() ? juce::Time::getMillisecondCounterHiRes()
                                               : ramps.front().startMs + progress * ramps.front().durationMs);
}
} // namespace

//==============================================================================
TEST (NamedStates, CaptureRefusesBlankNamesAndAStateBeyondTheLimit)
{
    ProcessorHarness h;
    installPartsAtLevels (h, { 0.0f });
    juce::String error;

    // A name of nothing but spaces and tabs counts as blank, and the refusal must leave the list
    // of states untouched.
    EXPECT_FALSE (h->namedStates.captureTemplateState ("  \t", error));
    EXPECT_EQ (error, "A state needs a name.");
    EXPECT_TRUE (h->generativeEngine.getLiveTemplate().states.empty());

    // Fills the template exactly to its limit of 16, so that the next new name is the first one
    // over it.
    for (int i = 1; i <= 16; ++i)
        ASSERT_TRUE (h->namedStates.captureTemplateState ("State " + juce::String (i), error)) << error;

    // Emptied so that the message checked next can only come from the refused call.
    error.clear();
    EXPECT_FALSE (h->namedStates.captureTemplateState ("State 17", error));
    EXPECT_EQ (error, "A template can have 16 states. Delete one first.");
    EXPECT_EQ (h->generativeEngine.getLiveTemplate().states.size(), 16u);
    // The refused capture must not become the current state; the last successful one stays
    // current.
    EXPECT_EQ (h->namedStates.getCurrentTemplateStateName(), "State 16");

    // Replacing one of the sixteen is still allowed.
    error.clear();
    // Trimmed and compared without case, " state 3 " is the stored "State 3". It therefore
    // replaces that entry, the count stays at 16, and the current name takes the stored spelling.
    EXPECT_TRUE (h->namedStates.captureTemplateState (" state 3 ", error)) << error;
    EXPECT_EQ (h->generativeEngine.getLiveTemplate().states.size(), 16u);
    EXPECT_EQ (h->namedStates.getCurrentTemplateStateName(), "State 3");
}

TEST (NamedStates, CapturingANameDifferingInCaseAndBlanksReplacesThatStateInPlace)
{
    ProcessorHarness h;
    installPartsAtLevels (h, { 0.0f, -3.0f });
    juce::String error;

    ASSERT_TRUE (h->namedStates.captureTemplateState ("Intro", error));
    ASSERT_TRUE (h->namedStates.captureTemplateState ("verse", error));
    ASSERT_TRUE (h->namedStates.captureTemplateState ("Outro", error));
    // Set by hand on the stored state, to show further down that replacing a state keeps its
    // restart measure instead of resetting it.
    h->generativeEngine.getLiveTemplate().states[1].restartAtMeasure = 9;

    // Tempo and the second part's level change between the captures (-3 dB becomes -12 dB), so the
    // checks can tell the replacement's contents from those of the first capture.
    h->parameterMirror.writeParameter (ParamIDs::generativeTempo, 140.0f);
    h->generativeEngine.getLiveTemplate().parts[1].gainDb = -12.0f;
    ASSERT_TRUE (h->namedStates.captureTemplateState ("  Verse ", error)) << error;

    const auto& states = h->generativeEngine.getLiveTemplate().states;
    // Three entries in the old order mean that the match was overwritten where it stood, neither
    // appended nor moved to the end. The stored spelling "verse" also wins over the newly typed
    // "Verse".
    ASSERT_EQ (states.size(), 3u);
    EXPECT_EQ (states[0].name, "Intro");
    EXPECT_EQ (states[1].name, "verse");
    EXPECT_EQ (states[2].name, "Outro");
    EXPECT_EQ (states[1].restartAtMeasure, 9);
    EXPECT_FLOAT_EQ (states[1].tempoBpm, 140.0f);
    EXPECT_FLOAT_EQ (states[1].parts[1].volumeDb, -12.0f);
    EXPECT_EQ (h->namedStates.getCurrentTemplateStateName(), "verse");
}

TEST (NamedStates, CaptureTakesTheSelectedPartsKnobsMutesAndThePlansFirstKey)
{
    ProcessorHarness h;
    installPartsAtLevels (h, { 0.0f, -7.0f });
    // The part was installed at 0 dB, so -4.5 dB in the captured state shows that the change made
    // at the knob was picked up.
    h->parameterMirror.writeParameter (ParamIDs::generativePartGain, -4.5f);
    h->parameterMirror.writeParameter (ParamIDs::generativeRest, 0.25f);
    h->generativeEngine.setPartMuted (1, true);

    GenerativeTemplate::KeyScaleChange change;
    // A plan whose change at measure 1 sets root 2 and Dorian. The test never writes the key
    // knobs, so finding these values in the state shows that they came from the plan.
    change.measure = 1;
    change.root = 2;
    change.mode = GenerativeTemplate::Dorian;
    h->templateEdits.setKeyScaleChanges ({ { change }, GenerativeTemplate::ScheduleLoop, true, false, 1, 1.0, 0, 0, 0.0, 0, 0.0, 8.0 });

    juce::String error;
    ASSERT_TRUE (h->namedStates.captureTemplateState ("A", error));
    const auto& state = h->generativeEngine.getLiveTemplate().states.front();

    // Key and mode are taken from the plan's first change, and the plan itself is stored as well,
    // with its enabled flag, end mode and outer duration.
    EXPECT_EQ (state.key, 2);
    EXPECT_EQ (state.mode, GenerativeTemplate::Dorian);
    EXPECT_TRUE (state.keyScalePlan.keyScaleScheduleEnabled);
    EXPECT_EQ (state.keyScalePlan.keyScaleScheduleEnd, GenerativeTemplate::ScheduleLoop);
    EXPECT_DOUBLE_EQ (state.keyScalePlan.keyScaleOuterDurationMeasures, 8.0);
    ASSERT_EQ (state.parts.size(), 2u);
    EXPECT_FALSE (state.parts[0].muted);
    EXPECT_FLOAT_EQ (state.parts[0].volumeDb, -4.5f);
    // A tolerance is used because the value has passed through a float parameter on its way into
    // the state.
    EXPECT_NEAR (state.parts[0].values.at ("restProbability"), 0.25, 1.0e-6);
    EXPECT_TRUE (state.parts[1].muted);
    EXPECT_FLOAT_EQ (state.parts[1].volumeDb, -7.0f);
    // A part that is not selected is captured in full too, with one value for each entry of
    // stateFields().
    EXPECT_EQ (state.parts[1].values.size(), GenerativeTemplate::stateFields().size());
}

TEST (NamedStates, CurrentNameUsesTheStoredSpellingAndEmptiesWhenTheStateGoes)
{
    ProcessorHarness h;
    installPartsAtLevels (h, { 0.0f });
    juce::String error;
    ASSERT_TRUE (h->namedStates.captureTemplateState ("Chorus", error));

    // The applied state is a separate object whose name has another case and a trailing blank. It
    // has no part settings, so the part is left alone and the name is what matters.
    h->namedStates.applyTemplateState (stateOf ("chorus ", {}), 0.0, false, false);
    EXPECT_EQ (h->namedStates.getCurrentTemplateStateName(), "Chorus");

    // The list is emptied directly, without going through namedStates. An empty name afterwards
    // shows that the getter checks the stored states and does not just repeat a remembered string.
    h->generativeEngine.getLiveTemplate().states.clear();
    EXPECT_EQ (h->namedStates.getCurrentTemplateStateName(), "");
}

TEST (NamedStates, RecallFindsTheTrimmedNameIgnoringCaseOrSaysWhatIsMissing)
{
    ProcessorHarness h;
    installPartsAtLevels (h, { 0.0f, 0.0f });
    // Stored directly instead of captured, so that its levels and the mute of the second part
    // differ from the live setup and a recall has a visible effect.
    h->generativeEngine.getLiveTemplate().states.push_back (stateOf ("Calm", { settingOf (false, -2.0f), settingOf (true, -8.0f) }));

    // The returned text is the error, and an empty string means success. The message quotes the
    // name trimmed but in the caller's own case.
    EXPECT_EQ (h->namedStates.recallTemplateState ("  Nope ", 0.0), "no state named \"Nope\" in this template");
    EXPECT_FALSE (isMuted (h, 1));

    EXPECT_EQ (h->namedStates.recallTemplateState (" CALM ", 0.0), "");
    EXPECT_EQ (h->namedStates.getCurrentTemplateStateName(), "Calm");
    EXPECT_TRUE (isMuted (h, 1));
    EXPECT_FLOAT_EQ (levelOf (h, 0), -2.0f);
}

//==============================================================================
TEST (NamedStates, FadeZeroSetsLevelsAndMutesAtOnceAndClearsTheSoloOfMutedParts)
{
    ProcessorHarness h;
    installPartsAtLevels (h, { 0.0f, -6.0f, -10.0f });
    // Both flags oppose the state below: the soloed part gets muted and the muted one gets
    // unmuted. The solo has to go along with the mute.
    h->generativeEngine.setPartSoloed (1, true);
    h->generativeEngine.setPartMuted (2, true);

    h->namedStates.applyTemplateState (stateOf ("S", { settingOf (false, -3.0f), settingOf (true, -20.0f), settingOf (false, -1.0f) }),
                           0.0, false, false);

    EXPECT_FLOAT_EQ (levelOf (h, 0), -3.0f);
    EXPECT_FLOAT_EQ (levelOf (h, 1), -20.0f);
    EXPECT_FLOAT_EQ (levelOf (h, 2), -1.0f);
    EXPECT_FALSE (isMuted (h, 0));
    EXPECT_TRUE (isMuted (h, 1));
    EXPECT_FALSE (isSoloed (h, 1));
    EXPECT_FALSE (isMuted (h, 2));
    // With no fade there is nothing to glide, so no ramp may be queued and the timer must not be
    // started.
    EXPECT_TRUE (h->namedStates.getRamps().empty());
    EXPECT_FALSE (h->namedStates.isRampTimerRunning());
}

TEST (NamedStates, AFadeGlidesLevelsAndMutesFadingPartsAtTheEnd)
{
    ProcessorHarness h;
    // Part 1 (selected) fades out from -6 dB, part 2 from below the silent level, part 3 comes
    // back from a mute, part 4 moves by less than the smallest glide and part 5 stays muted.
    installPartsAtLevels (h, { -6.0f, -70.0f, -30.0f, -10.0f, -5.0f });
    // The solo sits on a part that fades out, so the end of the glide has a solo to clear.
    h->generativeEngine.setPartSoloed (0, true);
    h->generativeEngine.setPartMuted (2, true);
    h->generativeEngine.setPartMuted (4, true);

    h->namedStates.applyTemplateState (stateOf ("S", { settingOf (true, -3.0f), settingOf (true, -2.0f), settingOf (false, -6.0f),
                                           settingOf (false, -10.04f), settingOf (true, -1.0f) }),
                           2.0, false, false);

    struct Expected { int part; float start, target; bool muteAtEnd; float restore; };
    // Part index 0 fades to the silent level of -60 dB, and -3 dB is kept for restoring. Index 1
    // already sits at -70 dB, so its target stays there; aiming at -60 would make it louder on its
    // way out. Index 2 comes back from a mute, so it starts at -60 dB instead of its stored -30
    // dB.
    const Expected ramps[] { { 0, -6.0f, -60.0f, true, -3.0f },
                             { 1, -70.0f, -70.0f, true, -2.0f },
                             { 2, -60.0f, -6.0f, false, -6.0f } };

    // Five parts give three glides: index 3 moves by only 0.04 dB, and index 4 is muted both
    // before and after.
    ASSERT_EQ (h->namedStates.getRamps().size(), 3u);
    EXPECT_TRUE (h->namedStates.isRampTimerRunning());

    for (const auto& e : ramps)
    {
        const auto* ramp = rampOf (h, e.part);
        // Stops the test here if the glide is missing, since the lines below dereference the
        // pointer.
        ASSERT_NE (ramp, nullptr) << "part " << e.part;
        EXPECT_FLOAT_EQ (ramp->startDb, e.start) << "part " << e.part;
        EXPECT_FLOAT_EQ (ramp->targetDb, e.target) << "part " << e.part;
        EXPECT_EQ (ramp->muteAtEnd, e.muteAtEnd) << "part " << e.part;
        EXPECT_FLOAT_EQ (ramp->restoreDb, e.restore) << "part " << e.part;
        EXPECT_DOUBLE_EQ (ramp->durationMs, 2000.0);
    }

    // Applied at once: the unmuted part jumped to the silent level, the tiny change and the part
    // that stays muted took their levels.
    EXPECT_FALSE (isMuted (h, 2));
    EXPECT_FLOAT_EQ (levelOf (h, 2), -60.0f);
    EXPECT_FLOAT_EQ (levelOf (h, 3), -10.04f);
    EXPECT_FLOAT_EQ (levelOf (h, 4), -1.0f);
    EXPECT_TRUE (isMuted (h, 4));

    tickAt (h, 0.5);
    // Halfway between -6 and -60 is -33 dB, and the part fading in from -60 to -6 passes the same
    // level.
    EXPECT_NEAR (levelOf (h, 0), -33.0f, 0.5f);
    EXPECT_NEAR (levelOf (h, 2), -33.0f, 0.5f);
    // The mute waits for the end of the glide; set any earlier, it would cut the fade off.
    EXPECT_FALSE (isMuted (h, 0));
    EXPECT_EQ (h->namedStates.getRamps().size(), 3u);

    tickAt (h, 1.0);
    EXPECT_TRUE (h->namedStates.getRamps().empty());
    EXPECT_FALSE (h->namedStates.isRampTimerRunning());

    // Muted at the end and left at the state's level, so an unmute brings that level back.
    EXPECT_TRUE (isMuted (h, 0));
    // The solo is cleared together with the mute at the end.
    EXPECT_FALSE (isSoloed (h, 0));
    EXPECT_FLOAT_EQ (levelOf (h, 0), -3.0f);
    EXPECT_TRUE (isMuted (h, 1));
    EXPECT_FLOAT_EQ (levelOf (h, 1), -2.0f);
    EXPECT_FALSE (isMuted (h, 2));
    EXPECT_FLOAT_EQ (levelOf (h, 2), -6.0f);
}

TEST (NamedStates, TheRunningTimerFinishesAGlideOnItsOwn)
{
    ProcessorHarness h;
    installPartsAtLevels (h, { 0.0f, -6.0f });

    // Only the second part glides, as the first is already at its level. The fade of 0.1 s keeps
    // the real wait short.
    h->namedStates.applyTemplateState (stateOf ("S", { settingOf (false, 0.0f), settingOf (true, -4.0f) }), 0.1, false, false);
    ASSERT_TRUE (h->namedStates.isRampTimerRunning());

    // The message loop has to run for the timer to fire. The limit of 3000 ms is far above the 100
    // ms glide, to leave room for a slow machine.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return h->namedStates.getRamps().empty(); }, 3000));
    EXPECT_FALSE (h->namedStates.isRampTimerRunning());
    EXPECT_TRUE (isMuted (h, 1));
    EXPECT_FLOAT_EQ (levelOf (h, 1), -4.0f);
}

TEST (NamedStates, ARecallReplacesRunningGlidesAndARemovedPartDropsItsGlide)
{
    ProcessorHarness h;
    installPartsAtLevels (h, { 0.0f, -6.0f, -6.0f });

    // The first part is already at 0 dB and gets no glide, which is why two ramps are expected
    // further down and not three.
    h->namedStates.applyTemplateState (stateOf ("A", { settingOf (false, 0.0f), settingOf (false, -20.0f), settingOf (false, -20.0f) }),
                           2.0, false, false);
    tickAt (h, 0.5);
    // Roughly -13 dB, halfway from -6 to -20. The checks ask only that the level lies strictly
    // between the ends.
    const float reached = levelOf (h, 1);
    EXPECT_LT (reached, -6.0f);
    EXPECT_GT (reached, -20.0f);

    // The second state starts from where the first left the part.
    h->namedStates.applyTemplateState (stateOf ("B", { settingOf (false, 0.0f), settingOf (false, 0.0f), settingOf (false, 0.0f) }),
                           2.0, false, false);
    // Two ramps, not four: the new recall discards the running glides instead of adding to them.
    ASSERT_EQ (h->namedStates.getRamps().size(), 2u);
    EXPECT_NEAR (rampOf (h, 1)->startDb, reached, 0.001f);
    EXPECT_FLOAT_EQ (rampOf (h, 1)->targetDb, 0.0f);

    {
        // The list of parts is about to shrink, so the audio block is held off meanwhile. The
        // glides are not told about the removal.
        const ScopedProcessingSuspend suspend (*h);
        h->generativeEngine.getLiveTemplate().parts.pop_back();
    }

    // Advancing finds that part index 2 no longer exists and drops its glide, while the glide of
    // index 1 goes on.
    tickAt (h, 0.5);
    ASSERT_EQ (h->namedStates.getRamps().size(), 1u);
    EXPECT_EQ (h->namedStates.getRamps().front().partIndex, 1);
}

//==============================================================================
TEST (NamedStates, PartSettingsReachOnlyCoveredPartsAndOnlyExactFieldNames)
{
    ProcessorHarness h;
    installPartsAtLevels (h, { -1.0f, -2.0f, -3.0f, -4.0f, -5.0f });
    // A copy, not a reference, so it still holds the old value after the state is applied.
    const auto untouched = h->generativeEngine.getLiveTemplate().parts[3].restProbability;

    // Settings for the first three of five parts, with restProbability 0.1, 0.2 and 0.3. The other
    // two keys differ in case or match no field, and both must be ignored: had the case variant
    // been accepted, 0.9 could have shown up.
    std::vector<PartSetting> settings;
    for (int i = 0; i < 3; ++i)
        settings.push_back (settingOf (false, -10.0f, { { "restProbability", 0.1 * (i + 1) },
                                                        { "RestProbability", 0.9 },
                                                        { "noSuchField", 5.0 } }));

    h->namedStates.applyTemplateState (stateOf ("S", settings), 0.0, false, false);

    const auto& parts = h->generativeEngine.getLiveTemplate().parts;
    EXPECT_NEAR (parts[1].restProbability, 0.2, 1.0e-9);
    EXPECT_NEAR (parts[2].restProbability, 0.3, 1.0e-9);
    // Parts beyond the end of the state's list keep their values and their levels.
    EXPECT_EQ (parts[3].restProbability, untouched);
    EXPECT_FLOAT_EQ (levelOf (h, 2), -10.0f);
    EXPECT_FLOAT_EQ (levelOf (h, 3), -4.0f);
    EXPECT_FLOAT_EQ (levelOf (h, 4), -5.0f);

    // The selected part's knob shows its new value, and the next block keeps it.
    EXPECT_NEAR (h->parameterMirror.parameterValue (ParamIDs::generativeRest), 0.1f, 1.0e-6f);
    h.renderBlock (256);
    // Looser than the 1.0e-9 used for the other parts, because the selected part's value also
    // passes through a float knob.
    EXPECT_NEAR (parts[0].restProbability, 0.1, 1.0e-6);
}

TEST (NamedStates, KeyAndModeFollowTheStateUnlessItsPlanDecidesThem)
{
    ProcessorHarness h;
    installPartsAtLevels (h, { 0.0f });
    // Key 9 differs from the keys of both states below, so a recall that failed to write the key
    // would show.
    h->parameterMirror.writeParameter (ParamIDs::generativeKeyRoot, 9.0f);
    h->parameterMirror.writeParameter (ParamIDs::generativeKeyMode, 0.0f);

    auto state = stateOf ("Plain", {});
    state.key = 4;
    state.mode = GenerativeTemplate::Minor;
    state.tempoBpm = 90.0f;
    h->namedStates.applyTemplateState (state, 0.0, false, false);
    EXPECT_EQ ((int) h->parameterMirror.parameterValue (ParamIDs::generativeKeyRoot), 4);
    EXPECT_EQ ((int) h->parameterMirror.parameterValue (ParamIDs::generativeKeyMode), (int) GenerativeTemplate::Minor);
    EXPECT_FLOAT_EQ (h->parameterMirror.parameterValue (ParamIDs::generativeTempo), 90.0f);
    EXPECT_FALSE (h->isSuspended());

    // Put into the plan in the wrong order, measure 5 before measure 2, to show that applying a
    // state sorts the changes by measure.
    GenerativeTemplate::KeyScaleChange late, early;
    late.measure = 5;
    early.measure = 2;
    early.root = 7;
    auto planned = stateOf ("Planned", {});
    // Key 11 and Dorian must not reach the knobs: the enabled plan decides them, so the knobs keep
    // the 4 and Minor of the previous recall.
    planned.key = 11;
    planned.mode = GenerativeTemplate::Dorian;
    planned.keyScalePlan.keyScaleChanges = { late, early };
    planned.keyScalePlan.keyScaleScheduleEnabled = true;
    h->namedStates.applyTemplateState (planned, 0.0, false, true);

    EXPECT_EQ ((int) h->parameterMirror.parameterValue (ParamIDs::generativeKeyRoot), 4);
    EXPECT_EQ ((int) h->parameterMirror.parameterValue (ParamIDs::generativeKeyMode), (int) GenerativeTemplate::Minor);
    // A reference to the live template, so the checks after the next recall see the replaced plan.
    const auto& live = h->generativeEngine.getLiveTemplate();
    ASSERT_EQ (live.keyScalePlan.keyScaleChanges.size(), 2u);
    EXPECT_EQ (live.keyScalePlan.keyScaleChanges[0].measure, 2);
    EXPECT_TRUE (live.keyScalePlan.keyScaleScheduleEnabled);
    EXPECT_EQ (h->generativeEngine.getStateKeyCutCountdown(), 16);

    // A state without changes replaces the plan by an empty one.
    h->namedStates.applyTemplateState (state, 0.0, false, false);
    EXPECT_TRUE (live.keyScalePlan.keyScaleChanges.empty());
    EXPECT_FALSE (live.keyScalePlan.keyScaleScheduleEnabled);
}

TEST (NamedStates, RestartFollowsTheRestartMeasureThePlanAndThePlayState)
{
    struct Case { const char* what; int restartAt; bool plan; bool playing; bool askRestart; bool expectRestart; int expectMeasure; };
    // A restart needs three things at once: it is asked for, the transport is playing, and the
    // state has a restart measure or an active plan. Measure 7 restarts at 7, and a plan without a
    // measure restarts at 1. Where no restart happens, the measure stays at 1.
    const Case cases[] {
        { "no measure, no plan", 0, false, true, true, false, 1 },
        { "no measure, active plan", 0, true, true, true, true, 1 },
        { "measure 7", 7, false, true, true, true, 7 },
        { "stopped", 7, false, false, true, false, 1 },
        { "restart not asked", 7, true, true, false, false, 1 },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        installPartsAtLevels (h, { 0.0f });
        if (c.playing)
        {
            h->transport.requestStart();
            h.renderBlock (0);   // serves the start: playing, nothing pending
        }

        auto state = stateOf ("S", {});
        state.restartAtMeasure = c.restartAt;
        // An active plan takes both a change, here a default one, and the enabled flag.
        if (c.plan)
        {
            state.keyScalePlan.keyScaleChanges.push_back ({});
            state.keyScalePlan.keyScaleScheduleEnabled = true;
        }

        h->namedStates.applyTemplateState (state, 0.0, c.askRestart, false);
        // Read straight after applying, before another block is rendered, because a block would
        // serve the pending request.
        EXPECT_EQ (h->transport.isRestartPending(), c.expectRestart) << c.what;
        EXPECT_EQ (h->transport.isReleasePending(), c.expectRestart) << c.what;
        EXPECT_EQ (h->transport.getRestartMeasure(), c.expectMeasure) << c.what;
    }
}

TEST (NamedStates, ApplyingWritesKeyAndPartKnobsWithTheAudioBlockHeldOff)
{
    ProcessorHarness h;
    installPartsAtLevels (h, { 0.0f });

    std::map<juce::String, std::vector<bool>> seen; // per parameter: block held off at each change
    // Declared after `seen` and the harness, so the attachments are destroyed first and no
    // callback can outlive what it captures. An attachment calls back at once for a change made on
    // the message thread, so each entry records whether the block was held off at the moment of
    // the write.
    std::vector<std::unique_ptr<juce::ParameterAttachment>> watches;
    for (const auto& id : { ParamIDs::generativeKeyRoot, ParamIDs::generativeKeyMode, ParamIDs::generativeRest })
        watches.push_back (std::make_unique<juce::ParameterAttachment> (*h->parameters.getParameter (id),
                                                                        [&seen, &h, id] (float) { seen[id].push_back (h->isSuspended()); }));

    auto state = stateOf ("S", { settingOf (false, 0.0f, { { "restProbability", 0.75 } }) });
    state.key = 3;
    state.mode = GenerativeTemplate::Lydian;
    h->namedStates.applyTemplateState (state, 0.0, true, false);

    for (const auto& id : { ParamIDs::generativeKeyRoot, ParamIDs::generativeKeyMode, ParamIDs::generativeRest })
    {
        // Without this check the loop below would pass for a parameter that was never written.
        ASSERT_FALSE (seen[id].empty()) << id;
        for (bool suspended : seen[id])
            EXPECT_TRUE (suspended) << id;
    }

    EXPECT_FALSE (h->isSuspended());
}

TEST (NamedStates, SetPartVolumeWritesTheKnobForTheSelectedPartAndTheGainForOthers)
{
    ProcessorHarness h;
    installPartsAtLevels (h, { 0.0f, 0.0f });
    // Part index 1 takes over the knobs, so from here on the level of index 0 is found in its own
    // gain.
    h->parameterMirror.selectGenerativePartAndLoad (1);

    h->namedStates.setPartVolumeDb (1, -9.0f);
    h->namedStates.setPartVolumeDb (0, -12.0f);
    // There is no part with index 5, so nothing may be written and no part added. The NaN that
    // follows must be dropped as well, leaving index 0 at -12 dB.
    h->namedStates.setPartVolumeDb (5, -3.0f);
    h->namedStates.setPartVolumeDb (0, std::numeric_limits<float>::quiet_NaN());

    EXPECT_FLOAT_EQ (h->parameterMirror.parameterValue (ParamIDs::generativePartGain), -9.0f);
    EXPECT_FLOAT_EQ (h->generativeEngine.getLiveTemplate().parts[0].gainDb, -12.0f);
    EXPECT_EQ (h->generativeEngine.getLiveTemplate().parts.size(), 2u);
}

TEST (NamedStates, StateLevelsNeitherTakeOverNorRecordThePlayingVolumeLaneOfTheSelectedPart)
{
    ProcessorHarness h;
    installPartsAtLevels (h, { -6.0f, 0.0f });

    AutomationLane lane;
    lane.mode = AutomationLane::Loop;
    lane.length = 1.0f;
    lane.chance = 1.0f;
    lane.points = { { 0.0f, 0.2f }, { 1.0f, 0.8f } };
    h->automation.setAutomationLane (0, AutomationVolume, lane);
    // The lane gets its output only once the transport runs and a block has been rendered, which
    // the assertion below confirms.
    h->transport.requestStart();
    h.renderBlock (512);

    const auto& output = h->generativeEngine.getPartState (0).automation[AutomationVolume];
    ASSERT_TRUE (output.active) << "the lane plays";
    // Started once the lane is already playing and before any state is applied, so a sample found
    // later comes from a write made after this point.
    h->automation.startAutomationRecording();

    struct Case { double fade; float level; };

    // Covers both ways a state sets a level: at once to -20 dB, then as a glide from there to -3
    // dB. In the first case no ramp exists, so the two ticks change nothing.
    for (const auto c : { Case { 0.0, -20.0f }, Case { 2.0, -3.0f } })
    {
        h->namedStates.applyTemplateState (stateOf ("S", { settingOf (false, c.level) }), c.fade, false, false);
        tickAt (h, 0.5);
        tickAt (h, 1.0);

        EXPECT_FLOAT_EQ (levelOf (h, 0), c.level) << "fade " << c.fade;
        // Writing the knob for a state must not count as the user taking hold of it: the lane
        // stays in charge and the recording stays empty.
        EXPECT_FALSE (output.held.load()) << "fade " << c.fade;
        EXPECT_TRUE (h->automation.getRecordedSamples (AutomationVolume).empty()) << "fade " << c.fade;
    }

    // The user's own move of the same knob does both.
    h->parameterMirror.writeParameter (ParamIDs::generativePartGain, -1.0f);
    // The counter-check: an ordinary write does hold the lane and is recorded, so the checks in
    // the loop were able to fail.
    EXPECT_TRUE (output.held.load());
    EXPECT_FALSE (h->automation.getRecordedSamples (AutomationVolume).empty());
}
