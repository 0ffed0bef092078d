/*
 * Lays out, draws and tracks the alert windows and the file chooser an OpenDialogs owns. A shared
 * look and feel draws each box's icon and text with dialogIconArea, dialogText and dialogTextArea,
 * the helpers layOut sizes the box with, so drawing and lay-out agree. showDialog keeps each box
 * in dialogs, places it inside the listened-to window or where it stands, and enters modal state.
 * The modal callback takes its box back through takeDialog, while closeAll and closeDialogsTitled
 * delete boxes directly, so a late answer finds nothing. Resizing the window re-fits the dialogs
 * inside it.
 */
#include "drawing/OpenDialogs.h"

namespace
{
/** The framework's box, with its icon inside the box rather than a tenth of its size beyond its top-left corner. */
class DialogLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The rectangle passed in is ignored; the box's own local bounds are used throughout.
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&, juce::TextLayout& textLayout) override
    {
        constexpr auto cornerSize = 4.0f;

        g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
        // The 2 px outline is drawn over the full bounds first; the body, filled one pixel in and
        // clipped there, then covers its inner half.
        g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

        const auto bounds = alert.getLocalBounds().reduced (1);
        g.reduceClipRegion (bounds);
        g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
        g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

        if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
        {
            const auto area = dialogIconArea (bounds).toFloat();
            const auto warning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
            juce::Path icon;

            if (warning)
            {
                // A warning gets a triangle with rounded corners; every other icon type gets a
                // circle.
                icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
                icon = icon.createPathWithRoundedCorners (5.0f);
            }
            else
            {
                icon.addEllipse (area);
            }

            juce::GlyphArrangement glyph;
            // '!' for a warning, 'i' for information, '?' for every other type.
            const auto character = warning ? '!' : (alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?');
            glyph.addFittedText ({ area.getHeight() * 0.9f, juce::Font::bold }, juce::String::charToString ((juce::juce_wchar) character), area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centred, false);
            glyph.createPath (icon);
            // Even-odd filling makes the glyph's outline a hole cut out of the shape rather than
            // filling over it.
            icon.setUsingNonZeroWinding (false);

            g.setColour (warning ? juce::Colour (0x66ff2a00) : juce::Colour (0xff00b0b9).withAlpha (0.4f));
            g.fillPath (icon);
        }

        // Wrapped to the box's own text area: the framework wraps it to a width of its own, which can be wider.
        const auto area = dialogTextArea (alert, alert.getWidth());
        // The same balanced wrapping and width layOut measures with, so the text fills the height
        // layOut gave it.
        textLayout.createLayoutWithBalancedLineLengths (dialogText (alert), (float) area.getWidth());
        textLayout.draw (g, area.toFloat());
    }
};

DialogLookAndFeel& dialogLookAndFeel()
{
    // One instance shared by every box, built on first use.
    static DialogLookAndFeel look;
    return look;
}
} // namespace

namespace
{
// Pixel sizes shared by the icon, text and field lay-out and by the margin kept from the window's
// edges.
constexpr int iconSpace = 80, textTop = 30, edgeGap = 10, captionHeight = 18, fieldHeight = 22, buttonGap = 16, windowMargin = 12;
} // namespace

juce::Rectangle<int> dialogIconArea (juce::Rectangle<int> box)
{
    // A square up to 56 px, 14 px in from the top-left corner, shrinking with a small box: a 60 px
    // high box gets 32.
    const auto size = juce::jlimit (0, 56, juce::jmin (box.getWidth(), box.getHeight()) - 28);
    return { box.getX() + 14, box.getY() + 14, size, size };
}

juce::AttributedString dialogText (const juce::AlertWindow& box)
{
    auto& look = box.getLookAndFeel();
    juce::AttributedString text;
    // The title comes first in the title font; the message follows in the message font.
    text.append (box.getName(), look.getAlertWindowTitleFont());

    // The framework keeps the message to itself; it names the box for screen readers as "<title>. <message>".
    const auto named = box.getDescription();
    const auto prefix = box.getName() + ". ";

    // The message is recovered by stripping "<title>. " from the description; when the description
    // lacks that prefix, or the rest is only whitespace, just the title is shown.
    if (const auto message = named.startsWith (prefix) ? named.substring (prefix.length()) : juce::String(); message.trim().isNotEmpty())
        text.append ("\n\n" + message, look.getAlertWindowMessageFont());

    text.setColour (box.findColour (juce::AlertWindow::textColourId));
    // A box without an icon centres its text; one with an icon puts it top-left beside the icon.
    text.setJustification (box.getAlertType() == juce::MessageBoxIconType::NoIcon ? juce::Justification::centredTop : juce::Justification::topLeft);
    return text;
}

