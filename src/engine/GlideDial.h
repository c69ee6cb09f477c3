#pragma once

/**
    The glide dial of a part (0..100) as a glide length in measures (0..2).

    The curve is gentle at the bottom, so that small dial values give short slides, and reaches two
    measures at the top; the processor turns the measures into time at the current tempo.
*/
double glideDialToMeasures (double dial) noexcept;
