#include "update/Ed25519.h"

#include <sodium.h>

namespace tessaly::update
{
namespace
{
    bool cryptoReady() noexcept
    {
        // sodium_init is itself safe to call from several threads; the static
        // keeps it to one call.
        static const bool ready = sodium_init() >= 0;
        return ready;
    }
} // namespace

bool verifyEd25519 (const Signature& signature, const PublicKey& publicKey,
                    const void* message, size_t messageLength) noexcept
{
    if (! cryptoReady())
        return false;

    static const unsigned char emptyMessage = 0;
    const auto* bytes = message != nullptr ? static_cast<const unsigned char*> (message) : &emptyMessage;

    return crypto_sign_verify_detached (signature.data(), bytes, (unsigned long long) messageLength,
                                        publicKey.data()) == 0;
}

} // namespace tessaly::update
