/*
 * Plays scripted notes through juce::ADSR, one sample at a time, and through VoiceEnvelope in
 * runs, and compares the two after each rendered stretch. Both objects receive the same events in
 * the same order and keep their state across the steps of a script. Each pairing of script and run
 * length starts with a new pair.
 */
#include "sampler/VoiceEnvelope.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One action of a script. count matters only to render steps and parameters only to setParameters
// steps; the helpers below fill in the rest.
struct Step
{
    enum Kind { render, noteOn, noteOff, setParameters } kind;
    int count = 0;
    juce::ADSR::Parameters parameters {};
};

Step renderFor (int count)                              { return { Step::render, count, {} }; }
Step change (juce::ADSR::Parameters parameters)         { return { Step::setParameters, 0, parameters }; }
const Step on { Step::noteOn, 0, {} };
const Step off { Step::noteOff, 0, {} };
} // namespace

// The voice's envelope must shape a note exactly as juce::ADSR does, however long the runs it is
// rendered in: the same values, and the end on the same sample.
TEST (VoiceEnvelope, FollowsTheFrameworkEnvelopeExactlyInRunsOfAnyLength)
{
    // Stretches are chosen against the times at 48 kHz. In the whole note, attack and decay take
    // 480 + 4800 samples, so 6000 reach the sustain, and the release of 14400 ends within 20000.
    // The raised sustain comes after 1000 of 24000 decay samples, when the level is near 0.97 and
    // thus below the new 0.99. The last script releases after 300 of 2400 attack samples.
    const struct { const char* name; juce::ADSR::Parameters start; std::vector<Step> steps; } scripts[] {
        { "whole note", { 0.01f, 0.1f, 0.8f, 0.3f }, { on, renderFor (6000), off, renderFor (20000) } },
        { "no attack starts at full level", { 0.0f, 0.05f, 0.5f, 0.02f }, { on, renderFor (3000), off, renderFor (2000) } },
        { "no attack or decay starts at sustain", { 0.0f, 0.0f, 0.7f, 0.01f }, { on, renderFor (100), off, renderFor (1000) } },
        { "sustain raised above a decaying level ends the decay", { 0.0f, 0.5f, 0.2f, 0.01f },
          { on, renderFor (1000), change ({ 0.0f, 0.5f, 0.99f, 0.01f }), renderFor (500), off, renderFor (1000) } },
        { "attack time dropped to 0 mid-attack", { 0.1f, 0.05f, 0.6f, 0.01f },
          { on, renderFor (700), change ({ 0.0f, 0.05f, 0.6f, 0.01f }), renderFor (4000) } },
        { "release 0 ends at the next sample", { 0.0f, 0.0f, 1.0f, 0.0f }, { on, renderFor (10), off, renderFor (10) } },
        { "released in the attack", { 0.05f, 0.05f, 0.6f, 0.005f }, { on, renderFor (300), off, renderFor (1000) } },
    };

    for (const auto& script : scripts)
    {
        // 7 doesn't divide the stretches evenly: 6000 samples make 857 runs and one of a single
        // sample. 256 is the size of the buffer below, so no run length may exceed it.
        for (const int runLength : { 1, 7, 256 })
        {
            juce::ADSR reference;
            // juce::ADSR turns times into steps per sample in setParameters, so the sample rate
            // has to be set before.
            reference.setSampleRate (48000.0);
            reference.setParameters (script.start);
            VoiceEnvelope envelope;
            envelope.setSampleRate (48000.0);
            envelope.setParameters (script.start);

            for (const auto& step : script.steps)
            {
                if (step.kind == Step::noteOn)
                {
                    reference.noteOn();
                    envelope.noteOn();
                }
                else if (step.kind == Step::noteOff)
                {
                    reference.noteOff();
                    envelope.noteOff();
                }
                else if (step.kind == Step::setParameters)
                {
                    reference.setParameters (step.parameters);
                    envelope.setParameters (step.parameters);
                }
                else
                {
                    std::vector<float> expected;
                    bool referenceEnded = false;

                    while ((int) expected.size() < step.count && ! referenceEnded)
                    {
                        expected.push_back (reference.getNextSample());
                        // The sample that ends the envelope is kept and nothing after it, so the
                        // length of expected marks where the note ended.
                        referenceEnded = ! reference.isActive();
                    }

                    std::vector<float> rendered;
                    bool ended = false;

                    while ((int) rendered.size() < step.count && ! ended)
                    {
                        float run[256];
                        const auto result = envelope.render (run, juce::jmin (runLength, step.count - (int) rendered.size()));
                        // A run that reaches the end of the note may return fewer values than
                        // asked for; only the first result.count of the buffer are taken.
                        rendered.insert (rendered.end(), run, run + result.count);
                        ended = result.ended;
                    }

                    ASSERT_EQ (rendered, expected) << script.name << ", runs of " << runLength;
                    ASSERT_EQ (ended, referenceEnded) << script.name << ", runs of " << runLength;
                    ASSERT_EQ (envelope.isActive(), reference.isActive()) << script.name;
                }
            }
        }
    }
}
