/*
 * Converts pictures to PNG bytes in memory before storing them, and decodes image files into
 * four-channel pixels.
 */
#include "viewer/PngFile.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include "platform/Storage.h"

namespace skirmish::viewer {

bool WritePng(const std::string& path, const Picture& picture, std::string& error) {
    std::string bytes;
    // Gathers the encoder's output in `bytes`, so an encoding failure returns before the
    // destination is touched.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &bytes, picture.width, picture.height, 4, picture.rgba.data(),
                                picture.width * 4)) {
        error = "cannot encode the picture as PNG";
        return false;
    }
    if (!Storage::WriteTextFileAtomically(path, bytes)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, Picture& picture, std::string& error) {
    int width = 0, height = 0, channels = 0;
    // The last argument forces four channels whatever the file holds; `channels` receives the
    // file's own count and is not used for sizing.
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!pixels) {
        error = "cannot read " + path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown");
        return false;
    }
    picture.width = width;
    picture.height = height;
    // The cast comes first so the product is computed in size_t. `picture` stays unchanged when
    // loading fails.
    picture.rgba.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
    stbi_image_free(pixels);
    return true;
}

}  // namespace skirmish::viewer
