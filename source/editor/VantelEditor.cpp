// Building and tearing down the window, its layout and scaling, and the knobs'
// read-outs.
#include "VantelEditor.h"

#include "editor/EditorResources.h"
#include "engine/EngineTiming.h"
#include "kit/Palette.h"
#include "parameters/ParameterMappings.h"
#include "processor/ParameterLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
    const juce::String productId { HALVORN_PRODUCT_ID };   // names the settings file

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

namespace
{
    /** Tabbing as JUCE does it; but where JUCE would give the focus that a clicked
        control refuses to the first knob, the window takes it. The window itself
        is no Tab stop, as it shows no focus: Tab leads from the last knob to the
        first and Shift+Tab from the first to the last. */
    class WindowFirstTraverser final : public juce::KeyboardFocusTraverser
    {
    public:
        explicit WindowFirstTraverser (juce::Component& windowToFocus) : window (windowToFocus) {}

        juce::Component* getDefaultComponent (juce::Component*) override   { return &window; }

        juce::Component* getPreviousComponent (juce::Component* current) override
        {
            // On null, JUCE wraps round to the last entry of getAllComponents, so Shift+Tab on the
            // first knob reaches the last one instead of stopping at the window.
            auto* previous = juce::KeyboardFocusTraverser::getPreviousComponent (current);
            return previous == &window ? nullptr : previous;
        }

        std::vector<juce::Component*> getAllComponents (juce::Component* parent) override
        {
            // JUCE takes the target of a wrap in either direction from this list, so the window
            // has to be missing here as well as in getPreviousComponent.
            auto all = juce::KeyboardFocusTraverser::getAllComponents (parent);
            all.erase (std::remove (all.begin(), all.end(), &window), all.end());
            return all;
        }

    private:
        juce::Component& window;
    };
} // namespace

std::unique_ptr<juce::ComponentTraverser> VantelEditor::Content::createKeyboardFocusTraverser()
{
    return std::make_unique<WindowFirstTraverser> (*editor);
}

void VantelEditor::Content::mouseDown (const juce::MouseEvent&)
{
    // The background: JUCE would keep the focus on a knob inside the clicked component.
    if (editor->isShowing())
        editor->grabKeyboardFocus();
}

VantelEditor::VantelEditor (MFRVProcessor& processorToEdit)
    : VantelEditor (processorToEdit, EditorPlatform::createDefault(), nullptr)
{
}

VantelEditor::VantelEditor (MFRVProcessor& processorToEdit, EditorPlatform& platformToUse)
    : VantelEditor (processorToEdit, nullptr, &platformToUse)
{
}

