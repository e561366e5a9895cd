/*
 * Implements AES-128 with its tables built at compile time and uses it to store passwords as
 * fixed-length text. The module key is chosen once per process from an environment setting or a
 * built-in key, guarded by std::call_once. ModuleSchedule runs that initialisation on every use,
 * so the key-less wrappers need no setup call, and a malformed setting leaves them failing for the
 * rest of the process. A stored password is zero-padded or cut to the buffer size, each 16-byte
 * block is encrypted on its own with the same schedule, and the result is Base64-encoded. Decoding
 * checks the exact length and Base64 form, decrypts block by block and cuts at the first zero
 * byte.
 */
#include "base/password_crypto.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/sys/diag_log.h"

namespace {

using Table = std::array<std::uint8_t, 256>;

// Multiplication by x in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr std::uint8_t XTime(std::uint8_t a) {
  // Shifting 0x80 left drops its top bit, and XOR with 0x1B reduces it, giving 0x1B.
  return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00));
}

constexpr std::uint8_t GfMul(std::uint8_t a, std::uint8_t b) {
  // Shift-and-add over the bits of b: 0x57 times 0x13 sums 0x57, 0xAE (times 2) and 0x07 (times
  // 16) to 0xFE.
  std::uint8_t product = 0;
  while (b) {
    if (b & 1) product ^= a;
    a = XTime(a);
    b >>= 1;
  }
  return product;
}

constexpr std::uint8_t RotL8(std::uint8_t v, int n) {
  // Only called here with n from 1 to 4.
  return static_cast<std::uint8_t>((v << n) | (v >> (8 - n)));
}

// S-box: multiplicative inverse followed by the affine map. Inverses come from
// the powers of the generator 3: the inverse of 3^k is 3^(255-k).
constexpr Table MakeSBox() {
  Table power{};
  std::uint8_t x = 1;
  // 3 generates the multiplicative group, so power lists every non-zero byte exactly once.
  for (int k = 0; k < 255; ++k) {
    power[k] = x;
    x = GfMul(x, 3);
  }
  Table inverse{};
  // (255 - k) % 255 maps k = 0 to 0, since 1 is its own inverse. inverse[0] is never written and
  // stays 0, so S-box entry 0 comes from the affine constant alone.
  for (int k = 0; k < 255; ++k) inverse[power[k]] = power[(255 - k) % 255];
  Table sbox{};
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t b = inverse[i];
    sbox[i] =
        static_cast<std::uint8_t>(b ^ RotL8(b, 1) ^ RotL8(b, 2) ^ RotL8(b, 3) ^ RotL8(b, 4) ^ 0x63);
  }
  return sbox;
}

constexpr Table MakeInvSBox(const Table& sbox) {
  Table inv{};
  // Valid because the S-box is a permutation, so each index is written exactly once.
  for (int i = 0; i < 256; ++i) inv[sbox[i]] = static_cast<std::uint8_t>(i);
  return inv;
}

constexpr Table kSBox = MakeSBox();
constexpr Table kInvSBox = MakeInvSBox(kSBox);
// A mistake in the field arithmetic stops the build here instead of corrupting every stored form.
static_assert(kSBox[0x00] == 0x63 && kSBox[0x53] == 0xED && kInvSBox[0x63] == 0x00);

constexpr std::uint8_t kRcon[kAesRounds] = {0x01, 0x02, 0x04, 0x08, 0x10,
                                            0x20, 0x40, 0x80, 0x1B, 0x36};

// Not a secret (it ships in every copy); an installation that wants its own sets
// KYVIDEO_PASSWORD_KEY. Pages keep forms made with it, so it must never change.
constexpr std::uint8_t kDefaultPasswordKey[kAesKeySize] = {
    0x5A, 0x17, 0xC3, 0x8E, 0x21, 0xB4, 0x6F, 0x09, 0xD2, 0x7B, 0x44, 0xE8, 0x13, 0x9C, 0xA5, 0x30};

// Block byte n is state row n % 4, column n / 4.
constexpr std::size_t At(std::size_t row, std::size_t col) { return row + 4 * col; }

// Blocks and round keys share the column-major byte order, so the XOR pairs bytes by index.
void AesAddRoundKey(AesBlock s, const std::uint8_t* roundKey) {
  for (std::size_t n = 0; n < kAesBlockSize; ++n) s[n] ^= roundKey[n];
}

void AesSubBytes(AesBlock s) {
  for (auto& b : s) b = kSBox[b];
}

void AesInvSubBytes(AesBlock s) {
  for (auto& b : s) b = kInvSBox[b];
}

