// Placing the visible controls and panes, and what the editor paints itself.
#include "editor/BrivolanAudioProcessorEditor.h"

#include "dashboard/TraceReportDashboard.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"
#include "editor/EditorLayout.h"
#include "editor/EditorWorkflow.h"
#include "editor/HostedParameterPanel.h"
#include "library/view/DiagnosticLibraryComponent.h"

namespace
{
// Indices into traceTypeButtons that paint falls back on for the first separator when loadAButton
// is hidden: the right edge of button 6, or of button 5 when 6 is hidden too.
constexpr int reverbButton = 6, saturationButton = 5;

/** Lists `button` with its toolbar width when it is visible; a hidden button gets empty bounds. */
void addToolbarEntry (const juce::Font& font, std::vector<juce::Component*>& list, std::vector<int>& widths, juce::TextButton& button, int minimumWidth)
{
    // A hidden button is left out of both lists and loses its bounds, so unionWithVisible skips
    // it, and setVisibility reads the empty rectangle as a need for layout once the button shows
    // again.
    if (! button.isVisible())
    {
        button.setBounds ({});
        return;
    }

    // The component and its width are pushed together, so index i names the same button in both
    // vectors and in the placement built from them.
    list.push_back (&button);
    widths.push_back (toolbarButtonWidthFor (font.getStringWidthFloat (button.getButtonText()), minimumWidth));
}

// Pairs each button with the rectangle at the same index, so bounds must hold at least one entry
// per button; toFront(false) raises each without taking keyboard focus.
void placeButtons (const std::vector<juce::Component*>& buttons, const std::vector<juce::Rectangle<int>>& bounds)
{
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        buttons[i]->setBounds (bounds[i]);
        buttons[i]->toFront (false);
    }
}

/** `area` grown to hold `component` when it is visible and placed. */
juce::Rectangle<int> unionWithVisible (juce::Rectangle<int> area, const juce::Component& component)
{
    if (! component.isVisible() || component.getBounds().isEmpty())
        return area;

    return area.isEmpty() ? component.getBounds() : area.getUnion (component.getBounds());
}
} // namespace

void BrivolanAudioProcessorEditor::resized()
{
    // Before the dashboard exists no child is placed; the next call after it exists does the whole
    // layout.
    if (dashboard == nullptr)
        return;

    // Children are placed in the editor's own coordinates, wherever the host puts the editor.
    const auto frame = editorFrameFor (getLocalBounds());
    titleLabel.setBounds (frame.title);

    statusLabel.setVisible (false);
    statusLabel.setBounds ({});

    for (auto& button : traceTypeButtons)
        button.setVisible (true);

    std::vector<juce::Component*> left, right;
    std::vector<int> leftWidths, rightWidths;

    // Two passes: widths are measured from the full names first, and only if
    // toolbarNeedsCompactCaptions says they overflow frame.toolbarWidth are compact captions set
    // and the toolbar measured again. Captions must change before layoutToolbar, since widths come
    // from the caption text.
    setTraceButtonCaptions (false);
    layoutToolbar (left, leftWidths, right, rightWidths);

    if (toolbarNeedsCompactCaptions (frame.toolbarWidth, leftWidths, rightWidths))
    {
        setTraceButtonCaptions (true);
        layoutToolbar (left, leftWidths, right, rightWidths);
    }

    const auto placement = placeToolbar (frame.toolbarX, frame.toolbarY, frame.toolbarWidth, frame.buttonHeight, leftWidths, rightWidths);
    // Right-hand buttons are placed first and the left-hand ones raised after them, so where the
    // two groups meet the left buttons are drawn on top.
    placeButtons (right, placement.right);
    placeButtons (left, placement.left);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &detailsToggle, &traceLabel, &traceBox, &realityModeLabel, &realityModeBox, &statusLabel, &subtitleLabel, &diagnosisLabel, &hostedBypassToggle })
        c->setBounds ({});

    dashboard->setBounds (frame.dashboard);

    if (parameterPanel != nullptr)
        parameterPanel->setBounds (frame.parameterPanel);

    if (libraryView != nullptr)
        libraryView->setBounds ({});
}

