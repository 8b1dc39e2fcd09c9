// Building and tearing down the window, its layout and scaling, and the knobs'
// read-outs.
#include "VantelEditor.h"

#include "engine/EngineTiming.h"
#include "parameters/ParameterMappings.h"
#include "processor/ParameterLayout.h"

#include <cmath>

namespace
{
    const juce::String productId { "MoonfoldSpace" };

    /** Start values of the seven glints: x, y, size, phase, rate. */
    constexpr std::array<std::array<float, 5>, 7> glintStarts { {
        { 418.0f, 243.0f, 12.0f, 0.0f, 0.55f },
        { 551.0f, 259.0f, 8.0f, 1.7f, 1.2f },
        { 440.0f, 328.0f, 8.0f, 3.4f, 0.94f },
        { 515.0f, 339.0f, 12.0f, 5.1f, 0.68f },
        { 385.0f, 291.0f, 8.0f, 6.8f, 1.33f },
        { 578.0f, 317.0f, 8.0f, 8.5f, 1.07f },
        { 488.0f, 209.0f, 12.0f, 10.2f, 0.81f },
    } };
} // namespace

VantelEditor::Content::Content (VantelEditor& owner) : editor (&owner) {}

VantelEditor::VantelEditor (MFRVProcessor& processorToEdit)
    : VantelEditor (processorToEdit, EditorPlatform::getDefault())
{
}

VantelEditor::VantelEditor (MFRVProcessor& processorToEdit, EditorPlatform& platformToUse)
    : juce::AudioProcessorEditor (processorToEdit),
      processor (processorToEdit),
      platform (platformToUse)
{
    // Widgets keep the address of the font pair and read it when they paint, so
    // they may be built before the typefaces are loaded.
    // (The kit's pills, header keys, preset field, meters and Engage key go here.)

    // The content holds every control and is scaled as a whole (see resized).
    addAndMakeVisible (content);
    content.setBounds (0, 0, windowsize::designWidth, windowsize::designHeight);
    content.setOpaque (true);

    // (The seven knobs, the pills and their attachments, the header keys, the preset
    // field, the meters and the Engage key join the content here.)

    bypassParameter = processor.valueTreeState.getParameter (mfrv::ParameterIds::bypass);

    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);

    for (size_t i = 0; i < glints.size(); ++i)
    {
        const auto& start = glintStarts[i];
        glints[i] = { start[0], start[1], start[2], start[3], start[4], 0.0f };
    }

    cacheKnobBackdrops();
    setWantsKeyboardFocus (true);

    processor.midiLearn.onChange = [this] { onMidiLearnChanged(); };

    setOpaque (true);
    setResizable (true, false);
    setResizeLimits (720, 450, 1920, 1200);

    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio (1.6);

    addChildComponent (noticesOverlay);
    noticesOverlay.setWantsKeyboardFocus (true);
    noticesOverlay.setInterceptsMouseClicks (true, true);

    refreshHeader();

    settings = openSettingsFile (productId);

    const auto area = platform.userAreaFor ({});
    const auto scale = fitScaleToArea (readWindowScale (settings.get()), area);

    // resized stores nothing while the window is being built.
    setSize (juce::roundToInt (static_cast<float> (windowsize::designWidth) * scale),
             juce::roundToInt (static_cast<float> (windowsize::designHeight) * scale));

    suppressScaleSave = false;
    updateTimerRate();
}

VantelEditor::~VantelEditor()
{
    stopTimer();

    if (settings != nullptr)
        settings->saveIfNeeded();

    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);

    processor.midiLearn.onChange = nullptr;

    if (processor.midiLearn.getLearnState() != MidiLearnManager::LearnState::idle)
        processor.midiLearn.cancelLearn();

    // Alerts and menus still open are desktop windows drawn with our look-and-feel:
    // they go before it does.
    closeOpenAlerts();
    juce::PopupMenu::dismissAllActiveMenus();

    tooltipWindow.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void VantelEditor::closeOpenAlerts()
{
    for (auto& alert : openAlerts)
        alert.deleteAndZero();

    openAlerts.clear();
}

void VantelEditor::resized()
{
    const auto scale = static_cast<float> (getWidth()) / static_cast<float> (windowsize::designWidth);

    content.setTransform (juce::AffineTransform::scale (scale));
    content.setBounds (0, 0, windowsize::designWidth, windowsize::designHeight);
    noticesOverlay.setBounds (getLocalBounds());

    // (The look-and-feel's menu scale follows the window: clamp (scale, 0.75, 1.5).)

    if (! suppressScaleSave)
        storeWindowScale (settings.get(), scale);

    updateTimerRate();
}

//==============================================================================
juce::String VantelEditor::percentText (double value)
{
    return juce::String (juce::roundToInt (value * 100.0)) + " %";
}

juce::String VantelEditor::sizeDetailText (double value)
{
    return juce::String (juce::roundToInt (mfrv::sizeToMilliseconds (static_cast<float> (value)))) + " MS";
}

juce::String VantelEditor::toneText (double value)
{
    return mfrv::formatToneText (static_cast<float> (value)).toUpperCase();
}

juce::String VantelEditor::decayText (double value) const
{
    auto parameters = processor.getEngineParameters();
    parameters.decay = static_cast<float> (value);

    if (parameters.freeze || parameters.decay >= 0.9995f)
        return "INFINITE";

    const auto seconds = effectiveDecaySeconds (parameters);
    const auto number = seconds < 9.95 ? juce::String (seconds, 1) : juce::String (juce::roundToInt (seconds));
    return number + " S";
}

juce::String VantelEditor::decayDetailText (double value) const
{
    if (processor.getEngineParameters().freeze)
        return "HOLDING";

    return percentText (value);
}
