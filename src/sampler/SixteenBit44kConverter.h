#pragma once

#include "sampler/InstrumentContainer.h"

/**
    The converter that the container writer uses when an instrument is saved for the widest
    compatibility: every zone's sample becomes 16-bit PCM at 44.1 kHz.

    A sample that already is integer data of at most 16 bits at 44.1 kHz is stored as the bytes of
    its file, in whatever format it has, because decoding and writing it again could only lose
    something. Every other sample is read as floats, keeps its first two channels, is resampled
    with a windowed-sinc filter when its rate is not 44.1 kHz, quantised to 16 bits with triangular
    dither and stored as a plain WAV file; the ratio handed back (44100 / source rate) lets the
    writer move the zone's loop points to the new rate.

    What it cannot hold it refuses with a sentence naming the file, before it allocates anything
    the header asks for: a source rate outside 1 kHz to 768 kHz, or a result too long for WAV
    data. A header that claims more frames than the file's bytes hold is read for what is there.

    The converter holds no state between calls: each call opens its own reader and builds its own
    filter table and dither generator, seeded the same every time, so the same sample converts to
    the same bytes on every run and zones can be converted on any thread.
*/
InstrumentContainer::Converter makeSixteenBit44kConverter();
