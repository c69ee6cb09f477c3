#include "processor/OrvoSamplerAudioProcessor.h"

#include "base/AppFolders.h"
#include "base/OrvoLibrary.h"
#include "engine/MidiThemeAnalyzer.h"
#include "model/JsonText.h"
#include "sampler/SamplerEngineAutoMap.h"

#include <functional>
#include <cmath>
#include <cstring>
#include <optional>

namespace
{
const juce::Identifier instrumentPathPrefix { "instrumentPath" };
const juce::Identifier recentTemplatesAttribute { "recentTemplates" };
const juce::Identifier recentInstrumentsAttribute { "recentInstruments" };
const juce::Identifier tempoBlinkAttribute { "tempoBlink" };
const juce::Identifier templateFadeAttribute { "templateFade" };
const juce::Identifier useTemplateTempoAttribute { "useTemplateTempo" };
const juce::Identifier tempoAtChoiceAttribute { "tempoAtChoice" };
const juce::Identifier templateLockedAttribute { "generativeTemplateLocked" };
const juce::Identifier templateJsonAttribute { "generativeTemplateJson" };
const juce::Identifier templateNameAttribute { "generativeTemplateName" };
const juce::Identifier savedBaselineAttribute { "generativeTemplateSavedLocked" };
const juce::Identifier currentStateAttribute { "generativeTemplateCurrentState" };
const juce::Identifier currentTemplateFileAttribute { "currentTemplateFile" };
const juce::Identifier mutedPartsAttribute { "mutedParts" };
const juce::Identifier soloedPartsAttribute { "soloedParts" };

constexpr double maxTemplateFadeSeconds = 10.0;

/** Nesting deeper than this is no state of ours; the XML reader descends once per level. */
constexpr int maxStateXmlNesting = 64;

juce::Identifier instrumentPathAttribute (int channel)
{
    return instrumentPathPrefix.toString() + juce::String (channel);
}

/** Every attribute the writer owns. A restored state leaves its attributes in the parameter
    state; none of them may outlive the state they described (a stale "currentTemplateFile" would
    send a plain Save to a template no longer loaded). */
juce::Array<juce::Identifier> ownedAttributes()
{
    juce::Array<juce::Identifier> names { recentTemplatesAttribute, recentInstrumentsAttribute, tempoBlinkAttribute,
                                          templateFadeAttribute, useTemplateTempoAttribute, tempoAtChoiceAttribute,
                                          templateLockedAttribute, templateJsonAttribute, templateNameAttribute,
                                          currentTemplateFileAttribute, mutedPartsAttribute, soloedPartsAttribute,
                                          savedBaselineAttribute, currentStateAttribute };

    for (int channel = 1; channel <= SamplerEngine::numChannels; ++channel)
        names.add (instrumentPathAttribute (channel));

    return names;
}

/** False when an element of the text lies deeper than maxDepth. Comments, CDATA sections,
    declarations and quoted attribute values open no element. */
bool xmlNestingWithin (const juce::String& text, int maxDepth)
{
    auto p = text.getCharPointer();
    int depth = 0;

    auto skipPast = [&p] (const char* end)
    {
        const auto found = p.indexOf (juce::CharPointer_ASCII (end));

        if (found < 0)
            p = p.findTerminatingNull();
        else
            p += found + (int) std::strlen (end);
    };

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (p.compareUpTo (juce::CharPointer_ASCII ("<!--"), 4) == 0)
        {
            skipPast ("-->");
            continue;
        }

        if (p.compareUpTo (juce::CharPointer_ASCII ("<![CDATA["), 9) == 0)
        {
            skipPast ("]]>");
            continue;
        }

        const auto next = p[1];

        if (next == '?' || next == '!' || next == '/')
        {
            if (next == '/')
                depth = juce::jmax (0, depth - 1);

            skipPast (">");
            continue;
        }

        ++p;
        juce::juce_wchar quote = 0, previous = 0;
        bool selfClosing = false;

        while (! p.isEmpty())
        {
            const auto c = p.getAndAdvance();

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                selfClosing = previous == '/';
                break;
            }

            previous = c;
        }

        if (! selfClosing && ++depth > maxDepth)
            return false;
    }

    return true;
}

