/*
 * Tests the AES-128 block cipher, base64 coding and the stored-password form built on them.
 * Standard vectors pin AES and base64. A stored password is written into a zero-filled 128-byte
 * buffer, encrypted and base64-encoded into a 172-character form, under either a schedule passed
 * in or the module key. SelectPasswordKey chooses between the built-in key, an override and a
 * malformed setting, and the module key tests run in child processes.
 */
#include "base/password_crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  // Each pair of hex digits becomes one byte; an odd trailing digit is dropped.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

AesKeySchedule Expand(const std::string& keyHex) {
  const auto key = FromHex(keyHex);
  AesKeySchedule schedule;
  // Reads exactly kAesKeySize bytes, so keyHex must supply at least that many bytes of digits.
  AesExpandKey(AesKey(key.data(), kAesKeySize), &schedule);
  return schedule;
}

AesKeySchedule DefaultSchedule() {
  std::uint8_t key[kAesKeySize];
  // A null setting selects the built-in key, the same one the module uses when
  // KYVIDEO_PASSWORD_KEY is unset.
  SelectPasswordKey(nullptr, key);
  AesKeySchedule schedule;
  AesExpandKey(key, &schedule);
  return schedule;
}

std::string Base64(const std::string& bytes) {
  // Pre-filled with '?' so that any position the encoder fails to write shows up in the
  // comparison.
  std::string out(Base64EncodedSize(bytes.size()), '?');
  EXPECT_TRUE(
      Base64Encode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, out));
  return out;
}

// The 128 encrypted bytes behind a stored form.
std::array<std::uint8_t, kPasswordBufferSize> Cipher(const std::string& form) {
  std::array<std::uint8_t, kPasswordBufferSize> bytes{};
  std::size_t written = 0;
  EXPECT_TRUE(Base64Decode(form, bytes, &written));
  // A stored form must decode to exactly the 128-byte buffer.
  EXPECT_EQ(written, kPasswordBufferSize);
  return bytes;
}

// Passwords with every byte value but zero, non-ASCII included.
std::string Password(std::size_t length) {
  std::string p;
  // Values run from 1 to 255 and are never zero: i = 0 gives 12, and i = 1 gives 49.
  for (std::size_t i = 0; i < length; ++i) p.push_back(static_cast<char>(1 + (i * 37 + 11) % 255));
  return p;
}

}  // namespace

// FIPS-197 Appendix B (cipher example) and Appendix C.1 (AES-128).
TEST(Aes, KnownAnswerVectorsEncryptAndDecrypt) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  } const cases[] = {
      {"2b3f4c92420bce57e3989dce43c2c7c5", "3243f6a8885a308d313198a2e0370734",
       "3925841d02dc09fbdc118597196a0b32"},
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const AesKeySchedule schedule = Expand(c.key);
    auto block = FromHex(c.plain);
    // Encrypts in place; decrypting the result in place must give back the plaintext.
    AesEncryptBlock(schedule, AesBlock(block.data(), kAesBlockSize));
    EXPECT_EQ(block, FromHex(c.cipher));
    AesDecryptBlock(schedule, AesBlock(block.data(), kAesBlockSize));
    EXPECT_EQ(block, FromHex(c.plain));
  }
}

// FIPS-197 Appendix A.1: round keys 1 and 10 of the example key.
TEST(Aes, KeyExpansionMatchesStandard) {
  const AesKeySchedule schedule = Expand("2b3f4c92420bce57e3989dce43c2c7c5");
  const auto round1 = FromHex("a0fafe1788542cb123a339392a6c7605");
  const auto round10 = FromHex("d014f9a8c9ee2589e13f0cc8b6630ca6");
  // roundKey[0] is the key itself, so 1 and 10 are the first and last derived round keys.
  EXPECT_TRUE(std::equal(round1.begin(), round1.end(), schedule.roundKey[1]));
  EXPECT_TRUE(std::equal(round10.begin(), round10.end(), schedule.roundKey[10]));
}

