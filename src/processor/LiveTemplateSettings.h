#pragma once

#include "model/GenerativeTemplate.h"

#include <functional>

/**
    What the topics that follow the live template ask of it: a look at its settings between two
    audio blocks, and the key and scale set in one step. Named states and automation recording
    take this instead of the live template itself, which in turn drives both when a template is
    loaded; the live template's edits (LiveTemplateEdits) implement it.

    Message thread.
*/
class LiveTemplateSettings
{
public:
    virtual ~LiveTemplateSettings() = default;

    /** The live template as one whole copy taken between two audio blocks. */
    virtual GenerativeTemplate copyLiveTemplate() const = 0;
    /** Lets a short reader look at the live template between two audio blocks without copying it. */
    virtual void readLiveTemplate (const std::function<void (const GenerativeTemplate&)>& read) const = 0;
    /** Sets the key and scale parameters in one step, so that no block composes with the new root
        in the old mode. */
    virtual void setKeyAndScaleTogether (int keyRoot, int modeIndex) = 0;
};