// Row r moves r places to the left.
void AesShiftRows(AesBlock s) {
  std::uint8_t t[kAesBlockSize];
  // The copy is needed because rotating in place would overwrite bytes still to be read. Row 0 is
  // not touched.
  std::copy(s.begin(), s.end(), t);
  for (std::size_t r = 1; r < 4; ++r)
    for (std::size_t c = 0; c < 4; ++c) s[At(r, c)] = t[At(r, (c + r) % 4)];
}

void AesInvShiftRows(AesBlock s) {
  std::uint8_t t[kAesBlockSize];
  std::copy(s.begin(), s.end(), t);
  // Writes each byte back to the position AesShiftRows took it from, so one undoes the other.
  for (std::size_t r = 1; r < 4; ++r)
    for (std::size_t c = 0; c < 4; ++c) s[At(r, (c + r) % 4)] = t[At(r, c)];
}

// Each column times the fixed polynomial with coefficients m (first row of the
// circulant matrix).
void MixWith(AesBlock s, const std::uint8_t (&m)[4]) {
  for (std::size_t c = 0; c < 4; ++c) {
    // The column is copied before its bytes are replaced, since every output byte needs all four
    // inputs.
    const std::uint8_t a[4] = {s[At(0, c)], s[At(1, c)], s[At(2, c)], s[At(3, c)]};
    for (std::size_t r = 0; r < 4; ++r) {
      std::uint8_t v = 0;
      // m[(k + 4 - r) % 4] rotates the coefficients right by r for each row: row 0 uses 02 03 01
      // 01, row 1 uses 01 02 03 01.
      for (std::size_t k = 0; k < 4; ++k) v ^= GfMul(a[k], m[(k + 4 - r) % 4]);
      s[At(r, c)] = v;
    }
  }
}

void AesMixColumns(AesBlock s) { MixWith(s, {0x02, 0x03, 0x01, 0x01}); }
// These coefficients form the inverse of the forward matrix, so the two calls undo each other.
void AesInvMixColumns(AesBlock s) { MixWith(s, {0x0E, 0x0B, 0x0D, 0x09}); }

// The schedule and its flag below are written only inside the call_once body, and call_once orders
// those writes before every caller that returns from it.
std::once_flag g_initOnce;
AesKeySchedule g_moduleSchedule;
bool g_moduleKeyUsable = false;

