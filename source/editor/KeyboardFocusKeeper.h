#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    Where the keyboard goes in the window. Message thread only.

    A button clicked with the pointer hands the focus on to the window itself, so that Return or
    Space press a button only when the user put the focus on it (Tab); Space presses the button
    that has it, as Return does. A control clicked while the window did not hold the keyboard
    (the host's window had taken it) takes the focus once the window gets it back, instead of
    whichever control held it before.
*/
class KeyboardFocusKeeper : private juce::MouseListener,
                            private juce::FocusChangeListener
{
public:
    /** `window` wants the keyboard focus from now on and is where a clicked button hands it. */
    explicit KeyboardFocusKeeper (juce::Component& window);
    ~KeyboardFocusKeeper() override;

    void watchButton (juce::Button& button);

    /** The window, or a control in it, has gained or lost the focus. */
    void windowFocusChanged();

    /** Space on a watched button that has the focus presses it; whether the key was used. */
    bool keyPressed (const juce::KeyPress& key);

private:
    bool isWatched (const juce::Component*) const;
    void globalFocusChanged (juce::Component*) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    juce::Component& window;
    std::vector<juce::Component::SafePointer<juce::Button>> buttons;
    bool awaitingFocusBack = false; // another window took the keyboard
    juce::Component::SafePointer<juce::Component> clickedWhileAway;
};
