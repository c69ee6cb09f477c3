#pragma once

#include "sampler/AutoMapper.h"
#include "sampler/SamplerEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

/**
    Reads and decodes instruments for a SamplerEngine away from the message and audio threads.

    Loading a file or a sample folder runs as one job on the engine's pool and installs the
    result in a channel from the message thread; the engine's load generation makes the result of
    every older pending load be dropped as soon as a newer load is requested. Preparing sounds
    decodes an instrument ahead of use on up to four threads and hands the sounds back as
    PreparedSounds without touching any channel, for the template preload cache to install later.

    Completions and progress reports always run on the message thread; an invalid channel is
    answered at once on the calling thread. Results that arrive after this object has gone are
    dropped, so it is declared after the engine it serves and destroyed before it.
*/
class SamplerEngineAsync
{
public:
    /** The decoded sounds of one instrument for one channel, never changed once handed over. */
    struct PreparedSounds
    {
        int channel = 0;
        juce::String sourcePath;
        int64_t modificationTime = 0;
        int64_t size = 0;
        juce::String name;
        juce::String about;
        int rangeLow = -1;
        int rangeHigh = -1;
        int decodedLow = 0;
        int decodedHigh = 127;
        std::vector<juce::ReferenceCountedObjectPtr<juce::SynthesiserSound>> sounds;
        int64_t totalBytes = 0;
        /** The samples of the decoded key range that could not be decoded (UndecodableSamples). */
        juce::StringArray leftOut;
    };

    /** ok, the files left out, the placements worth knowing about (only for folders), error. The
        files left out of a file load are its samples that could not be decoded while others
        could; a load where none could be decoded fails with a sentence naming one. */
    using LoadCallback = std::function<void (bool, const juce::StringArray&, const juce::StringArray&, const juce::String&)>;
    using PreparedCallback = std::function<void (std::shared_ptr<PreparedSounds>, const juce::String&)>;
    using ProgressCallback = std::function<void (float)>;

    explicit SamplerEngineAsync (SamplerEngine& engine);
    ~SamplerEngineAsync();

    /** Reads an instrument file (SFZ, container or JSON by extension) and decodes its zones on the
        pool, then installs them in the channel unless a newer load was requested meanwhile. An
        instrument none of whose samples can be decoded is not installed. */
    void loadInstrumentForChannelAsync (int channel, const juce::File& file, LoadCallback callback);

    /** Maps a sample folder on the pool and installs it like a file load; a melodic import keeps
        its per-file results in the engine for the import review. */
    void loadInstrumentFromFolderForChannelAsync (int channel, const juce::File& folder, AutoMapper::PitchSource pitchSource,
                                                  AutoMapper::MappingMode mode, LoadCallback callback);

    /** Message thread. Drops the results of every load and folder load still pending, on every
        channel, as a newer request would: their completions never run. For whoever replaces
        what those requests were made for (another template, another part order). */
    void supersedePendingLoads();

    /** Decodes an instrument file or folder ahead of use, only the zones reaching lowKey..highKey
        when there are any, and reports progress in steps of at least 2 %. Touches no channel. */
    void prepareSoundsAsync (int channel, const juce::File& file, PreparedCallback onDone,
                             int lowKey, int highKey, ProgressCallback onProgress);

    /** The most decoding threads one preparation uses, its own job thread included. */
    static constexpr int maxDecodingThreads = 4;

private:
    SamplerEngine& engine;
    std::shared_ptr<int> lifetime { std::make_shared<int> (0) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplerEngineAsync)
};