juce::Rectangle<int> dialogTextArea (const juce::AlertWindow& box, int width)
{
    // Text starts 10 px in without an icon and 81 px in with one; its width is at least 1 and its
    // height at least 0.
    const auto left = box.getAlertType() == juce::MessageBoxIconType::NoIcon ? edgeGap : 1 + iconSpace;
    return { left, textTop, juce::jmax (1, width - left - edgeGap), juce::jmax (0, box.getHeight() - textTop) };
}

void OpenDialogs::layOut (juce::AlertWindow& box, int maxWidth)
{
    // The framework's width for this text, kept from the first lay-out: a later one may have narrowed the box.
    auto& properties = box.getProperties();

    // Kept in the component's properties, so it survives every later lay-out of the same box.
    if (! properties.contains ("naturalWidth"))
        properties.set ("naturalWidth", box.getWidth());

    // The natural width clamped to 1..maxWidth: natural 400 in a 300 px limit gives 300.
    const auto width = juce::jlimit (1, juce::jmax (1, maxWidth), (int) properties["naturalWidth"]);
    juce::TextLayout text;
    text.createLayoutWithBalancedLineLengths (dialogText (box), (float) dialogTextArea (box, width).getWidth());
    // The first field or the button row starts one gap below the text's rounded-up height.
    auto y = textTop + (int) std::ceil (text.getHeight()) + edgeGap;

    std::vector<juce::Component*> buttons;

    for (auto* child : box.getChildren())
    {
        // Buttons are collected for a row laid out last; every child that is neither a button nor
        // a label is stacked as a field.
        if (dynamic_cast<juce::Button*> (child) != nullptr)
        {
            buttons.push_back (child);
        }
        else if (dynamic_cast<juce::Label*> (child) == nullptr) // the message's label for screen readers, sized below
        {
            // A field, with its caption drawn above it.
            y += captionHeight;
            // Text editors and combo boxes get 22 px, other fields keep their height; each is
            // centred across 80% of the width.
            const auto height = dynamic_cast<juce::TextEditor*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr ? fieldHeight : child->getHeight();
            child->setBounds (width / 10, y, width * 8 / 10, height);
            y += height + edgeGap;
        }
    }

    // Starting at minus one gap gives n buttons n - 1 gaps.
    auto rowWidth = -buttonGap;
    auto rowHeight = 0;

    for (auto* button : buttons)
    {
        rowWidth += button->getWidth() + buttonGap;
        rowHeight = juce::jmax (rowHeight, button->getHeight());
    }

    y += edgeGap;
    auto x = (width - rowWidth) / 2;

    for (auto* button : buttons)
    {
        button->setTopLeftPosition (x, y);
        x += button->getWidth() + buttonGap;
    }

    // The box ends two gaps below the tallest button.
    box.setSize (width, y + rowHeight + 2 * edgeGap);

    // Labels are sized after setSize, since dialogTextArea reads the box's new height.
    for (auto* child : box.getChildren())
        if (dynamic_cast<juce::Label*> (child) != nullptr)
            child->setBounds (dialogTextArea (box, width));
}

OpenDialogs::~OpenDialogs()
{
    // Dialogs are closed before the window stops being listened to.
    closeAll();

    if (window != nullptr)
        window->removeComponentListener (this);
}

void OpenDialogs::showInside (juce::Component& windowToShowIn)
{
    // Only one window is listened to at a time; the previous one is dropped.
    if (window != nullptr)
        window->removeComponentListener (this);

    window = &windowToShowIn;
    window->addComponentListener (this);
}

void OpenDialogs::fitInside (juce::AlertWindow& box, const juce::Component& holder)
{
    layOut (box, holder.getWidth() - 2 * windowMargin);
    // The box is centred in the holder's own coordinates, as its child, at most the holder's width
    // less 12 px on each side.
    box.setCentrePosition (holder.getLocalBounds().getCentre());
}

