// What the window does while it is open: one timer for the meters, the backdrop's
// animation and the refresh of the controls; the header keys, the keyboard
// shortcuts and the window's side of MIDI learn.
#include "VantelEditor.h"

#include "processor/FactoryPresets.h"
#include "processor/ParameterLayout.h"
#include "update/BuildPlatform.h"
#include "update/BuildSettings.h"

#include <cmath>

namespace
{
    // A peak has to be strictly above this to count as signal, on the input or the output side.
    constexpr float signalThreshold = 0.000316f;   // about -70 dB

    // A gain of 0.1 gives -20 dB. Zero and negative gains return the floor without reaching log10,
    // which would give minus infinity or not-a-number and spoil the levels worked out from it.
    float decibelsFloored (float gain)
    {
        return gain > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (gain)) : -100.0f;
    }

    // Rounds a level to one of steps + 1 brightness layers: 0.4 with 7 steps is 2.8, so layer 3.
    // Callers compare the layer before and after a change and repaint only when it differs.
    int layerIndex (float level, int steps)
    {
        return juce::jlimit (0, steps, juce::roundToInt (static_cast<float> (steps) * level));
    }
} // namespace

// JUCE may call this on the audio thread, so no component is touched here. The flag is picked up
// by refreshControls on the next tick, and any number of changes between two ticks costs one
// repaint of the knobs.
void VantelEditor::parameterValueChanged (int, float)
{
    parametersDirty.exchange (true);
}

void VantelEditor::parameterGestureChanged (int, bool) {}

void VantelEditor::visibilityChanged()
{
    updateTimerRate();
}

void VantelEditor::parentHierarchyChanged()
{
    updateTimerRate();
}

// Derives the timer's rate from three things: whether the window shows, whether it animates and
// how large it is drawn. It has to run again whenever one of the first two changes, which is why
// visibility, hierarchy and timerCallback all lead here.
void VantelEditor::updateTimerRate()
{
    if (! platform.isShowing (*this))
    {
        stopTimer();
        timerHz = 0;
        return;
    }

    const auto displayScale = platform.displayScaleFor (getScreenBounds());
    // Physical size relative to the design: a window at its design width on a display with scale 2
    // gives 2.0, which is above 1.5 and so animates at 15 Hz instead of 30, as each repaint covers
    // more pixels.
    const auto drawnScale = static_cast<double> (getWidth()) / windowsize::designWidth * displayScale;
    const auto rate = ! animating ? 4 : (drawnScale > 1.5 ? 15 : 30);

    // Starting a running timer again would reset its countdown and delay the next tick, so an
    // unchanged rate leaves it alone.
    if (rate == timerHz && isTimerRunning())
        return;

    timerHz = rate;
    startTimerHz (rate);
}

