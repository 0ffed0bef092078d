#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** Where a dialog draws its icon: whole, inside the top-left corner of the box `box` (the framework's own cuts it off there). */
juce::Rectangle<int> dialogIconArea (juce::Rectangle<int> box);

/** What a dialog says, as it draws it: its title, a blank line and its message, in the box's look. */
juce::AttributedString dialogText (const juce::AlertWindow& box);

/** Where a dialog of `width` draws its text: right of its icon (when it has one), inside its edges. */
juce::Rectangle<int> dialogTextArea (const juce::AlertWindow& box, int width);

/**
    The message boxes, dialogs and file chooser a window opens, owned by that window: a host
    may close the editor, or release the instance, while one of them is open, and they then go
    with it instead of living on in the framework's modal manager. Whatever platform chooser
    the framework gives (its own dialog or a desktop helper program) is closed by deleting it.
    Message thread only.
*/
class OpenDialogs : private juce::ComponentListener
{
public:
    OpenDialogs() = default;
    ~OpenDialogs() override;

    /**
        From now on the dialogs open inside `window` (an editor, a tool window's content), laid
        out anew to fit it whenever its size changes; without one each opens as a window of its
        own.
    */
    void showInside (juce::Component& window);

    /**
        Lays `box` out at most `maxWidth` wide: its text wrapped to the width it is given and
        shown whole, its fields and buttons below it. The width is the framework's choice for the
        text, narrowed to `maxWidth`; the height follows. Position is the caller's.
    */
    static void layOut (juce::AlertWindow& box, int maxWidth);

    /** An asynchronous message box with one "OK" button (Return and Escape), over `associated` when given. */
    void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text, juce::Component* associated = nullptr);

    /** The box showMessageBox shows, laid out in its look but not shown (pictures of it are made from this). */
    static std::unique_ptr<juce::AlertWindow> makeMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text, juce::Component* associated = nullptr);

    /** What a modal dialog's answer runs: the dialog (still open to read) and the button's result. */
    using DialogResult = std::function<void (juce::AlertWindow& dialog, int result)>;

    /** Shows `dialog` modally; `onResult` runs with its answer unless this owner went first, then it is deleted. */
    void showDialog (std::unique_ptr<juce::AlertWindow> dialog, DialogResult onResult);

    /** Launches `chooser` (any one still open is closed first); `onChosen` runs with its answer unless this owner went first. */
    void launchFileChooser (std::unique_ptr<juce::FileChooser> chooser, int flags, std::function<void (const juce::FileChooser&)> onChosen);

    /** Closes every dialog and the chooser without running their answers. */
    void closeAll();

    /** Closes the dialogs titled `title` without running their answers: what they said no longer holds. */
    void closeDialogsTitled (const juce::String& title);

    int getNumOpenDialogs() const noexcept { return (int) dialogs.size(); }
    bool isFileChooserOpen() const noexcept { return chooser != nullptr; }

private:
    std::unique_ptr<juce::AlertWindow> takeDialog (juce::AlertWindow* dialog);
    static void fitInside (juce::AlertWindow& box, const juce::Component& holder);
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    juce::Component::SafePointer<juce::Component> window; // where the dialogs open; its size changes lay them out anew
    std::vector<std::unique_ptr<juce::AlertWindow>> dialogs;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OpenDialogs)
    JUCE_DECLARE_NON_COPYABLE (OpenDialogs)
};
