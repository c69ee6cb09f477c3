#include "processor/PartColours.h"

#include <cmath>

namespace
{
/** The colours of the first four parts, the same as the editor palette's part colours. */
const juce::Colour fixedColours[] { juce::Colour (0xff5cb85c), juce::Colour (0xffb0336b),
                                    juce::Colour (0xffb8860b), juce::Colour (0xff3f6fae) };

float hueDistance (float a, float b)
{
    const float d = std::abs (a - b);
    return juce::jmin (d, 1.0f - d);
}
} // namespace

juce::Colour PartColours::colourForPart (int index)
{
    if (index <= 3)
        return fixedColours[juce::jmax (index, 0)];

    const auto k = (size_t) (index - 4);

    while (chosenColours.size() <= k)
    {
        juce::Colour chosen;

        // Each new colour keeps at least 30 degrees of hue from every colour already given out,
        // as far as 100 random tries can manage.
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            chosen = juce::Colour (juce::Random::getSystemRandom().nextFloat(), 0.55f, 0.75f, 1.0f);
            const float hue = chosen.getHue();
            bool farEnough = true;

            for (const auto& other : fixedColours)
                farEnough = farEnough && hueDistance (hue, other.getHue()) >= 1.0f / 12.0f;

            for (const auto& other : chosenColours)
                farEnough = farEnough && hueDistance (hue, other.getHue()) >= 1.0f / 12.0f;

            if (farEnough)
                break;
        }

        chosenColours.push_back (chosen);
    }

    return chosenColours[k];
}
