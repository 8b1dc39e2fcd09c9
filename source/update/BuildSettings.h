// The update checker's settings of the build: the key that signs the update
// list, the list's address and the maker's home page.
#pragma once

#include "update/Ed25519.h"

#include <juce_core/juce_core.h>

namespace tessaly::update
{
PublicKey builtInPublicKey() noexcept;
juce::String updateListUrl();
juce::String homePageUrl();

/** Reads 64 hex digits into a key; false when the text is anything else. */
bool publicKeyFromHex (const juce::String& hex, PublicKey& key);
} // namespace tessaly::update
