/*
 * Hands out the build's constants in the types the checker uses, and reads keys from hex text.
 */
#include "update/BuildSettings.h"

#include "HalvornUpdateSettings.h"

#include <algorithm>

namespace tessaly::update
{
PublicKey builtInPublicKey() noexcept
{
    PublicKey key {};
    // The copy runs to the end of the source array, which therefore may hold at most 32 bytes.
    std::copy (std::begin (halvornbuild::updatePublicKey), std::end (halvornbuild::updatePublicKey), key.begin());
    return key;
}

juce::String updateListUrl()
{
    return juce::String (halvornbuild::updateListUrl);
}

juce::String homePageUrl()
{
    return juce::String (halvornbuild::homePageUrl);
}

bool publicKeyFromHex (const juce::String& hex, PublicKey& key)
{
    const auto text = hex.trim().toLowerCase();

    if (text.length() != 64 || ! text.containsOnly ("0123456789abcdef"))
        return false;

    // Byte 1 comes from characters 2 and 3. A rejected text has returned before this, leaving key
    // untouched.
    for (int i = 0; i < 32; ++i)
        key[(size_t) i] = (std::uint8_t) text.substring (i * 2, i * 2 + 2).getHexValue32();

    return true;
}
} // namespace tessaly::update