void VantelEditor::timerCallback()
{
    // 1. The step since the last tick, at most a quarter of a second.
    const auto now = platform.millisecondCounter();
    // With no earlier tick the step is taken as 1/30 s. The upper limit matters after the timer
    // has been stopped: ten hidden seconds count as 0.25 s, so envelopes and phases go on from
    // where they were instead of jumping.
    const auto dt = lastTickMs > 0.0 ? static_cast<float> (juce::jlimit (0.0, 0.25, (now - lastTickMs) / 1000.0))
                                     : 1.0f / 30.0f;
    ++tickCount;
    lastTickMs = now;

    // 2. Every peak reaches exactly one tick.
    auto& meters = processor.engine.meters;
    // Reading and clearing in one atomic step matters: with a separate load and store, a peak
    // written between the two would be lost.
    const float inL = meters.inputPeak[0].exchange (0.0f);
    const float inR = meters.inputPeak[1].exchange (0.0f);
    const float outL = meters.outputPeak[0].exchange (0.0f);
    const float outR = meters.outputPeak[1].exchange (0.0f);
    const float wet = meters.wetRms.exchange (0.0f);

    // 3. Output envelope: instant rise, 0.3 s fall.
    const auto outputPeak = juce::jmax (outL, outR);
    // The factor depends on dt, so the fall is the same at any timer rate: two ticks of 0.15 s
    // leave the same 37 % as one of 0.3 s.
    outputEnvelope = outputPeak > outputEnvelope ? outputPeak : outputEnvelope * std::exp (-dt / 0.3f);

    // 4. The glow follows the wet level from -50 dB (dark) to -14 dB (full).
    glowTarget = juce::jmax (glowTarget, juce::jlimit (0.0f, 1.0f, (decibelsFloored (wet) + 50.0f) / 36.0f));

    // 5, 6. Time since the last animation step; quiet time.
    pendingAnimationSeconds += dt;
    // Either side is enough, so a tail that still sounds after the input has stopped keeps the
    // window awake.
    const auto signal = outputPeak > signalThreshold || juce::jmax (inL, inR) > signalThreshold;
    quietSeconds = signal ? 0.0f : quietSeconds + dt;

    // 7, 8. The window animates while anything moves or is still lit.
    auto dark = glowLevel < 0.003f && logoGlowLevel < 0.003f;

    for (const auto& glint : glints)
        dark = dark && glint.level < 0.01f;

    // The lit levels tested here are those of the last animation step, since this tick's step
    // comes further down. Quiet alone is not enough: the window slows to 4 Hz only after a full
    // second without signal and once everything has faded.
    const auto nowAnimating = signal || learnTargetId.isNotEmpty() || quietSeconds < 1.0f || ! dark;

    if (nowAnimating != animating)
    {
        animating = nowAnimating;
        updateTimerRate();
    }

    // 9. Meter holds.
    meterHold[0] = juce::jmax (meterHold[0], inL);
    meterHold[1] = juce::jmax (meterHold[1], inR);
    meterHold[2] = juce::jmax (meterHold[2], outL);
    meterHold[3] = juce::jmax (meterHold[3], outR);
    meterElapsedSeconds += dt;

    // 10. While animating, meters and animation take turns; idle, both run.
    if (tickCount % 2 == 0 || ! animating)
    {
        // The meters receive the time that has really passed since their last update, not the
        // length of one tick. Both holds are then cleared to start the next interval.
        inputMeter.setLevels (meterHold[0], meterHold[1], meterElapsedSeconds);
        outputMeter.setLevels (meterHold[2], meterHold[3], meterElapsedSeconds);
        meterHold = {};
        meterElapsedSeconds = 0.0;
    }

    // The counterpart of the condition above: while animating this runs on odd ticks, so a 30 Hz
    // timer gives meters and animation 15 updates a second each.
    if (! (animating && tickCount % 2 == 0))
    {
        // 11. Animation step.
        auto g = glowTarget;
        const auto f = glowLevel;

        // A rise is taken at once and only a fall is smoothed. From 0.8 towards 0.2 with 0.3 s
        // pending, the level moves 63 % of the way, to about 0.42.
        if (g <= f)
            g = f + (1.0f - std::exp (-pendingAnimationSeconds / 0.3f)) * (g - f);

        // An exponential fall only approaches its target, so the last remainder is cut to exactly
        // zero.
        if (g < 0.004f)
            g = 0.0f;

        // Between animation steps the ticks gather the highest target, with -32 dB counting as
        // 0.5. Clearing it here starts the next gathering; otherwise the glow could never fall.
        glowTarget = 0.0f;

        // The glow is drawn in 16 layers: from 0.40 to 0.42 both round to layer 6 and nothing is
        // repainted, while 0.44 reaches layer 7.
        auto repaintNeeded = layerIndex (f, 15) != layerIndex (g, 15);
        glowLevel = g;

        const auto engineParameters = processor.getEngineParameters();
        // Glints reach full brightness at two thirds of the glow. The speed below runs from 0.4
        // without drift to 3.0 at full drift.
        const auto brightness = juce::jlimit (0.0f, 1.0f, 1.5f * g);
        const auto speed = juce::jlimit (0.0f, 1.0f, engineParameters.drift) * 2.6f + 0.4f;

        for (auto& glint : glints)
        {
            float newLevel = 0.0f;

            if (engineParameters.freeze)
            {
                // Frozen glints share one steady level. Their phases are left untouched, so each
                // goes on from its own place afterwards.
                newLevel = 0.6f * brightness;
            }
            else
            {
                glint.phase += glint.rate * pendingAnimationSeconds * speed * juce::MathConstants<float>::twoPi;
                // Kept within one turn, so the step never drowns in the float's precision.
                glint.phase = std::fmod (glint.phase, juce::MathConstants<float>::twoPi);

                // std::fmod keeps the sign of its first argument, so a negative phase is moved up
                // by one turn.
                if (glint.phase < 0.0f)
                    glint.phase += juce::MathConstants<float>::twoPi;

                const auto s = std::sin (glint.phase);
                // The tenth power turns the positive half of the sine into a short flash: 0.9
                // gives 0.35 and 0.5 only 0.001. The negative half stays dark.
                newLevel = s > 0.0f ? std::pow (s, 10.0f) * brightness : 0.0f;
            }

            // Small changes wait until they add up to more than 0.02. The drop to zero is let
            // through at any size: a glint left at 0.015 would keep the window from counting as
            // dark, and so from going idle.
            if (std::abs (newLevel - glint.level) > 0.02f || (newLevel == 0.0f && glint.level != 0.0f))
            {
                glint.level = newLevel;
                repaintNeeded = true;
            }
        }

        pendingAnimationSeconds = 0.0f;

        if (repaintNeeded)
            content.repaint (glintSquare());

        // Maps -60 dB to dark and -6 dB to full, so -33 dB gives 0.5.
        const auto q = juce::jlimit (0.0f, 1.0f, (decibelsFloored (outputEnvelope) + 60.0f) / 54.0f);

        if (std::abs (q - logoGlowLevel) > 0.02f || (q == 0.0f && logoGlowLevel != 0.0f))
        {
            // Must come before the assignment below, since it compares the new level with the one
            // last drawn.
            if (layerIndex (q, 7) != layerIndex (logoGlowLevel, 7))
                content.repaint (logoBand());

            logoGlowLevel = q;
        }
    }

    refreshControls();
}

