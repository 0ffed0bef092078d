#include "editor/FloatingToolWindow.h"

FloatingToolWindow::FloatingToolWindow (const juce::String& title, juce::Colour background)
    : DocumentWindow (title, background, DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
}

void FloatingToolWindow::closeButtonPressed()
{
    setVisible (false);
}
