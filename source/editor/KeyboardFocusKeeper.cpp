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

namespace
{
// How long after the pointer comes up the window's taking back the keyboard still counts as the click's own doing.
constexpr juce::uint32 clickAftermathMs = 600;
} // namespace

void KeyboardFocusKeeper::windowFocusChanged()
{
    const auto* peer = window.getPeer();

    if (peer == nullptr)
        return;

    if (! window.hasKeyboardFocus (true))
    {
        // Lost to another window, not let go of inside this one.
        if (! peer->isFocused())
            keyboardLost = true;

        return;
    }

    auto* clicked = clickedTarget.getComponent();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (clicked == nullptr)
        return;

    if (focused == clicked)
    {
        keyboardLost = false;
        return;
    }

    // The window getting the keyboard back hands it to the control that held it before the
    // window lost it (or to the window): the control clicked since is the one the user means.
    const auto handedBack = focused == peer->getLastFocusedSubcomponent() || focused == &window;

    if (handedBack && (isClickUnderWay() || keyboardLost))
    {
        keyboardLost = false;

        // A text field takes its click's caret and selection as the pointer comes up: it gets the focus after that.
        if (isButtonHeld())
            giveFocusOnMouseUp = true;
        else
            giveFocusToClicked();

        return;
    }

    clickedTarget = nullptr; // the user moved on (Tab, a dialog)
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

juce::Component* KeyboardFocusKeeper::focusTargetOfClick (juce::Component* clicked) const
{
    for (auto* c = clicked; c != nullptr && c != &window; c = c->getParentComponent())
    {
        if (isWatched (c))
            return &window;

        if (c->getWantsKeyboardFocus() && c->isEnabled())
            return c;
    }

    return &window;
}

bool KeyboardFocusKeeper::isButtonHeld() const
{
    // A popup opened by the press (a combo box's list) takes the release: then none comes here.
    return buttonDown && juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
}

bool KeyboardFocusKeeper::isClickUnderWay() const
{
    return isButtonHeld() || juce::Time::getMillisecondCounter() - buttonUpTime < clickAftermathMs;
}

void KeyboardFocusKeeper::giveFocusToClicked()
{
    giveFocusOnMouseUp = false;

    if (auto* clicked = clickedTarget.getComponent(); clicked != nullptr && clicked->isShowing() && clicked->getWantsKeyboardFocus())
        clicked->grabKeyboardFocus();
}

void KeyboardFocusKeeper::globalFocusChanged (juce::Component*)
{
    windowFocusChanged();
}

void KeyboardFocusKeeper::mouseDown (const juce::MouseEvent& event)
{
    buttonDown = true;
    giveFocusOnMouseUp = false;
    clickedTarget = focusTargetOfClick (event.eventComponent);
}

void KeyboardFocusKeeper::mouseUp (const juce::MouseEvent& event)
{
    buttonDown = false;
    buttonUpTime = juce::Time::getMillisecondCounter();

    // A clicked button hands the focus on to the window.
    if (isWatched (event.eventComponent) && event.eventComponent->hasKeyboardFocus (false))
        window.grabKeyboardFocus();

    if (giveFocusOnMouseUp)
        giveFocusToClicked();
}