/** The root element of a state blob, or nothing when the data is no blob of this processor. */
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes, const juce::Identifier& rootType)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto magic = juce::ByteOrder::littleEndianInt (data);
    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    // The magic of JUCE's binary XML wrapper: the bytes "VC2!".
    if (magic != 0x21324356 || length == 0)
        return {};

    const auto textBytes = (int) juce::jmin ((juce::uint32) (sizeInBytes - 8), length);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + 8, textBytes);

    if (! xmlNestingWithin (text, maxStateXmlNesting))
        return {};

    auto xml = juce::parseXML (text);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootType.toString()))
        return {};

    return xml;
}

/** JUCE's memory-block text form, refusing a byte count the characters cannot hold: the decoder
    would otherwise allocate whatever the count claims. */
bool decodeMemoryBlockText (const juce::String& text, juce::MemoryBlock& bytes)
{
    const int dot = text.indexOfChar ('.');

    if (dot <= 0 || dot > 10)
        return false;

    const auto count = text.substring (0, dot);

    if (! count.containsOnly ("0123456789"))
        return false;

    const auto available = (juce::int64) (text.length() - dot - 1) * 6 / 8;

    if (count.getLargeIntValue() > available)
        return false;

    return bytes.fromBase64Encoding (text);
}

/** Text in JUCE's memory-block form of its UTF-8 bytes, which an XML attribute carries unchanged
    (line ends included). */
juce::String lockedText (const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    return juce::MemoryBlock (utf8.getAddress(), utf8.sizeInBytes() - 1).toBase64Encoding();
}

/** The text of a lockedText attribute; false when the attribute is no such form. */
bool unlockText (const juce::String& attribute, juce::String& text)
{
    juce::MemoryBlock bytes;

    if (! decodeMemoryBlockText (attribute, bytes))
        return false;

    text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    return true;
}

/** The saved baseline the state was written with, or nothing when it holds none (a state of an
    older version) or one that cannot be read back as a template's JSON object. The baseline is
    parsed each time the unsaved mark is asked for, so a nesting the parser cannot descend safely
    is refused here. */
std::optional<juce::String> savedBaselineOf (const juce::XmlElement& state)
{
    if (! state.hasAttribute (savedBaselineAttribute.toString()))
        return {};

    juce::String baseline;

    if (! unlockText (state.getStringAttribute (savedBaselineAttribute), baseline)
        || ! jsonNestingWithin (baseline) || juce::JSON::parse (baseline).getDynamicObject() == nullptr)
        return {};

    return baseline;
}

/** Indices joined with ",", e.g. "1,3". */
juce::String joinedFlagIndices (const std::function<bool (int)>& isSet, int count)
{
    juce::StringArray indices;

    for (int i = 0; i < count; ++i)
        if (isSet (i))
            indices.add (juce::String (i));

    return indices.joinIntoString (",");
}

/** Part indices 0..15 listed in a "mutedParts"/"soloedParts" text; other values are ignored. */
std::vector<int> listedFlagIndices (const juce::String& text)
{
    std::vector<int> indices;

    for (const auto& token : juce::StringArray::fromTokens (text, ",", {}))
    {
        if (token.isEmpty())
            continue;

        const int value = token.getIntValue();

        if (value >= 0 && value < GenerativeEngine::numFlags)
            indices.push_back (value);
    }

    return indices;
}

/** A parameter value that is no number would reach the engines as it is. */
void dropNonFiniteParameterValues (juce::ValueTree& state)
{
    static const juce::Identifier valueProperty { "value" };

    for (auto child : state)
        if (child.hasProperty (valueProperty) && ! std::isfinite ((double) child.getProperty (valueProperty)))
            child.removeProperty (valueProperty, nullptr);
}
} // namespace

