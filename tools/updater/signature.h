// The manifest's signature: the work's public-key text "TUPK1:", the
// signature file update.sig (r||s as 128 hex digits) and the SHA-256 helpers
// the updater uses for file hashes and names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex::update {

/// True for "TUPK1:" followed by 128 hex digits (X then Y of a P-256 point),
/// surrounding blanks ignored; `key` receives the 64 bytes.
bool ParsePublicKeyText(std::string_view text, std::vector<std::uint8_t>* key);
/// True only when `signature_text` (128 hex digits, blanks around ignored) is
/// a valid ECDSA P-256 signature over SHA-256 of `message` under `key`.
bool VerifyUpdateSignature(const std::vector<std::uint8_t>& key, std::string_view message,
                           std::string_view signature_text);

/// 64 lower-case hex digits, or empty on failure.
std::string Sha256Hex(std::string_view bytes);
/// The file's SHA-256 in lower-case hex, or empty when it cannot be read;
/// `byte_count` receives the bytes hashed on success.
std::string Sha256FileHex(std::string_view path, std::uint64_t* byte_count = nullptr);
std::string HexEncodeLower(const std::uint8_t digest[32]);

/// Decodes an even number of hex digits (either case); false on anything else.
bool DecodeHex(std::string_view text, std::vector<std::uint8_t>* out);

}  // namespace torvex::update