// Clears all four vectors first, so the compact second pass in resized never stacks on the first.
// Trace buttons go left in array order with minimum widths from traceTypeButtonSpecs, which needs
// an entry per button; the right group runs load A, A controls, Analyze, Generate, less any hidden
// one.
void BrivolanAudioProcessorEditor::layoutToolbar (std::vector<juce::Component*>& left, std::vector<int>& leftWidths, std::vector<juce::Component*>& right, std::vector<int>& rightWidths)
{
    const auto font = makeStyledFont (12.0f, "SemiBold");
    left.clear();
    leftWidths.clear();
    right.clear();
    rightWidths.clear();

    const auto& specs = traceTypeButtonSpecs();

    for (size_t i = 0; i < traceTypeButtons.size(); ++i)
        addToolbarEntry (font, left, leftWidths, traceTypeButtons[i], specs[i].minimumWidth);

    addToolbarEntry (font, right, rightWidths, loadAButton, loadAButtonMinimumWidth);
    addToolbarEntry (font, right, rightWidths, aControlsButton, aControlsButtonMinimumWidth);
    addToolbarEntry (font, right, rightWidths, analyzeButton, analyzeButtonMinimumWidth);
    addToolbarEntry (font, right, rightWidths, generateButton, generateButtonMinimumWidth);
}

void BrivolanAudioProcessorEditor::setTraceButtonCaptions (bool compact)
{
    const auto& specs = traceTypeButtonSpecs();

    for (size_t i = 0; i < traceTypeButtons.size(); ++i)
    {
        // compact picks each spec's compactCaption, otherwise its full name; text is set only when
        // it differs, so a relayout keeping the same captions leaves the buttons untouched.
        const juce::String caption (compact ? specs[i].compactCaption : specs[i].name);

        if (traceTypeButtons[i].getButtonText() != caption)
            traceTypeButtons[i].setButtonText (caption);
    }
}

//==============================================================================
void BrivolanAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();

    g.setGradientFill (juce::ColourGradient (backgroundBase, 0.0f, 0.0f, backgroundDeep, (float) bounds.getWidth(), (float) bounds.getHeight(), false));
    g.fillAll();

    const auto strip = toolbarStripFor (bounds);
    constexpr float corner = 14.0f;

    g.setColour (panelShadow.withAlpha (0.55f));
    g.fillRoundedRectangle (strip.translated (0.0f, 4.0f), corner);

    g.setGradientFill (juce::ColourGradient (panelFill.brighter (0.04f), strip.getX(), strip.getY(), panelFill.darker (0.1f), strip.getRight(), strip.getBottom(), false));
    g.fillRoundedRectangle (strip, corner);

    g.setColour (panelOutline.withAlpha (0.8f));
    g.drawRoundedRectangle (strip, corner, 1.0f);

    const auto drawSeparator = [&g, &strip] (int x, juce::Colour colour)
    {
        if (x - 6 <= 0)
            return;

        g.setColour (colour);
        g.drawLine ((float) (x - 6), strip.getY() + 8.0f, (float) (x - 6), strip.getBottom() - 8.0f, 1.0f);
    };

    // The first separator sits before loadAButton or, with it hidden, after trace button 6 or 5;
    // the second sits before analyzeButton, or after loadAButton when Analyze is hidden.
    const auto x1 = loadAButton.isVisible() ? loadAButton.getX()
                                            : (traceTypeButtons[reverbButton].isVisible() ? traceTypeButtons[reverbButton].getRight() : traceTypeButtons[saturationButton].getRight());
    drawSeparator (x1, accentCyan.withAlpha (0.36f));

    const auto x2 = analyzeButton.isVisible() ? analyzeButton.getX() : loadAButton.getRight();
    drawSeparator (x2, accentGreen.withAlpha (0.36f));
}

void BrivolanAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    paintNextStepGuide (g);

    // When the update-check state holds 2, a dot is drawn near the title's bottom-right: the 13 px
    // backing disc at dx − 2 and the 9 px dot at dx share a centre at dx + 4.5, 12 px in from the
    // title's right and 9 px up from its bottom.
    if (updateCheckState != nullptr && updateCheckState->value.load() == 2 && titleLabel.isVisible())
    {
        const auto title = titleLabel.getBounds().toFloat();
        const auto dx = title.getRight() - 16.5f, dy = title.getBottom() - 13.5f;

        g.setColour (backgroundBase.withAlpha (0.88f));
        g.fillEllipse (dx - 2.0f, dy - 2.0f, 13.0f, 13.0f);
        g.setColour (accentRed);
        g.fillEllipse (dx, dy, 9.0f, 9.0f);
    }
}

