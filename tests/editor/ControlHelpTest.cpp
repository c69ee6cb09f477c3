// The help texts: the table keyed by parameter ID, and how the editor attaches them without ever
// taking a tooltip a control already has.
#include "EditorFixture.h"

#include "editor/ControlHelp.h"

#include <set>

namespace control_help_test
{
// The marker text keeps a control that can't hold a tooltip apart from one whose tooltip is empty.
// It contains no ": ", so it also fails the form check in
// EveryBoundControlStartsItsTooltipWithItsName.
juce::String tooltipOf (juce::Component& c)
{
    auto* client = dynamic_cast<juce::SettableTooltipClient*> (&c);
    return client != nullptr ? client->getTooltip() : juce::String ("(not a tooltip client)");
}

/** The caption label attached to the control, if one is: it sits beside the control. */
juce::String captionOf (juce::Component& control)
{
    // Searches the control's siblings, so the control must already have a parent. Without an
    // attached label the result is an empty string, which callers take as "no caption".
    for (auto* child : control.getParentComponent()->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getAttachedComponent() == &control)
            return label->getText();

    return {};
}
} // namespace control_help_test

using namespace control_help_test;

TEST (ControlHelp, HasTextsForTheKnobParametersOnly)
{
    // Compared as a whole with what the loop finds, so a parameter that gains or loses its text
    // fails the test until this set is changed too. The order of the entries doesn't matter.
    const std::set<juce::String> withHelp {
        "attack", "decay", "sustain", "release", "generativeFilterCutoff", "generativeFilterResonance", "masterGain",
        "glideTimeMs", "generativeTempo", "generativeRest", "generativeArticulation", "generativeMicroDelay",
        "generativePartGain", "generativePartPan", "generativeVelocityMin", "generativeVelocityMax",
        "generativeMidiVelocityMin", "generativeMidiVelocityMax", "generativePhraseLength", "generativePhraseLengthRange",
        "generativeRunProbability", "generativeRunRoundRobinCount", "generativeChordArpProbability",
        "generativeLookAheadProbability", "generativeMidiPlayPercent", "generativeArrangeEnter", "generativeArrangeLength",
        "generativeArrangeRest", "generativeReverbRoomSize", "generativeReverbDamping", "generativeReverbMix",
        "generativeDelayTime", "generativeDelaySyncDivision", "generativeDelayFeedback", "generativeDelayMix",
        "generativeChorusRate", "generativeChorusSyncDivision", "generativeChorusDepth", "generativeChorusMix",
    };

    // Every parameter of the processor: the ones above have a text naming their control, the rest none.
    OrvoSamplerAudioProcessor processor (true);
    std::set<juce::String> found;

    for (auto* parameter : processor.getParameters())
    {
        // The cast is to a reference, so a parameter without an ID throws and fails the test
        // instead of being passed over.
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID&> (*parameter).paramID;
        const auto text = ControlHelp::forParameter (id);

        if (text.isNotEmpty())
        {
            found.insert (id);
            // Requires a colon with at least two characters after it. "Gain: x" passes, as 4 < 7 -
            // 2, while "Gain: " fails, as 4 is not below 6 - 2. With no colon the cut returns the
            // whole text, which can't be shorter than itself.
            EXPECT_TRUE (text.upToFirstOccurrenceOf (":", false, false).length() < text.length() - 2) << id << ": " << text;
        }
    }

    EXPECT_EQ (found, withHelp);
}