// Both public constructors end here, and exactly one of the two platform arguments is set. The
// reference is bound to the caller's platform or to the owned one, so ownPlatform must be
// initialised before platform. A platform passed by reference stays the caller's and has to
// outlive the window.
VantelEditor::VantelEditor (MFRVProcessor& processorToEdit, std::unique_ptr<EditorPlatform> platformToOwn,
                            EditorPlatform* platformToUse)
    : juce::AudioProcessorEditor (processorToEdit),
      processor (processorToEdit),
      ownPlatform (std::move (platformToOwn)),
      platform (platformToUse != nullptr ? *platformToUse : *ownPlatform)
{
    // The pills, header keys, preset field, meters and Engage key are members made
    // with the address of `fonts`, which is still empty: widgets read their fonts
    // when they paint, never when they are built.
    presetField.setName ("Preset");
    presetField.setTitle ("Preset");
    presetField.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    presetField.setWantsKeyboardFocus (false);

    engageKey.setName ("Engage");
    engageKey.setTitle ("Engage");
    engageKey.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    engageKey.setWantsKeyboardFocus (false);

    noticesOverlay.setWantsKeyboardFocus (true);
    noticesOverlay.setInterceptsMouseClicks (true, true);

    // The look-and-feel below is built from `fonts`, so the typefaces must be loaded before it.
    loadTypefaces();
    loadPictures();

    lookAndFeel = std::make_unique<vantel::LookAndFeel> (vantel::FontPair (fonts));
    setLookAndFeel (lookAndFeel.get());
    // A component inherits a look-and-feel only through its parents, so the tooltip window is also
    // given it directly. The destructor clears both before the object goes.
    tooltipWindow.setLookAndFeel (lookAndFeel.get());

    // The content holds every control and is scaled as a whole (see resized).
    addAndMakeVisible (content);
    // Bounds and centres of the controls below are in design units; the transform set in resized
    // turns them into window pixels.
    content.setBounds (0, 0, windowsize::designWidth, windowsize::designHeight);
    content.setOpaque (true);

    // The number after the parameter id is the size class: 0 goes with the 156-unit knobs, 1 with
    // the 68-unit ones and 2 with the 22-unit ones. These calls fill the knob pointers, so they
    // must come before the code below that dereferences them.
    addKnob (sizeKnob, mfrv::ParameterIds::size, 0, "Size", 156.0f, { 168, 300 },
             "SIZE\nHow far away the space is, and how slowly it blooms. 0 to 100 %.");
    addKnob (decayKnob, mfrv::ParameterIds::decay, 0, "Decay", 156.0f, { 792, 300 },
             "DECAY\nHow long the tail lasts: about 2 seconds to a minute. At 100 % it never ends: "
             "the space holds, as FREEZE does.");
    addKnob (driftKnob, mfrv::ParameterIds::drift, 1, "Drift", 68.0f, { 168, 478 },
             "DRIFT\nSlow movement in the tail. 0 is still. 0 to 100 %.");
    addKnob (shimmerKnob, mfrv::ParameterIds::shimmer, 1, "Shimmer", 68.0f, { 792, 478 },
             "SHIMMER\nBlends in a halo an octave above the sound. 0 to 100 %.");
    addKnob (toneKnob, mfrv::ParameterIds::tone, 1, "Tone", 68.0f, { 480, 478 },
             "TONE\nDarker or brighter space: the tail's high end. Open at 100 %.");
    addKnob (mixKnob, mfrv::ParameterIds::mix, 2, "Mix", 22.0f, { 133, 572 },
             "MIX\nThe space against your dry signal. 0 to 100 %.");
    addKnob (duckKnob, mfrv::ParameterIds::duck, 2, "Duck", 22.0f, { 294, 572 },
             "DUCK\nThe space steps back while you play or sing, and blooms in the gaps. 0 to 100 %.");

    // Most read-outs depend on the knob's value alone. The two for decay capture the window
    // because they also read the engine's parameters, where freeze overrides what the knob says.
    const auto percent = [] (double v) { return percentText (v); };
    sizeKnob->onValueText = percent;
    sizeKnob->onDetailText = [] (double v) { return sizeDetailText (v); };
    decayKnob->onValueText = [this] (double v) { return decayText (v); };
    decayKnob->onDetailText = [this] (double v) { return decayDetailText (v); };
    driftKnob->onValueText = percent;
    shimmerKnob->onValueText = percent;
    toneKnob->onValueText = [] (double v) { return toneText (v); };
    mixKnob->onValueText = percent;
    duckKnob->onValueText = percent;

    const std::array<std::pair<vantel::KitKnob*, std::array<const char*, 2>>, 5> endCaptions { {
        { sizeKnob.get(), { "NEAR", "FAR" } },
        { decayKnob.get(), { "SHORT", "INFINITE" } },
        { driftKnob.get(), { "STILL", "100 %" } },
        { shimmerKnob.get(), { "0 %", "+1 OCT" } },
        { toneKnob.get(), { "DARK", "OPEN" } },
    } };

    for (const auto& [knob, captions] : endCaptions)
    {
        knob->minCaption = captions[0];
        knob->maxCaption = captions[1];
    }

    // The switches.
    for (auto [pill, parameterId] : { std::pair<vantel::KitPill*, const char*> { &freezePill, mfrv::ParameterIds::freeze },
                                      std::pair<vantel::KitPill*, const char*> { &syncPill, mfrv::ParameterIds::sync } })
    {
        content.addAndMakeVisible (*pill);
        // getParameter returns null for an unknown id, so both ids must exist in the processor's
        // parameter layout. The attachment also sets the pill from the parameter as soon as it is
        // built; the null argument means that it uses no UndoManager.
        buttonAttachments.push_back (std::make_unique<juce::ButtonParameterAttachment> (
            *processor.valueTreeState.getParameter (parameterId), *pill, nullptr));
        pill->onRightClick = [this, id = juce::String (parameterId)] { showMidiLearnMenu (id); };
    }

    freezePill.setBounds (350, 559, 84, 26);
    syncPill.setBounds (442, 559, 72, 26);
    freezePill.setTooltip ("FREEZE\nThe space holds what it has, forever, and takes in nothing new.");
    syncPill.setTooltip ("SYNC\nThe space starts a sixteenth note after the sound, at the session's tempo. Off: at once.");

    // The header.
    for (auto& key : headerKeys)
    {
        content.addAndMakeVisible (key);
        // Clicks are told apart by the key's name, copied here, while bounds and tooltips below go
        // by position in headerKeys.
        key.onClick = [this, name = key.getName()] { onHeaderKeyClicked (name); };
    }

    // Entry i belongs to headerKeys[i], and the same holds for keyTooltips. Both loops run to
    // headerKeys.size(), so a key added there needs an entry at the same place in both arrays, or
    // the loops read past their ends.
    const std::array<juce::Rectangle<int>, 11> keyBounds { {
        { 232, 6, 28, 28 }, { 264, 6, 28, 28 }, { 502, 6, 28, 28 }, { 534, 6, 28, 28 },
        { 692, 6, 26, 28 }, { 722, 6, 26, 28 }, { 752, 6, 42, 28 },
        { 804, 6, 28, 28 }, { 836, 6, 28, 28 }, { 876, 6, 28, 28 }, { 908, 6, 28, 28 },
    } };

    for (size_t i = 0; i < headerKeys.size(); ++i)
        headerKeys[i].setBounds (keyBounds[i]);

    presetField.setBounds (296, 6, 200, 28);

    content.addAndMakeVisible (presetField);
    presetField.onClick = [this] { onPresetFieldClicked(); };

    const std::array<const char*, 11> keyTooltips { {
        "MENU\nPresets, reset to default, save and load preset files, check for updates.",
        "SAVE\nSave these settings as a preset file.",
        "PREVIOUS PRESET",
        "NEXT PRESET",
        "A\nEdit settings A.",
        "B\nEdit settings B.",
        "A>B\nOn A: copy A to B. On B: copy A over these settings.",
        "UNDO\nCtrl+Z",
        "REDO\nCtrl+Shift+Z or Ctrl+Y",
        "SETTINGS\nWindow size, MIDI, notices, about.",
        "HELP\nOpens the manual.",
    } };

    for (size_t i = 0; i < headerKeys.size(); ++i)
        headerKeys[i].setTooltip (keyTooltips[i]);

    presetField.setTooltip ("PRESET\nThe preset these settings came from. Click for the list.");

    // The footer.
    content.addAndMakeVisible (inputMeter);
    inputMeter.setBounds (24, 546, 80, 52);
    content.addAndMakeVisible (outputMeter);
    outputMeter.setBounds (164, 546, 80, 52);

    content.addAndMakeVisible (engageKey);
    engageKey.setBounds (816, 552, 120, 40);
    engageKey.onClick = [this] { onEngageClicked(); };
    engageKey.onRightClick = [this] { onEngageRightClick(); };
    engageKey.setTooltip ("ENGAGE\nThe effect on or off (the host's bypass).");

    bypassParameter = processor.valueTreeState.getParameter (mfrv::ParameterIds::bypass);

    // The listeners cover the processor's whole parameter list, and the destructor removes them
    // from the same list. JUCE may call a parameter listener on the audio thread, so the callbacks
    // must not assume the message thread.
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);

    // The table holds five values for each glint; the sixth starts at 0. The table must have at
    // least as many rows as there are glints.
    for (size_t i = 0; i < glints.size(); ++i)
    {
        const auto& start = glintStarts[i];
        glints[i] = { start[0], start[1], start[2], start[3], start[4], 0.0f };
    }

    cacheKnobBackdrops();
    setWantsKeyboardFocus (true);

    // The callback captures this window but lives in the processor, which remains when the window
    // closes; the destructor therefore clears it.
    processor.midiLearn.onChange = [this] { onMidiLearnChanged(); };

    setOpaque (true);
    setResizable (true, false);
    // Both limits already have the fixed ratio, as 720 / 1.6 = 450 and 1920 / 1.6 = 1200, so the
    // size limits and the ratio set below agree at either end.
    setResizeLimits (720, 450, 1920, 1200);

    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio (1.6);

    const auto& colours = vantel::palette();
    // The order is that of Overlay::Colours: card, text, button, text box. The overlay hands the
    // last three to its children when it builds them, so a change made while they exist does not
    // reach them until they are built again.
    noticesOverlay.colours = { colours.panel, colours.text, colours.text, colours.surface };
    noticesOverlay.repaint();
    // Added after the content so that it lies in front of it, and left hidden until it is shown.
    addChildComponent (noticesOverlay);

    refreshHeader();

    settings = openSettingsFile (productId);

    // The window has no place on a screen yet, so the platform is asked with an empty area. The
    // stored scale is then fitted to the area it answers with.
    const auto area = platform.userAreaFor ({});
    const auto scale = fitScaleToArea (readWindowScale (settings.get()), area);

    // resized stores nothing while the window is being built.
    setSize (juce::roundToInt (static_cast<float> (windowsize::designWidth) * scale),
             juce::roundToInt (static_cast<float> (windowsize::designHeight) * scale));

    // From here on a resize is stored. Because the first one was not, a scale reduced to fit a
    // smaller display does not overwrite the one in the settings file.
    suppressScaleSave = false;
    updateTimerRate();
}

