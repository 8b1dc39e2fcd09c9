/*
 * Holds the preset list and writes a chosen preset into the parameters. A preset lists only what
 * differs from the defaults, and applyTo fills in the rest. The list and its menu order are built
 * once each into function-local statics, the order from the categories found in the names, so the
 * references handed out stay valid while the program runs.
 */
#include "FactoryPresets.h"

#include "ParameterLayout.h"
#include "parameters/ParameterMappings.h"

#include <cmath>

namespace mfrv
{
namespace
{
    std::vector<FactoryPreset> makeFactoryPresets()
    {
        namespace id = ParameterIds;

        // Decay is given here as a loop feedback at a size and turned into seconds, then into a
        // control position: about 21.8 s and 0.699 for the pad, 12.55 s and 0.537 for the bloom.
        const auto padDecay = secondsToDecay (decayTimeForFeedback (0.79f, 0.4f));
        const auto bloomDecay = secondsToDecay (decayTimeForFeedback (0.5f, 0.5f));
        const auto throwDecay = secondsToDecay (4.5f);
        const auto washDecay = secondsToDecay (3.5f);

        // The position in this list is the program number that sessions store, so inserting or
        // reordering entries changes what saved numbers mean. The first entry must stay the plain
        // default, because the processor resets to it and falls back to index 0.
        return {
            { "Init", {} },
            { "Space / Ambient Pad", { { id::size, 0.79f }, { id::decay, padDecay }, { id::mix, 1.0f },
                                       { id::tone, 1.0f }, { id::duck, 0.0f }, { id::output, 3.3f } } },
            { "Space / Short Bloom", { { id::decay, bloomDecay }, { id::mix, 0.5f }, { id::tone, 1.0f },
                                       { id::duck, 0.0f }, { id::output, -2.7f } } },
            { "Space / Still Air", { { id::drift, 0.0f } } },
            { "Vocal / Ad-Lib Throw", { { id::decay, throwDecay }, { id::duck, 0.5f } } },
            { "Vocal / Ducked Send", { { id::decay, throwDecay }, { id::duck, 0.5f }, { id::mix, 1.0f },
                                       { id::output, 4.0f } } },
            { "Vocal / Short Wash", { { id::decay, washDecay }, { id::sync, 0.0f }, { id::duck, 0.0f },
                                      { id::output, -1.5f } } },
            { "Shimmer / Octave Halo", { { id::shimmer, 0.5f }, { id::decay, 0.6f }, { id::duck, 0.0f },
                                         { id::output, -1.6f } } },
            { "Shimmer / Full Shimmer", { { id::shimmer, 1.0f }, { id::decay, 0.6f }, { id::duck, 0.0f },
                                          { id::output, -1.5f } } },
            { "Shimmer / Background Pad", { { id::shimmer, 1.0f }, { id::decay, 0.6f }, { id::mix, 1.0f },
                                            { id::duck, 0.0f }, { id::output, -1.1f } } },
        };
    }
} // namespace

juce::String FactoryPreset::getCategory() const
{
    // "Space / Still Air" gives "Space"; "Init" has no separator and gives an empty category.
    const auto separator = name.indexOf (" / ");
    return separator < 0 ? juce::String() : name.substring (0, separator);
}

void FactoryPreset::applyTo (juce::AudioProcessorValueTreeState& state) const
{
    for (auto* p : state.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (ranged == nullptr)
            continue;

        const auto& paramId = ranged->getParameterID();

        // These two keep their present state through a preset change; the processor's
        // isPresetProtected names the same pair for preset files.
        if (paramId == ParameterIds::bypass || paramId == ParameterIds::freeze)
            continue;

        // Both target and getValue are on the 0 to 1 scale, so a preset's value, kept in the
        // parameter's own units, is converted before they are compared.
        auto target = ranged->getDefaultValue();

        for (const auto& [valueId, value] : values)
            if (valueId == paramId)
                target = ranged->convertTo0to1 (value);

        if (std::abs (ranged->getValue() - target) > 1.0e-7f)
        {
            ranged->beginChangeGesture();
            ranged->setValueNotifyingHost (target);
            ranged->endChangeGesture();
        }
    }
}

const std::vector<FactoryPreset>& getFactoryPresets()
{
    static const auto presets = makeFactoryPresets();
    return presets;
}

std::vector<int> buildFactoryPresetOrder()
{
    // Categories are collected in a first pass while uncategorised presets go straight into the
    // order; the second pass then gathers each category. Every index appears exactly once, even if
    // a category's presets are scattered through the list.
    const auto& presets = getFactoryPresets();
    std::vector<int> order;
    juce::StringArray categories;

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto category = presets[i].getCategory();

        if (category.isEmpty())
            order.push_back (static_cast<int> (i));
        else
            categories.addIfNotAlreadyThere (category);
    }

    for (const auto& category : categories)
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].getCategory() == category)
                order.push_back (static_cast<int> (i));

    return order;
}

const std::vector<int>& getFactoryPresetOrder()
{
    static const auto order = buildFactoryPresetOrder();
    return order;
}
} // namespace mfrv
