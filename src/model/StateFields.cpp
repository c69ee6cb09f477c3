#include "model/GenerativeTemplate.h"
#include "model/PartJson.h"
#include "model/PartSettingsTable.h"

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace
{
int truncatedToInt (double value) noexcept
{
    // Outside the int range (and for NaN) the stored value is the lowest int, never a cast that
    // the language leaves undefined.
    if (! (value > -2147483649.0 && value < 2147483648.0))
        return std::numeric_limits<int>::min();

    return (int) value;
}

/** A row for the field that access (part) returns a reference to. */
template <typename Access>
GenerativeTemplate::StateField rowThrough (const char* name, Access access)
{
    using Field = std::remove_reference_t<decltype (access (std::declval<GenerativePart&>()))>;

    GenerativeTemplate::StateField field;
    field.name = name;

    if constexpr (std::is_same_v<Field, bool>)
    {
        field.get = [access] (const GenerativePart& part) { return access (part) ? 1.0 : 0.0; };
        field.set = [access] (GenerativePart& part, double value) { access (part) = (value != 0.0); };
    }
    else if constexpr (std::is_same_v<Field, double>)
    {
        field.get = [access] (const GenerativePart& part) { return access (part); };
        field.set = [access] (GenerativePart& part, double value) { access (part) = value; };
    }
    else if constexpr (std::is_same_v<Field, float>)
    {
        field.get = [access] (const GenerativePart& part) { return (double) access (part); };
        field.set = [access] (GenerativePart& part, double value) { access (part) = (float) value; };
    }
    else
    {
        // int, and the enumerations held as int: a state may store any number, unchecked.
        static_assert (std::is_same_v<Field, int> || std::is_enum_v<Field>);
        field.get = [access] (const GenerativePart& part) { return (double) (int) access (part); };
        field.set = [access] (GenerativePart& part, double value) { access (part) = (Field) truncatedToInt (value); };
    }

    return field;
}

template <typename Field>
GenerativeTemplate::StateField row (const char* name, Field GenerativePart::* member)
{
    return rowThrough (name, [member] (auto& part) -> auto& { return part.*member; });
}

// A row whose setter keeps the value within the range the engine can play.
template <typename Field>
GenerativeTemplate::StateField clampedRow (const char* name, Field GenerativePart::* member, Field (*clamp) (Field) noexcept)
{
    auto field = row (name, member);
    field.set = [member, clamp, plainSet = field.set] (GenerativePart& part, double value)
    {
        plainSet (part, value);
        part.*member = clamp (part.*member);
    };
    return field;
}

std::vector<GenerativeTemplate::StateField> buildStateFields()
{
    std::vector<GenerativeTemplate::StateField> fields;

    PartSettingsTable::visitRows ([&fields] (const auto& setting)
    {
        if (setting.stateField == nullptr)
            return;

        if (setting.clamp != nullptr && setting.clampsStates)
            fields.push_back (clampedRow (setting.stateField, setting.member, setting.clamp));
        else
            fields.push_back (row (setting.stateField, setting.member));
    });

    // The part's effect settings follow, under their file keys.
    EffectSettings::visitFields ([&fields] (const char* key, EffectSettings::Kind, auto member)
    {
        fields.push_back (rowThrough (key, [member] (auto& part) -> auto& { return part.effects.*member; }));
    });

    return fields;
}
} // namespace

const std::vector<GenerativeTemplate::StateField>& GenerativeTemplate::stateFields()
{
    static const std::vector<StateField> fields = buildStateFields();
    return fields;
}
