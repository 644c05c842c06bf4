// SHA-256, for fingerprints of decompressed pages in mtdtool's reports.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace mtdtool {

std::array<uint8_t, 32> Sha256(const uint8_t* data, size_t size);
// Lower-case hexadecimal digest.
std::string Sha256Hex(const uint8_t* data, size_t size);

} // namespace mtdtool
