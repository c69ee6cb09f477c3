#pragma once

#include "osc/OscMessage.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

class GenerativeEngine;
class OrvoSamplerAudioProcessor;

/**
    What ORVO does with an OSC message: the "/orvo/" address space and how each address reaches
    the processor.

    The space has nine fixed commands (transport, key and scale, named states, loading, preloading
    and unloading templates), seven global controls, 22 master-effect controls and, for every part
    of the live template, mute, solo and 73 part controls. Control rows name the parameter that
    shows the setting for the selected part; a part that is not selected, an effect row of the
    selected part while the part list shows the master effects instead, and the master effects
    while the part list does not show them, are written into the live template by the row's setter,
    which runs between two audio blocks (LiveTemplateEdits::editLiveTemplate).

    apply() runs on the message thread for every received message. It never answers an error to the
    sender: the first problem of a message is kept as the processor's last remote-control problem
    for the OSC dialog, and a message that applies cleanly clears it. Only the template commands reply, with
    "/orvo/template/progress" and "/orvo/template/ready" to the sender's address on the processor's
    reply port.
*/
class OscCommands
{
public:
    /** The kinds of target an address can name. */
    enum Kind
    {
        play = 0,
        playFrom,
        stop,
        keyScale,
        state,
        templateLoad,
        templatePreload,
        templateUnload,
        templateUnloadAll,
        globalControl,
        partControl,
        partMute,
        partSolo,
        masterControl
    };

    /** One target an address can name: its full lower-case address, its kind, the 0-based part
        (kinds 10 to 12, else -1) and the row of its table (kinds 9, 10 and 13, else 0). */
    struct Concrete
    {
        juce::String address;
        int kind = play;
        int part = -1;
        int index = 0;
    };

    /** A row of the global table: "/orvo/" + name sets the parameter. Rows marked keyScale belong
        to a running Key/Scale Arrangement and are refused while it runs. */
    struct GlobalControl
    {
        juce::String name;
        juce::String paramID;
        juce::String unit;
        juce::String description;
        bool keyScale = false;
    };

    /** Writes one setting of the live template: engine, part index (-1 for master rows), value. */
    using Setter = std::function<void (GenerativeEngine&, int, float)>;

    /** A row of the master or part table. The value reaching the setter is already the native value
        of the row's parameter (clamped, snapped, a choice as its index, a bool as 0 or 1, for
        partNumberArg rows a 0-based part index). */
    struct Control
    {
        juce::String name;
        juce::String paramID;
        juce::String unit;
        juce::String description;
        Setter setter;
        bool partNumberArg = false;
    };

    /** Handles one received message. Message thread. */
    static void apply (OrvoSamplerAudioProcessor& processor, const osc::Message& message);

    /** Makes the processor handle every message its OSC server receives through apply. The
        application attaches its processor once, right after creating it. */
    static void attach (OrvoSamplerAudioProcessor& processor);

    /** "/orvo/part/" + the part number + "/" + suffix. */
    static juce::String partAddress (int partNumber, const juce::String& suffix);

    /** The three control tables, built once and never changed; their order is the order in which
        a pattern's matches are applied. */
    static const std::vector<GlobalControl>& globalControls();
    static const std::vector<Control>& masterControls();
    static const std::vector<Control>& partControls();

    //==============================================================================
    // The reference of the address space, for the people who program the sending side.

    /** One entry of the reference: an address, or a pattern in which "{n}" stands for the part
        number; the kinds of its arguments; their range, choices or meaning (may be empty); and
        what the address does. */
    struct Info
    {
        juce::String address;
        juce::String arguments;
        juce::String detail;
        juce::String description;
    };

    /** The arguments and detail texts of one parameter as the reference shows them. */
    struct ArgumentText
    {
        juce::String arguments;
        juce::String detail;
    };

    /** Every address of the space, in table order: the fixed commands, the global and master
        rows, mute, solo and the part rows, each part row once with "{n}" for the part number.
        Ranges and choices are read from the processor's parameters at the call, so the reference
        never drifts from the parameter tree. Message thread. */
    static std::vector<Info> describeAll (const OrvoSamplerAudioProcessor& processor);