TEST (ControlHelp, LooksUpExactIds)
{
    // The texts are written out in full, so any change of wording has to be made here as well. A
    // lookup that finds nothing gives an empty string, and IDs are neither trimmed nor matched
    // without regard to case.
    const struct { const char* id; const char* text; } cases[] {
        { "generativeTempo", "BPM: the tempo in beats per minute. It sets the speed of the generative engine and the metronome." },
        { "masterGain", "Gain: the overall output level in dB. 0 dB is unity." },
        { "generativeVelocityMin", "Vel Range (outer ring): the softest velocity this part plays. Each note gets a random velocity between the two ends." },
        { "generativeMidiVelocityMax", "Vel Range (inner knob): the loudest velocity. The imported melody's own dynamics are squeezed between the two ends." },
        { "generativeDelayTime", "Dly Time: the time between echoes, in milliseconds." },
        { "generativeDelaySyncDivision", "Dly Time: the spacing between echoes as a note value, locked to the tempo." },
        { "generativeChorusSyncDivision", "Mod Rate Freq: the modulation speed as a note value, locked to the tempo." },
        { "generativeRunRoundRobinCount", "Repeat Gap: during a run, how many recent notes to avoid repeating. Higher is more varied, but on a narrow scale too high can cut a run short." },
        { "GenerativeTempo", "" },            // letter case counts
        { "generativeTempo ", "" },
        { "generativeMidiArticulation", "" }, // its control gets its text from the editor
        { "", "" },
    };

    // The quotes around the ID make a trailing space or an empty ID visible in a failure message.
    for (const auto& c : cases)
        EXPECT_EQ (ControlHelp::forParameter (c.id), juce::String (c.text)) << "'" << c.id << "'";
}

// Adds nothing to EditorTest but a suite name. GoogleTest doesn't let TEST and TEST_F share a
// suite, so the tests that need an editor can't be called ControlHelp.
class ControlHelpTest : public EditorTest
{
};

TEST_F (ControlHelpTest, EveryBoundControlStartsItsTooltipWithItsName)
{
    // Two controls keep the tooltips the header gives them, which say more than a help text would.
    const std::map<juce::String, juce::String> ownTooltips {
        { "generativeTempo", "Tempo. Drag to set it, or click the knob in time to tap in a tempo." },
        { "generativeMeter", "Meter - sets the generative engine's own rhythm and the metronome's click" },
    };

    // Runs over every binding of the editor, so a newly bound control is checked without being
    // added here.
    for (const auto& [component, id] : editor->getControlParameterIds())
    {
        const auto tooltip = tooltipOf (*component);

        // The two exceptions are compared word for word and then skipped, because neither has the
        // "name: text" form the checks below ask for.
        if (const auto own = ownTooltips.find (id); own != ownTooltips.end())
        {
            EXPECT_EQ (tooltip, own->second);
            continue;
        }

        // When there is no ": " this returns the whole tooltip, which is why the next check looks
        // for the separator on its own. The limit of 32 leaves room for names such as "Vel Range
        // (outer ring)", which has 22 characters.
        const auto name = tooltip.upToFirstOccurrenceOf (": ", false, false);
        EXPECT_TRUE (tooltip.contains (": ") && name.isNotEmpty() && name.length() <= 32) << id << ": '" << tooltip << "'";

        // A knob's text names it as its caption does; boxes may be named by what they choose.
        if (const auto caption = captionOf (*component); caption.isNotEmpty() && dynamic_cast<juce::Slider*> (component) != nullptr)
        {
            // A prefix is enough, so a name may add to its caption: "Vel Range (outer ring)" would
            // pass under the caption "Vel Range".
            EXPECT_TRUE (name.startsWith (caption)) << id << ": '" << tooltip << "' under the caption '" << caption << "'";
        }
    }
}

