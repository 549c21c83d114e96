#include "runtime/save/system/save_file_scramble.h"

namespace torvex {
namespace {

// One table for slot files and resume files.
constexpr std::uint8_t kScramble[32] = {0x5B, 0xC2, 0x17, 0x8E, 0x3D, 0xA4, 0x69, 0xF0, 0x22, 0x9B, 0x4E,
                                        0xD7, 0x71, 0x08, 0xB5, 0x2C, 0xE3, 0x5A, 0x96, 0x0F, 0xC8, 0x41,
                                        0x7C, 0xB3, 0x1A, 0x85, 0xEE, 0x37, 0x60, 0xD9, 0x04, 0xAB};

}  // namespace

std::uint32_t SaveFileChecksum(const std::uint8_t* data, std::size_t size) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 16777619u;
  }
  return hash;
}

void ScrambleSaveBytes(std::uint8_t* data, std::size_t size) {
  // Whole 32-byte rounds first: the compiler turns them into vector XORs.
  const std::size_t whole = size - size % 32;
  for (std::size_t i = 0; i < whole; i += 32) {
    for (std::size_t k = 0; k < 32; ++k) data[i + k] ^= kScramble[k];
  }
  for (std::size_t i = whole; i < size; ++i) data[i] ^= kScramble[i % 32];
}

}  // namespace torvex
