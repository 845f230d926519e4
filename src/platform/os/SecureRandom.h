#pragma once
// Bytes from the operating system's random source, for secrets a stranger must not guess
// (rejoin tokens). Never seeded, never the world's generator.
#include <cstddef>

namespace brawler {

// Fills size bytes at data; false when the system gives none (the bytes are then unusable).
bool secureRandomBytes(void* data, std::size_t size);

}  // namespace brawler
