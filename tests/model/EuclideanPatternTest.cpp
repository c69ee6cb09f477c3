#include "ModelTestSupport.h"

#include "model/EuclideanPattern.h"

#include <limits>

TEST (EuclideanPattern, SpreadsThePulsesOverTheCycle)
{
    const struct { int steps, pulses, rotation; std::vector<int> hits; } cases[] {
        { 8, 3, 0, { 0, 3, 6 } },
        { 8, 5, 0, { 0, 2, 4, 5, 7 } },
        { 8, 3, 1, { 1, 4, 7 } },                      // a rotation moves every hit later
        { 8, 3, 9, { 1, 4, 7 } },                      // modulo the cycle
        { 8, 3, -1, { 2, 5, 7 } },
        { 16, 4, 0, { 0, 4, 8, 12 } },
        { 5, 2, 0, { 0, 3 } },
        { 4, 9, 0, { 0, 1, 2, 3 } },                   // more pulses than steps: every step
        { 8, 0, 0, {} },
        { 8, -2, 0, {} },
        { 0, 1, 0, { 0 } },                            // the cycle is at least one step
        { 40, 32, 0, {} },                             // and at most 32: filled below
        { 8, 3, std::numeric_limits<int>::min(), { 0, 3, 6 } },
    };

    for (const auto& c : cases)
    {
        const auto pattern = euclideanPattern (c.steps, c.pulses, c.rotation);
        std::vector<int> hits;
        for (int i = 0; i < (int) pattern.size(); ++i)
            if (pattern[(size_t) i])
                hits.push_back (i);

        auto expected = c.hits;
        if (c.steps == 40)
            for (int i = 0; i < 32; ++i)
                expected.push_back (i);

        EXPECT_EQ (hits, expected) << c.steps << "/" << c.pulses << " rotated " << c.rotation;
    }
}
