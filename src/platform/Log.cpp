/*
 * Hands each line to all live captures, then prints it to stderr through spdlog if it reaches the
 * threshold. The capture list, threshold and logger are built on first use, so logging works
 * during static initialization. None of this state is locked and the sink is spdlog's
 * single-threaded kind, so logging and captures belong on one thread at a time.
 */
#include "platform/Log.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>

namespace skirmish {

namespace {

std::vector<LogCapture*>& Captures() {
    static std::vector<LogCapture*> captures;
    return captures;
}

LogLevel& Threshold() {
    static LogLevel level = LogLevel::Info;
    return level;
}

spdlog::logger& StderrLogger() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto sink = std::make_shared<spdlog::sinks::stderr_sink_st>();
        auto created = std::make_shared<spdlog::logger>("skirmish", sink);
        // Gives lines such as "[error] text".
        created->set_pattern("[%l] %v");
        // Lets everything through, leaving Threshold() as the one filter; spdlog's default of info
        // would drop debug lines even after SetLevel(LogLevel::Debug).
        created->set_level(spdlog::level::trace);
        return created;
    }();
    return *logger;
}

spdlog::level::level_enum ToSpdlog(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return spdlog::level::debug;
        case LogLevel::Info: return spdlog::level::info;
        case LogLevel::Warning: return spdlog::level::warn;
        case LogLevel::Error: return spdlog::level::err;
        case LogLevel::Off: return spdlog::level::off;
    }
    return spdlog::level::info;
}

}  // namespace

namespace Log {

void Write(LogLevel level, std::string_view text) {
    for (LogCapture* capture : Captures()) capture->lines_.push_back({level, std::string(text)});
    // Levels compare by number, so a threshold of Off (4) stops even Error (3); the second test
    // stops a line written at level Off itself. The text is passed as an argument so that braces
    // in it are not read as format fields.
    if (level >= Threshold() && level != LogLevel::Off) StderrLogger().log(ToSpdlog(level), "{}", text);
}

void SetLevel(LogLevel level) { Threshold() = level; }
LogLevel GetLevel() { return Threshold(); }

// Names are matched in lower case only, and level keeps its value when the result is false.
bool ParseLevel(std::string_view name, LogLevel& level) {
    if (name == "debug") level = LogLevel::Debug;
    else if (name == "info") level = LogLevel::Info;
    else if (name == "warning" || name == "warn") level = LogLevel::Warning;
    else if (name == "error") level = LogLevel::Error;
    else if (name == "off") level = LogLevel::Off;
    else return false;
    return true;
}

}  // namespace Log

// The list holds a plain pointer, which stays valid because captures cannot be copied and the
// destructor removes it.
LogCapture::LogCapture() { Captures().push_back(this); }

LogCapture::~LogCapture() {
    auto& captures = Captures();
    captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

// Compares the whole text, not a part of it: "abc" is not found by "ab".
bool LogCapture::Contains(LogLevel level, std::string_view text) const { return Count(level, text) > 0; }

int LogCapture::Count(LogLevel level, std::string_view text) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& line) {
        return line.level == level && line.text == text;
    }));
}

}  // namespace skirmish
