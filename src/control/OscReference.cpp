// The reference of the "/orvo/" address space: every address with its arguments, their ranges or
// choices and a line on what it does. The control rows come from the three tables of the address
// space and their ranges from the live parameters, so nothing here lists a setting again.

#include "control/OscCommands.h"

#include "processor/OrvoSamplerAudioProcessor.h"
#include "processor/ParamIDs.h"
#include "processor/TemplatePreloadCache.h"

#include <cmath>

namespace
{
// Starts with a space and ends without a full stop because it is spliced into longer texts: the
// load and preload entries each add how the sentence goes on. The port is plain text here and does
// not follow any setting.
const juce::String templateReplies (" ORVO answers the sender on UDP port 8001: /orvo/template/progress (the name, then 0 to 1)");

/** The reference text of the preload command, which names the cache's limits as they are. */
juce::String preloadDescription()
{
    // The cast makes the whole product 64-bit; it turns the cache's byte limit into gigabytes for
    // the sentence below.
    constexpr int64_t bytesPerGigabyte = (int64_t) 1024 * 1024 * 1024;

    return "Decode a template's instruments ahead of time, without changing what is playing or shown. "
           "Harmless if it is already preloaded or loaded. Keeps at most "
           + juce::String ((int) TemplatePreloadCache::maxEntries) + " templates (about "
           + juce::String (TemplatePreloadCache::maxBytes / bytesPerGigabyte)
           + " GB of audio); the least recently used goes first." + templateReplies
           + " while it decodes, and /orvo/template/ready (the name) when it is done.";
}

/** The nine fixed commands, in the order people look for them: recalling a state comes before
    changing key and scale together. */
std::vector<OscCommands::Info> fixedCommandEntries()
{
    // Each entry holds address, argument types, detail and description, in the order the generated
    // rows use too. An empty detail is left out of the text export. These rows are written by
    // hand, so a change to a command's arguments has to be repeated here.
    return {
        { "/orvo/play", "none, or bool", "no argument starts; true starts, false stops",
          "Start ORVO (the same as its ORVO button), from measure 1. Does nothing if it is already playing" },
        { "/orvo/play_from", "int", "measure, counted from 1",
          "Start ORVO at that measure of the loaded template, as if it had been playing since measure 1; "
          "if it is already playing, jump there (what is sounding is released first)" },
        { "/orvo/stop", "none", "", "Stop ORVO; notes already sounding fade out" },
        { "/orvo/state", "string, then optionally float (seconds)",
          "a state's name (case does not matter), then a fade time 0 to 600 (default 0)",
          "Recall a named state of the loaded template (made in the Sampler: Template > States...): its key, "
          "scale, tempo, and each part's mute and volume, so one template can morph with the game (\"neutral\", "
          "\"danger\", \"death\", \"victory\"). With a fade time the part volumes glide there (a part the state "
          "mutes fades out first; a part it un-mutes fades in); key, scale and tempo change at once. A state "
          "with a theme of its own (a victory fanfare) also restarts the template at its measure while ORVO is "
          "playing, and so does a state with its own Key/Scale Arrangement (it starts from its first entry; a "
          "state without one turns any running arrangement off)" },
        { "/orvo/keyscale", "two: int or string, int or string",
          "key, then scale - each a name (\"D\", \"Dorian\") or a number, as for /orvo/key and /orvo/scale",
          "Change the key AND the scale in one step, so no moment sounds the new key with the old scale (use "
          "it to morph the music with the game's state). Ignored while a Key/Scale Arrangement is running; if "
          "either argument is not understood, neither changes" },
        { "/orvo/template/load", "string, then optionally int",
          "a template's name in the Library, then optionally a measure (from 1)",
          "Load a template (a scene change), e.g. \"Harbour Dawn\". If ORVO is playing it keeps playing, from "
          "measure 1 of the new template (the old sound is cut); if it is stopped it stays stopped. Instant "
          "when the template was preloaded. With a measure, it also starts there (even from stopped), like "
          "/orvo/play_from sent at the same moment." + templateReplies
          + " and /orvo/template/ready (the name) once it is loaded." },
        { "/orvo/template/preload", "string", "a template's name in the Library", preloadDescription() },
        { "/orvo/template/unload", "string", "a template's name in the Library",
          "Forget a preloaded template and free its memory (what is playing is not affected). Harmless if it "
          "was not preloaded" },
        { "/orvo/template/unload_all", "none", "", "Forget every preloaded template" },
    };
}

/** The parameter of the processor's tree with that ID, or nullptr. */
const juce::RangedAudioParameter* findParameter (const OrvoSamplerAudioProcessor& processor, const juce::String& paramID)
{
    // Parameters that are not ranged have no range to describe and are passed over. The first
    // matching ID wins, and the pointer still belongs to the processor.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            if (ranged->paramID == paramID)
                return ranged;

    return nullptr;
}
} // namespace