int BrivolanAudioProcessorEditor::getNextStep() const
{
    // Takes its own snapshot, so the step painted can differ from the one refreshNextStepGuide
    // last sized the guide for.
    TraceReportSnapshot snapshot;
    processor.publishing().copyOut (snapshot);
    return nextStepFor (snapshot);
}

int BrivolanAudioProcessorEditor::nextStepFor (const TraceReportSnapshot& snapshot) const
{
    return nextStepGuideStep (processor.targets().hasTarget(), snapshot.traceMode, traceActivityOf (snapshot), processor.workflow().traceTypeChosen, processor.workflow().controlsOpened);
}

void BrivolanAudioProcessorEditor::refreshNextStepGuide (const TraceReportSnapshot& snapshot)
{
    // The pulse is read from the high-resolution millisecond clock on each refresh and cached for
    // paintNextStepGuide, so the guide animates at the rate this is called.
    guidePulse = nextStepPulse (juce::Time::getMillisecondCounterHiRes());

    const auto step = nextStepFor (snapshot);
    const auto area = nextStepGuideArea (nextStepTarget (step).toFloat(), step, getLocalBounds().toFloat());
    // The repaint covers the union of the old and new guide areas, so a guide that moves or
    // vanishes is erased from its old place; with both empty nothing repaints.
    const auto dirty = guideArea.isEmpty() ? area : (area.isEmpty() ? guideArea : guideArea.getUnion (area));
    guideArea = area;

    if (! dirty.isEmpty())
        repaint (dirty);
}

juce::Rectangle<int> BrivolanAudioProcessorEditor::nextStepTarget (int step) const
{
    // Bounds of the visible controls the step points at; the trace-type step covers every visible
    // trace button, and an unknown step or hidden control yields an empty rectangle.
    juce::Rectangle<int> target;

    switch (step)
    {
        case nextStepLoadTarget:
            return unionWithVisible (target, loadAButton);
        case nextStepChooseTraceType:
            for (const auto& button : traceTypeButtons)
                target = unionWithVisible (target, button);
            return target;
        case nextStepOpenControls:
            return unionWithVisible (target, aControlsButton);
        case nextStepAnalyze:
            return unionWithVisible (target, analyzeButton);
        default:
            return target;
    }
}

void BrivolanAudioProcessorEditor::paintNextStepGuide (juce::Graphics& g)
{
    const auto step = getNextStep();
    const auto target = nextStepTarget (step);

    if (step == nextStepNone || target.getWidth() <= 0 || target.getHeight() <= 0)
        return;

    const auto pulse = guidePulse;
    const auto highlight = nextStepHighlight (target.toFloat(), step, pulse);
    const auto accent = nextStepAccent (step);
    constexpr float corner = 12.0f;

    // Alpha and stroke grow with the pulse: at a pulse of 0.5 the fill alpha is 0.1 + 0.06 = 0.16,
    // the outline alpha 0.46 + 0.21 = 0.67 and its width 1.2 + 0.6 = 1.8 px.
    g.setColour (accent.withAlpha (0.12f * pulse + 0.1f));
    g.fillRoundedRectangle (highlight, corner);
    g.setColour (accent.withAlpha (0.42f * pulse + 0.46f));
    g.drawRoundedRectangle (highlight, corner, 1.2f * pulse + 1.2f);

    // The load step gets only the highlight; every other step also gets a round badge showing its
    // number.
    if (step == nextStepLoadTarget)
        return;

    const auto badge = nextStepBadge (highlight, getLocalBounds().toFloat());
    g.setColour (panelFill.withAlpha (0.92f));
    g.fillEllipse (badge);
    g.setColour (accent.withAlpha (0.92f));
    g.drawEllipse (badge, 1.2f);
    g.setColour (textPrimary);
    g.setFont (makeStyledFont (10.5f, "Bold"));
    g.drawText (juce::String (step), badge.toNearestInt(), juce::Justification::centred, false);
}

void BrivolanAudioProcessorEditor::mouseUp (const juce::MouseEvent& event)
{
    // Only a mouse-up whose original component is titleLabel opens the release notes.
    if (event.originalComponent == &titleLabel)
        openReleaseNotes();
}

bool BrivolanAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    return focusKeeper.keyPressed (key);
}

void BrivolanAudioProcessorEditor::focusGained (FocusChangeType)
{
    focusKeeper.windowFocusChanged();
}

void BrivolanAudioProcessorEditor::focusOfChildComponentChanged (FocusChangeType)
{
    focusKeeper.windowFocusChanged();
}
