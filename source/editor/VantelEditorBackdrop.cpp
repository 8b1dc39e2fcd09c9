// The window's backdrop: scene, glow, glints, logo, header and footer bands.
#include "VantelEditor.h"

void VantelEditor::Content::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void VantelEditor::paintBackdropLayers (juce::Graphics&, float) {}

void VantelEditor::renderGlowSprite (float scale)
{
    spriteScale = scale;
}

juce::Image VantelEditor::renderLayer (juce::Rectangle<float>, float, const std::function<void (juce::Graphics&)>&)
{
    return {};
}

void VantelEditor::onGlowLayerPaint (juce::Graphics&, int) {}

void VantelEditor::onLayerPaint (juce::Graphics&, int, float) {}

void VantelEditor::paintLogoLayer (juce::Graphics&, float, float) {}

void VantelEditor::cacheKnobBackdrops() {}