    /** How a row's parameter is described, for a template of partCount parts: a part number, a
        choice by index or name, a bool, or a range with its unit. An ID that the tree does not
        hold gives "?" and no detail, so a stale row still shows up instead of vanishing. */
    static ArgumentText describeParam (const OrvoSamplerAudioProcessor& processor, const juce::String& paramID,
                                       const juce::String& unit, bool partNumberArg, int partCount);

    /** A range bound for people: two decimals below 10, one above, trailing zeros dropped. */
    static juce::String formatNumber (float value);

    /** This computer's IPv4 addresses that another machine can send to, in the order the system
        lists its interfaces, each once; empty without a network. Message thread or any other. */
    static juce::StringArray localIpAddresses();

    /** The addresses of an interface list that localIpAddresses keeps: IPv4 only, none of the
        loopback, link-local, unspecified or broadcast addresses, each text once, first seen first. */
    static juce::StringArray usableIpAddresses (const juce::Array<juce::IPAddress>& interfaceAddresses);

    /** The reference as plain text under a header naming this computer's addresses and the port;
        every line ends with a single line feed. Message thread. */
    static juce::String describeAsText (const OrvoSamplerAudioProcessor& processor, int port);
    /** The same text with the addresses given, as the header should name them. */
    static juce::String describeAsText (const OrvoSamplerAudioProcessor& processor, int port,
                                        const juce::StringArray& ipAddresses);

    /** Writes describeAsText into file as 8-bit text without a byte-order mark, lines ending in
        CR LF, replacing what the file held. The text goes to a temporary file beside it that is
        then renamed over it, so a failed write leaves the old file whole. A failure names the file
        and the reason. Message thread. */
    static juce::Result saveTextReference (const OrvoSamplerAudioProcessor& processor, int port, const juce::File& file);

    /** The template file of the library that a name means: the file named after a sub-folder of
        "Templates" with that name, else the first ".otp" file below "Templates" with that name
        (ignoring case, name trimmed). Only files that really lie inside "Templates" count; a
        symbolic link that leads out of it or round in a circle is not followed. An empty File when
        nothing answers to the name or the library is not set up. */
    static juce::File findTemplateFile (const juce::String& name);

    /** Why the key and scale take no setting while the Key/Scale Arrangement runs, in the words
        its refusals give after " was ignored: "; the window's key and scale boxes say the same. */
    static juce::String keyScaleArrangementRunningReason();

private:
    struct AddressTable;

    /** Every target of the address space for a template of partCount parts, in candidate order,
        with a lookup by address. The space depends on nothing but the part count, so the table is
        built when that count changes and shared by every message until it changes again. */
    static std::shared_ptr<const AddressTable> addressTable (int partCount);
    static bool applyOne (OrvoSamplerAudioProcessor& processor, const Concrete& target,
                          const osc::Message& message, juce::String& error);
    static bool applyFixedCommand (OrvoSamplerAudioProcessor& processor, const Concrete& target,
                                   const osc::Message& message, juce::String& error);
    static bool applyControl (OrvoSamplerAudioProcessor& processor, const Concrete& target,
                              const osc::Message& message, juce::String& error);

    // Argument readers: each returns false when the argument does not fit and then leaves out as
    // it was.
    static bool textArg (const osc::Message& message, size_t index);
    static bool numberArg (const osc::Message& message, size_t index, double& out);
    static bool boolArg (const osc::Message& message, size_t index, bool& out);
    static bool choiceIndexArg (const osc::Message& message, size_t index, const juce::StringArray& choices, int& out);
    static bool nativeValue (OrvoSamplerAudioProcessor& processor, const juce::String& paramID,
                             const osc::Message& message, bool partNumberArg, float& out);

    static void setParameter (OrvoSamplerAudioProcessor& processor, const juce::String& paramID, float value);
    static juce::String usageError (const Concrete& target, const osc::Message& message, const juce::String& usage);
    static juce::String arrangementRunningError (const juce::String& address);
    static juce::String noControlError (const juce::String& address);

    static void sendReply (OrvoSamplerAudioProcessor& processor, const juce::String& senderIp,
                           const juce::String& address, const std::vector<osc::Arg>& args);
    static void sendProgress (OrvoSamplerAudioProcessor& processor, const juce::String& senderIp,
                              const juce::String& name, float progress);
    static void sendReady (OrvoSamplerAudioProcessor& processor, const juce::String& senderIp, const juce::String& name);

    struct LoadJob;

    OscCommands() = delete;
};
