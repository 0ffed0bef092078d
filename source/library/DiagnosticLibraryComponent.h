#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The view of saved traces and states; two providers tell it the current target's name and maker. */
class DiagnosticLibraryComponent : public juce::Component
{
public:
    using TextProvider = std::function<juce::String()>;

    DiagnosticLibraryComponent (TextProvider nameProvider, TextProvider makerProvider)
        : targetNameProvider (std::move (nameProvider)), targetMakerProvider (std::move (makerProvider)) {}

    /** The provider's text trimmed; empty without a provider. */
    juce::String getCurrentTargetName() const { return targetNameProvider != nullptr ? targetNameProvider().trim() : juce::String(); }
    juce::String getCurrentTargetMaker() const { return targetMakerProvider != nullptr ? targetMakerProvider().trim() : juce::String(); }

private:
    TextProvider targetNameProvider, targetMakerProvider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiagnosticLibraryComponent)
};
