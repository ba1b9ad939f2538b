// `skirmish script`: runs a scene under an input script and reports by exit code.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the built program as a child process and judges it by exit code and printed text. A test
// writes its JSON script into a temporary folder, passes the path with further options to Run, and
// gets back the code together with standard output and error in one string. The tests expect 0 for
// a finished script, 1 for one that fails or runs out of time, and 2 for input that cannot be
// used. A code of -1 means that the program did not start or did not exit normally, so a crash
// cannot pass for a refusal.
struct Outcome {
    int exitCode;
    std::string output;
};

class ScriptCommand : public ::testing::Test {
protected:
    // The process id keeps test processes running at the same time out of each other's folders.
    ScriptCommand() : folder_(std::filesystem::temp_directory_path() / ("skirmish-script-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder_);
    }
    ~ScriptCommand() override { std::filesystem::remove_all(folder_); }

    // Every call overwrites the same file, so a script has to be run before the next one is
    // written.
    std::string WriteScript(const std::string& text) {
        std::filesystem::path path = folder_ / "script.json";
        // The temporary stream is closed at the end of this statement, so the text is on file
        // before the child opens it.
        std::ofstream(path) << text;
        return path.string();
    }

    // The arguments go to the shell unquoted, so "--fps nan" arrives as two words.
    Outcome Run(const std::string& arguments) {
        std::string command = std::string(SKIRMISH_BINARY) + " --assets " + SKIRMISH_TEST_DATA +
                              " --data-dir " + folder_.string() + " --log-level off script " + arguments + " 2>&1";
        Outcome outcome{-1, {}};
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return outcome;
        std::array<char, 512> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe)) outcome.output += buffer.data();
        // The output is read to its end before this wait; a child blocked on a full pipe would
        // otherwise never exit.
        int status = ::pclose(pipe);
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return outcome;
    }

    std::filesystem::path folder_;
};

TEST_F(ScriptCommand, RunsAScriptToItsEnd) {
    std::string script = WriteScript(R"([{"tapUI": "Canvas/Play"}, {"wait": 0.5}, {"key": "Escape"}])");
    Outcome outcome = Run(script + " --scene ScriptStage");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("script done after"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("scene \"ScriptStage\""), std::string::npos) << outcome.output;
}

TEST_F(ScriptCommand, ReportsAScriptThatDoesNotFinishInTime) {
    std::string script = WriteScript(R"([{"wait": 0.1}, {"wait": 30}])");
    // The first wait fits into the limit of one second and the second, of 30, does not, which is
    // why the report names step 2 of 2.
    Outcome outcome = Run(script + " --scene ScriptStage --max-seconds 1");
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("script not finished after"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("at step 2 of 2"), std::string::npos) << outcome.output;
}

TEST_F(ScriptCommand, RefusesBadInputWithExitCodeTwo) {
    std::string script = WriteScript(R"([{"tap": "middle"}])");
    Outcome badScript = Run(script + " --scene ScriptStage");
    EXPECT_EQ(badScript.exitCode, 2) << badScript.output;
    EXPECT_NE(badScript.output.find("cannot use the input script"), std::string::npos) << badScript.output;

    Outcome badScene = Run(WriteScript("[]") + " --scene NoSuchScene");
    EXPECT_EQ(badScene.exitCode, 2) << badScene.output;
    EXPECT_NE(badScene.output.find("cannot load the scene \"NoSuchScene\""), std::string::npos) << badScene.output;

    Outcome missing = Run((folder_ / "absent.json").string());
    EXPECT_EQ(missing.exitCode, 2) << missing.output;

    // Nested far past any script (the command once crashed copying such a file's steps).
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    // The nesting is tried both as the whole file and as the value of "steps", since either form
    // can carry a script.
    for (const std::string& text : {deep, R"({"scene": "ScriptStage", "steps": )" + deep + "}"}) {
        Outcome outcome = Run(WriteScript(text));
        // The failure text is cut to 300 characters in case the output repeats the huge input.
        EXPECT_EQ(outcome.exitCode, 2) << outcome.output.substr(0, 300);
        EXPECT_NE(outcome.output.find("script.json: line 1: arrays and objects nested more than 1000 levels deep"),
                  std::string::npos)
            << outcome.output.substr(0, 300);
    }

    // Numbers a range check would let through (every comparison with NaN is false) or that run nothing.
    const std::string valid = WriteScript("[]") + " --scene ScriptStage ";
    for (const char* option : {"--fps nan", "--fps -nan", "--fps inf", "--max-seconds nan", "--after nan",
                               "--after 1e9", "--after -1"}) {
        SCOPED_TRACE(option);
        Outcome outcome = Run(valid + option);
        EXPECT_EQ(outcome.exitCode, 2) << outcome.output;
        EXPECT_NE(outcome.output.find("must be a number from"), std::string::npos) << outcome.output;
    }
}

TEST_F(ScriptCommand, AStepNamingNothingFailsWithOneMessageAndExitCodeOne) {
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {R"([{"wait": 0.1}, {"tapUI": "Canvas/Nowhere"}, {"wait": 0.1}])",
         "script failed at step 2 of 3: Scripted input: no interface element 'Canvas/Nowhere' is shown\n"},
        {R"([{"expect": "Canvas/Play", "active": false}])",
         "script.json: step 1: expected 'Canvas/Play' active false, found active\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Outcome outcome = Run(WriteScript(c.script) + " --scene ScriptStage");
        EXPECT_EQ(outcome.exitCode, 1);
        // The expected text ends in a line break and the output may hold just one, so nothing can
        // follow the message.
        EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
        EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 1) << outcome.output;
    }
}

TEST_F(ScriptCommand, AScriptObjectNamesItsScene) {
    Outcome outcome = Run(WriteScript(R"({"scene": "ScriptStage", "steps": [{"tapUI": "Canvas/Play"}]})"));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("scene \"ScriptStage\""), std::string::npos) << outcome.output;
    // The misspelt key must be refused; if it were ignored, the script would seem to have no steps
    // and could end as a success.
    Outcome unknown = Run(WriteScript(R"({"scene": "ScriptStage", "stepz": []})"));
    EXPECT_EQ(unknown.exitCode, 2) << unknown.output;
}

}  // namespace