void VantelEditor::refreshControls()
{
    const auto knobs = getKnobs();

    // The flag is cleared before the repaints, so a change that arrives during them sets it again
    // and is drawn on the next tick.
    if (parametersDirty.exchange (false))
        for (auto* knob : knobs)
            knob->repaint();

    refreshHeader();

    // The knob of the learn target is highlighted until the manager has assigned it.
    static constexpr std::array<const char*, 7> knobParameterIds {
        mfrv::ParameterIds::size, mfrv::ParameterIds::decay, mfrv::ParameterIds::drift, mfrv::ParameterIds::shimmer,
        mfrv::ParameterIds::tone, mfrv::ParameterIds::mix, mfrv::ParameterIds::duck
    };

    const auto assigned = processor.midiLearn.getLearnState() == MidiLearnManager::LearnState::assigned;

    // Knobs and ids are paired by position. The order of getKnobs must match the table, which also
    // has to grow with it, or the wrong knob lights up.
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto highlighted = learnTargetId.isNotEmpty() && learnTargetId == knobParameterIds[i] && ! assigned;

        if (knobs[i]->learning != highlighted)
        {
            knobs[i]->learning = highlighted;
            knobs[i]->repaint();
        }
    }
}

// Compares the processor's state with what the header shows and repaints only what differs. This
// makes it cheap enough for every tick and for a direct call after each action.
void VantelEditor::refreshHeader()
{
    auto* keyA = getHeaderKey ("A");
    auto* keyB = getHeaderKey ("B");
    const auto onB = processor.activeCompareSlot.load() == 1;

    if (keyA->lit == onB || keyB->lit != onB)
    {
        keyA->lit = ! onB;
        keyB->lit = onB;
        keyA->repaint();
        keyB->repaint();
    }

    auto& history = processor.undoHistory;
    getHeaderKey ("Undo")->setEnabled (history.findUndoTarget() >= 0);
    getHeaderKey ("Redo")->setEnabled (history.canRedo());

    const auto kind = processor.getUserPresetName().isNotEmpty() ? juce::String ("USER") : juce::String ("FACTORY");
    const auto name = currentPresetName();

    if (presetField.kind != kind || presetField.name != name)
    {
        presetField.kind = kind;
        presetField.name = name;
        presetField.repaint();
    }

    // A missing bypass parameter counts as engaged.
    const auto engaged = bypassParameter == nullptr || bypassParameter->getValue() < 0.5f;

    if (engageKey.engaged != engaged)
    {
        engageKey.engaged = engaged;
        engageKey.repaint();
    }
}

