/*
 * Snapshots a part's rule tables into one value and compares such values table by table.
 */
#include "model/PartRules.h"

#include "model/GenerativePart.h"

bool operator== (const PartRules& a, const PartRules& b) noexcept
{
    // Equal weights with different flags still compare unequal, since only a default scale table
    // follows a change of mode.
    return a.scale == b.scale && a.nextNote == b.nextNote && a.harmony == b.harmony && a.rhythm == b.rhythm
           && a.scaleIsDefault == b.scaleIsDefault;
}

bool operator!= (const PartRules& a, const PartRules& b) noexcept
{
    return ! (a == b);
}

PartRules rulesOfPart (const GenerativePart& part)
{
    // A table added to PartRules needs a line here and in operator==, or it keeps its zero weights
    // and differences in it go unnoticed.
    PartRules rules;
    rules.scale = part.scaleRule;
    rules.nextNote = part.nextNoteRule;
    rules.harmony = part.harmonyRule;
    rules.rhythm = part.rhythmRule;
    rules.scaleIsDefault = part.scaleRuleIsDefault;
    return rules;
}
