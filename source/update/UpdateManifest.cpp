/*
 * Turns the downloaded text of an update list into checked records, then picks from them what one
 * product on one platform should be offered. Parsing goes through two layers of JSON: an outer
 * envelope with a format tag, a signature and a base64 payload, and the payload itself, which is
 * parsed only after its signature verifies. Each failure returns a new record holding only a code
 * and a text, so a half-read list never gets out. The selection step works on the resulting
 * product map and shares no state with the parser.
 */
#include "update/UpdateManifest.h"

#include "update/AddressPolicy.h"
#include "guards/JsonGuard.h"
#include "guards/NumberText.h"

namespace tessaly::update
{
const char* const manifestFormatTag = "tessaly-update-manifest/1";

namespace
{
    // 4294967296 bytes, itself still accepted. The 1 is widened before the shift because shifting
    // a 32-bit int by 32 is undefined.
    constexpr juce::int64 largestInstallerSize = juce::int64 (1) << 32;

    bool decodeBase64 (const juce::String& text, juce::MemoryBlock& result)
    {
        result.reset();
        // Writes from the start of the block instead of appending. The stream may allocate more
        // than it has written, and the flush below trims the block to the decoded bytes, on whose
        // exact count the callers' size checks depend.
        juce::MemoryOutputStream out (result, false);
        const auto ok = juce::Base64::convertFromBase64 (out, text);
        out.flush();
        return ok;
    }

    // Upper-case digits are refused too, which matches the lower-case form that sha256OfFile
    // produces.
    bool isLowerHexDigest (const juce::String& text)
    {
        return text.length() == 64 && text.containsOnly ("0123456789abcdef");
    }

    // A missing value, a string such as "5000" or a fraction such as 5000.5 gives 0, which the
    // size check in parseManifest then rejects.
    juce::int64 integerOrZero (const juce::var& value)
    {
        return (value.isInt() || value.isInt64()) ? static_cast<juce::int64> (value) : 0;
    }

