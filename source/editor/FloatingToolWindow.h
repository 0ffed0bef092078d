#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A tool window (plug-in controls, state library) that its close button hides; its owner keeps it for the next opening. */
class FloatingToolWindow : public juce::DocumentWindow
{
public:
    FloatingToolWindow (const juce::String& title, juce::Colour background);

    /** Tells a plug-in whose editor it holds that the editor goes, as a host must before deleting one. */
    ~FloatingToolWindow() override;

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatingToolWindow)
};
