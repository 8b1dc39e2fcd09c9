// The window's size rules and the settings file that remembers its scale: the
// design size, the size steps, the fit to the display and the stored "windowScale".
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace windowsize
{
inline constexpr int designWidth = 960;
inline constexpr int designHeight = 600;
inline constexpr float minScale = 0.75f;
inline constexpr float maxScale = 2.0f;
/** The window-size steps of the settings menu, ascending. */
inline constexpr std::array<float, 5> steps { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f };
} // namespace windowsize

/** Reads a file's bytes into the block; false when the file cannot be read. */
using SettingsFileReader = std::function<bool (const juce::File&, juce::MemoryBlock&)>;

/** The settings file "MoonfoldSpace.settings" in the application-data folder
    "Tessaly", saved 400 ms after a change.

    A file that was read and fails the XML guard is removed, so the settings start
    empty. A file that cannot be read (another program holds it for a moment, a
    folder stands in its place) is left as it is, and there are no settings this
    time (null): the scale it holds is kept for the next window. `readFile` reads
    the file's bytes; File::loadFileAsData when empty. */
std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::String& applicationName,
                                                        const SettingsFileReader& readFile = {});

/** Stores the scale, rounded to 1/1000, when it differs from the stored one by
    more than 0.004; nothing without a settings file. */
void storeWindowScale (juce::PropertiesFile* settings, float scale);

/** The stored scale within 0.75..2; 1 without a file, or when the stored value is
    missing, unreadable or not a finite number. */
float readWindowScale (const juce::PropertiesFile* settings);

/** True when a window at the scale, plus 48 units of height, fits the area. */
bool scaleFitsDisplay (float scale, juce::Rectangle<int> area);

/** The scale itself when it fits the area, otherwise the largest step that fits
    (at least 0.75) when that is smaller. */
float fitScaleToArea (float scale, juce::Rectangle<int> area);

/** The user area of the display that holds most of the rectangle; the primary
    display's for an empty rectangle or when none matches; (0, 0, 1920, 1040)
    without any display. */
juce::Rectangle<int> displayUserArea (juce::Rectangle<int> area);
