// Pictures as PNG files without an image library: 8-bit RGB rows, the
// image data in stored (uncompressed) deflate blocks, each chunk with its
// CRC-32 and the data with its Adler-32, as the PNG format asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sembrix::tools {

// The CRC-32 of the PNG format (and of zip and gzip): polynomial
// 0xEDB88320, reflected, starting from and finished with all bits set.
// `crc` carries on from an earlier part of the same data.
std::uint32_t crc32(const unsigned char* data, std::size_t size, std::uint32_t crc = 0);

// The bytes of a PNG file of `width` x `height` pixels; `rgb` holds the
// rows from the top, three bytes (red, green, blue) per pixel.
std::string png_from_rgb(int width, int height, const std::vector<unsigned char>& rgb);

}  // namespace sembrix::tools
