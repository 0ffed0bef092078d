#include "editor/KeyboardFocusKeeper.h"

KeyboardFocusKeeper::KeyboardFocusKeeper (juce::Component& windowToKeep)
    : window (windowToKeep)
{
    window.setWantsKeyboardFocus (true);
    window.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KeyboardFocusKeeper::~KeyboardFocusKeeper()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    window.removeMouseListener (this);
}

void KeyboardFocusKeeper::watchButton (juce::Button& button)
{
    buttons.emplace_back (&button);
}

void KeyboardFocusKeeper::windowFocusChanged()
{
    const auto* peer = window.getPeer();

    if (peer == nullptr)
        return;

    if (! window.hasKeyboardFocus (true))
    {
        // Lost to another window, not let go of inside this one.
        if (! peer->isFocused())
        {
            awaitingFocusBack = true;
            clickedWhileAway = nullptr;
        }

        return;
    }

    auto* clicked = clickedWhileAway.getComponent();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (! awaitingFocusBack || clicked == nullptr || focused == clicked)
        return;

    // The window getting the keyboard back hands it to the control that held it before the
    // window lost it (or to the window): the control clicked since is the one the user means.
    if (focused == peer->getLastFocusedSubcomponent() || focused == &window)
    {
        awaitingFocusBack = false;
        clickedWhileAway = nullptr;

        if (clicked->isShowing() && clicked->getWantsKeyboardFocus())
            clicked->grabKeyboardFocus();
    }
    else
    {
        clickedWhileAway = nullptr; // the user moved on
    }
}

bool KeyboardFocusKeeper::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::spaceKey)
        return false;

    for (const auto& button : buttons)
    {
        if (button != nullptr && button->hasKeyboardFocus (false) && button->isEnabled())
        {
            button->triggerClick();
            return true;
        }
    }

    return false;
}

bool KeyboardFocusKeeper::isWatched (const juce::Component* component) const
{
    for (const auto& button : buttons)
        if (button != nullptr && button.getComponent() == component)
            return true;

    return false;
}

void KeyboardFocusKeeper::globalFocusChanged (juce::Component*)
{
    windowFocusChanged();
}

void KeyboardFocusKeeper::mouseDown (const juce::MouseEvent& event)
{
    auto* clicked = event.eventComponent;

    // A clicked button hands the focus on to the window (see mouseUp).
    if (awaitingFocusBack)
        clickedWhileAway = clicked == nullptr || ! clicked->getWantsKeyboardFocus() ? nullptr : isWatched (clicked) ? &window
                                                                                                                    : clicked;
}

void KeyboardFocusKeeper::mouseUp (const juce::MouseEvent& event)
{
    if (isWatched (event.eventComponent) && event.eventComponent->hasKeyboardFocus (false))
        window.grabKeyboardFocus();
}
