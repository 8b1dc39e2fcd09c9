/*
 * Finds an embedded text by its exact file name and decodes it as UTF-8; an unknown name or
 * missing data gives an empty string.
 */
#include "NoticeResources.h"

namespace NoticeResources
{
juce::String loadText (const juce::String& fileName)
{
    for (int i = 0; i < namedResourceListSize; ++i)
    {
        if (fileName != juce::String (juce::CharPointer_UTF8 (fileNameList[i])))
            continue;

        int numBytes = 0;
        const auto* data = getNamedResource (namedResourceList[i], numBytes);
        return data != nullptr ? juce::String::fromUTF8 (data, numBytes) : juce::String();
    }

    return {};
}
} // namespace NoticeResources
