// The ten factory presets the plug-in ships, offered to the host as programs and
// in the window's preset menu.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

namespace mfrv
{
struct FactoryPreset
{
    juce::String name;                                  // "Category / Name", or a name alone
    std::vector<std::pair<juce::String, float>> values; // parameter ID, value in parameter units

    /** The text before the first " / " of the name; empty when there is none. */
    juce::String getCategory() const;

    /** Sets every parameter but bypass and freeze: the preset's value where it names
        one, the default otherwise. Parameters already within 1e-7 are left alone;
        the others change inside a gesture. Callers suppress undo recording. */
    void applyTo (juce::AudioProcessorValueTreeState& state) const;
};

/** The presets; index i is program i. Built once, on first use. */
const std::vector<FactoryPreset>& getFactoryPresets();

/** Program indices in menu order: uncategorised presets first, then by category
    in the order categories first appear. Built once, on first use. */
const std::vector<int>& getFactoryPresetOrder();
std::vector<int> buildFactoryPresetOrder();
} // namespace mfrv
