// The plug-in's window: every control of the widget kit on one content component
// of 960 x 600 design units, scaled as a whole to the window; the header actions,
// the menus and dialogs, the meters and the animated backdrop.
#pragma once

#include "editor/ClickFocusKeeper.h"
#include "editor/EditorPlatform.h"
#include "editor/HostKeyForwarder.h"
#include "editor/NoticesOverlay.h"
#include "editor/ScaledImage.h"
#include "editor/WindowSettings.h"
#include "kit/DarkKey.h"
#include "kit/EngageKey.h"
#include "kit/KitFonts.h"
#include "kit/KitKnob.h"
#include "kit/KitPill.h"
#include "kit/LedMeter.h"
#include "kit/LookAndFeel.h"
#include "kit/PresetField.h"
#include "kit/TextRuns.h"
#include "processor/MFRVProcessor.h"
#include "update/UpdateChecker.h"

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
        the window's transform. It paints the backdrop.

        Only the knobs take the keyboard focus. A click on anything else (a switch,
        a key, the preset field, a meter, the background) gives it to the window
        itself, whose keyPressed has the shortcuts, so that no knob that was not
        chosen moves on the arrow keys. */
    class Content : public juce::Component
    {
    public:
        explicit Content (VantelEditor& owner);
        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& event) override;
        std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

        /** The header title's runs, and the width of the full title at a font size. */
        vantel::TextRunList titleRuns() const;
        float titleWidth (float fontSize) const;

        VantelEditor* editor;
        vantel::TextRunList titleRunCache;   // the header title, laid out on the first paint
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

    /** The window on the real platform, which it owns: the launches it starts
        end with it. */
    explicit VantelEditor (MFRVProcessor& processorToEdit);
    /** The same window on another platform layer (tests). */
    VantelEditor (MFRVProcessor& processorToEdit, EditorPlatform& platformToUse);
    ~VantelEditor() override;

    //==============================================================================
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;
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
    /** The manual's page: the path "/halvorn-manual" on the home page's site, whatever
        page of that site the home page itself is. */
    static juce::URL manualPage (const juce::String& homePage);
    /** Opens the manual's page; an alert says so when it did not open. */
    void openManual();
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
    /** The seven knobs: size, decay, drift, shimmer, tone, mix, duck. */
    std::vector<vantel::KitKnob*> getKnobs() const;
    /** The header key of that name ("Menu", "A", "Undo", ...), or null. */
    vantel::DarkKey* getHeaderKey (const juce::String& name);
    vantel::KitPill& getFreezePill() noexcept               { return freezePill; }
    vantel::KitPill& getSyncPill() noexcept                 { return syncPill; }
    vantel::PresetField& getPresetField() noexcept          { return presetField; }
    vantel::LedMeter& getInputMeter() noexcept              { return inputMeter; }
    vantel::LedMeter& getOutputMeter() noexcept             { return outputMeter; }
    vantel::EngageKey& getEngageKey() noexcept              { return engageKey; }
    vantel::LookAndFeel* getKitLookAndFeel() const noexcept { return lookAndFeel.get(); }
    const vantel::FontPair& getFonts() const noexcept       { return fonts; }

    Content& getContent() noexcept                         { return content; }
    tessalynotices::Overlay& getNoticesOverlay() noexcept  { return noticesOverlay; }
    tessaly::update::UpdateChecker& getUpdateChecker() noexcept  { return updateChecker; }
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
    // The logo band spans the logo area's full width and height below the header,
    // so every pixel the logo glow reaches is repainted when its level changes.
    static juce::Rectangle<int> logoBand()     { return { 276, 40, 408, 108 }; }