void VantelEditor::loadTypefaces()
{
    // A typeface that is not embedded stays null; the kit then uses the default font.
    const auto load = [] (const char* fileName) -> juce::Typeface::Ptr
    {
        int numBytes = 0;

        if (const auto* data = EditorResources::findFile (fileName, numBytes); data != nullptr && numBytes > 0)
            return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (numBytes));

        return nullptr;
    };

    fonts.regular = load ("DMSans-Regular.ttf");
    fonts.bold = load ("DMSans-Bold.ttf");
}

// A missing file leaves its picture null rather than failing. The scene and the logo can still be
// drawn when just one of their two resolutions loads, as ScaledImage rescales the one it has.
void VantelEditor::loadPictures()
{
    sceneImage.set (loadImageResource ("scene@1x.jpg"), loadImageResource ("scene@2x.jpg"));
    logoImage.set (loadImageResource ("logo@1x.png"), loadImageResource ("logo@2x.png"));
    wordmarkImage = loadImageResource ("tessaly-wordmark-white.png");

    int numBytes = 0;

    if (const auto* svg = EditorResources::findFile ("logo.svg", numBytes); svg != nullptr && numBytes > 0)
        logoDrawable = juce::Drawable::createFromImageData (svg, static_cast<size_t> (numBytes));
}