// The module key's schedule, or null when the setting is malformed.
const AesKeySchedule* ModuleSchedule() {
  // Initialising here means no caller can reach the schedule before it is built. The environment
  // is read only on the first call.
  AesInitTables();
  return g_moduleKeyUsable ? &g_moduleSchedule : nullptr;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeBase64Values() {
  std::array<std::int8_t, 256> v{};
  // Every byte outside the 64 alphabet characters, '=' included, keeps -1, which the decoder
  // treats as invalid.
  v.fill(-1);
  for (int i = 0; i < 64; ++i)
    v[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<std::int8_t>(i);
  return v;
}

constexpr std::array<std::int8_t, 256> kBase64Values = MakeBase64Values();

}  // namespace

void AesExpandKey(AesKey key, AesKeySchedule* schedule) {
  // Words w[0..43], word i being bytes 4i..4i+3 of the flattened schedule.
  std::uint8_t* w = &schedule->roundKey[0][0];
  // The first four words are the key itself. The schedule's rows lie back to back, so w runs
  // across all round keys as one array.
  std::copy(key.begin(), key.end(), w);
  for (std::size_t i = 4; i < 4 * (kAesRounds + 1); ++i) {
    std::uint8_t t[4] = {w[4 * i - 4], w[4 * i - 3], w[4 * i - 2], w[4 * i - 1]};
    // Every fourth word rotates and substitutes the previous word in one step and adds the round
    // constant to its first byte: t[0] takes the S-box of the old t[1], and t[3] that of the old
    // first byte.
    if (i % 4 == 0) {
      const std::uint8_t first = t[0];
      t[0] = static_cast<std::uint8_t>(kSBox[t[1]] ^ kRcon[i / 4 - 1]);
      t[1] = kSBox[t[2]];
      t[2] = kSBox[t[3]];
      t[3] = kSBox[first];
    }
    // Each word is the word four places back XOR the temporary, so every round key depends on all
    // earlier ones.
    for (std::size_t k = 0; k < 4; ++k) w[4 * i + k] = w[4 * (i - 4) + k] ^ t[k];
  }
}

void AesEncryptBlock(const AesKeySchedule& schedule, AesBlock block) {
  AesAddRoundKey(block, schedule.roundKey[0]);
  // The rounds in the loop are full ones; the final round after the loop skips MixColumns.
  for (std::size_t round = 1; round < kAesRounds; ++round) {
    AesSubBytes(block);
    AesShiftRows(block);
    AesMixColumns(block);
    AesAddRoundKey(block, schedule.roundKey[round]);
  }
  AesSubBytes(block);
  AesShiftRows(block);
  AesAddRoundKey(block, schedule.roundKey[kAesRounds]);
}

void AesDecryptBlock(const AesKeySchedule& schedule, AesBlock block) {
  AesAddRoundKey(block, schedule.roundKey[kAesRounds]);
  // Runs the inverse steps in reverse order. InvMixColumns follows AddRoundKey, so the encryption
  // round keys are used unchanged.
  for (std::size_t round = kAesRounds - 1; round >= 1; --round) {
    AesInvShiftRows(block);
    AesInvSubBytes(block);
    AesAddRoundKey(block, schedule.roundKey[round]);
    AesInvMixColumns(block);
  }
  AesInvShiftRows(block);
  AesInvSubBytes(block);
  AesAddRoundKey(block, schedule.roundKey[0]);
}

PasswordKeySource SelectPasswordKey(const char* overrideText, std::uint8_t (&key)[kAesKeySize]) {
  // A null or empty setting means no override was asked for.
  if (!overrideText || *overrideText == '\0') {
    std::copy(std::begin(kDefaultPasswordKey), std::end(kDefaultPasswordKey), key);
    return PasswordKeySource::kBuiltIn;
  }
  // key is zeroed before any check, so a refused setting never leaves a partial key or the
  // built-in one behind.
  std::fill(std::begin(key), std::end(key), 0);
  // Exactly two hex digits are needed per key byte; a longer or shorter text is malformed rather
  // than padded or cut.
  if (std::strlen(overrideText) != 2 * kAesKeySize) return PasswordKeySource::kMalformed;
  std::uint8_t parsed[kAesKeySize];
  for (std::size_t i = 0; i < kAesKeySize; ++i) {
    const int hi = HexValue(overrideText[2 * i]);
    const int lo = HexValue(overrideText[2 * i + 1]);
    if (hi < 0 || lo < 0) return PasswordKeySource::kMalformed;
    // High nibble first, either case: "0A" gives 0x0A and "ff" gives 0xFF.
    parsed[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  // The bytes are parsed into a temporary and copied out only when every digit was valid.
  std::copy(std::begin(parsed), std::end(parsed), key);
  return PasswordKeySource::kOverride;
}

void AesInitTables() {
  std::call_once(g_initOnce, [] {
    std::uint8_t key[kAesKeySize];
    if (SelectPasswordKey(std::getenv(kPasswordKeyEnv), key) == PasswordKeySource::kMalformed) {
      // A key someone meant to set and mistyped: forms made with another key
      // would not open with the right one later, so none are made or read.
      std::fprintf(stderr, "%s: expected 32 hex digits; stored passwords are refused\n",
                   kPasswordKeyEnv);
      KY_LOG(kError, "passwords", "%s is not 32 hex digits: stored passwords are refused",
             kPasswordKeyEnv);
      // g_moduleKeyUsable stays false, and call_once never runs the body again, so every later use
      // fails.
      return;
    }
    AesExpandKey(key, &g_moduleSchedule);
    g_moduleKeyUsable = true;
  });
}

bool PasswordKeyUsable() { return ModuleSchedule() != nullptr; }

bool AesEncryptBlock(AesBlock block) {
  const AesKeySchedule* schedule = ModuleSchedule();
  // Without a usable key the block is left unchanged and false is returned.
  if (schedule) AesEncryptBlock(*schedule, block);
  return schedule != nullptr;
}

bool AesDecryptBlock(AesBlock block) {
  const AesKeySchedule* schedule = ModuleSchedule();
  if (schedule) AesDecryptBlock(*schedule, block);
  return schedule != nullptr;
}

bool Base64Encode(std::span<const std::uint8_t> in, std::span<char> out) {
  // The output needs room for Base64EncodedSize(in.size()) characters; no terminator is written.
  if (out.size() < Base64EncodedSize(in.size())) return false;
  std::size_t o = 0;
  for (std::size_t i = 0; i < in.size(); i += 3) {
    // left counts the bytes that remain, so only the last group can fall short of three: the
    // single byte 0x4D packs to 0x4D0000 and writes "TQ==".
    const std::size_t left = in.size() - i;
    const std::uint32_t v = static_cast<std::uint32_t>(in[i]) << 16 |
                            (left > 1 ? static_cast<std::uint32_t>(in[i + 1]) << 8 : 0) |
                            (left > 2 ? in[i + 2] : 0);
    out[o++] = kBase64Alphabet[v >> 18 & 0x3F];
    out[o++] = kBase64Alphabet[v >> 12 & 0x3F];
    out[o++] = left > 1 ? kBase64Alphabet[v >> 6 & 0x3F] : '=';
    out[o++] = left > 2 ? kBase64Alphabet[v & 0x3F] : '=';
  }
  return true;
}

void Base64Encode128(std::span<char, kEncodedPasswordSize + 1> out,
                     std::span<const std::uint8_t, kPasswordBufferSize> in) {
  static_assert(Base64EncodedSize(kPasswordBufferSize) == kEncodedPasswordSize);
  Base64Encode(in, out);
  // The call above cannot fail, because the static_assert ties the two sizes together; the extra
  // slot holds the terminator.
  out[kEncodedPasswordSize] = '\0';
}

bool Base64Decode(std::string_view text, std::span<std::uint8_t> out, std::size_t* written) {
  *written = 0;
  // Only whole four-character groups are accepted, so a text without its fill is refused.
  if (text.size() % 4 != 0) return false;
  std::size_t o = 0;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool lastGroup = i + 4 == text.size();
    // Fill is allowed only as "xx==" or "xxx=" in the last group.
    std::size_t fill = 0;
    // Fill is looked for only in the last group. An '=' anywhere else maps to -1 and fails the
    // digit check.
    if (lastGroup && text[i + 3] == '=') fill = text[i + 2] == '=' ? 2 : 1;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4 - fill; ++k) {
      const std::int8_t d = kBase64Values[static_cast<unsigned char>(text[i + k])];
      if (d < 0) return false;
      v |= static_cast<std::uint32_t>(d) << (18 - 6 * k);
    }
    const std::size_t bytes = 3 - fill;
    // Bits that no byte uses must be zero, so that each byte string has one text.
    if (fill && (v & (0xFFFFFFu >> (8 * bytes))) != 0) return false;
    // o never exceeds out.size(), so this cannot wrap. A text that decodes to more bytes than out
    // holds fails.
    if (out.size() - o < bytes) return false;
    for (std::size_t k = 0; k < bytes; ++k) out[o++] = static_cast<std::uint8_t>(v >> (16 - 8 * k));
  }
  // A terminating zero is added only when out has room beyond the decoded bytes.
  if (o < out.size()) out[o] = 0;
  *written = o;
  return true;
}

std::string EncodeStoredPassword(const AesKeySchedule& schedule, const std::string& plain) {
  std::uint8_t buffer[kPasswordBufferSize] = {};
  // The device's password field is 128 bytes: anything longer cannot be used.
  std::memcpy(buffer, plain.data(), std::min(plain.size(), kPasswordBufferSize));
  // The buffer started zeroed, so a short password is padded with zero bytes that decoding cuts
  // away; a zero byte inside plain would cut it there as well. Each block is encrypted
  // independently with the same schedule.
  for (std::size_t offset = 0; offset < kPasswordBufferSize; offset += kAesBlockSize)
    AesEncryptBlock(schedule, AesBlock(buffer + offset, kAesBlockSize));
  char text[kEncodedPasswordSize + 1];
  Base64Encode128(text, buffer);
  // The length is fixed, so every stored form has the same size whatever the password.
  return std::string(text, kEncodedPasswordSize);
}

std::string EncodeStoredPassword(const std::string& plain) {
  const AesKeySchedule* schedule = ModuleSchedule();
  // An empty string is the answer when no usable key exists.
  return schedule ? EncodeStoredPassword(*schedule, plain) : std::string();
}

bool DecodeStoredPassword(const AesKeySchedule& schedule, const std::string& encoded,
                          std::string* plain) {
  // Any other length is refused before any decoding is done.
  if (encoded.size() != kEncodedPasswordSize) return false;
  // 172 characters decode to exactly 128 bytes only with one "=" at the end;
  // a text without fill would need a 129th byte and is refused.
  std::uint8_t buffer[kPasswordBufferSize] = {};
  std::size_t written = 0;
  // Base64Decode zeroes written on failure, and a short decode is refused too, so plain is only
  // written for a well-formed full-length form.
  if (!Base64Decode(encoded, buffer, &written) || written != kPasswordBufferSize) return false;
  for (std::size_t offset = 0; offset < kPasswordBufferSize; offset += kAesBlockSize)
    AesDecryptBlock(schedule, AesBlock(buffer + offset, kAesBlockSize));
  const auto* end = std::find(buffer, buffer + kPasswordBufferSize, 0);
  // If the decrypted buffer holds no zero byte, the whole buffer becomes the password.
  plain->assign(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(end - buffer));
  return true;
}

bool DecodeStoredPassword(const std::string& encoded, std::string* plain) {
  const AesKeySchedule* schedule = ModuleSchedule();
  // Fails, leaving plain untouched, when the module key is unusable.
  return schedule && DecodeStoredPassword(*schedule, encoded, plain);
}