private:
    VantelEditor (MFRVProcessor& processorToEdit, std::unique_ptr<EditorPlatform> platformToOwn,
                  EditorPlatform* platformToUse);

    void onSaveChosen (const juce::File& chosen);
    void onLoadChosen (const juce::File& chosen);
    void writePreset (const juce::File& chosen, bool confirmedReplace);
    void keepTrackOf (juce::Component* alert);
    void closeOpenAlerts();
    int menuItemHeight() const;
    void loadTypefaces();
    void loadPictures();
    void addKnob (std::unique_ptr<vantel::KitKnob>& slot, const juce::String& parameterId, int sizeClass,
                  const juce::String& label, float diameter, juce::Point<int> centre, const juce::String& tooltip);
    void onKnobRightClick (const juce::String& parameterId);
    /** A key the window leaves unused goes on to the host; true when it went. */
    bool passKeyToHost (const juce::KeyPress& key);

    // Members in declaration order; they are destroyed in reverse, so every
    // attachment goes before its control and the look-and-feel after every
    // component that uses it.
    MFRVProcessor& processor;
    std::unique_ptr<EditorPlatform> ownPlatform; // the real one, when no other was given
    EditorPlatform& platform;
    vantel::FontPair fonts;   // every widget keeps its address and reads it when it paints
    std::unique_ptr<vantel::LookAndFeel> lookAndFeel;
    ScaledImage sceneImage;   // the scene behind the 960 x 504 units under the header
    ScaledImage logoImage;    // the product logo, 408 x 120 units
    juce::Image wordmarkImage;
    std::unique_ptr<juce::Drawable> logoDrawable;
    std::unique_ptr<juce::PropertiesFile> settings;
    bool suppressScaleSave = true;
    Content content { *this };
    vantelkit::OpenGesture openGesture;   // the one change gesture the knobs may hold open
    std::unique_ptr<vantel::KitKnob> sizeKnob, decayKnob, driftKnob, shimmerKnob, toneKnob, mixKnob, duckKnob;
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> sliderAttachments;
    vantel::KitPill freezePill { &fonts, "Freeze" };
    vantel::KitPill syncPill { &fonts, "Sync" };
    std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> buttonAttachments;
    std::array<vantel::DarkKey, 11> headerKeys { {
        { &fonts, "Menu", 1, {} },
        { &fonts, "Save", 2, {} },
        { &fonts, "Previous preset", 3, {} },
        { &fonts, "Next preset", 4, {} },
        { &fonts, "A", 0, "A" },
        { &fonts, "B", 0, "B" },
        { &fonts, "A>B", 0, "A>B" },
        { &fonts, "Undo", 5, {} },
        { &fonts, "Redo", 6, {} },
        { &fonts, "Settings", 7, {} },
        { &fonts, "Help", 8, {} },
    } };
    vantel::PresetField presetField { &fonts };
    vantel::LedMeter inputMeter { &fonts, "IN" };
    vantel::LedMeter outputMeter { &fonts, "OUT" };
    vantel::EngageKey engageKey { &fonts };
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

    // The backdrop's tests set the animation state and read the caches.
    friend struct BackdropTestAccess;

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
    tessaly::update::UpdateChecker updateChecker { HALVORN_PRODUCT_ID, JucePlugin_VersionString, *this };

    // Dialog state.
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::Array<juce::File> userPresetFiles;
    std::vector<juce::Component::SafePointer<juce::Component>> openAlerts;

    /** Hosts make the window's top component visible after adding it to the desktop,
        which tells the window nothing; this listens to every parent, so the timer
        starts and stops whenever the window comes on or goes off screen. */
    class ShowingWatcher : public juce::ComponentMovementWatcher
    {
    public:
        explicit ShowingWatcher (VantelEditor& owner) : juce::ComponentMovementWatcher (&owner), editor (owner) {}

        void componentVisibilityChanged (juce::Component& changed) override
        {
            juce::ComponentMovementWatcher::componentVisibilityChanged (changed);
            editor.updateTimerRate();
        }

        void componentVisibilityChanged() override {}
        void componentPeerChanged() override                { editor.updateTimerRate(); }
        void componentMovedOrResized (bool, bool) override  {}
        using juce::ComponentMovementWatcher::componentMovedOrResized;

    private:
        VantelEditor& editor;
    };

    ShowingWatcher showingWatcher { *this };

    // The keys and the focus where the window meets the system (see their headers).
    HostKeyForwarder hostKeys { *this };
    ClickFocusKeeper clickFocus { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantelEditor)
};
