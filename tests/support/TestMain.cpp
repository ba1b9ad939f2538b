// Test entry point: every test starts from a fresh process context (game
// state, save record, catalogue, random state, asset cache), and the log
// prints nothing unless a test captures it.

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/ProcessContext.h"

namespace {

class FreshProcessContext : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { skirmish::ProcessContext::Reset(); }
    void OnTestEnd(const ::testing::TestInfo&) override { skirmish::ProcessContext::Reset(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    skirmish::Log::SetLevel(skirmish::LogLevel::Off);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessContext);
    return RUN_ALL_TESTS();
}