//==============================================================================
void OrvoSamplerAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto xml = parameters.copyState().createXml();

    if (xml == nullptr)
        return;

    for (const auto& name : ownedAttributes())
        xml->removeAttribute (name);

    for (int channel = 1; channel <= SamplerEngine::numChannels; ++channel)
    {
        const auto path = channelInstruments.getInstrumentFile (channel);

        if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).exists())
            xml->setAttribute (instrumentPathAttribute (channel), path);
    }

    xml->setAttribute (recentTemplatesAttribute, liveTemplate.getRecentTemplates().toString());
    xml->setAttribute (recentInstrumentsAttribute, liveTemplate.getRecentInstruments().toString());
    xml->setAttribute (tempoBlinkAttribute, transport.isTempoBlinkOn() ? 1 : 0);
    xml->setAttribute (templateFadeAttribute, (double) output.getTemplateFade());
    xml->setAttribute (useTemplateTempoAttribute, transport.isUsingTemplateTempo() ? 1 : 0);
    xml->setAttribute (tempoAtChoiceAttribute, transport.getTempoAtChoice());

    // The bytes a template file of the snapshot would hold, made in memory; unlike a file it
    // holds what plays now, not a template's first state, and names the state that plays.
    const auto snapshot = liveTemplate.buildLiveTemplateSnapshot (LiveTemplate::SnapshotFor::session);
    xml->setAttribute (templateLockedAttribute, lockedText (juce::JSON::toString (snapshot.toJsonVar(), false)));
    xml->setAttribute (templateNameAttribute, snapshot.name);
    // Unsaved changes stay unsaved across a restart: the restore compares against this text.
    xml->setAttribute (savedBaselineAttribute, lockedText (liveTemplate.getSavedTemplateJson()));

    if (liveTemplate.getCurrentTemplateFile().isNotEmpty())
        xml->setAttribute (currentTemplateFileAttribute, liveTemplate.getCurrentTemplateFile());

    if (const auto state = namedStates.getCurrentTemplateStateName(); state.isNotEmpty())
        xml->setAttribute (currentStateAttribute, state);

    const int flagCount = juce::jmin ((int) generativeEngine.getLiveTemplate().parts.size(), (int) GenerativeEngine::numFlags);
    xml->setAttribute (mutedPartsAttribute, joinedFlagIndices ([this] (int i) { return generativeEngine.isPartMuted (i); }, flagCount));
    xml->setAttribute (soloedPartsAttribute, joinedFlagIndices ([this] (int i) { return generativeEngine.isPartSoloed (i); }, flagCount));

    copyXmlToBinary (*xml, destData);
}

void OrvoSamplerAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readStateXml (data, sizeInBytes, parameters.state.getType());

    if (xml == nullptr)
        return;

    // "Load a saved state..." may come while audio runs; no block may see the restore half done.
    const ScopedProcessingSuspend suspend (*this);

    // Jobs still running, and a knob recording, were asked for the parts that the restored
    // template replaces.
    templateJobs.supersedePendingJobs();
    automation.followPartOrder ({});

    // The name was matched ignoring case; the tree keeps the parameter state's own spelling.
    xml->setTagName (parameters.state.getType().toString());
    auto tree = juce::ValueTree::fromXml (*xml);

    for (const auto& name : ownedAttributes())
        tree.removeProperty (name, nullptr);

    dropNonFiniteParameterValues (tree);
    parameters.replaceState (tree);
    undoHistory.clear();

    transport.setTempoBlink (xml->getBoolAttribute (tempoBlinkAttribute, true));

    const auto fade = xml->getDoubleAttribute (templateFadeAttribute, 1.0);
    output.setTemplateFade ((float) (std::isfinite (fade) ? juce::jlimit (0.0, maxTemplateFadeSeconds, fade) : 1.0));

    const auto tempo = xml->getDoubleAttribute (tempoAtChoiceAttribute, 0.0);
    transport.restoreTempoChoice (xml->getBoolAttribute (useTemplateTempoAttribute, false), std::isfinite (tempo) ? tempo : 0.0);

    const bool templateRestored = restoreStateTemplate (*xml);
    sessionRestored = sessionRestored || templateRestored;

    if (! templateRestored)
    {
        // Without a template the state can still bring back what each channel played.
        for (int channel = 1; channel <= SamplerEngine::numChannels; ++channel)
        {
            const auto attribute = instrumentPathAttribute (channel);

            if (! xml->hasAttribute (attribute.toString()))
                continue;

            const auto path = xml->getStringAttribute (attribute);

            if (! juce::File::isAbsolutePath (path))
                continue;

            juce::String ignoredError;

            if (SamplerEngineAutoMap::loadFileOrFolderForChannel (samplerEngine, channel, juce::File (path), ignoredError))
                channelInstruments.setInstrumentFile (channel, path);
        }
    }

    if (xml->hasAttribute (recentTemplatesAttribute.toString()))
        liveTemplate.getRecentTemplates().restoreFromString (xml->getStringAttribute (recentTemplatesAttribute));

    if (xml->hasAttribute (recentInstrumentsAttribute.toString()))
        liveTemplate.getRecentInstruments().restoreFromString (xml->getStringAttribute (recentInstrumentsAttribute));

    const auto baseline = templateRestored ? savedBaselineOf (*xml) : std::nullopt;

    if (baseline.has_value())
    {
        // Taking the template as saved would push the parameters into it first, as the next
        // block does; the restored template is the same either way, and the baseline was taken
        // after such a push too.
        parameterMirror.updateEngineParameters();
        liveTemplate.setSavedTemplateJson (*baseline);
    }
    else
    {
        liveTemplate.markTemplateSaved();
    }
}

