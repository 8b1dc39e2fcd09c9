// Ed25519 signature check (SHA-512, RFC 8032) for the update list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessaly::update
{
using PublicKey = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;

/** True when signature is a valid Ed25519 signature of message under publicKey.
    Safe to call from any thread. */
bool verifyEd25519 (const Signature& signature, const PublicKey& publicKey,
                    const void* message, size_t messageLength) noexcept;
} // namespace tessaly::update
