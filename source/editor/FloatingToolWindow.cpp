/*
 * Implements a resizable tool window with a native title bar whose close button only hides it, and
 * whose destructor tells a hosted plug-in's processor that the editor it holds is being deleted.
 */
#include "editor/FloatingToolWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

FloatingToolWindow::FloatingToolWindow (const juce::String& title, juce::Colour background)
    : DocumentWindow (title, background, DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
}

FloatingToolWindow::~FloatingToolWindow()
{
    if (auto* pluginEditor = dynamic_cast<juce::AudioProcessorEditor*> (getContentComponent()))
        pluginEditor->processor.editorBeingDeleted (pluginEditor);
}

void FloatingToolWindow::closeButtonPressed()
{
    setVisible (false);
}
