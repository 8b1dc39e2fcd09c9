// The signed update list: signature and envelope checks, payload rules, and the
// choice of release. Keys are made fresh for each run.
#include "guards/JsonGuard.h"
#include "update/BuildSettings.h"
#include "update/UpdateManifest.h"

#include <gtest/gtest.h>
#include <sodium.h>

using namespace tessaly::update;

namespace
{
    // Each instance makes its own Ed25519 pair, so a second KeyPair gives signatures that are well
    // formed but do not match the fixture's public key.
    struct KeyPair
    {
        PublicKey publicKey {};
        std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey {};

        // sodium_init() returns 0 on the first call, 1 when the library is already set up and -1
        // on failure, so later instances still pass the check. It must run before the key pair is
        // made. EXPECT is used because ASSERT macros return from the function, which a constructor
        // does not allow.
        KeyPair()
        {
            EXPECT_GE (sodium_init(), 0);
            crypto_sign_keypair (publicKey.data(), secretKey.data());
        }

        // Signs the raw bytes given, adding neither tag nor line feed, so callers choose exactly
        // what is covered. An Ed25519 signature is always 64 bytes, which is why the length output
        // is passed as nullptr. The Base64 text is 88 characters.
        juce::String sign (const juce::MemoryBlock& message) const
        {
            std::array<unsigned char, 64> signature {};
            crypto_sign_detached (signature.data(), nullptr, static_cast<const unsigned char*> (message.getData()),
                                  message.getSize(), secretKey.data());
            return juce::Base64::toBase64 (signature.data(), signature.size());
        }
    };

    // getNumBytesAsUTF8() leaves out the terminating null, so no stray zero byte ends up in the
    // signed message.
    juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Builds the bytes a valid signature covers: the format tag, one line feed, then the payload
    // text before Base64. The separator is a parameter only so that tests can sign a wrong form.
    juce::MemoryBlock signedMessage (const juce::String& payload, const juce::String& separator = "\n")
    {
        return bytesOf (juce::String (manifestFormatTag) + separator + payload);
    }

    // Joins the parts without escaping them. Arguments must hold no quotes or backslashes, which
    // is true of the format tags and Base64 text passed here; otherwise the JSON would break and a
    // test would fail for the wrong reason.
    juce::String envelope (const juce::String& format, const juce::String& payloadBase64, const juce::String& signature)
    {
        return "{\"format\":\"" + format + "\",\"payload\":\"" + payloadBase64 + "\",\"signature\":\"" + signature + "\"}";
    }

    juce::String base64 (const juce::String& text)
    {
        return juce::Base64::toBase64 (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // One member of a "platforms" object, without outer braces, so that it can be joined to others
    // with a comma. Tests replace the exact texts "win-x64" and "min_os":"10" in it, so changing
    // their spelling here would turn those replacements into no-ops.
    const juce::String goodPlatform =
        R"("win-x64":{"url":"https://dl.tessaly.example/h/Setup-1.0.2.exe","size":1234,)"
        R"("sha256":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef","min_os":"10"})";

    // hosts, schema and products go in as raw JSON, not as quoted text. That lets a test pass a
    // value of the wrong type, such as a plain string where the host array belongs.
    juce::String payloadWith (const juce::String& products,
                              const juce::String& hosts = R"(["dl.tessaly.example"])",
                              const juce::String& schema = "1")
    {
        return R"({"schema":)" + schema + R"(,"issued":"2026-12-01","allowed_hosts":)" + hosts
             + R"(,"products":)" + products + "}";
    }

