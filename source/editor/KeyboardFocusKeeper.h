#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    Where the keyboard goes in the window. Message thread only.

    A button clicked with the pointer hands the focus on to the window itself, so that Return or
    Space press a button only when the user put the focus on it (Tab); Space presses the button
    that has it, as Return does. The control the user clicks keeps the focus when the window gets
    the keyboard back from another one (the host's window, which a window manager gives the
    keyboard whenever the user touches the host): the framework then hands it to whichever control
    held it when the window lost it, and that hand-over comes as the click's own consequence,
    often after the click already gave the clicked control the focus.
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
    /** What a click on `clicked` gives the focus to: the window for a watched button, else the first control up from it that takes the keyboard. */
    juce::Component* focusTargetOfClick (juce::Component* clicked) const;
    bool isButtonHeld() const;
    /** Whether the pointer is down on the window, or came up on it a moment ago. */
    bool isClickUnderWay() const;
    void giveFocusToClicked();
    void globalFocusChanged (juce::Component*) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    juce::Component& window;
    std::vector<juce::Component::SafePointer<juce::Button>> buttons;
    juce::Component::SafePointer<juce::Component> clickedTarget; // what the last click gave the focus to
    bool buttonDown = false;
    juce::uint32 buttonUpTime = 0;
    bool giveFocusOnMouseUp = false;
    bool keyboardLost = false; // another window took the keyboard since the click
};
