// Little-endian loads and stores at any alignment: device records are packed
// little-endian byte images, never cast to structures in the converter.
#pragma once

#include <cstdint>

inline uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t LoadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void StoreLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void StoreLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Whether any byte of `word` is `byte` (no false answer; a rare true one
// only sends the caller to its byte loop).
inline bool HasByte(uint64_t word, uint8_t byte) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  const uint64_t v = word ^ (kOnes * byte);
  return ((v - kOnes) & ~v & (kOnes << 7)) != 0;
}

// Loads/stores the low `width` bytes (1, 2 or 4).
inline uint32_t LoadLe(const uint8_t* p, unsigned width) {
  return width == 1 ? p[0] : width == 2 ? LoadLe16(p) : LoadLe32(p);
}

inline void StoreLe(uint8_t* p, unsigned width, uint32_t v) {
  if (width == 1) {
    p[0] = static_cast<uint8_t>(v);
  } else if (width == 2) {
    StoreLe16(p, static_cast<uint16_t>(v));
  } else {
    StoreLe32(p, v);
  }
}