    // extra is placed directly before "platforms", so it must be empty or end with a comma. Only
    // the version is put in quotes here; platforms is the inside of an object.
    juce::String productWith (const juce::String& platforms, const juce::String& version = "1.0.2",
                              const juce::String& extra = R"("notes":"Faster.","page":"https://tessaly.example/halvorn",)")
    {
        return R"({"name":"Halvorn","version":")" + version + R"(",)" + extra + R"("platforms":{)" + platforms + "}}";
    }

    // GoogleTest builds a new fixture object for each test, so each test signs and verifies with
    // its own key pair.
    class UpdateManifestFixture : public ::testing::Test
    {
    protected:
        KeyPair keys;

        // The signature is made over the tag and the plain payload, while the envelope carries the
        // payload as Base64. Signing the Base64 text instead would not verify.
        juce::String signedList (const juce::String& payload) const
        {
            return envelope (manifestFormatTag, base64 (payload), keys.sign (signedMessage (payload)));
        }

        // Envelope and signature are right for whatever payload is given, so an error from here
        // comes from the payload itself.
        UpdateManifest read (const juce::String& payload) const
        {
            return parseManifest (signedList (payload), keys.publicKey);
        }

        // Takes the complete envelope text, unlike read(). Besides code and message it checks that
        // a refused list hands back no products and no hosts, so a caller that ignores the error
        // code finds nothing to use.
        void expectRejected (const juce::String& text, int code, const juce::String& message) const
        {
            const auto manifest = parseManifest (text, keys.publicKey);
            EXPECT_EQ (manifest.errorCode, code) << text;
            EXPECT_EQ (manifest.errorText, message) << text;
            EXPECT_TRUE (manifest.products.empty());
            EXPECT_TRUE (manifest.allowedHosts.isEmpty());
        }
    };
} // namespace

TEST_F (UpdateManifestFixture, AcceptsAValidListAndReadsEveryField)
{
    // The host array mixes good and bad entries. "Mixed.Case", the empty string and the number 7
    // are skipped without failing the list, and the two lower-case names are kept in their order.
    const auto payload = payloadWith (R"({"MoonfoldSpaceDemo":)" + productWith (goodPlatform) + "}",
                                      R"(["dl.tessaly.example", "Mixed.Case", "", 7, "cdn.tessaly.example"])");
    const auto manifest = read (payload);

    ASSERT_EQ (manifest.errorCode, 0) << manifest.errorText;
    EXPECT_EQ (manifest.issued, "2026-12-01");
    EXPECT_EQ (manifest.allowedHosts, juce::StringArray ({ "dl.tessaly.example", "cdn.tessaly.example" }));

    // ASSERT ends the test here if the product is absent; at() below would otherwise throw.
    ASSERT_EQ (manifest.products.count ("MoonfoldSpaceDemo"), 1u);
    const auto& product = manifest.products.at ("MoonfoldSpaceDemo");
    EXPECT_EQ (product.id, "MoonfoldSpaceDemo");
    EXPECT_EQ (product.name, "Halvorn");
    EXPECT_EQ (product.notes, "Faster.");
    EXPECT_EQ (product.page, "https://tessaly.example/halvorn");
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // commas inside the braces.
    EXPECT_EQ (product.version, (std::vector<int> { 1, 0, 2 }));

    ASSERT_EQ (product.platforms.count ("win-x64"), 1u);
    const auto& platform = product.platforms.at ("win-x64");
    EXPECT_EQ (platform.url, "https://dl.tessaly.example/h/Setup-1.0.2.exe");
    EXPECT_EQ (platform.size, 1234);
    EXPECT_EQ (platform.sha256, "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    EXPECT_EQ (platform.minOs, "10");
}

TEST_F (UpdateManifestFixture, RefusesEnvelopesThatAreNotUpdateLists)
{
    // An empty products object is valid, so this payload would be accepted in a proper envelope.
    // Each refusal below is therefore due to the envelope.
    const auto payload = payloadWith ("{}");
    const auto signature = keys.sign (signedMessage (payload));
    const auto notList = juce::String ("not a Tessaly update manifest");

    expectRejected ("this is not json", 1, notList);
    expectRejected ("[1, 2, 3]", 1, notList);
    // The signature here covers the real tag, yet the result is code 1 and not 3: a wrong format
    // is reported ahead of a signature that cannot match. The next case shows that the tag is
    // compared with case.
    expectRejected (envelope ("tessaly-update-manifest/2", base64 (payload), signature), 1, notList);
    expectRejected (envelope ("Tessaly-update-manifest/1", base64 (payload), signature), 1, notList);
    expectRejected (R"({"format":"tessaly-update-manifest/1","payload":12,"signature":")" + signature + "\"}", 1, notList);
    // Dropping the last character removes the closing brace, so a correctly signed list becomes
    // incomplete JSON.
    expectRejected (signedList (payload).dropLastCharacters (1), 1, notList);

    // A missing signature and an empty one both give code 2, kept apart from code 3 for a
    // signature that is present but wrong.
    expectRejected (R"({"format":"tessaly-update-manifest/1","payload":")" + base64 (payload) + "\"}", 2,
                    "the update list is not signed");
    expectRejected (envelope (manifestFormatTag, base64 (payload), ""), 2, "the update list is not signed");

