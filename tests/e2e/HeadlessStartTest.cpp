// Headless commands start without any window, sound or graphics library: the
// viewer is a module loaded only by the commands that open a window or draw.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Every shared library the dynamic loader maps for the command, as ldd lists them.
std::string LoadedLibraries() {
    const std::string command = std::string("LD_TRACE_LOADED_OBJECTS=1 '") + SKIRMISH_BINARY + "' --version";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string listing;
    if (!pipe) return listing;
    std::array<char, 512> chunk{};
    while (fgets(chunk.data(), chunk.size(), pipe.get())) listing += chunk.data();
    return listing;
}

TEST(HeadlessStart, TheCommandMapsNoWindowSoundOrGraphicsLibrary) {
    const std::string libraries = LoadedLibraries();
    ASSERT_NE(libraries.find("libc.so"), std::string::npos) << "the listing itself failed:\n" << libraries;
    for (const char* windowing : {"libSDL2", "libepoxy", "libGL", "libX11", "libwayland", "libasound", "libpulse"})
        EXPECT_EQ(libraries.find(windowing), std::string::npos) << windowing << " is loaded:\n" << libraries;
}

}  // namespace
