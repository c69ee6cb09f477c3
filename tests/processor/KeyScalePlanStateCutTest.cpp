// A plan key change cuts clashing sounding notes only within the first blocks after a named state
// is applied; later plan changes let sounding notes ring out.
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace orvo::test;

TEST (KeyScalePlanStateCut, OnlyAPlanChangeSoonAfterAStateCutsSoundingNotes)
{
    const struct { int blocksAfterState; bool cut; } cases[] { { 5, true }, { 20, false } };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        auto& engine = h->generativeEngine;

        GenerativeTemplate t;
        GenerativePart part;
        part.midiChannel = 1;
        t.parts.push_back (part);

        {
            const ScopedProcessingSuspend suspend (*h);
            engine.installTemplate (t);
        }

        // C major, then D major from measure 3.
        GenerativeTemplate::TemplateState state;
        state.name = "Verse";
        state.keyScalePlan.keyScaleChanges = { { 1, 1.0, 0, GenerativeTemplate::Major }, { 3, 1.0, 2, GenerativeTemplate::Major } };
        state.keyScalePlan.keyScaleScheduleEnabled = true;
        h->namedStates.applyTemplateState (state, 0.0, false, false);

        for (int block = 0; block < c.blocksAfterState; ++block)
            h.renderBlock (512);

        // F sounds; it is out of D major.
        const auto end = engine.getRenderPosition() + 48000;
        engine.getPendingNoteOffs() = { { end, 65, 1, 0, false, engine.getRenderPosition() } };

        engine.updateKeyScaleSchedule ((int64_t) (2 * engine.samplesPerMeasure()));
        ASSERT_EQ (engine.getLiveTemplate().key, 2);

        EXPECT_EQ (engine.getPendingNoteOffs().front().offSample, c.cut ? engine.getRenderPosition() + 32 : end)
            << c.blocksAfterState << " blocks after the state";
    }
}