    // An empty payload counts as not being Base64. In the next case '*' lies outside the Base64
    // alphabet. Both give code 1, so a payload that cannot be decoded is reported before the
    // signature is judged.
    expectRejected (envelope (manifestFormatTag, "", signature), 1, "the update list's payload is not base64");
    expectRejected (envelope (manifestFormatTag, "e30*", signature), 1, "the update list's payload is not base64");
}

TEST_F (UpdateManifestFixture, DeeplyNestedRepliesAreRefusedBeforeParsing)
{
    // Far deeper than any parser stack survives; refused by the nesting check.
    const auto deep = juce::String::repeatedString ("[", 2000000);
    expectRejected (deep, 1, "not a Tessaly update manifest");

    // The text starts like a real envelope and is never closed, so the depth has to be noticed
    // inside an unknown member, not just at the start of the reply.
    const auto deepInEnvelope = R"({"format":"tessaly-update-manifest/1","x":)" + juce::String::repeatedString ("{\"a\":", 100000) + "1";
    expectRejected (deepInEnvelope, 1, "not a Tessaly update manifest");

    // JUCE's parser also takes single-quoted strings: a quote inside one must not
    // hide the nesting that follows it.
    const auto hiddenBySingleQuotes = R"({"format":'"',"x":)" + juce::String::repeatedString ("[", 100000);
    expectRejected (hiddenBySingleQuotes, 1, "not a Tessaly update manifest");

    // Brackets inside strings do not count, nor do escaped quotes end a string.
    EXPECT_TRUE (guards::isSafeJson (R"({"a":"[[[[[[[[[[[[\"[[[[[[[[[["})", 1));
    // The limit is inclusive: eight open brackets pass with a limit of 8, and the ninth in the
    // next line is refused.
    EXPECT_TRUE (guards::isSafeJson ("[[[[[[[[]]]]]]]]", 8));
    EXPECT_FALSE (guards::isSafeJson ("[[[[[[[[[]]]]]]]]]", 8));

    // A signed payload nested too deep is refused too.
    const auto deepPayload = payloadWith (juce::String::repeatedString ("{\"a\":", 20) + "1" + juce::String::repeatedString ("}", 20));
    // The payload's own object plus 20 nested ones makes 21 levels. Its schema is 1, so the
    // message does not point to a wrong schema number: a payload refused for depth gets the same
    // error as one with an unknown schema.
    EXPECT_EQ (read (deepPayload).errorText, "unknown update list schema");
}

TEST_F (UpdateManifestFixture, SignaturesMustCoverTagLineFeedAndPayload)
{
    const auto payload = payloadWith ("{}");
    const auto doesNotVerify = juce::String ("the update list's signature does not verify");
    const auto malformed = juce::String ("the update list's signature is malformed");

    // The control case: the same payload, properly signed, is accepted. Without it the refusals
    // below could have another cause.
    ASSERT_EQ (read (payload).errorCode, 0);

    // Three signatures by the right key over the wrong bytes: the payload without a tag, tag and
    // payload with nothing between them, and a carriage return before the line feed.
    expectRejected (envelope (manifestFormatTag, base64 (payload), keys.sign (bytesOf (payload))), 3, doesNotVerify);
    expectRejected (envelope (manifestFormatTag, base64 (payload), keys.sign (signedMessage (payload, ""))), 3, doesNotVerify);
    expectRejected (envelope (manifestFormatTag, base64 (payload), keys.sign (signedMessage (payload, "\r\n"))), 3, doesNotVerify);

    // One byte changed after signing.
    auto changed = payload.replace ("2026-12-01", "2026-12-02");
    // The replacement relies on the issue date written by payloadWith(). If that date changes
    // there, nothing is replaced, the signature verifies and this expectation fails.
    expectRejected (envelope (manifestFormatTag, base64 (changed), keys.sign (signedMessage (payload))), 3, doesNotVerify);

    // Signed by another key.
    const KeyPair other;
    expectRejected (envelope (manifestFormatTag, base64 (payload), other.sign (signedMessage (payload))), 3, doesNotVerify);

    // 63 and 65 bytes, and text that is not Base64.
    std::array<unsigned char, 65> bytes {};
    // 63 bytes give 84 Base64 characters, but 65 bytes give 88, as many as a proper 64-byte
    // signature. The two lengths are told apart only by counting decoded bytes, not text.
    expectRejected (envelope (manifestFormatTag, base64 (payload), juce::Base64::toBase64 (bytes.data(), 63)), 3, malformed);
    expectRejected (envelope (manifestFormatTag, base64 (payload), juce::Base64::toBase64 (bytes.data(), 65)), 3, malformed);
    expectRejected (envelope (manifestFormatTag, base64 (payload), "!!!!"), 3, malformed);
}

TEST_F (UpdateManifestFixture, SmallOrderKeysAcceptNothing)
{
    // A forged signature (R = identity, S = 0) that a cofactored check accepts
    // under small-order keys for every message.
    const auto payload = payloadWith ("{}");
    // R is the first 32 bytes and S the last 32. With R the identity and S zero, the cofactored
    // equation asks only that eight times the hash times the key be the identity. That holds for a
    // key whose order divides 8, whatever the message hash is.
    std::array<unsigned char, 64> forged {};
    forged[0] = 1;
    const auto text = envelope (manifestFormatTag, base64 (payload), juce::Base64::toBase64 (forged.data(), forged.size()));

    for (const auto* hex : { "0000000000000000000000000000000000000000000000000000000000000000",
                             "0100000000000000000000000000000000000000000000000000000000000000",
                             "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
                             "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a" })
    {
        PublicKey key {};
        // Reading the hex must succeed, because publicKeyFromHex() does not turn these keys away.
        // The refusal has to come from parseManifest(), as code 3.
        ASSERT_TRUE (publicKeyFromHex (hex, key));
        EXPECT_EQ (parseManifest (text, key).errorCode, 3) << hex;
    }
}

TEST_F (UpdateManifestFixture, PayloadRulesRejectTheWholeList)
{
    struct Case
    {
        juce::String payload;
        juce::String error;
    };

    const auto product = [] (const juce::String& p) { return R"({"MoonfoldSpaceDemo":)" + p + "}"; };
    const auto platform = [] (const juce::String& fields) { return R"("win-x64":{)" + fields + "}"; };
    const juce::String url = R"("url":"https://dl.tessaly.example/s.exe")";
    const juce::String sha = R"("sha256":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef")";
    // The size is inserted as raw JSON, so the cases can pass a fraction, a negative number or a
    // quoted string as well as a whole number.
    const auto withSize = [&] (const juce::String& size) { return platform (url + R"(,"size":)" + size + "," + sha); };

    // Payload errors name the product, and also the platform when the fault lies there. 4294967297
    // is one more than the largest size accepted. In the last case both products are bad; a reader
    // that went through them sorted by name would report Alpha instead of Zeta.
    const Case cases[] = {
        { payloadWith ("{}", R"(["dl.tessaly.example"])", "2"), "unknown update list schema" },
        { "[1]", "unknown update list schema" },
        { payloadWith ("{}", R"(["Dl.Tessaly.Example"])"), "the update list names no download hosts" },
        { payloadWith ("{}", R"(["", ""])"), "the update list names no download hosts" },
        { payloadWith ("{}", R"("dl.tessaly.example")"), "the update list names no download hosts" },
        { R"({"schema":1,"allowed_hosts":["dl.tessaly.example"]})", "the update list has no products" },
        { payloadWith ("[]"), "the update list has no products" },
        { payloadWith (product (productWith (goodPlatform, "1.0.1.0.0"))), "MoonfoldSpaceDemo: no name or version" },
        { payloadWith (product (R"({"name":"","version":"1.0.2","platforms":{}})")), "MoonfoldSpaceDemo: no name or version" },
        { payloadWith (product (productWith (goodPlatform, "1.0.2", R"("page":"http://tessaly.example",)"))),
          "MoonfoldSpaceDemo: the page is not https" },
        { payloadWith (product (R"({"name":"H","version":"1.0.2"})")), "MoonfoldSpaceDemo: no platforms" },
        { payloadWith (product (productWith (platform (R"("url":"https://other.example/s.exe","size":5,)" + sha)))),
          "MoonfoldSpaceDemo win-x64: the installer is not https on an allowed host" },
        { payloadWith (product (productWith (platform (R"("url":"http://dl.tessaly.example/s.exe","size":5,)" + sha)))),
          "MoonfoldSpaceDemo win-x64: the installer is not https on an allowed host" },
        { payloadWith (product (productWith (withSize ("4294967297")))), "MoonfoldSpaceDemo win-x64: no size" },
        { payloadWith (product (productWith (withSize ("0")))), "MoonfoldSpaceDemo win-x64: no size" },
        { payloadWith (product (productWith (withSize ("-5")))), "MoonfoldSpaceDemo win-x64: no size" },
        { payloadWith (product (productWith (withSize ("12.5")))), "MoonfoldSpaceDemo win-x64: no size" },
        { payloadWith (product (productWith (withSize ("\"12\"")))), "MoonfoldSpaceDemo win-x64: no size" },
        { payloadWith (product (productWith (platform (url + "," + sha)))), "MoonfoldSpaceDemo win-x64: no size" },
        { payloadWith (product (productWith (platform (url + R"(,"size":5,"sha256":"0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef")")))),
          "MoonfoldSpaceDemo win-x64: no sha256" },
        { payloadWith (product (productWith (platform (url + R"(,"size":5,"sha256":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde")")))),
          "MoonfoldSpaceDemo win-x64: no sha256" },
        { payloadWith (product (productWith (platform (url + R"(,"size":5,)" + sha + R"(,"min_os":"10..1")")))),
          "MoonfoldSpaceDemo win-x64: min_os is not a version" },
        // The first bad product in payload order decides.
        { payloadWith (R"({"Zeta":{"name":"","version":"1"},"Alpha":{"name":"A","version":"1"}})"), "Zeta: no name or version" },
    };

    for (const auto& c : cases)
    {
        // read() signs each payload correctly, so code 4 can only come from the payload rules. The
        // product cases carry a valid host list, yet allowedHosts must still come back empty: one
        // bad entry discards everything read before it.
        const auto manifest = read (c.payload);
        EXPECT_EQ (manifest.errorCode, 4) << c.payload;
        EXPECT_EQ (manifest.errorText, c.error) << c.payload;
        EXPECT_TRUE (manifest.products.empty());
        EXPECT_TRUE (manifest.allowedHosts.isEmpty());
    }
}

TEST_F (UpdateManifestFixture, AcceptsTheLimitsOfTheRules)
{
    // Values at the edge of what is allowed: a size of exactly 4294967296, an empty min_os and an
    // absent one, a host in other case with the port 443 spelled out, a version of one part, and a
    // product with no platforms, notes or page.
    const auto sized = payloadWith (R"({"MoonfoldSpaceDemo":)"
                                    + productWith (R"("win-x64":{"url":"https://dl.tessaly.example/s.exe","size":4294967296,)"
                                                   R"("sha256":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef","min_os":""},)"
                                                   R"("mac":{"url":"https://DL.tessaly.example:443/m.pkg","size":1,)"
                                                   R"("sha256":"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"})")
                                    + R"(,"Other":{"name":"O","version":"3","platforms":{}}})");
    const auto manifest = read (sized);
    ASSERT_EQ (manifest.errorCode, 0) << manifest.errorText;
    // 4294967296 is 2 to the power of 32 and would become 0 in a 32-bit integer, so this also
    // shows that the size is kept in 64 bits.
    EXPECT_EQ (manifest.products.at ("MoonfoldSpaceDemo").platforms.at ("win-x64").size, juce::int64 (4294967296));
    EXPECT_EQ (manifest.products.at ("MoonfoldSpaceDemo").platforms.size(), 2u);
    EXPECT_TRUE (manifest.products.at ("Other").platforms.empty());

    // A list without products is valid and gives no error; the lack of a release shows up only
    // later, as productNotListed from selectUpdate().
    const auto empty = read (payloadWith ("{}"));
    ASSERT_EQ (empty.errorCode, 0);
    EXPECT_EQ (selectUpdate (empty.products, "MoonfoldSpaceDemo", { 1, 0, 1 }, "win-x64", std::vector<int> { 10 }).result,
               DecisionResult::productNotListed);
}

TEST_F (UpdateManifestFixture, SelectsTheReleaseForThisProductAndPlatform)
{
    // Puts the version and platforms through the full signed path, so selection works on products
    // as the parser really returns them. A lambda that returns a value cannot use ASSERT, hence
    // EXPECT.
    const auto listed = [this] (const juce::String& version, const juce::String& platforms)
    {
        const auto manifest = read (payloadWith (R"({"MoonfoldSpaceDemo":)" + productWith (platforms, version) + "}"));
        EXPECT_EQ (manifest.errorCode, 0) << manifest.errorText;
        return manifest.products;
    };

    const std::vector<int> running { 1, 0, 1 };
    const VersionNumber windows10 = std::vector<int> { 10 };
    // The entry is renamed, so a lookup of "win-x64" finds nothing although the product does have
    // an installer.
    const auto macOnly = juce::String (goodPlatform).replace ("win-x64", "mac");
    const auto needs11 = juce::String (goodPlatform).replace (R"("min_os":"10")", R"("min_os":"11")");
    const auto needsBuild = juce::String (goodPlatform).replace (R"("min_os":"10")", R"("min_os":"10.0.19041")");

    struct Case
    {
        juce::String version, platforms, key;
        VersionNumber host;
        DecisionResult expected;
    };

    const Case cases[] = {
        { "1.0.1", goodPlatform, "MoonfoldSpaceDemo", windows10, DecisionResult::upToDate },
        { "1.0.1.0", goodPlatform, "MoonfoldSpaceDemo", windows10, DecisionResult::upToDate },
        { "1.0.0", goodPlatform, "MoonfoldSpaceDemo", windows10, DecisionResult::upToDate },
        { "1.0.2", macOnly, "MoonfoldSpaceDemo", windows10, DecisionResult::noInstallerForPlatform },
        { "1.0.2", needs11, "MoonfoldSpaceDemo", windows10, DecisionResult::needsNewerOs },
        { "1.0.2", needs11, "MoonfoldSpaceDemo", std::nullopt, DecisionResult::updateAvailable },
        { "1.0.2", needsBuild, "MoonfoldSpaceDemo", windows10, DecisionResult::updateAvailable },
        { "1.0.2", goodPlatform, "MoonfoldSpaceDemo", windows10, DecisionResult::updateAvailable },
        { "1.0.2", goodPlatform, "moonfoldspacedemo", windows10, DecisionResult::productNotListed },
    };

    for (const auto& c : cases)
    {
        const auto decision = selectUpdate (listed (c.version, c.platforms), c.key, running, "win-x64", c.host);
        EXPECT_EQ (decision.result, c.expected) << c.version << " " << c.platforms;
        EXPECT_EQ (decision.currentVersion, running);

        // The installer details are filled in for needsNewerOs too, not just for an available
        // update. For upToDate they stay empty and the size 0, even though the list has an
        // installer for the platform.
        const auto hasPlatform = c.expected == DecisionResult::updateAvailable || c.expected == DecisionResult::needsNewerOs;
        EXPECT_EQ (decision.url.isNotEmpty(), hasPlatform);
        EXPECT_EQ (decision.size, hasPlatform ? 1234 : 0);
        // The product is still reported when there is nothing to install; only an id that is not
        // in the list leaves it empty.
        EXPECT_EQ (decision.product.id.isNotEmpty(), c.expected != DecisionResult::productNotListed);
    }
}

TEST (UpdateBuildSettings, KeyTextRoundTripsAndTheBuiltInSettingsAreUsable)
{
    PublicKey key {};
    // Digits A to F appear in both cases and both must be read. Byte i holds the value i, so
    // swapped digits or a wrong byte order would show in the loop below.
    ASSERT_TRUE (publicKeyFromHex ("000102030405060708090A0B0C0D0E0F101112131415161718191a1b1c1d1e1f", key));

    for (size_t i = 0; i < key.size(); ++i)
        EXPECT_EQ (key[i], i);

    // Four digits are too few for a 32-byte key. The next text has the right 64 characters, but
    // 'g' is not a hex digit.
    EXPECT_FALSE (publicKeyFromHex ("0001", key));
    EXPECT_FALSE (publicKeyFromHex (juce::String::repeatedString ("g", 64), key));

    const auto builtIn = builtInPublicKey();
    // libsodium returns 1 only for a canonically encoded point in the main subgroup that is not of
    // small order, so a built-in key of the kind used in SmallOrderKeysAcceptNothing would fail
    // here.
    EXPECT_EQ (crypto_core_ed25519_is_valid_point (builtIn.data()), 1);
    EXPECT_TRUE (updateListUrl().startsWith ("https://"));
    EXPECT_TRUE (updateListUrl().endsWith ("/updates/manifest.json"));
    EXPECT_TRUE (homePageUrl().startsWith ("https://"));
}
