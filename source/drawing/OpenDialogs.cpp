#include "drawing/OpenDialogs.h"

namespace
{
/** The framework's box, with its icon inside the box rather than a tenth of its size beyond its top-left corner. */
class DialogLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&, juce::TextLayout& textLayout) override
    {
        constexpr auto cornerSize = 4.0f;
        constexpr auto iconSpace = 80;

        g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
        g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

        const auto bounds = alert.getLocalBounds().reduced (1);
        g.reduceClipRegion (bounds);
        g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
        g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

        auto textLeft = bounds.getX();

        if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
        {
            const auto area = dialogIconArea (bounds).toFloat();
            const auto warning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
            juce::Path icon;

            if (warning)
            {
                icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
                icon = icon.createPathWithRoundedCorners (5.0f);
            }
            else
            {
                icon.addEllipse (area);
            }

            juce::GlyphArrangement glyph;
            const auto character = warning ? '!' : (alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?');
            glyph.addFittedText ({ area.getHeight() * 0.9f, juce::Font::bold }, juce::String::charToString ((juce::juce_wchar) character), area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centred, false);
            glyph.createPath (icon);
            icon.setUsingNonZeroWinding (false);

            g.setColour (warning ? juce::Colour (0x66ff2a00) : juce::Colour (0xff00b0b9).withAlpha (0.4f));
            g.fillPath (icon);
            textLeft += iconSpace;
        }

        g.setColour (alert.findColour (juce::AlertWindow::textColourId));
        textLayout.draw (g, juce::Rectangle<int> (textLeft, 30, bounds.getWidth(), bounds.getHeight() - getAlertWindowButtonHeight() - 20).toFloat());
    }
};

DialogLookAndFeel& dialogLookAndFeel()
{
    static DialogLookAndFeel look;
    return look;
}
} // namespace

juce::Rectangle<int> dialogIconArea (juce::Rectangle<int> box)
{
    const auto size = juce::jlimit (0, 56, juce::jmin (box.getWidth(), box.getHeight()) - 28);
    return { box.getX() + 14, box.getY() + 14, size, size };
}

OpenDialogs::~OpenDialogs()
{
    closeAll();
}

void OpenDialogs::showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text, juce::Component* associated)
{
    showDialog (makeMessageBox (icon, title, text, associated), {});
}

std::unique_ptr<juce::AlertWindow> OpenDialogs::makeMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text, juce::Component* associated)
{
    auto box = std::make_unique<juce::AlertWindow> (title, text, icon, associated);
    box->setLookAndFeel (&dialogLookAndFeel());
    box->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    return box;
}

void OpenDialogs::showDialog (std::unique_ptr<juce::AlertWindow> dialog, DialogResult onResult)
{
    auto* shown = dialog.get();
    shown->setLookAndFeel (&dialogLookAndFeel());
    dialogs.push_back (std::move (dialog));

    // The framework calls back later, also for a dialog deleted meanwhile: then it finds nothing here.
    shown->enterModalState (true,
        juce::ModalCallbackFunction::create ([owner = juce::WeakReference<OpenDialogs> (this), shown, onResult] (int result)
            {
                if (owner == nullptr)
                    return;

                if (auto closed = owner->takeDialog (shown); closed != nullptr && onResult != nullptr)
                    onResult (*closed, result); }),
        false);
}

void OpenDialogs::launchFileChooser (std::unique_ptr<juce::FileChooser> newChooser, int flags, std::function<void (const juce::FileChooser&)> onChosen)
{
    chooser = std::move (newChooser); // deleting an open chooser closes it without an answer

    chooser->launchAsync (flags, [owner = juce::WeakReference<OpenDialogs> (this), onChosen] (const juce::FileChooser& finished)
        {
            if (owner == nullptr)
                return;

            onChosen (finished);

            // The chooser is still inside its own call here: let it go once that has returned.
            juce::MessageManager::callAsync ([owner, finishedChooser = &finished]
                {
                    if (owner != nullptr && owner->chooser.get() == finishedChooser)
                        owner->chooser.reset(); }); });
}

void OpenDialogs::closeAll()
{
    chooser.reset();

    // Deleting a modal dialog ends its modal state; its answer then finds nothing here.
    while (! dialogs.empty())
    {
        auto last = std::move (dialogs.back());
        dialogs.pop_back();
        last.reset();
    }
}

void OpenDialogs::closeDialogsTitled (const juce::String& title)
{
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
        if (it->get() == dialog)
        {
            auto taken = std::move (*it);
            dialogs.erase (it);
            return taken;
        }
    }

    return nullptr;
}
