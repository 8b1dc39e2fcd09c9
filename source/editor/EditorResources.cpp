/*
 * Looks up embedded files by exact file name and loads pictures from them through JUCE's image
 * cache.
 */
#include "EditorResources.h"

namespace EditorResources
{
const char* findFile (const juce::String& fileName, int& numBytes)
{
    numBytes = 0;

    for (int i = 0; i < namedResourceListSize; ++i)
        if (fileName == juce::String (juce::CharPointer_UTF8 (fileNameList[i])))
            return getNamedResource (namedResourceList[i], numBytes);

    return nullptr;
}
} // namespace EditorResources

juce::Image loadImageResource (const juce::String& fileName)
{
    int numBytes = 0;
    const auto* data = EditorResources::findFile (fileName, numBytes);

    // An unknown name or an empty file gives a null image, which callers can test with isValid.
    if (data == nullptr || numBytes <= 0)
        return {};

    return juce::ImageCache::getFromMemory (data, numBytes);
}
