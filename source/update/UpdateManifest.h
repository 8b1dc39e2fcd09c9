// The signed update list: its records, reading and verifying it, and choosing
// the release for this product and platform.
#pragma once

#include "update/Ed25519.h"
#include "update/VersionNumbers.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace tessaly::update
{
/** The tag that begins the signed message and names the envelope's format. */
extern const char* const manifestFormatTag;

/** Deepest nesting of arrays and objects accepted in the envelope or the payload.
    The reply is checked as standard JSON by a parser that does not recurse
    before JUCE parses it, so a hostile reply cannot exhaust the parser's stack. */
constexpr int maxManifestNesting = 8;

struct UpdatePlatform
{
    juce::String url;
    juce::int64 size = 0;
    juce::String sha256;
    juce::String minOs;
};

struct UpdateProduct
{
    juce::String id;
    juce::String name;
    juce::String notes;
    juce::String page;
    std::vector<int> version;
    std::map<juce::String, UpdatePlatform> platforms;
};

struct UpdateManifest
{
    enum ErrorCode
    {
        accepted = 0,
        notAnUpdateList = 1,
        notSigned = 2,
        badSignature = 3,
        invalidContent = 4
    };

    int errorCode = accepted;
    juce::String errorText;
    juce::String issued;
    juce::StringArray allowedHosts;
    std::map<juce::String, UpdateProduct> products;
};

enum class DecisionResult
{
    upToDate = 0,
    updateAvailable = 1,
    productNotListed = 2,
    noInstallerForPlatform = 3,
    needsNewerOs = 4
};

struct UpdateDecision
{
    DecisionResult result = DecisionResult::productNotListed;
    std::vector<int> currentVersion;
    UpdateProduct product;
    juce::String url;
    juce::int64 size = 0;
    juce::String sha256;
    juce::String minOs;
};

/** A rejected list: empty but for its code and text. */
UpdateManifest manifestError (int code, const juce::String& text);

/** Verifies the envelope's signature with publicKey and only then reads the
    payload. One bad product or platform rejects the whole list. */
UpdateManifest parseManifest (const juce::String& text, const PublicKey& publicKey);

/** Chooses what the list offers this product on this platform. */
UpdateDecision selectUpdate (const std::map<juce::String, UpdateProduct>& products,
                             const juce::String& productKey,
                             const std::vector<int>& currentVersion,
                             const juce::String& platformId,
                             const VersionNumber& hostOsVersion);
} // namespace tessaly::update