// RFC 4648 section 10.
TEST(Base64, StandardVectorsEncodeAndDecode) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [bytes, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Base64(bytes), text);
    std::uint8_t out[8];
    // The 0xAA fill and written = 99 show that the decoder writes a zero after its output and sets
    // written itself.
    std::memset(out, 0xAA, sizeof out);
    std::size_t written = 99;
    ASSERT_TRUE(Base64Decode(text, out, &written));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), written), bytes);
    EXPECT_EQ(out[written], 0) << "zero byte after the decoded bytes";
  }
}

TEST(Base64, DecodeRefusesMalformedTextAndStaysInItsBuffer) {
  const std::string cases[] = {
      "Zg=",       // not a whole group
      "Zh==",      // unused bits set
      "Zm9=",      // unused bits set
      "Z===",      // fill too early
      "====",      // fill only
      "Zg==Zm9v",  // fill inside
      "Zm=v",      // fill before a character
      "Zm9*",      // outside the alphabet
      std::string("Zm\0v", 4),
      "Zm\xC3\xA9",  // non-ASCII
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    std::uint8_t out[16];
    std::size_t written = 99;
    EXPECT_FALSE(Base64Decode(text, out, &written));
    // Each refusal resets written to 0.
    EXPECT_EQ(written, 0u);
  }
  // Output bound: six bytes do not fit in five, and the terminator needs room.
  std::array<std::uint8_t, 7> out{};
  out.fill(0xAA);
  std::size_t written = 0;
  // Six decoded bytes into a 5-byte span are refused and byte 5 is left untouched; a 6-byte span
  // succeeds and writes nothing at byte 6.
  EXPECT_FALSE(Base64Decode("Zm9vYmFy", std::span<std::uint8_t>(out.data(), 5), &written));
  EXPECT_EQ(out[5], 0xAA);
  ASSERT_TRUE(Base64Decode("Zm9vYmFy", std::span<std::uint8_t>(out.data(), 6), &written));
  EXPECT_EQ(written, 6u);
  EXPECT_EQ(out[6], 0xAA);
}

TEST(StoredPassword, EveryLengthRoundTripsInA172CharacterForm) {
  const AesKeySchedule schedule = DefaultSchedule();
  // Lengths 0 through 128 inclusive. 128 bytes are 42 groups of three plus two, so 43 groups give
  // 172 characters with exactly one '=' whatever the password.
  for (std::size_t length = 0; length <= kPasswordBufferSize; ++length) {
    SCOPED_TRACE(length);
    const std::string plain = Password(length);
    const std::string form = EncodeStoredPassword(schedule, plain);
    ASSERT_EQ(form.size(), kEncodedPasswordSize);
    EXPECT_EQ(form.back(), '=');
    EXPECT_EQ(std::count(form.begin(), form.end(), '='), 1);
    // Starts non-empty so that decoding the empty password must clear it.
    std::string decoded = "unchanged";
    ASSERT_TRUE(DecodeStoredPassword(schedule, form, &decoded));
    EXPECT_EQ(decoded, plain);
  }
}

// Pages keep stored forms across versions: the default key must not change.
TEST(StoredPassword, DefaultKeyFormIsStable) {
  EXPECT_EQ(
      EncodeStoredPassword(DefaultSchedule(), "admin"),
      "0QU2AbdliG9UmW5yITbSW1lB2GFf1s7XlusqRPEZqItZQdhhX9bO15brKkTxGaiLWUHYYV/WzteW6ypE8Rmoi1lB"
      "2GFf1s7XlusqRPEZqItZQdhhX9bO15brKkTxGaiLWUHYYV/WzteW6ypE8Rmoi1lB2GFf1s7XlusqRPEZqIs=");
}