//==============================================================================
std::vector<OscCommands::Info> OscCommands::describeAll (const OrvoSamplerAudioProcessor& processor)
{
    // A part pattern is still described without parts, as the addresses the first part will have.
    const int partCount = juce::jmax (1, (int) processor.generativeEngine.getLiveTemplate().parts.size());
    const auto& globals = globalControls();
    const auto& masters = masterControls();
    const auto& partRows = partControls();

    // The order of this list is the order readers see, as describeAsText prints the entries as
    // they come: fixed commands, global rows, master rows, mute and solo, then the other part
    // rows.
    auto entries = fixedCommandEntries();
    // The 2 stands for mute and solo, which are added by hand below. A wrong sum would cost no
    // more than a reallocation.
    entries.reserve (entries.size() + globals.size() + masters.size() + 2 + partRows.size());

    auto add = [&] (const juce::String& address, const ArgumentText& text, const juce::String& description)
    {
        entries.push_back ({ address, text.arguments, text.detail, description });
    };

    // The added sentence brings its own full stop, so a description in a keyScale row has to end
    // without one.
    for (const auto& row : globals)
        add ("/orvo/" + row.name, describeParam (processor, row.paramID, row.unit, false, partCount),
             row.keyScale ? row.description + ". Ignored while a Key/Scale Arrangement is running" : row.description);

    for (const auto& row : masters)
        add ("/orvo/master/" + row.name, describeParam (processor, row.paramID, row.unit, false, partCount), row.description);

    // "{n}" stays in the address as a placeholder and the detail gives its range: with four parts
    // it reads "(n = 1 to 4)".
    const ArgumentText flag { "bool", "true / false  (n = 1 to " + juce::String (partCount) + ")" };
    add ("/orvo/part/{n}/mute", flag, "Mute a part. A soloed part can't also be muted");
    add ("/orvo/part/{n}/solo", flag, "Solo a part: only soloed parts are heard");

    for (const auto& row : partRows)
        add ("/orvo/part/{n}/" + row.name, describeParam (processor, row.paramID, row.unit, row.partNumberArg, partCount),
             row.description);

    return entries;
}

// Derives the argument type and the allowed values from the live parameter. The order of the tests
// matters: the two part-number cases come before the choice test, and choice and bool come before
// the range, because JUCE's choice and bool parameters are ranged as well and would otherwise read
// as a plain "int".
OscCommands::ArgumentText OscCommands::describeParam (const OrvoSamplerAudioProcessor& processor, const juce::String& paramID,
                                                      const juce::String& unit, bool partNumberArg, int partCount)
{
    const auto* parameter = findParameter (processor, paramID);

    // An ID that the tree does not hold gives a row with "?", so the rest of the reference is
    // still produced.
    if (parameter == nullptr)
        return { "?", {} };

    // describeAll passes a count of at least 1, so this does not read "1 to 0".
    if (partNumberArg)
        return { "int", "a part number, 1 to " + juce::String (partCount) };

    // Its choices are "None" and the parts, but senders think of it as a part number.
    if (paramID == ParamIDs::generativePauseTargetPart)
        return { "int", "0 = none, or a part number 1 to " + juce::String (partCount) };

    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (parameter))
    {
        // Long lists such as the scales would swamp the table; six names show the idea.
        constexpr int namesShown = 6;
        const auto& choices = choice->choices;
        juce::StringArray names;

        for (int i = 0; i < juce::jmin (choices.size(), namesShown); ++i)
            names.add (choices[i]);

        // Indices start at 0: eight choices give "0-7", the first six names and then ", ...";
        // exactly six give all the names and no dots.
        return { "int or string", "0-" + juce::String (choices.size() - 1) + ", or a name: " + names.joinIntoString (", ")
                                      + (choices.size() > namesShown ? ", ..." : "") };
    }

    if (dynamic_cast<const juce::AudioParameterBool*> (parameter) != nullptr)
        return { "bool", "true / false" };

    // An interval of 1 or more means whole steps, while JUCE uses 0 for a continuous range. A
    // range of -60 to 6 with interval 0.1 and unit "dB" gives "float (dB)" and "-60 to 6 dB".
    const auto& range = parameter->getNormalisableRange();
    const bool hasUnit = unit.isNotEmpty();

    return { juce::String (range.interval >= 1.0f ? "int" : "float") + (hasUnit ? " (" + unit + ")" : ""),
             formatNumber (range.start) + " to " + formatNumber (range.end) + (hasUnit ? " " + unit : "") };
}

// Writes a number without trailing zeros: 0.25 stays "0.25", 12.34 is cut to "12.3", and 20000
// goes from "20000.0" through "20000." to "20000".
juce::String OscCommands::formatNumber (float value)
{
    const bool whole = value == std::floor (value);
    // Whole numbers get a decimal as well, because the dot it brings stops the loop below. Without
    // it 100 would be stripped down to "1".
    auto text = juce::String ((double) value, ! whole && std::abs (value) < 10.0f ? 2 : 1);

    while (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);

    // Kept apart from the loop above: stripping zeros and dots together would go on past the dot
    // and eat the zeros of 100.
    while (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);

    return text;
}