TEST_F (ControlHelpTest, ControlsThatShareAParameterOrANameGetTheirOwnTexts)
{
    // The generative and the MIDI pause box share this text, while the drum box speaks of a drum
    // hit instead of a note.
    const juce::String pausePart = "Pause Part: while this part has a note sounding, the chosen part is silenced. None turns it off.";

    // The cases refer to the editor's own controls, so they are valid only while this editor
    // lives. Where the expected text comes from forParameter(), only the pairing of control and
    // text is tested; the wording is pinned in LooksUpExactIds. The MIDI articulation text is
    // spelled out because the table has none for that parameter.
    const struct { juce::Component& control; juce::String text; } cases[] {
        { EditorAccess::velocityRangeKnob (*editor).ringSlider, ControlHelp::forParameter ("generativeVelocityMin") },
        { EditorAccess::velocityRangeKnob (*editor).innerSlider, ControlHelp::forParameter ("generativeVelocityMax") },
        { EditorAccess::midiVelocityRangeKnob (*editor).ringSlider, ControlHelp::forParameter ("generativeMidiVelocityMin") },
        { EditorAccess::midiVelocityRangeKnob (*editor).innerSlider, ControlHelp::forParameter ("generativeMidiVelocityMax") },
        { EditorAccess::articulationKnob (*editor).slider, ControlHelp::forParameter ("generativeArticulation") },
        { EditorAccess::midiArticulationKnob (*editor).slider,
          "Articulation: how long each note sounds, as a percentage of its recorded length. 100% plays the notes exactly as "
          "written; lower is shorter and more detached; above 100% each note rings on into the next ones, so a steady "
          "arpeggio flows instead of switching on and off." },
        { EditorAccess::generativePauseBox (*editor), pausePart },
        { EditorAccess::midiPauseBox (*editor), pausePart },
        { EditorAccess::drumPauseBox (*editor), "Pause Part: while a drum hit is sounding, the chosen part is silenced. None turns it off." },
        // The bare names these three are built with give way to their help.
        { EditorAccess::playStopButton (*editor), "ORVO: starts and stops the Generative Engine, always from the first measure." },
        { EditorAccess::metronomeButton (*editor), "Metronome: turns the click on and off. Its volume is in Audio/MIDI Settings." },
        { EditorAccess::recordButton (*editor), "Record: starts and stops recording ORVO's output to an audio file." },
        // A tooltip given before the help step stays.
        { EditorAccess::cutoffRing (*editor), "Automation % - how often a recorded Cutoff sweep fires" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (tooltipOf (c.control), c.text) << c.control.getComponentID();
}

TEST_F (ControlHelpTest, NeverReplacesATooltipAControlAlreadyHas)
{
    // Three situations in one pass: a knob whose tooltip is changed after its help was attached, a
    // new slider with a known ID, and one whose ID differs only in the case of a letter.
    auto& rest = EditorAccess::restKnob (*editor).slider;
    juce::Slider lateTempo, lateOddCase;
    // The new sliders are never bound to a parameter. The component ID alone is what the help step
    // can find them by, and it reaches them although addChildComponent() leaves them hidden.
    lateTempo.setComponentID ("generativeTempo");
    lateOddCase.setComponentID ("GenerativeTempo");
    editor->addChildComponent (lateTempo);
    editor->addChildComponent (lateOddCase);

    // Added after the help step, the late sliders have nothing until it runs again.
    EXPECT_EQ (lateTempo.getTooltip(), juce::String());

    rest.setTooltip ("my own words");
    // Running the step again has to be harmless: it fills in empty tooltips and leaves the others
    // as they are.
    editor->applyControlHelp();

    EXPECT_EQ (rest.getTooltip(), "my own words");
    EXPECT_EQ (lateTempo.getTooltip(), ControlHelp::forParameter ("generativeTempo"));
    EXPECT_EQ (lateOddCase.getTooltip(), juce::String());
    // This knob has the same ID as lateTempo but keeps the header's words, so it is the existing
    // tooltip that decides and not the ID.
    EXPECT_EQ (EditorAccess::tempoKnob (*editor).slider.getTooltip(), "Tempo. Drag to set it, or click the knob in time to tap in a tempo.");

    // An empty tooltip counts as none, so clearing the text and running the step again brings the
    // help back.
    rest.setTooltip ({});
    editor->applyControlHelp();
    EXPECT_EQ (rest.getTooltip(), ControlHelp::forParameter ("generativeRest"));

    // The editor doesn't own these two locals, so they are taken out before they are destroyed at
    // the end of the test.
    editor->removeChildComponent (&lateTempo);
    editor->removeChildComponent (&lateOddCase);
}