// Builds a knob into the given slot, ties it to its parameter and puts it into the scaled content.
// The id must name an existing parameter, as the result of getParameter is dereferenced at once.
// The slot keeps ownership, while the attachment refers to the knob and has to go before it.
void VantelEditor::addKnob (std::unique_ptr<vantel::KitKnob>& slot, const juce::String& parameterId, int sizeClass,
                            const juce::String& label, float diameter, juce::Point<int> centre,
                            const juce::String& tooltip)
{
    slot = std::make_unique<vantel::KitKnob> (&fonts, sizeClass, label.toUpperCase(), vantel::palette().accent,
                                              label, sizeClass, diameter, &fonts);
    auto& knob = *slot;
    knob.setName (label);
    knob.setTitle (label);
    knob.placeAt (centre.toFloat());
    knob.setTooltip (tooltip);
    knob.undoHistory = &processor.undoHistory;
    // The knobs share this one gesture object, which lets the destructor end an open gesture
    // without knowing which knob began it.
    knob.setOpenGesture (&openGesture);

    auto& parameter = *processor.valueTreeState.getParameter (parameterId);
    sliderAttachments.push_back (std::make_unique<juce::SliderParameterAttachment> (parameter, knob, nullptr));
    // getDefaultValue is normalised to 0 to 1, but the slider works in the parameter's own range,
    // hence the conversion.
    knob.setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()));
    // Both callbacks outlive this call, so they hold copies of the id instead of the reference
    // passed in.
    knob.onRightClick = [this, parameterId] { onKnobRightClick (parameterId); };
    knob.canReadText = [parameterId] (const juce::String& text) { return mfrv::isReadableText (parameterId, text); };

    content.addAndMakeVisible (knob);
}

void VantelEditor::onKnobRightClick (const juce::String& parameterId)
{
    showMidiLearnMenu (parameterId);
}

