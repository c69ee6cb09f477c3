// The address reference as a text file for whoever programs the sending side, and the addresses
// under which this computer can be reached, which that text and the OSC dialog name.

#include "control/OscCommands.h"

#include "processor/OrvoSamplerAudioProcessor.h"

#if ! JUCE_WINDOWS
 #include <ifaddrs.h>
 #include <netinet/in.h>
 #include <sys/socket.h>
#endif

namespace
{
/** Every IPv4 address of the system's interface list, in its order, interfaces that are down
    included: a sender set up now may reach the computer once the cable is back. */
juce::Array<juce::IPAddress> interfaceIpv4Addresses()
{
    juce::Array<juce::IPAddress> addresses;

   #if JUCE_WINDOWS
    addresses = juce::IPAddress::getAllAddresses (false);
   #else
    ifaddrs* list = nullptr;

    if (getifaddrs (&list) != 0)
        return addresses;

    for (auto* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;

        const auto* ipv4 = reinterpret_cast<const sockaddr_in*> (entry->ifa_addr);
        addresses.add (juce::IPAddress (reinterpret_cast<const juce::uint8*> (&ipv4->sin_addr.s_addr)));
    }

    freeifaddrs (list);
   #endif

    return addresses;
}
} // namespace

//==============================================================================
juce::StringArray OscCommands::localIpAddresses()
{
    return usableIpAddresses (interfaceIpv4Addresses());
}

juce::StringArray OscCommands::usableIpAddresses (const juce::Array<juce::IPAddress>& interfaceAddresses)
{
    juce::StringArray usable;

    for (const auto& address : interfaceAddresses)
    {
        if (address.isIPv6 || address == juce::IPAddress::broadcast())
            continue;

        // Another machine cannot send to this computer's loopback, to a link-local address that
        // only exists while no network configured it, or to "any".
        const auto text = address.toString();

        if (text.startsWith ("127.") || text.startsWith ("169.254.") || text == "0.0.0.0")
            continue;

        usable.addIfNotAlreadyThere (text);
    }

    return usable;
}

juce::String OscCommands::describeAsText (const OrvoSamplerAudioProcessor& processor, int port)
{
    return describeAsText (processor, port, localIpAddresses());
}

juce::String OscCommands::describeAsText (const OrvoSamplerAudioProcessor& processor, int port,
                                          const juce::StringArray& ipAddresses)
{
    const auto where = ipAddresses.isEmpty() ? juce::String ("(no network found)") : ipAddresses.joinIntoString (" or ");

    juce::String text;
    text << "ORVO OSC control\n"
         << "Send OSC 1.0 over UDP to this computer, IP address " << where << ", port " << port
         << ". Messages and bundles both work.\n"
         << "Arguments: Float, Int32, Bool (true/false) and String, as Unreal Engine's OSC plugin sends them.\n"
         << "Addresses are case-insensitive here, numbers are real units (dB, Hz, BPM), part numbers start at 1,\n"
         << "and address patterns work: /orvo/part/*/mute reaches every part.\n"
         << "{n} is a part number. The /orvo/master/... effects are the shared master set; they edit what the effects\n"
         << "knobs show while Master FX Mode is on.\n"
         << "\n";

    for (const auto& entry : describeAll (processor))
    {
        text << entry.address << "   " << entry.arguments;

        if (entry.detail.isNotEmpty())
            text << "   [" << entry.detail << "]";

        text << "\n    " << entry.description << "\n";
    }

    return text;
}

juce::Result OscCommands::saveTextReference (const OrvoSamplerAudioProcessor& processor, int port, const juce::File& file)
{
    // Text editors on every system read CR LF; a byte-order mark would show up as stray
    // characters in some of them.
    const auto text = describeAsText (processor, port).replace ("\n", "\r\n");
    const auto failure = [&file] (const juce::String& reason)
    {
        return juce::Result::fail ("The OSC address list could not be saved as \"" + file.getFullPathName()
                                   + "\": " + reason + ".");
    };

    // Replacing the target would remove an empty folder of that name.
    if (file.isDirectory())
        return failure ("a folder of that name is there");

    juce::TemporaryFile temporary (file);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return failure (out.getStatus().getErrorMessage().isNotEmpty() ? out.getStatus().getErrorMessage()
                                                                             : juce::String ("it could not be opened"));

        if (! out.write (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            return failure ("the disk did not take the text");

        out.flush();

        if (out.getStatus().failed())
            return failure (out.getStatus().getErrorMessage());
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return failure ("the file there could not be replaced");

    return juce::Result::ok();
}
