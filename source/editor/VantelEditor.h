// The plug-in's window: every control of the widget kit on one content component
// of 960 x 600 design units, scaled as a whole to the window; the header actions,
// the menus and dialogs, the meters and the animated backdrop.
#pragma once

#include "editor/EditorPlatform.h"
#include "editor/NoticesOverlay.h"
#include "editor/WindowSettings.h"
#include "processor/MFRVProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class VantelEditor : public juce::AudioProcessorEditor,
                     public juce::Timer,
                     public juce::AudioProcessorParameter::Listener
{
public:
    /** One twinkling point over the scene. */
    struct Glint
    {
        float x = 0.0f, y = 0.0f;   // centre, design units
        float size = 0.0f;          // design units
        float phase = 0.0f;         // radians, kept within one turn
        float rate = 0.0f;          // cycles per second at unit speed
        float level = 0.0f;         // current brightness, 0..1
    };

    /** The component that holds every control; always (0, 0, 960, 600), scaled by
        the window's transform. It paints the backdrop. */
    class Content : public juce::Component
    {
    public:
        explicit Content (VantelEditor& owner);
        void paint (juce::Graphics& g) override;

        VantelEditor* editor;
        // titleRunCache (the header title's text runs) joins with the kit's text runs.
    };

    using ChooserRequest = ::ChooserRequest;

    enum PresetMenuId
    {
        noSavedPresetsId = -1,
        firstFactoryPresetId = 1,
        firstUserPresetId = 10000,
        lastUserPresetId = 20000,
        resetToDefaultId = 20001,
        savePresetId = 20002,
        loadPresetId = 20003,
        openPresetsFolderId = 20004,
        checkForUpdatesId = 20005
    };

    enum SettingsMenuId
    {
        disabledLineId = -1,
        aboutId = 1,
        clearAllMappingsId = 2,
        windowSizeBaseId = 100   // + the size in percent
    };

    enum MidiLearnMenuId
    {
        learnId = 1,
        forgetId = 2,
        clearAllId = 3,
        cancelLearnId = 4
    };

    /** More files than this are left out of the preset menu, so their ids never
        reach the action ids. */
    static constexpr int maxListedPresetFiles = 10000;

    explicit VantelEditor (MFRVProcessor& processorToEdit);
    /** The same window on another platform layer (tests). */
    VantelEditor (MFRVProcessor& processorToEdit, EditorPlatform& platformToUse);
    ~VantelEditor() override;

    //==============================================================================
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void timerCallback() override;
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    //==============================================================================
    // Knob read-outs of a normalised value.
    static juce::String percentText (double value);
    static juce::String sizeDetailText (double value);
    static juce::String toneText (double value);
    juce::String decayText (double value) const;
    juce::String decayDetailText (double value) const;

    //==============================================================================
    // Behaviour: the timer, the refresh of the controls, the header and the keys.
    void updateTimerRate();
    void refreshControls();
    void refreshHeader();
    void handleHeaderKey (const juce::String& keyName);
    void stepPreset (int direction);
    juce::String currentPresetName() const;
    void onHeaderKeyClicked (const juce::String& keyName);
    void onPresetFieldClicked();
    void onEngageClicked();
    void onEngageRightClick();
    void onMidiLearnChanged();

    //==============================================================================
    // Menus, dialogs and alerts.
    void showPresetMenu (bool withActions, juce::Component& anchor);
    juce::PopupMenu buildPresetMenu (bool withActions);
    void handlePresetMenuResult (int id);
    void showSettingsMenu();
    juce::PopupMenu buildSettingsMenu();
    void handleSettingsMenuResult (int id);
    void showMidiLearnMenu (const juce::String& parameterId);
    juce::PopupMenu buildMidiLearnMenu (const juce::String& parameterId);
    void onMidiLearnMenuResult (int id, const juce::String& parameterId);
    juce::PopupMenu::Options popupOptions (juce::Component& anchor);
    void showAlert (const juce::String& title, const juce::String& message);
    void launchFileChooser (const ChooserRequest& request, std::function<void (const juce::File&)> onChosen);
    void showSavePresetDialog();
    void showLoadPresetDialog();
    bool loadPresetFromFile (const juce::File& file);

    //==============================================================================
    // Backdrop painting.
    void paintBackdropLayers (juce::Graphics& g, float scale);
    void renderGlowSprite (float scale);
    juce::Image renderLayer (juce::Rectangle<float> area, float scale,
                             const std::function<void (juce::Graphics&)>& painter);
    void onGlowLayerPaint (juce::Graphics& g, int layer);
    void onLayerPaint (juce::Graphics& g, int layer, float scale);
    void paintLogoLayer (juce::Graphics& g, float scale, float level);
    void cacheKnobBackdrops();

    //==============================================================================
    Content& getContent() noexcept                         { return content; }
    tessalynotices::Overlay& getNoticesOverlay() noexcept  { return noticesOverlay; }
    juce::PropertiesFile* getSettings() const noexcept     { return settings.get(); }
    const juce::Array<juce::File>& getUserPresetFiles() const noexcept  { return userPresetFiles; }
    const juce::String& getLearnTargetId() const noexcept  { return learnTargetId; }
    const std::array<Glint, 7>& getGlints() const noexcept { return glints; }
    int getTimerHz() const noexcept                         { return timerHz; }
    bool isAnimating() const noexcept                       { return animating; }
    float getGlowLevel() const noexcept                     { return glowLevel; }
    float getLogoGlowLevel() const noexcept                 { return logoGlowLevel; }

    /** The design-unit regions of the content that the animation repaints. */
    static juce::Rectangle<int> glintSquare()  { return { 358, 159, 244, 244 }; }
    static juce::Rectangle<int> logoBand()     { return { 288, 40, 384, 104 }; }

private:
    void onSaveChosen (const juce::File& chosen);
    void onLoadChosen (const juce::File& chosen);
    void writePreset (const juce::File& chosen, bool confirmedReplace);
    void onShowNotices();
    void closeOpenAlerts();

    // Members in declaration order; they are destroyed in reverse, so every
    // attachment goes before its control and the look-and-feel after every
    // component that uses it.
    MFRVProcessor& processor;
    EditorPlatform& platform;
    // fonts (vantel::FontPair) and lookAndFeel (vantel::LookAndFeel) join with the kit.
    // sceneImage and logoImage (ScaledImage) join with the embedded pictures.
    juce::Image wordmarkImage;
    std::unique_ptr<juce::Drawable> logoDrawable;
    std::unique_ptr<juce::PropertiesFile> settings;
    bool suppressScaleSave = true;
    Content content { *this };
    // sizeKnob, decayKnob, driftKnob, shimmerKnob, toneKnob, mixKnob, duckKnob
    // (vantel::KitKnob) join with the kit's knob.
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> sliderAttachments;
    // freezePill, syncPill (vantel::KitPill) join with the kit's pills.
    std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> buttonAttachments;
    // headerKeys (11 vantel::DarkKey), presetField, inputMeter, outputMeter and
    // engageKey join with the kit's header widgets.
    juce::TooltipWindow tooltipWindow { this, 700 };
    juce::RangedAudioParameter* bypassParameter = nullptr;
    std::atomic<bool> parametersDirty { true };
    juce::String learnTargetId;

    // Animation (the timer).
    float glowLevel = 0.0f, glowTarget = 0.0f, pendingAnimationSeconds = 0.0f;
    float outputEnvelope = 0.0f, logoGlowLevel = 0.0f;
    std::array<Glint, 7> glints {};
    int tickCount = 0;
    float quietSeconds = 0.0f;
    bool animating = false;
    int timerHz = 0;
    double lastTickMs = 0.0;

    // Backdrop sprites, made on demand at the pixel scale.
    juce::Image glowSprite, largeGlintSprite, smallGlintSprite, logoGlowSprite;
    float spriteScale = 0.0f;

    // Meter holds between two meter updates.
    std::array<float, 4> meterHold {};
    double meterElapsedSeconds = 0.0;

    // Backdrop layers: the glint square at 16 glow levels, the logo area at 8.
    std::array<juce::Image, 16> backdropLayers;
    std::array<juce::Image, 8> logoLayers;
    float layerCacheScale = 0.0f;

    tessalynotices::Overlay noticesOverlay;
    // "Check for updates…" is wired to the update checker with its own unit.

    // Dialog state.
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::Array<juce::File> userPresetFiles;
    std::vector<juce::Component::SafePointer<juce::Component>> openAlerts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantelEditor)
};