juce::URL VantelEditor::manualPage (const juce::String& homePage)
{
    // Only the scheme and the host of the home page count: it may name a page of
    // its own, with a path, a query or a fragment.
    const auto scheme = homePage.upToFirstOccurrenceOf ("://", true, false);
    // Cutting at the first slash, question mark or hash keeps a port number with the host. An
    // address without a scheme leaves this empty and is carried whole by the scheme part instead.
    const auto host = homePage.fromFirstOccurrenceOf ("://", false, false).initialSectionNotContaining ("/?#");
    return juce::URL (scheme + host + "/halvorn-manual");
}

void VantelEditor::openManual()
{
    const auto page = manualPage (tessaly::update::homePageUrl());

    // The answer may come after the window has closed, hence the safe pointer. The page is copied
    // into the callback because the message needs it then.
    platform.openWebPage (page, [safeThis = juce::Component::SafePointer<VantelEditor> (this), page] (bool opened)
    {
        if (! opened && safeThis != nullptr)
            safeThis->showAlert ("The manual didn't open",
                                 tessaly::update::buildOsName() + " would not open the manual's page. Its address is "
                                     + page.toString (true) + " -- you can paste it into your browser.");
    });
}

juce::String VantelEditor::currentPresetName() const
{
    const auto userName = processor.getUserPresetName();

    if (userName.isNotEmpty())
        return userName;

    return processor.getProgramName (processor.getCurrentProgram());
}

// Returns true for the keys the window uses itself; the others go through passKeyToHost, whose
// answer tells JUCE whether the key is dealt with.
bool VantelEditor::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();

    if (code == juce::KeyPress::escapeKey)
    {
        if (learnTargetId.isEmpty())
            return passKeyToHost (key);

        // Cleared before the cancel, so a controller captured from here on finds no target and
        // onMidiLearnChanged drops it.
        learnTargetId.clear();

        if (processor.midiLearn.getLearnState() != MidiLearnManager::LearnState::idle)
            processor.midiLearn.cancelLearn();

        return true;
    }

    // The command modifier is Cmd on macOS and Ctrl elsewhere.
    if (! mods.isCommandDown())
        return passKeyToHost (key);

    const auto isUndoOrRedo = code == 'Z' || code == 'z' || code == 'Y' || code == 'y';

    if (isUndoOrRedo)
    {
        // Undo and redo set values with gestures of their own: never while a mouse
        // button holds a knob's gesture, and after any run of keys has ended.
        if (openGesture.isHeldByMouse())
            return true;

        openGesture.end();
    }

    if (code == 'Z' || code == 'z')
    {
        if (mods.isShiftDown())
            processor.undoHistory.redo();
        else
            processor.undoHistory.undo();

        // Shows the new state at once; an idle window would otherwise take up to a quarter of a
        // second to notice.
        refreshHeader();
        return true;
    }

    if (code == 'Y' || code == 'y')
    {
        processor.undoHistory.redo();
        refreshHeader();
        return true;
    }

    return passKeyToHost (key);
}

