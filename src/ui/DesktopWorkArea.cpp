#include "ui/DesktopWorkArea.h"

// Every name of xcb's header, macros too, carries its prefix: it is safe beside any other code.
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

namespace
{
/** The xcb functions the work area is read with, found in the library at run time. The header
    gives their types only; nothing of the library is linked. */
struct Xcb
{
    Xcb()
    {
        if (! library.open ("libxcb.so.1"))
            return;

        const auto find = [this] (auto& function, const char* name)
        {
            function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (library.getFunction (name));
            return function != nullptr;
        };

        loaded = find (connect, "xcb_connect") && find (connectionHasError, "xcb_connection_has_error")
              && find (disconnect, "xcb_disconnect") && find (getSetup, "xcb_get_setup")
              && find (setupRootsIterator, "xcb_setup_roots_iterator") && find (screenNext, "xcb_screen_next")
              && find (internAtom, "xcb_intern_atom") && find (internAtomReply, "xcb_intern_atom_reply")
              && find (getProperty, "xcb_get_property") && find (getPropertyReply, "xcb_get_property_reply")
              && find (getPropertyValue, "xcb_get_property_value")
              && find (getPropertyValueLength, "xcb_get_property_value_length");
    }

    static const Xcb& get()
    {
        static const Xcb xcb;
        return xcb;
    }

    juce::DynamicLibrary library;
    bool loaded = false;

    decltype (&xcb_connect) connect = nullptr;
    decltype (&xcb_connection_has_error) connectionHasError = nullptr;
    decltype (&xcb_disconnect) disconnect = nullptr;
    decltype (&xcb_get_setup) getSetup = nullptr;
    decltype (&xcb_setup_roots_iterator) setupRootsIterator = nullptr;
    decltype (&xcb_screen_next) screenNext = nullptr;
    decltype (&xcb_intern_atom) internAtom = nullptr;
    decltype (&xcb_intern_atom_reply) internAtomReply = nullptr;
    decltype (&xcb_get_property) getProperty = nullptr;
    decltype (&xcb_get_property_reply) getPropertyReply = nullptr;
    decltype (&xcb_get_property_value) getPropertyValue = nullptr;
    decltype (&xcb_get_property_value_length) getPropertyValueLength = nullptr;
};

/** The 32-bit numbers of a CARDINAL property of a window, from the given index on, at most count
    of them; none where the window has no such property. */
std::vector<uint32_t> cardinals (const Xcb& xcb, xcb_connection_t* connection, xcb_window_t window,
                                 const char* propertyName, uint32_t index, uint32_t count)
{
    std::vector<uint32_t> values;
    // An atom the server has never heard of names a property that no window can have.
    const auto atomCookie = xcb.internAtom (connection, 1, (uint16_t) std::strlen (propertyName), propertyName);
    xcb_generic_error_t* error = nullptr;
    auto* atom = xcb.internAtomReply (connection, atomCookie, &error);
    std::free (error);

    if (atom != nullptr && atom->atom != XCB_ATOM_NONE)
    {
        error = nullptr;
        const auto propertyCookie = xcb.getProperty (connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, index, count);
        auto* property = xcb.getPropertyReply (connection, propertyCookie, &error);
        std::free (error);

        if (property != nullptr && property->type == XCB_ATOM_CARDINAL && property->format == 32)
        {
            const auto* data = static_cast<const uint32_t*> (xcb.getPropertyValue (property));
            values.assign (data, data + xcb.getPropertyValueLength (property) / 4);
        }
        std::free (property);
    }
    std::free (atom);
    return values;
}
} // namespace

juce::Rectangle<int> DesktopWorkArea::usableArea (const juce::Displays::Display& display)
{
    return usableArea (display, published());
}

juce::Rectangle<int> DesktopWorkArea::usableAreaAround (juce::Rectangle<int> area)
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (area))
        return usableArea (*display);

    return {};
}

juce::Rectangle<int> DesktopWorkArea::usableArea (const juce::Displays::Display& display,
                                                  std::optional<juce::Rectangle<int>> workArea)
{
    if (! workArea)
        return display.userArea;

    // The display's own scale carries the part of the work area on it into logical pixels; the
    // rest lands outside the display's logical area, as it lies outside its physical one.
    const auto logical = juce::Desktop::getInstance().getDisplays().physicalToLogical (*workArea, &display);
    const auto usable = display.userArea.getIntersection (logical);
    return usable.isEmpty() ? display.userArea : usable;
}

std::optional<juce::Rectangle<int>> DesktopWorkArea::published()
{
    const auto& xcb = Xcb::get();

    if (! xcb.loaded || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return {};

    int screenNumber = 0;
    // A connection that failed is one xcb keeps for itself; letting it go is still right.
    const std::unique_ptr<xcb_connection_t, decltype (xcb.disconnect)> connection (xcb.connect (nullptr, &screenNumber),
                                                                                  xcb.disconnect);
    if (connection == nullptr || xcb.connectionHasError (connection.get()) != 0)
        return {};

    auto screens = xcb.setupRootsIterator (xcb.getSetup (connection.get()));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb.screenNext (&screens);

    if (screens.rem <= 0)
        return {};

    const auto root = screens.data->root;
    // Four numbers for each virtual desktop; a window manager that does not say which desktop is
    // shown has one, or the same area on all of them.
    const auto shown = cardinals (xcb, connection.get(), root, "_NET_CURRENT_DESKTOP", 0, 1);
    auto area = cardinals (xcb, connection.get(), root, "_NET_WORKAREA", 4 * (shown.empty() ? 0 : shown.front()), 4);

    if (area.size() < 4)
        area = cardinals (xcb, connection.get(), root, "_NET_WORKAREA", 0, 4);

    if (area.size() < 4)
        return {};

    const juce::Rectangle<int> workArea ((int) area[0], (int) area[1], (int) area[2], (int) area[3]);
    return workArea.isEmpty() ? std::nullopt : std::optional<juce::Rectangle<int>> (workArea);
}
