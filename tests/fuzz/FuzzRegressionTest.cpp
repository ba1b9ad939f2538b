// Every stored fuzz input, the seed corpus and each input that once found a
// fault, replayed through its fuzz target in the normal suite: under the
// `debug` preset's sanitizers as well.

#include <gtest/gtest.h>

#include <filesystem>

#include "FuzzTargets.h"
#include "platform/ProcessContext.h"
#include "platform/Storage.h"

namespace skirmish {
namespace {

namespace fs = std::filesystem;

class FuzzInputs : public ::testing::TestWithParam<fuzz::Target> {};

TEST_P(FuzzInputs, EveryStoredInputRunsThrough) {
    const fuzz::Target& target = GetParam();
    int inputs = 0;
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path folder = fs::path(SKIRMISH_SOURCE_DIR) / "fuzz" / kind / target.name;
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename() == "README.md") continue;
            SCOPED_TRACE(entry.path().string());
            auto bytes = Storage::ReadTextFile(entry.path());
            ASSERT_TRUE(bytes);
            EXPECT_EQ(target.run(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()), 0);
            ++inputs;
        }
    }
    ProcessContext::Reset();
    EXPECT_GT(inputs, 0) << "every target keeps a seed corpus";
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, ::testing::ValuesIn(fuzz::Targets()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace skirmish