    bool isJsonObject (const juce::var& value)
    {
        return value.getDynamicObject() != nullptr;
    }
} // namespace

UpdateManifest manifestError (int code, const juce::String& text)
{
    UpdateManifest manifest;
    manifest.errorCode = code;
    manifest.errorText = text;
    return manifest;
}

UpdateManifest parseManifest (const juce::String& text, const PublicKey& publicKey)
{
    const juce::String tag (manifestFormatTag);

    // Only standard JSON within the nesting limit reaches JUCE's recursive parser.
    if (! guards::isSafeJson (text, maxManifestNesting))
        return manifestError (UpdateManifest::notAnUpdateList, "not a Tessaly update manifest");

    const auto envelope = juce::JSON::parse (text);

    if (! isJsonObject (envelope)
        || envelope["format"].toString() != tag
        || ! envelope["payload"].isString())
        return manifestError (UpdateManifest::notAnUpdateList, "not a Tessaly update manifest");

    // A missing or empty signature is reported as unsigned; one that is present but undecodable or
    // of the wrong length counts as a bad signature further down.
    if (! envelope.hasProperty ("signature") || envelope["signature"].toString().isEmpty())
        return manifestError (UpdateManifest::notSigned, "the update list is not signed");

    const auto payloadText = envelope["payload"].toString();
    juce::MemoryBlock payload;

    if (payloadText.isEmpty() || ! decodeBase64 (payloadText, payload) || payload.getSize() == 0)
        return manifestError (UpdateManifest::notAnUpdateList, "the update list's payload is not base64");

    juce::MemoryBlock signatureBytes;

    // An Ed25519 signature is exactly 64 bytes, so the copy below fills it completely.
    if (! decodeBase64 (envelope["signature"].toString(), signatureBytes) || signatureBytes.getSize() != 64)
        return manifestError (UpdateManifest::badSignature, "the update list's signature is malformed");

    // The signed message is the tag, one line feed and the decoded payload, not its base64 text.
    // With the 25-byte tag, the payload starts at offset 26. Any change to this layout makes
    // existing signatures fail.
    juce::MemoryBlock message;
    message.append (tag.toRawUTF8(), tag.getNumBytesAsUTF8());
    const char lineFeed = '\n';
    message.append (&lineFeed, 1);
    message.append (payload.getData(), payload.getSize());

    Signature signature {};
    signatureBytes.copyTo (signature.data(), 0, signature.size());

    if (! verifyEd25519 (signature, publicKey, message.getData(), message.getSize()))
        return manifestError (UpdateManifest::badSignature, "the update list's signature does not verify");

    const auto content = payload.toString();

    // The first check saw the payload only as a base64 string inside the envelope, so the decoded
    // JSON needs its own check before the recursive parser gets it.
    if (! guards::isSafeJson (content, maxManifestNesting))
        return manifestError (UpdateManifest::invalidContent, "unknown update list schema");

    const auto root = juce::JSON::parse (content);

    // Read as an integer (a fraction dropped) without JUCE's conversion, which is
    // undefined for numbers beyond int.
    if (! isJsonObject (root) || guards::integerFrom (root["schema"], 0) != 1)
        return manifestError (UpdateManifest::invalidContent, "unknown update list schema");

    UpdateManifest manifest;
    manifest.issued = root["issued"].toString();

    // Hosts are read before the products because each installer's address is checked against them.
    // An entry that is not a string, is empty or contains capitals is skipped, and the list is
    // rejected only when none remain.
    if (const auto* hosts = root["allowed_hosts"].getArray())
    {
        for (const auto& host : *hosts)
        {
            const auto name = host.toString();

            if (host.isString() && name.isNotEmpty() && name == name.toLowerCase())
                manifest.allowedHosts.add (name);
        }
    }

    if (manifest.allowedHosts.isEmpty())
        return manifestError (UpdateManifest::invalidContent, "the update list names no download hosts");

    const auto products = root["products"];

    if (! isJsonObject (products))
        return manifestError (UpdateManifest::invalidContent, "the update list has no products");

    // The properties keep the payload's order, so the first bad entry decides.
    for (const auto& member : products.getDynamicObject()->getProperties())
    {
        const auto key = member.name.toString();
        const auto& entry = member.value;

        UpdateProduct product;
        product.id = key;
        // Indexing an entry that is not an object yields an empty value, so such an entry ends up
        // rejected for having no name or version.
        product.name = entry["name"].toString();
        product.notes = entry["notes"].toString();
        product.page = entry["page"].toString();
        const auto version = parseVersion (entry["version"].toString());

        if (! version.has_value() || product.name.isEmpty())
            return manifestError (UpdateManifest::invalidContent, key + ": no name or version");

        product.version = *version;

        if (product.page.isNotEmpty() && ! product.page.startsWith ("https://"))
            return manifestError (UpdateManifest::invalidContent, key + ": the page is not https");

        const auto platforms = entry["platforms"];

        // An object without members passes; selectUpdate then answers noInstallerForPlatform if
        // the product is newer.
        if (! isJsonObject (platforms))
            return manifestError (UpdateManifest::invalidContent, key + ": no platforms");

        for (const auto& platformMember : platforms.getDynamicObject()->getProperties())
        {
            const auto platformId = platformMember.name.toString();
            const auto& platformEntry = platformMember.value;
            const auto prefix = key + " " + platformId + ": ";

            UpdatePlatform platform;
            platform.url = platformEntry["url"].toString();
            platform.sha256 = platformEntry["sha256"].toString();
            platform.minOs = platformEntry["min_os"].toString();
            platform.size = integerOrZero (platformEntry["size"]);

            if (! isAllowedUrl (platform.url, manifest.allowedHosts))
                return manifestError (UpdateManifest::invalidContent, prefix + "the installer is not https on an allowed host");

            if (platform.size < 1 || platform.size > largestInstallerSize)
                return manifestError (UpdateManifest::invalidContent, prefix + "no size");

            if (! isLowerHexDigest (platform.sha256))
                return manifestError (UpdateManifest::invalidContent, prefix + "no sha256");

            // An empty min_os means no minimum.
            if (platform.minOs.isNotEmpty() && ! parseVersion (platform.minOs).has_value())
                return manifestError (UpdateManifest::invalidContent, prefix + "min_os is not a version");

            product.platforms[platformId] = platform;
        }

        manifest.products[key] = product;
    }

    return manifest;
}

// The checks run from product to version to platform to system, and the first that fails decides
// the result. The decision keeps what was filled in up to then, so callers must go by the result,
// not by whether a url is present.
UpdateDecision selectUpdate (const std::map<juce::String, UpdateProduct>& products,
                             const juce::String& productKey,
                             const std::vector<int>& currentVersion,
                             const juce::String& platformId,
                             const VersionNumber& hostOsVersion)
{
    UpdateDecision decision;
    decision.result = DecisionResult::productNotListed;
    decision.currentVersion = currentVersion;

    const auto found = products.find (productKey);

    if (found == products.end())
        return decision;

    decision.product = found->second;

    // An older listed version also counts as up to date, so with 2.1 installed a list naming 2.0
    // offers no downgrade.
    if (compareVersions (decision.product.version, currentVersion) <= 0)
    {
        decision.result = DecisionResult::upToDate;
        return decision;
    }

    const auto platform = decision.product.platforms.find (platformId);

    if (platform == decision.product.platforms.end())
    {
        decision.result = DecisionResult::noInstallerForPlatform;
        return decision;
    }

    decision.url = platform->second.url;
    decision.size = platform->second.size;
    decision.sha256 = platform->second.sha256;
    decision.minOs = platform->second.minOs;

    // When the host's version is unknown the minimum cannot be compared, and the update is offered
    // regardless.
    if (hostOsVersion.has_value() && decision.minOs.isNotEmpty())
    {
        const auto minimum = parseVersion (decision.minOs);

        if (minimum.has_value() && ! meetsMinimumOs (*hostOsVersion, *minimum))
        {
            decision.result = DecisionResult::needsNewerOs;
            return decision;
        }
    }

    decision.result = DecisionResult::updateAvailable;
    return decision;
}
} // namespace tessaly::update
