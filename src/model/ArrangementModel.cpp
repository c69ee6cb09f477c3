/*
 * Applies one play rule measure by measure and joins neighbouring sounding measures into runs, so
 * a run's bounds always agree with playsInMeasure.
 */
#include "model/ArrangementModel.h"

bool ArrangementModel::playsInMeasure (const Settings& settings, int measure) noexcept
{
    const auto entry = settings.enterMeasure;
    const auto length = settings.lengthMeasures;
    const auto rest = settings.restMeasures;

    if (entry < 2 && length == 0)
        return true;

    if (length == 0 || measure < entry)
        return measure >= entry;

    if (length < 0)
        return false;

    // 64-bit arithmetic: an entry far below 1 or a huge cycle must not overflow.
    auto k = (long long) measure - (long long) entry;

    // Entry 3, length 2 and rest 1 make a cycle of 3: measure 5 gives k = 2 and rests, measure 6
    // gives 3, wraps to 0 and plays. Without a rest k keeps growing, so the part plays once.
    if (rest > 0)
        k %= ((long long) length + (long long) rest);

    return k < length;
}

std::vector<ArrangementModel::Run> ArrangementModel::runs (const Settings& settings, int numMeasures)
{
    std::vector<Run> result;

    if (numMeasures <= 0)
        return result;

    bool open = false;

    for (int m = 1; m <= numMeasures; ++m)
    {
        if (! playsInMeasure (settings, m))
        {
            open = false;
            continue;
        }

        if (open)
            result.back().last = m;
        else
            result.push_back ({ m, m, false });

        open = true;
    }

    if (open)
        result.back().continuesToEnd = true;

    return result;
}
