#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The view of saved traces and states. */
class DiagnosticLibraryComponent : public juce::Component
{
public:
    DiagnosticLibraryComponent() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiagnosticLibraryComponent)
};