TEST(StoredPassword, LongerPasswordIsCutToTheDeviceField) {
  const AesKeySchedule schedule = DefaultSchedule();
  const std::string plain = Password(300);
  const std::string form = EncodeStoredPassword(schedule, plain);
  // A 300-byte password encodes the same as its first 128 bytes, and decoding gives back only
  // those.
  EXPECT_EQ(form, EncodeStoredPassword(schedule, plain.substr(0, kPasswordBufferSize)));
  std::string decoded;
  ASSERT_TRUE(DecodeStoredPassword(schedule, form, &decoded));
  EXPECT_EQ(decoded, plain.substr(0, kPasswordBufferSize));
}

// ECB over a zero-filled buffer: a short password shows as its own block and
// seven copies of the encrypted zero block.
TEST(StoredPassword, ShortPasswordIsOneBlockAndSevenEqualBlocks) {
  std::array<std::uint8_t, kAesBlockSize> zeroBlock{};
  // The one-argument AesEncryptBlock encrypts in place with the module key and reports whether it
  // could.
  ASSERT_TRUE(AesEncryptBlock(zeroBlock));
  for (std::size_t length = 0; length <= kAesBlockSize; ++length) {
    SCOPED_TRACE(length);
    const std::string plain = Password(length);
    const auto cipher = Cipher(EncodeStoredPassword(plain));
    std::array<std::uint8_t, kAesBlockSize> first{};
    std::copy(plain.begin(), plain.end(), first.begin());
    ASSERT_TRUE(AesEncryptBlock(first));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), cipher.begin()));
    // Offsets 16, 32, up to 112: the seven blocks after the first must each equal the encrypted
    // zero block.
    for (std::size_t offset = kAesBlockSize; offset < kPasswordBufferSize; offset += kAesBlockSize)
      EXPECT_TRUE(std::equal(zeroBlock.begin(), zeroBlock.end(), cipher.begin() + offset))
          << offset;
    // An empty password leaves the first block all zero, so it matches the zero block as well.
    if (length == 0) {
      EXPECT_EQ(first, zeroBlock);
    }
  }
}

TEST(StoredPassword, DecodeRefusesAnythingButAWellFormedForm) {
  const std::string good = EncodeStoredPassword("admin");
  // Copies the good form with one character replaced.
  auto with = [&](std::size_t at, char c) {
    std::string s = good;
    s[at] = c;
    return s;
  };
  const struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"171 characters", good.substr(0, 171)},
      {"173 characters", good + "A"},
      {"fill dropped, 172 characters", good.substr(0, 171) + "A"},
      {"bad character", with(40, '*')},
      {"fill inside", with(40, '=')},
      {"two fills", good.substr(0, 168) + "AA=="},
      {"zero byte", with(5, '\0')},
      {"non-ASCII bytes", with(0, '\xC3')},
      {"high byte last", with(171, '\xFF')},
      {"all fill", std::string(172, '=')},
      {"very long", std::string(1 << 20, 'A')},
      {"very long ending in fill", std::string(1 << 20, 'A') + "="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string plain = "unchanged";
    EXPECT_FALSE(DecodeStoredPassword(c.text, &plain));
    // Each refusal must leave the output string as it was.
    EXPECT_EQ(plain, "unchanged");
  }
  std::string plain;
  ASSERT_TRUE(DecodeStoredPassword(good, &plain));
  EXPECT_EQ(plain, "admin");
}

