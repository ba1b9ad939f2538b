#pragma once
// Pictures to and from PNG files (stb_image_write / stb_image).

#include <cstdint>
#include <string>
#include <vector>

namespace skirmish::viewer {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows top first, 4 bytes a pixel
};

// Writes through a temporary file and a rename, so a failed write leaves
// nothing half-written. False with `error` set on failure.
bool WritePng(const std::string& path, const Picture& picture, std::string& error);
// False with `error` set when the file is missing or not an image.
bool ReadPng(const std::string& path, Picture& picture, std::string& error);

}  // namespace skirmish::viewer
