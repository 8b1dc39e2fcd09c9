#include "FuzzEntryPoints.h"

#include "processor/MFRVProcessor.h"
#include "processor/PresetFiles.h"
#include "update/UpdateManifest.h"

#include <sodium.h>

#include <memory>

namespace fuzzing
{
namespace
{
    // Every input gets a fresh processor, so an input that fails once fails again
    // when it is replayed on its own. JUCE is started by the caller.

    /** Tests and fuzz targets both point HOME at a throw-away folder. */
    juce::File presetFile()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("fuzz-input.halvornpreset");
    }

    struct TestKey
    {
        TestKey()
        {
            [[maybe_unused]] const auto ready = sodium_init();   // 1 when already done, -1 never here
            unsigned char seed[crypto_sign_SEEDBYTES] {};
            seed[0] = 42;
            crypto_sign_seed_keypair (publicKey.data(), secretKey, seed);
        }

        tessaly::update::PublicKey publicKey {};
        unsigned char secretKey[crypto_sign_SECRETKEYBYTES] {};
    };

    const TestKey& testKey()
    {
        static const TestKey key;
        return key;
    }

    juce::String signedEnvelope (const std::uint8_t* payload, size_t size)
    {
        const juce::String tag (tessaly::update::manifestFormatTag);
        juce::MemoryBlock message (tag.toRawUTF8(), tag.getNumBytesAsUTF8());
        message.append ("\n", 1);
        message.append (payload, size);

        unsigned char signature[crypto_sign_BYTES] {};
        crypto_sign_detached (signature, nullptr, static_cast<const unsigned char*> (message.getData()),
                              message.getSize(), testKey().secretKey);

        return "{\"format\":\"" + tag + "\",\"payload\":\"" + juce::Base64::toBase64 (payload, size)
             + "\",\"signature\":\"" + juce::Base64::toBase64 (signature, sizeof (signature)) + "\"}";
    }

    void selectFrom (const tessaly::update::UpdateManifest& manifest)
    {
        if (manifest.errorCode != tessaly::update::UpdateManifest::accepted)
            return;

        for (const auto& os : { tessaly::update::VersionNumber {}, tessaly::update::parseVersion ("10.0.19045") })
            tessaly::update::selectUpdate (manifest.products, "MoonfoldSpaceDemo", { 1, 0, 1 }, "win-x64", os);
    }
} // namespace

void feedSessionState (const std::uint8_t* data, size_t size)
{
    MFRVProcessor p;
    p.setStateInformation (data, static_cast<int> (juce::jmin (size, static_cast<size_t> (1 << 30))));

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
}

void feedPresetFile (const std::uint8_t* data, size_t size)
{
    MFRVProcessor p;
    const auto file = presetFile();
    file.replaceWithData (data, size);
    mfrv::loadPresetFile (p, file);
}

void feedUpdateReply (const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return;

    const auto rest = data + 1;
    const auto restSize = size - 1;

    if ((data[0] & 1) == 0)
    {
        const auto reply = juce::String::fromUTF8 (reinterpret_cast<const char*> (rest), static_cast<int> (restSize));
        tessaly::update::PublicKey nobody {};
        nobody[0] = 1;
        selectFrom (tessaly::update::parseManifest (reply, nobody));
        return;
    }

    selectFrom (tessaly::update::parseManifest (signedEnvelope (rest, restSize), testKey().publicKey));
}

void feedMidiLearn (const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return;

    MFRVProcessor p;
    auto& learn = p.midiLearn;
    const auto mode = data[0];

    // The rest as MIDI messages of one to three bytes each; the top bits of each
    // length byte pick the length.
    juce::MidiBuffer midi;
    size_t at = 1;
    int position = 0;

    while (at < size)
    {
        const auto length = static_cast<size_t> (1 + (data[at] >> 6) % 3);
        ++at;
        const auto count = juce::jmin (length, size - at);

        if (count == 0)
            break;

        midi.addEvent (data + at, static_cast<int> (count), position++);
        at += count;
    }

    // Learn from the block when asked, then play it again with learning off, so
    // what was learned is applied.
    if ((mode & 1) != 0)
    {
        learn.startLearn();
        learn.processMidi (midi);
        learn.timerCallback();
        learn.assignLearnedController ((mode & 2) != 0 ? "mix" : "bypass");
    }

    learn.processMidi (midi);
    learn.timerCallback();

    if ((mode & 4) != 0)
        learn.forgetParameter ("mix");
}
} // namespace fuzzing
