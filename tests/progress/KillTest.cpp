// `upgrade` and `save reset` killed (SIGKILL) at random moments: the save is
// always the old file or a new complete one, and the next start leaves no
// temporary file behind. SKIRMISH_KILL_TRIALS sets the number of trials
// (tools/test.sh --deep runs 1,000).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "GameMetaSystem/GameMeta.h"
#include "flow/GameManager.h"
#include "platform/Log.h"
#include "platform/Storage.h"
#include "progress/GameStartup.h"
#include "progress/ProgressFixture.h"
#include "progress/SaveData.h"
#include "progress/ZRN_SaveLoad.h"

namespace skirmish {
namespace {

namespace fs = std::filesystem;

int Trials() {
    const char* text = std::getenv("SKIRMISH_KILL_TRIALS");
    return text && std::atoi(text) > 0 ? std::atoi(text) : 40;
}

pid_t Start(const std::vector<std::string>& arguments) {
    pid_t child = ::fork();
    if (child == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> argv;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

// Starts the command and kills it after `delay` (it may have finished by then).
// True when the kill landed before the command ended.
bool RunAndKill(const std::vector<std::string>& arguments, std::chrono::microseconds delay) {
    pid_t child = Start(arguments);
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status);
}

std::chrono::microseconds TimeOfAWholeRun(const std::vector<std::string>& arguments) {
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(Start(arguments), &status, 0);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

class KillTest : public testing::ProgressTest {};

TEST_F(KillTest, TheSaveIsAlwaysTheOldOrANewCompleteFile) {
    const int trials = Trials();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("random moments from seed " + std::to_string(seed));
    std::mt19937 random(seed);

    const std::string name = GameMeta::GetMetaList().at(0)->CharacterName;
    const int price = GameMeta::GetMetaList().at(0)->CharacterAttributes.at(1)->GemsPrice;
    auto commandLine = [&](bool reset) {
        std::vector<std::string> command = {SKIRMISH_BINARY, "--log-level", "off", "--data-dir", dataDir.string()};
        if (reset) command.insert(command.end(), {"save", "reset"});
        else command.insert(command.end(), {"upgrade", name});
        return command;
    };
    // The kills land anywhere in a whole run: as long as the slower command
    // usually takes here (the median of five runs: a busy machine makes some far longer), plus a little.
    auto usualRun = std::chrono::microseconds(0);
    for (bool reset : {false, true}) {
        std::vector<std::chrono::microseconds> runs;
        for (int run = 0; run < 5; ++run) runs.push_back(TimeOfAWholeRun(commandLine(reset)));
        std::sort(runs.begin(), runs.end());
        usualRun = std::max(usualRun, runs[2]);
    }
    std::uniform_int_distribution<long> delayMicroseconds(0, usualRun.count() * 11 / 10);
    int killedMidRun = 0;
    for (int trial = 0; trial < trials; ++trial) {
        const bool reset = trial % 2 == 1;
        SCOPED_TRACE(std::string(reset ? "save reset" : "upgrade") + ", trial " + std::to_string(trial));
        ProcessContext::Reset();
        Storage::SetPersistentDataPath(dataDir);
        for (auto& entry : fs::directory_iterator(dataDir)) fs::remove_all(entry.path());
        StartUpProgress();
        SaveData::Instance()->Gems = 5000;
        ASSERT_TRUE(ZRN_SaveLoad::SaveProgress());
        const std::string old = *Storage::ReadTextFile(SaveFile());

        killedMidRun += RunAndKill(commandLine(reset), std::chrono::microseconds(delayMicroseconds(random)));

        auto text = Storage::ReadTextFile(SaveFile());
        ASSERT_TRUE(text) << "a save file is always there";
        if (*text != old) {
            // A new file: complete, passing its check, holding the old or the new progress.
            ProcessContext::Reset();
            Storage::SetPersistentDataPath(dataDir);
            LogCapture log;
            ASSERT_TRUE(InitializeGame());
            EXPECT_FALSE(log.Contains(LogLevel::Warning, "Save file modification detected")) << *text;
            const int gems = SaveData::Instance()->Gems;
            if (reset) EXPECT_TRUE(gems == 5000 || gems == 0) << gems;
            else EXPECT_TRUE(gems == 5000 || gems == 5000 - price) << gems;
        }
        // The next start clears what the killed run left.
        ProcessContext::Reset();
        Storage::SetPersistentDataPath(dataDir);
        ASSERT_TRUE(StartUpProgress());
        for (auto& entry : fs::directory_iterator(dataDir))
            EXPECT_FALSE(Storage::IsTemporaryFileName(entry.path().filename().string())) << entry.path();
    }
    std::cout << "[ kill     ] " << trials << " trials, " << killedMidRun << " killed mid-run, every save whole\n";
}

}  // namespace
}  // namespace skirmish
