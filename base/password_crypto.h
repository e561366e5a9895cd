// Stored-password protection: the page may keep a device password as an
// encoded text and log in with it later. The encoded form is AES-128 (ECB) over
// a zero-filled 128-byte buffer with the module key, then base64: always 172
// characters ending in one "=".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::size_t kAesBlockSize = 16;
inline constexpr std::size_t kAesKeySize = 16;
inline constexpr std::size_t kAesRounds = 10;
// The device's password field; longer passwords are cut to this.
inline constexpr std::size_t kPasswordBufferSize = 128;
inline constexpr std::size_t kEncodedPasswordSize = 172;

// Process override of the module key: exactly 32 hex digits. Set to
// anything else, no key is used: stored passwords are then neither encoded
// nor decoded (never with the built-in key in its place).
inline constexpr const char* kPasswordKeyEnv = "KYVIDEO_PASSWORD_KEY";

using AesBlock = std::span<std::uint8_t, kAesBlockSize>;
using AesKey = std::span<const std::uint8_t, kAesKeySize>;

// The expanded key: 11 round keys of 16 bytes, byte n of a round key applying to
// byte n of the block.
struct AesKeySchedule {
  std::uint8_t roundKey[kAesRounds + 1][kAesBlockSize];
};

// Module key. Reads KYVIDEO_PASSWORD_KEY once and expands the key; safe to call
// again or from several threads. Every function below that uses the module key
// calls it first, so a host that forgets it still gets a consistent key. A
// malformed setting is said once on standard error and in the diagnostic log.
void AesInitTables();
// False when KYVIDEO_PASSWORD_KEY is set but malformed: there is no module key.
bool PasswordKeyUsable();
// In place, with the module key; false (the block unchanged) without one.
[[nodiscard]] bool AesEncryptBlock(AesBlock block);
[[nodiscard]] bool AesDecryptBlock(AesBlock block);

// Explicit-key forms; the module-key functions are thin wrappers over these.
void AesExpandKey(AesKey key, AesKeySchedule* schedule);
void AesEncryptBlock(const AesKeySchedule& schedule, AesBlock block);
void AesDecryptBlock(const AesKeySchedule& schedule, AesBlock block);

// The module key for an override text (null or empty: not set): the built-in
// default, or the override when it is exactly 32 hex digits. Anything else is
// malformed and gives no key (key is zeroed). Encoded forms kept by pages
// depend on the key, so the default must never change.
enum class PasswordKeySource { kBuiltIn, kOverride, kMalformed };
PasswordKeySource SelectPasswordKey(const char* overrideText, std::uint8_t (&key)[kAesKeySize]);

// Standard base64 (RFC 4648, "=" padding, no line breaks).
constexpr std::size_t Base64EncodedSize(std::size_t bytes) { return (bytes + 2) / 3 * 4; }
// Writes Base64EncodedSize(in.size()) characters, no terminator. False (nothing
// written) when out is too small.
bool Base64Encode(std::span<const std::uint8_t> in, std::span<char> out);
// Writes the 172 characters of 128 bytes and a terminating zero byte.
void Base64Encode128(std::span<char, kEncodedPasswordSize + 1> out,
                     std::span<const std::uint8_t, kPasswordBufferSize> in);
// Strict decode: the length a multiple of 4, only alphabet characters, "=" only
// as the last one or two characters, unused bits zero, and the result fitting
// in out. Writes a zero byte after the last decoded byte when there is room.
// Never touches memory outside text and out; on false out holds garbage.
bool Base64Decode(std::string_view text, std::span<std::uint8_t> out, std::size_t* written);

// The 172-character form of a password (cut to 128 bytes); with the module
// key, empty when there is none.
std::string EncodeStoredPassword(const std::string& plain);
std::string EncodeStoredPassword(const AesKeySchedule& schedule, const std::string& plain);
// Only a well-formed 172-character form is accepted; the password is the
// decrypted text up to its first zero byte. False leaves *plain unchanged;
// with the module key, always false when there is none.
bool DecodeStoredPassword(const std::string& encoded, std::string* plain);
bool DecodeStoredPassword(const AesKeySchedule& schedule, const std::string& encoded,
                          std::string* plain);