TEST(PasswordKey, OnlyExactly32HexDigitsOverrideTheDefault) {
  std::uint8_t fallback[kAesKeySize];
  // Null and empty settings both select the built-in key and give the same bytes.
  EXPECT_EQ(SelectPasswordKey(nullptr, fallback), PasswordKeySource::kBuiltIn);
  std::uint8_t unset[kAesKeySize];
  EXPECT_EQ(SelectPasswordKey("", unset), PasswordKeySource::kBuiltIn);
  EXPECT_TRUE(std::equal(unset, unset + kAesKeySize, fallback));
  // Anything else is no key at all, never the default in its place.
  const char* invalid[] = {
      "000102030405060708090a0b0c0d0e0",    // 31
      "000102030405060708090a0b0c0d0e0f0",  // 33
      "000102030405060708090a0b0c0d0e0g",  " 00102030405060708090a0b0c0d0e0f",
      "0x0102030405060708090a0b0c0d0e0f",
  };
  for (const char* text : invalid) {
    SCOPED_TRACE(text);
    std::uint8_t key[kAesKeySize];
    // Each malformed setting reports kMalformed and must not fill the key with the built-in bytes.
    EXPECT_EQ(SelectPasswordKey(text, key), PasswordKeySource::kMalformed);
    EXPECT_FALSE(std::equal(key, key + kAesKeySize, fallback));
  }
  // Exactly 32 hex digits, in either letter case, override the key byte for byte.
  for (const char* text :
       {"000102030405060708090a0b0c0d0e0f", "000102030405060708090A0B0C0D0E0F"}) {
    SCOPED_TRACE(text);
    std::uint8_t key[kAesKeySize];
    EXPECT_EQ(SelectPasswordKey(text, key), PasswordKeySource::kOverride);
    const auto expected = FromHex("000102030405060708090a0b0c0d0e0f");
    EXPECT_TRUE(std::equal(key, key + kAesKeySize, expected.begin()));
  }
}

// The module key is read once per process, so each setting runs in a fresh
// child process (the threadsafe style re-runs the test binary).
TEST(PasswordKey, EnvironmentSettingSelectsTheModuleKey) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* kOverride = "000102030405060708090a0b0c0d0e0f";
  // Sets or clears the variable, then makes a form with the module key, which this first use
  // reads.
  auto formUnder = [](const char* setting) {
    if (setting)
      setenv(kPasswordKeyEnv, setting, 1);
    else
      unsetenv(kPasswordKeyEnv);
    return EncodeStoredPassword("secret");
  };
  auto roundTrips = [](const std::string& form) {
    std::string plain;
    return DecodeStoredPassword(form, &plain) && plain == "secret";
  };
  const std::string defaultForm = EncodeStoredPassword(DefaultSchedule(), "secret");
  const std::string overrideForm = EncodeStoredPassword(Expand(kOverride), "secret");
  // The two forms must differ, or the child checks could not tell which key was chosen.
  ASSERT_NE(defaultForm, overrideForm);

  // An empty message pattern accepts any error output, so only the exit code decides.
  EXPECT_EXIT(std::exit(formUnder(kOverride) == overrideForm && roundTrips(overrideForm) ? 0 : 1),
              testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::exit(formUnder(nullptr) == defaultForm ? 0 : 1), testing::ExitedWithCode(0), "");
  // A malformed key (once silently replaced by the default) is said, and no
  // form is made or read: not with the default key, not with any other.
  auto refusedUnder = [&](const char* setting) {
    // Under a malformed key nothing is encoded, neither form decodes, block operations fail and
    // PasswordKeyUsable reports false.
    const bool nothingMade = formUnder(setting).empty();
    std::string plain = "unchanged";
    std::array<std::uint8_t, kAesBlockSize> block{};
    const bool nothingRead = !DecodeStoredPassword(defaultForm, &plain) &&
                             !DecodeStoredPassword(overrideForm, &plain) && plain == "unchanged";
    const bool noBlocks = !AesEncryptBlock(block) && !AesDecryptBlock(block);
    return nothingMade && nothingRead && noBlocks && !PasswordKeyUsable();
  };
  for (const char* malformed : {"not a key", "000102030405060708090a0b0c0d0e0"}) {
    EXPECT_EXIT(std::exit(refusedUnder(malformed) ? 0 : 1), testing::ExitedWithCode(0),
                "KYVIDEO_PASSWORD_KEY: expected 32 hex digits; stored passwords are refused");
  }
}