bool VantelEditor::passKeyToHost (const juce::KeyPress& key)
{
    // Tab moves the focus from knob to knob: the window's own use of it.
    if (key.isKeyCode (juce::KeyPress::tabKey))
        return false;

    return hostKeys.passOnKeyBeingHandled();
}

// Returning false lets the key event travel on; only the remembered click is dropped.
bool VantelEditor::keyStateChanged (bool)
{
    clickFocus.forgetClick();
    return false;
}

void VantelEditor::focusOfChildComponentChanged (FocusChangeType)
{
    clickFocus.windowFocusChanged();
}

// An unknown name does nothing but refresh. The refresh below does not wait for menus or dialogs,
// whose results refresh the header again from their own handlers.
void VantelEditor::handleHeaderKey (const juce::String& keyName)
{
    if (keyName == "Menu")
    {
        showPresetMenu (true, *getHeaderKey ("Menu"));
    }
    else if (keyName == "Save")            showSavePresetDialog();
    else if (keyName == "Previous preset") stepPreset (-1);
    else if (keyName == "Next preset")     stepPreset (1);
    else if (keyName == "A")               processor.selectCompareSlot (0);
    else if (keyName == "B")               processor.selectCompareSlot (1);
    else if (keyName == "A>B")             processor.copyAToB();
    else if (keyName == "Undo")            processor.undoHistory.undo();
    else if (keyName == "Redo")            processor.undoHistory.redo();
    else if (keyName == "Settings")        showSettingsMenu();
    else if (keyName == "Help")            openManual();

    refreshHeader();
}

void VantelEditor::onHeaderKeyClicked (const juce::String& keyName)
{
    handleHeaderKey (keyName);
}

// Steps through the factory presets in getFactoryPresetOrder, which holds program numbers, and
// wraps at both ends.
void VantelEditor::stepPreset (int direction)
{
    const auto& order = mfrv::getFactoryPresetOrder();
    const auto n = static_cast<int> (order.size());

    // An empty list would make front() undefined and divide by zero below.
    if (n == 0)
        return;

    int target = 0;

    if (processor.getUserPresetName().isNotEmpty())
    {
        // A user preset has no place in the order, so forward enters at the first factory preset
        // and back at the last.
        target = direction > 0 ? order.front() : order.back();
    }
    else
    {
        const auto current = processor.getCurrentProgram();
        const auto found = std::find (order.begin(), order.end(), current);
        const auto i = found == order.end() ? 0 : static_cast<int> (std::distance (order.begin(), found));
        // The remainder of a negative number is negative in C++, so n is added before the second
        // one: from position 0 back with 12 presets, -1 becomes 11.
        target = order[static_cast<size_t> (((i + direction) % n + n) % n)];
    }

    processor.setCurrentProgram (target);
    refreshHeader();
}

void VantelEditor::onPresetFieldClicked()
{
    showPresetMenu (false, presetField);
}

void VantelEditor::onEngageClicked()
{
    if (bypassParameter == nullptr)
        return;

    // The gesture brackets the change, so that a host recording automation sees one complete edit.
    bypassParameter->beginChangeGesture();
    bypassParameter->setValueNotifyingHost (bypassParameter->getValue() < 0.5f ? 1.0f : 0.0f);
    bypassParameter->endChangeGesture();
    refreshHeader();
}

void VantelEditor::onEngageRightClick()
{
    showMidiLearnMenu (mfrv::ParameterIds::bypass);
}

void VantelEditor::onMidiLearnChanged()
{
    auto& learn = processor.midiLearn;

    switch (learn.getLearnState())
    {
        case MidiLearnManager::LearnState::idle:
        case MidiLearnManager::LearnState::assigned:
            learnTargetId.clear();
            break;

        case MidiLearnManager::LearnState::captured:
            // The captured controller goes to the waiting parameter. If the target has been
            // cleared meanwhile, learning is cancelled instead.
            if (learnTargetId.isNotEmpty())
                learn.assignLearnedController (learnTargetId);
            else
                learn.cancelLearn();
            break;

        case MidiLearnManager::LearnState::learning:
            break;
    }
}