// The order is that of the addKnob calls in the constructor. The pointers stay owned by the window
// and must not be kept beyond it.
std::vector<vantel::KitKnob*> VantelEditor::getKnobs() const
{
    return { sizeKnob.get(), decayKnob.get(), driftKnob.get(), shimmerKnob.get(),
             toneKnob.get(), mixKnob.get(), duckKnob.get() };
}

// The name must match exactly, including case; an unknown one gives null. The pointer leads into
// headerKeys and is valid as long as the window.
vantel::DarkKey* VantelEditor::getHeaderKey (const juce::String& name)
{
    for (auto& key : headerKeys)
        if (key.getName() == name)
            return &key;

    return nullptr;
}

VantelEditor::~VantelEditor()
{
    // Stopped first, so that no timer callback runs while the window is being taken apart.
    stopTimer();

    // A drag that the closing window cuts short, or a run of arrow-key presses,
    // holds its parameter's gesture open; it must end while the attachments that
    // pass it on still exist. The wheel's and the value field's gestures end
    // within their own calls.
    openGesture.end();

    if (settings != nullptr)
        settings->saveIfNeeded();

    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);

    // Cleared before the learn is cancelled, so that a change reported by cancelLearn no longer
    // reaches this window.
    processor.midiLearn.onChange = nullptr;

    // The learn state belongs to the processor, so a learn still waiting would otherwise go on
    // after the window has closed.
    if (processor.midiLearn.getLearnState() != MidiLearnManager::LearnState::idle)
        processor.midiLearn.cancelLearn();

    // Alerts and menus still open are drawn with our look-and-feel, and an alert is a
    // desktop window of its own that would outlive the window: both go before it does.
    closeOpenAlerts();
    juce::PopupMenu::dismissAllActiveMenus();

    // JUCE requires that no component still uses a look-and-feel when it is destroyed, and
    // lookAndFeel goes with the members after this body.
    tooltipWindow.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void VantelEditor::closeOpenAlerts()
{
    // An alert that was dismissed has deleted itself, which leaves its safe pointer null; deleting
    // through it then does nothing.
    for (auto& alert : openAlerts)
        alert.deleteAndZero();

    openAlerts.clear();
}

void VantelEditor::resized()
{
    // The width alone gives the scale, since the fixed aspect ratio ties the height to it. At
    // twice the design width the content scales by 2, while the menus stop at 1.5.
    const auto scale = static_cast<float> (getWidth()) / static_cast<float> (windowsize::designWidth);

    content.setTransform (juce::AffineTransform::scale (scale));
    content.setBounds (0, 0, windowsize::designWidth, windowsize::designHeight);
    // The overlay lies outside the scaled content, so it is laid out in the window's own units and
    // its card and text do not grow with the scale.
    noticesOverlay.setBounds (getLocalBounds());

    // A resize can arrive before the constructor has made the look-and-feel.
    if (lookAndFeel != nullptr)
        lookAndFeel->menuScale = juce::jlimit (0.75f, 1.5f, scale);

    if (! suppressScaleSave)
        storeWindowScale (settings.get(), scale);

    updateTimerRate();
}

//==============================================================================
juce::String VantelEditor::percentText (double value)
{
    // The value runs from 0 to 1, so 0.256 reads "26 %".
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
    // Starts from the engine's current parameters and replaces only the decay, so the text follows
    // the value passed in while the other settings still count towards the length.
    auto parameters = processor.getEngineParameters();
    parameters.decay = static_cast<float> (value);

    // Freeze reads as infinite whatever the knob says. Without it, 0.9995 and above does so, which
    // leaves a small margin below the full value of 1 for rounding in the float.
    if (parameters.freeze || parameters.decay >= 0.9995f)
        return "INFINITE";

    const auto seconds = effectiveDecaySeconds (parameters);
    // The limit is 9.95 rather than 10 because one decimal would round such a value up to "10.0".
    // So 9.94 reads "9.9 S", 9.96 reads "10 S" and 12.4 reads "12 S".
    const auto number = seconds < 9.95 ? juce::String (seconds, 1) : juce::String (juce::roundToInt (seconds));
    return number + " S";
}

juce::String VantelEditor::decayDetailText (double value) const
{
    // Goes with decayText: under freeze the two read "INFINITE" and "HOLDING", while a full decay
    // without freeze reads "INFINITE" and "100 %".
    if (processor.getEngineParameters().freeze)
        return "HOLDING";

    return percentText (value);
}