void OpenDialogs::componentMovedOrResized (juce::Component& resized, bool, bool wasResized)
{
    // Moves alone change nothing in a dialog's fit.
    if (! wasResized)
        return;

    for (auto& dialog : dialogs)
        if (dialog->getParentComponent() == &resized)
            fitInside (*dialog, resized);
}

void OpenDialogs::showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text, juce::Component* associated)
{
    showDialog (makeMessageBox (icon, title, text, associated), {});
}

std::unique_ptr<juce::AlertWindow> OpenDialogs::makeMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text, juce::Component* associated)
{
    auto box = std::make_unique<juce::AlertWindow> (title, text, icon, associated);
    box->setLookAndFeel (&dialogLookAndFeel());
    // The one button answers 0, to Return as well as Escape.
    box->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    // Laid out once at its own width so the natural width is recorded before any window narrows
    // it.
    layOut (*box, box->getWidth());
    return box;
}

void OpenDialogs::showDialog (std::unique_ptr<juce::AlertWindow> dialog, DialogResult onResult)
{
    auto* shown = dialog.get();
    // Set again here so a box built elsewhere also draws with the shared look.
    shown->setLookAndFeel (&dialogLookAndFeel());
    dialogs.push_back (std::move (dialog));

    // Inside the window, where a host keeps it in front of its own and the window's size bounds it.
    if (window != nullptr)
    {
        window->addChildComponent (shown);
        fitInside (*shown, *window);
    }
    else
    {
        // Without a window, the box is laid out about the centre it already has.
        const auto centre = shown->getBounds().getCentre();
        layOut (*shown, shown->getWidth());
        shown->setCentrePosition (centre);
    }

    // The framework calls back later, also for a dialog deleted meanwhile: then it finds nothing here.
    shown->enterModalState (true,
        juce::ModalCallbackFunction::create ([owner = juce::WeakReference<OpenDialogs> (this), shown, onResult] (int result)
            {
                // The owner may have been deleted before the answer arrives.
                if (owner == nullptr)
                    return;

                // takeDialog returns null for a box already closed; otherwise the box is handed to
                // onResult and deleted when this call returns.
                if (auto closed = owner->takeDialog (shown); closed != nullptr && onResult != nullptr)
                    onResult (*closed, result); }),
        false);
}

void OpenDialogs::launchFileChooser (std::unique_ptr<juce::FileChooser> newChooser, int flags, std::function<void (const juce::FileChooser&)> onChosen)
{
    // A chooser already open is replaced and so deleted here.
    chooser = std::move (newChooser); // deleting an open chooser closes it without an answer

    chooser->launchAsync (flags, [owner = juce::WeakReference<OpenDialogs> (this), onChosen] (const juce::FileChooser& finished)
        {
            if (owner == nullptr)
                return;

            onChosen (finished);

            // The chooser is still inside its own call here: let it go once that has returned.
            juce::MessageManager::callAsync ([owner, finishedChooser = &finished]
                {
                    // Only the chooser that finished is released; one launched from onChosen
                    // meanwhile is kept.
                    if (owner != nullptr && owner->chooser.get() == finishedChooser)
                        owner->chooser.reset(); }); });
}

void OpenDialogs::closeAll()
{
    chooser.reset();

    // Deleting a modal dialog ends its modal state; its answer then finds nothing here.
    while (! dialogs.empty())
    {
        // Each box leaves the list before it is deleted, so a callback its deletion sets off no
        // longer finds it there.
        auto last = std::move (dialogs.back());
        dialogs.pop_back();
        last.reset();
    }
}

void OpenDialogs::closeDialogsTitled (const juce::String& title)
{
    // Matching boxes are moved here and deleted together when the function returns, after the loop
    // has finished erasing from dialogs.
    std::vector<std::unique_ptr<juce::AlertWindow>> closing;

    for (auto it = dialogs.begin(); it != dialogs.end();)
    {
        if ((*it)->getName() == title)
        {
            closing.push_back (std::move (*it));
            it = dialogs.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

std::unique_ptr<juce::AlertWindow> OpenDialogs::takeDialog (juce::AlertWindow* dialog)
{
    for (auto it = dialogs.begin(); it != dialogs.end(); ++it)
    {
        // Handing ownership back removes the box from the list, so a second answer or close finds
        // nothing.
        if (it->get() == dialog)
        {
            auto taken = std::move (*it);
            dialogs.erase (it);
            return taken;
        }
    }

    return nullptr;
}
