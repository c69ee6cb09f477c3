#include "processor/LiveTemplateJobs.h"

#include "processor/PartOrderFollowers.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerEngineAsync.h"

LiveTemplateJobs::LiveTemplateJobs (const Siblings& s) : siblings (s)
{
    // Jobs under way were asked for the channels and part indices that a reorder or a removal
    // gives to other parts.
    siblings.partOrder.add ([this] (const std::vector<int>&) { supersedePendingJobs(); });
}

void LiveTemplateJobs::supersedePendingJobs()
{
    // Each result checks its request number against the latest before it touches anything, so a
    // new number is all it takes: nothing of the old requests lands and none of them calls back.
    siblings.samplerAsync.supersedePendingLoads();
    ++midiImportGeneration;
    ++jobGeneration;
}

void LiveTemplateJobs::forgetLastAutoMap()
{
    siblings.samplerEngine.forgetLastAutoMap();
    pathBeforeAutoMap = {};
}

//==============================================================================
void LiveTemplateJobs::addImportJob (juce::ThreadPoolJob* job)
{
    midiImportPool.addJob (job, true);
}

void LiveTemplateJobs::addInstrumentSaveJob (juce::ThreadPoolJob* job)
{
    instrumentSavePool.addJob (job, true);
}

void LiveTemplateJobs::drainJobs()
{
    midiImportPool.removeAllJobs (true, -1);
    instrumentSavePool.removeAllJobs (true, -1);
}
