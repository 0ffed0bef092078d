#include "drawing/OpenDialogs.h"

OpenDialogs::~OpenDialogs()
{
    closeAll();
}

void OpenDialogs::showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text, juce::Component* associated)
{
    auto box = std::make_unique<juce::AlertWindow> (title, text, icon, associated);
    box->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    showDialog (std::move (box), {});
}

void OpenDialogs::showDialog (std::unique_ptr<juce::AlertWindow> dialog, DialogResult onResult)
{
    auto* shown = dialog.get();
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