bool OrvoSamplerAudioProcessor::restoreStateTemplate (const juce::XmlElement& state)
{
    const bool hasLocked = state.hasAttribute (templateLockedAttribute.toString());

    if (! hasLocked && ! state.hasAttribute (templateJsonAttribute.toString()))
        return false;

    juce::String text;

    if (hasLocked)
    {
        if (! unlockText (state.getStringAttribute (templateLockedAttribute), text))
            return false;
    }
    else
    {
        // The older form held the file's text itself; a template file has CR LF line ends.
        text = state.getStringAttribute (templateJsonAttribute).replace ("\r\n", "\n").replace ("\n", "\r\n");
    }

    // Relative paths inside the text resolve against the user's state folder, as if the template
    // had been written there.
    juce::String ignoredError;
    auto restored = GenerativeTemplate::loadFromJsonText (text, AppFolders::stateFolder().getChildFile ("session.otp"), ignoredError,
                                                          MidiThemeAnalyzer::analyzeThemeFile);

    if (! restored.has_value())
        return false;

    generativeEngine.installTemplate (std::move (*restored));

    // The glides of the template before name parts it replaced; the state the session played is
    // current again, so that changes made since it was recalled still count as unsaved.
    namedStates.forgetRampsAndCurrentState();
    namedStates.restoreCurrentStateName (state.getStringAttribute (currentStateAttribute));

    auto& templ = generativeEngine.getLiveTemplate();

    if (state.hasAttribute (templateNameAttribute.toString()))
        templ.name = state.getStringAttribute (templateNameAttribute);

    liveTemplate.setCurrentTemplateFile (state.getStringAttribute (currentTemplateFileAttribute));

    if (liveTemplate.getCurrentTemplateFile().isEmpty() || ! juce::File::isAbsolutePath (liveTemplate.getCurrentTemplateFile())
        || ! juce::File (liveTemplate.getCurrentTemplateFile()).existsAsFile())
    {
        liveTemplate.setCurrentTemplateFile ({});

        if (templ.name.isNotEmpty() && OrvoLibrary::isConfigured())
        {
            const auto templatesFolder = OrvoLibrary::getTemplatesFolder();
            const auto libraryTemplate = templatesFolder.getChildFile (templ.name + ".otp");

            // A name with a separator, or one read as a home folder, would lead out of the
            // library; a later plain Save would write wherever it points.
            if (libraryTemplate.getParentDirectory() == templatesFolder && libraryTemplate.existsAsFile())
                liveTemplate.setCurrentTemplateFile (libraryTemplate.getFullPathName());
        }
    }

    parameterMirror.loadSelectedPartIntoParameters();
    parameterMirror.loadTemplateWideParameters();

    for (int channel = (int) templ.parts.size() + 1; channel <= SamplerEngine::numChannels; ++channel)
    {
        samplerEngine.clearInstrumentForChannel (channel);
        channelInstruments.setInstrumentFile (channel, {});
    }

    liveTemplate.clearChannelsOfPartsWithoutInstrument();
    liveTemplate.loadEachPartsOwnInstrument();

    for (int part : listedFlagIndices (state.getStringAttribute (mutedPartsAttribute)))
    {
        generativeEngine.setPartMuted (part, true);
        generativeEngine.setPartSoloed (part, false);
    }

    for (int part : listedFlagIndices (state.getStringAttribute (soloedPartsAttribute)))
    {
        generativeEngine.setPartSoloed (part, true);
        generativeEngine.setPartMuted (part, false);
    }

    return true;
}
