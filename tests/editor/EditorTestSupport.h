#pragma once

#include "editor/BrivolanAudioProcessorEditor.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/Waiting.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace editor_test
{
/** The notices (message boxes) an editor shows, caught instead of shown. */
struct CapturedNotices
{
    struct Notice
    {
        juce::MessageBoxIconType icon;
        juce::String title, text;
    };

    CapturedNotices() = default;
    explicit CapturedNotices (BrivolanAudioProcessorEditor& editor) { attach (editor); }

    void attach (BrivolanAudioProcessorEditor& editor)
    {
        editor.setNoticePresenterForTesting ([this] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
            { notices.push_back ({ icon, title, text }); });
    }

    std::vector<Notice> notices;
};

/** The processor's editor as the host gets it. */
inline std::unique_ptr<BrivolanAudioProcessorEditor> openEditor (BrivolanAudioProcessor& processor)
{
    return std::unique_ptr<BrivolanAudioProcessorEditor> (dynamic_cast<BrivolanAudioProcessorEditor*> (processor.createEditor()));
}

/** Delivers every message posted so far (clicks, async updates), then runs the message loop for a while more. */
inline void pumpMessages (int milliseconds = 30)
{
    test_utils::runPostedMessages();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Clicks a button the way the framework does (the click arrives through the message loop). */
inline void click (juce::Button& button)
{
    button.triggerClick();
    pumpMessages();
}

/** A mouse event of the main mouse source on `component`, as the framework would deliver it. */
inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position = {}, juce::Point<float> downPosition = {}, juce::ModifierKeys modifiers = {})
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
        position,
        modifiers,
        juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY,
        &component,
        &component,
        now,
        downPosition,
        now,
        1,
        position != downPosition };
}

/** The editor's direct child with this component name (buttons are named at construction). */
template <typename Type = juce::Button>
Type* findChild (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            if (auto* typed = dynamic_cast<Type*> (child))
                return typed;

    return nullptr;
}

/** The editor's direct child showing `text` (labels and combo boxes have no names). */
inline juce::Component* findChildShowing (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == text)
            return child;
        if (auto* box = dynamic_cast<juce::ComboBox*> (child); box != nullptr && box->getText() == text)
            return child;
    }

    return nullptr;
}

inline std::vector<juce::Component*> visibleChildren (juce::Component& parent)
{
    std::vector<juce::Component*> visible;

    for (auto* child : parent.getChildren())
        if (child->isVisible())
            visible.push_back (child);

    return visible;
}

/** Window tests need an X display (the test script provides one through Xvfb). */
inline bool hasDisplay()
{
    return test_utils::prepareDisplayForWindows();
}
} // namespace editor_test
