#include "WindowSettings.h"

#include "guards/XmlGuard.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace
{
    const juce::String windowScaleKey { "windowScale" };

    /** The stored scale as float; `fallback` when it is missing, is not a number
        as a whole (read with the C++ number parser in the classic locale, so a
        host's locale cannot change the decimal point) or is not finite. */
    float storedScale (const juce::PropertiesFile& settings, float fallback)
    {
        if (! settings.containsKey (windowScaleKey))
            return fallback;

        std::istringstream text (settings.getValue (windowScaleKey).trim().toStdString());
        text.imbue (std::locale::classic());

        double value = 0.0;
        text >> value;

        if (text.fail() || ! text.eof())
            return fallback;

        const auto scale = static_cast<float> (value);
        return std::isfinite (scale) ? scale : fallback;
    }
} // namespace

std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::String& applicationName,
                                                        const SettingsFileReader& readFile)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.folderName = "Tessaly";
    options.osxLibrarySubFolder = "Application Support";
    options.millisecondsBeforeSaving = 400;
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    // The file is outside input, and JUCE reads it with a parser that follows a
    // DOCTYPE and recurses once per element. A file that fails the XML guard is
    // removed, so the settings start empty; when it cannot be removed there are
    // no settings at all. The guard checks the file's bytes as they are: JUCE's
    // parser reads them as UTF-8 even when they are not, whereas loading them as
    // text would read invalid UTF-8 as another encoding, so the guard would pass
    // text other than what is parsed (control characters that JUCE then writes
    // back in a form no XML reader accepts, so the next opening lost the file).
    //
    // A file that cannot be read is not judged at all: it may only be held by
    // another program for a moment, and removing it would lose the stored scale.
    // There are no settings this time, since JUCE's own reading below would parse
    // whatever it finds unguarded, and saving would replace the file.
    const auto file = options.getDefaultFile();

    if (file.exists())
    {
        juce::MemoryBlock bytes;

        if (! file.existsAsFile() || ! (readFile ? readFile (file, bytes) : file.loadFileAsData (bytes)))
            return nullptr;

        if (! guards::isSafeXml (static_cast<const char*> (bytes.getData()), bytes.getSize()))
            if (! file.deleteFile())
                return nullptr;
    }

    auto settings = std::make_unique<juce::PropertiesFile> (options);

    // Only a readable "windowScale" is kept. JUCE's saving parses every value
    // with its own, unguarded parser to see whether it is XML, so a value holding
    // escaped markup from the file (an instruction followed by text, deep
    // nesting) would hang or overflow the stack when the settings are saved.
    const auto keys = settings->getAllProperties().getAllKeys();

    for (const auto& key : keys)
        if (key != windowScaleKey || ! std::isfinite (storedScale (*settings, std::numeric_limits<float>::quiet_NaN())))
            settings->removeValue (key);

    return settings;
}

void storeWindowScale (juce::PropertiesFile* settings, float scale)
{
    if (settings == nullptr || ! std::isfinite (scale))
        return;

    if (std::abs (storedScale (*settings, -1.0f) - scale) > 0.004f)
        settings->setValue (windowScaleKey, static_cast<double> (std::roundf (scale * 1000.0f)) / 1000.0);
}

float readWindowScale (const juce::PropertiesFile* settings)
{
    if (settings == nullptr)
        return 1.0f;

    const auto s = storedScale (*settings, 1.0f);
    return s < windowsize::minScale ? windowsize::minScale : juce::jmin (s, windowsize::maxScale);
}

bool scaleFitsDisplay (float scale, juce::Rectangle<int> area)
{
    return std::ceil (static_cast<float> (windowsize::designWidth) * scale) <= static_cast<float> (area.getWidth())
        && static_cast<float> (area.getHeight()) >= std::ceil (static_cast<float> (windowsize::designHeight) * scale) + 48.0f;
}

float fitScaleToArea (float scale, juce::Rectangle<int> area)
{
    if (scaleFitsDisplay (scale, area))
        return scale;

    auto best = windowsize::minScale;

    for (auto step : windowsize::steps)
        if (scaleFitsDisplay (step, area))
            best = step;

    return juce::jmin (best, scale);
}

juce::Rectangle<int> displayUserArea (juce::Rectangle<int> area)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    if (area.getWidth() > 0 && area.getHeight() > 0)
        if (const auto* display = displays.getDisplayForRect (area))
            return display->userArea;

    if (const auto* primary = displays.getPrimaryDisplay())
        return primary->userArea;

    return { 0, 0, 1920, 1040 };
}
