// skirmish balance [--armies A,B,...] [--units N] [--seeds K] [--seed-from S] [--jobs J] [--max-time S]
//                  [--json] [--plot FILE.png|FILE.svg]:
// every ordered pairing of the chosen armies over K seeds, each battle a
// `skirmish battle --json` run in a worker process of its own, summed up as a
// win-rate matrix (row: team A's army, column: team B's army).
//
// Workers are separate processes, not threads: the game keeps process-wide
// state (game state, save record, catalogue, random generator) that one
// battle at a time may own. Each worker gets a fresh, empty data folder, so a
// battle never sees the user's save (upgrade levels) and never writes to it,
// and the output does not depend on how many workers ran or in which order
// they finished.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Command.h"
#include "platform/Reflection.h"
#include "platform/Storage.h"
#include "units/NPCEnums.h"

// Turns the options into a list of battle jobs, runs them as child processes and folds their
// results into one summary, printed as text or JSON and, on request, drawn by gnuplot. Data runs
// one way: ParseArmies, PlanBattles, RunBattles, Summarise, then SummaryTable or SummaryJson and
// last DrawHeatMap. Jobs and outcomes are two vectors joined by index, so both must keep the same
// order and length from planning to report. A worker hands back its exit status, the JSON on its
// standard output and the log lines on its standard error. A flag set by a signal handler lets
// RunBattles end early and still clean up.
extern char** environ;

namespace skirmish::app {

namespace {

namespace fs = std::filesystem;

// The initial values match the defaults given at registration. The range checks there keep units,
// seeds and a given job count at 1 or more, which the code below relies on.
struct BalanceOptions {
    std::string armies;  // empty: every army
    int32_t units = 20;
    int32_t seeds = 10;
    uint64_t seedFrom = 1;
    // Stays 0 unless --jobs is given; RunBalance replaces it with the core count before the
    // workers start.
    int32_t jobs = 0;  // 0: one per core
    float maxTimeSeconds = 600;
    bool json = false;
    std::string plot;
};

// The battle's identity in the run: its place in the job list is also the index of its outcome and
// the name of its scratch folder.
struct BattleJob {
    ArmyType teamA = ArmyType::Knights;
    ArmyType teamB = ArmyType::Knights;
    uint64_t seed = 0;
};

// Filled by ReadOutcome from one worker's output. The three possible ends are a win, a draw, and
// "none" without a draw.
struct BattleOutcome {
    std::string winner = "none";  // "TeamA", "TeamB" or "none"
    // Both armies wiped out in the same frame: the battle ended, but no side
    // won. A "none" that is not a draw is a battle still running at --max-time.
    bool draw = false;
    double durationSeconds = 0;
    int32_t logWarnings = 0;  // warning and error lines the worker logged
};

// One cell of the matrix: every battle of one ordered pairing.
struct PairingTally {
    int32_t battles = 0;
    int32_t teamAWins = 0;
    int32_t teamBWins = 0;
    int32_t draws = 0;
    // Derived instead of stored, so the four counts cannot drift apart: 10 battles with 5 wins for
    // A, 2 for B and 1 draw leave 2 undecided.
    int32_t undecided() const { return battles - teamAWins - teamBWins - draws; }
};

struct ArmyTally {
    int32_t battles = 0;  // non-mirror battles the army fought, on either side
    int32_t wins = 0;
};

// Everything the three reports need. The rows and columns of the matrix and the entries of overall
// all use the position of the army in armies.
struct BalanceSummary {
    std::vector<ArmyType> armies;
    std::vector<std::vector<PairingTally>> matrix;  // [team A army][team B army]
    std::vector<ArmyTally> overall;                 // per army, mirror matches left out
    int32_t battles = 0;
    int32_t undecided = 0;
    int32_t draws = 0;
    double meanEndedSeconds = 0;  // over the battles that ended: won or drawn
    // Battles of an army against itself that one side won. With equal armies, team A's share of
    // these shows how much the side alone matters.
    int32_t mirrorDecided = 0;
    int32_t mirrorTeamAWins = 0;
    int32_t logWarnings = 0;
};

// The factor 100.0 makes the arithmetic floating-point, so 3 of 8 gives 37.5. A whole of 0 gives 0
// instead of a division by zero, as when a single army is chosen and no non-mirror battle exists.
double Percent(int32_t part, int32_t whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

// Fills the list in the order the user typed, which becomes the order of rows and columns. On
// false, error holds the text for the user and the list may be partly filled.
bool ParseArmies(const std::string& text, std::vector<ArmyType>& armies, std::string& error) {
    armies.clear();
    if (text.empty()) {
        // With no --armies the list follows the member order of the enum's reflection data, so a
        // new member there joins the matrix by itself.
        for (const auto& [name, value] : EnumInfoOf<ArmyType>().members) armies.push_back(static_cast<ArmyType>(value));
        return true;
    }
    std::stringstream entries(text);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        ArmyType army;
        if (!EnumFromName(entry, army)) {
            // The message lists the valid names, built from the same reflection data that supplies
            // the default list.
            std::string names;
            for (const auto& [name, value] : EnumInfoOf<ArmyType>().members)
                names += (names.empty() ? "" : ", ") + std::string(name);
            error = fmt::format("--armies: unknown army \"{}\" (armies: {})", entry, names);
            return false;
        }
        // Each army may appear once, because Summarise finds the row by searching for the army.
        // With Knights twice, all four pairings would land in the first cell and the other three
        // would stay empty.
        if (std::find(armies.begin(), armies.end(), army) != armies.end()) {
            error = fmt::format("--armies: {} is named twice", entry);
            return false;
        }
        armies.push_back(army);
    }
    if (armies.empty()) {
        error = "--armies names no army";
        return false;
    }
    return true;
}

// Row by row, column by column, seed by seed: the order of the report.
std::vector<BattleJob> PlanBattles(const std::vector<ArmyType>& armies, uint64_t seedFrom, int32_t seeds) {
    std::vector<BattleJob> jobs;
    // Team A's army changes slowest and the seed fastest, so job index = (row * armies + column) *
    // seeds + i. With 2 armies, 3 seeds and first seed 1, row 1, column 0, i 2 is job 8 with seed
    // 3. Every pairing gets the same seeds, and an army also meets itself.
    for (ArmyType teamA : armies)
        for (ArmyType teamB : armies)
            for (int32_t i = 0; i < seeds; ++i) jobs.push_back({teamA, teamB, seedFrom + static_cast<uint64_t>(i)});
    return jobs;
}

// Below 90 seconds plain seconds read best; from there on minutes with two-digit seconds, so 45
// gives "45 s" and 125 gives "2 min 05 s".
std::string FormatSeconds(double seconds) {
    if (seconds < 90) return fmt::format("{:.0f} s", seconds);
    return fmt::format("{:.0f} min {:02.0f} s", std::floor(seconds / 60), std::fmod(seconds, 60.0));
}

// ---- worker processes --------------------------------------------------------------

std::string OwnExecutable() {
    // With an error code passed in, read_symlink returns an empty path on failure instead of
    // throwing, and the next line tests for that. Using the running binary makes the workers the
    // same build as this process.
    std::error_code ignored;
    fs::path self = fs::read_symlink("/proc/self/exe", ignored);
    return self.empty() ? std::string("skirmish") : self.string();
}

// Builds the whole command line, program name first. The options for the data folder, assets, log
// level and seed belong to the application and stand before the word battle; the options after it
// belong to that subcommand.
std::vector<std::string> WorkerArguments(const std::string& executable, const BattleJob& job,
                                         const BalanceOptions& options, const GlobalOptions& global,
                                         const fs::path& dataDir) {
    std::vector<std::string> arguments{executable, "--data-dir", dataDir.string()};
    if (!global.assetsDir.empty()) arguments.insert(arguments.end(), {"--assets", global.assetsDir});
    // The log level keeps warnings and errors on the worker's standard error, where
    // CountLogWarnings finds them. The explicit seed makes the battle repeatable, since without
    // one the battle command draws a random seed.
    arguments.insert(arguments.end(), {"--log-level", "warning", "--seed", std::to_string(job.seed), "battle",
                                       "--a", EnumName(job.teamA), "--b", EnumName(job.teamB), "--units",
                                       std::to_string(options.units), "--max-time",
                                       fmt::format("{}", options.maxTimeSeconds), "--json"});
    return arguments;
}

// Starts `arguments` (no shell: the vector is the argument list) with its
// standard input from /dev/null and its outputs into the two files.
pid_t SpawnWithOutputFiles(const std::vector<std::string>& arguments, const fs::path& outFile, const fs::path& errFile,
                           bool searchPath) {
    // The file actions run in the child between its creation and the start of the program, so this
    // process's own standard streams are never touched.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The file is truncated and readable by its owner alone. The folder must already exist, as
    // only the file itself is created here.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    // The pointers borrow the strings' own buffers, so the argument vector must stay unchanged
    // until the spawn call returns. The cast is needed because the interface takes char* for
    // historical C reasons.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    // The argument array ends at a null pointer; without it the call would read past the last
    // argument.
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Both calls return 0 on success and an error number otherwise; they do not report through -1.
    // Passing environ gives the child the same environment as this process.
    const int failed = searchPath ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                                  : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Counts only lines that begin with one of the two tags. Searching backwards from position 0 can
// match nowhere but at the start, so "[warning] x" counts and "x [warning]" does not. The battle's
// progress lines share this stream and are passed over.
int32_t CountLogWarnings(const std::string& log) {
    int32_t count = 0;
    std::stringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("[warning]", 0) == 0 || line.rfind("[error]", 0) == 0) ++count;
    return count;
}

// Trailing line ends are cut first, so that "a\nb\n\n" gives "b" and not an empty string. Text
// without a line break comes back whole, and empty text stays empty.
std::string LastLine(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r')) trimmed.pop_back();
    const auto newline = trimmed.rfind('\n');
    return newline == std::string::npos ? trimmed : trimmed.substr(newline + 1);
}

// Reads a finished worker's result; false with `error` when it failed.
bool ReadOutcome(int status, const fs::path& outFile, const fs::path& errFile, BattleOutcome& outcome,
                 std::string& error) {
    // A file that cannot be read counts as empty. For the output that ends in the "not a battle
    // result" error below, or in the exit status error if the worker failed too.
    const std::string out = Storage::ReadTextFile(outFile).value_or("");
    const std::string err = Storage::ReadTextFile(errFile).value_or("");
    // The exit status comes before the output: a worker that failed may have printed nothing or
    // only a part. A worker ended by a signal has no exit code, hence the two forms of the
    // message.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != kExitOk) {
        error = WIFEXITED(status) ? fmt::format("exit {}: {}", WEXITSTATUS(status), LastLine(err))
                                  : fmt::format("ended by signal {}", WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        return false;
    }
    // The last argument turns exceptions off: broken or empty text yields a discarded value, which
    // is not an object and so fails the next test.
    const OrderedJson result = OrderedJson::parse(out, nullptr, false);
    // Presence is tested before type because the value is const, and reading a missing key of a
    // const object is not allowed. The names must match those that ResultJson of the battle
    // command writes.
    if (!result.is_object() || !result.contains("winner") || !result["winner"].is_string() ||
        !result.contains("duration") || !result["duration"].is_number()) {
        error = "its output is not a battle result";
        return false;
    }
    outcome.winner = result["winner"].get<std::string>();
    outcome.durationSeconds = result["duration"].get<double>();
    // True only if the result plainly says that this team has nobody left. A missing or malformed
    // entry gives false, so the battle then counts as undecided and not as a draw.
    const auto wipedOut = [&](const char* team) {
        const auto teams = result.find("teams");
        if (teams == result.end() || !teams->is_object() || !teams->contains(team)) return false;
        const OrderedJson& tally = (*teams)[team];
        return tally.is_object() && tally.contains("alive") && tally["alive"].is_number() && tally["alive"].get<double>() == 0;
    };
    // The worker reports "none" both for a draw and for a battle cut off by the time limit; the
    // survivor counts tell them apart. TeamA 0 and TeamB 0 is a draw, TeamA 0 and TeamB 3 is not.
    outcome.draw = outcome.winner == "none" && wipedOut("TeamA") && wipedOut("TeamB");
    outcome.logWarnings = CountLogWarnings(err);
    return true;
}

// Shows progress on standard error, which leaves standard output to the report. Time comes from
// the steady clock, so a change of the system time cannot disturb the estimate.
class ProgressLine {
public:
    explicit ProgressLine(size_t total) : total_(total), started_(Clock::now()), tty_(isatty(STDERR_FILENO)) {}

    // Expects done to be at most the total, because the remainder is computed in an unsigned type.
    // The call with done equal to the total is never held back, so the last line always appears.
    void Report(size_t done) {
        const double elapsed = Seconds(Clock::now() - started_);
        // On a terminal the line is redrawn in place; into a file, one line every few seconds.
        if (done < total_ && elapsed - lastShown_ < (tty_ ? 0.2 : 5.0)) return;
        lastShown_ = elapsed;
        // Assumes the remaining battles take as long on average as the finished ones: 20 of 80
        // done after 60 s leaves 60 / 20 * 60 = 180 s. Since it uses wall time, the number of
        // parallel workers is already in it.
        const double left = done > 0 ? elapsed / static_cast<double>(done) * static_cast<double>(total_ - done) : 0;
        std::string line = fmt::format("{}/{} battles, {} elapsed", done, total_, FormatSeconds(elapsed));
        if (done < total_ && done > 0) line += fmt::format(", about {} left", FormatSeconds(left));
        // The carriage return goes back to the start of the line, and the escape sequence clears
        // what a longer earlier text left behind. The line break comes only with the last battle,
        // so later output starts on a fresh line.
        if (tty_) std::cerr << "\r" << line << "\033[K" << (done == total_ ? "\n" : "") << std::flush;
        else std::cerr << line << "\n";
    }

private:
    using Clock = std::chrono::steady_clock;
    static double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
    size_t total_;
    Clock::time_point started_;
    bool tty_;
    // Far enough in the past that the very first report passes the interval test.
    double lastShown_ = -1e9;
};

// Runs every job in up to `workers` processes at once; the outcomes come back
// in job order. False with `error` naming the first battle that failed.
// Set by SIGINT or SIGTERM: the run stops its workers instead of leaving them behind.
volatile std::sig_atomic_t stopRequested = 0;
// Only sets the flag, since very little else is allowed inside a signal handler. The killing,
// waiting and deleting is done by RunBattles once it sees the flag. C linkage fits the function
// type the system interface expects.
extern "C" void RequestStop(int) { stopRequested = 1; }

// One loop fills the free worker slots, waits for any child to end, stores its result and starts
// over. Every way out of the loop leads through the same cleanup at the end. On false the outcomes
// are incomplete and must not be summed up.
bool RunBattles(const std::vector<BattleJob>& jobs, int32_t workers, const BalanceOptions& options,
                const GlobalOptions& global, std::vector<BattleOutcome>& outcomes, std::string& error) {
    const char* tmp = std::getenv("TMPDIR");
    std::error_code noTmp;
    // TMPDIR is used only if it is set, not empty and an existing folder; otherwise /tmp. The
    // error code keeps is_directory from throwing on a path it cannot examine.
    const fs::path tmpFolder = tmp && *tmp && fs::is_directory(tmp, noTmp) ? fs::path(tmp) : fs::path("/tmp");
    std::string pattern = (tmpFolder / "skirmish-balance-XXXXXX").string();
    // mkdtemp replaces the six X characters in place and returns a pointer into the same string,
    // so the pattern must be writable and outlive scratchName.
    const char* scratchName = mkdtemp(pattern.data());
    if (!scratchName) {
        error = "cannot create a scratch folder under " + tmpFolder.string();
        return false;
    }
    const fs::path scratch = scratchName;
    const std::string executable = OwnExecutable();
    // Sized before the first battle, so each result can go straight to the index of its job,
    // whatever order the workers finish in.
    outcomes.assign(jobs.size(), {});
    // Maps each living worker to its job index. An entry exists from the spawn until the child has
    // been waited for, and stopAll relies on that.
    std::map<pid_t, size_t> running;
    size_t next = 0, done = 0;
    ProgressLine progress(jobs.size());
    progress.Report(0);

    auto jobFolder = [&](size_t index) { return scratch / std::to_string(index); };
    // Signals all workers first and waits afterwards, so they shut down side by side instead of
    // one after another. The wait also leaves no zombie processes. After a complete run the map is
    // empty and nothing happens.
    auto stopAll = [&] {
        for (const auto& [pid, index] : running) kill(pid, SIGTERM);
        for (const auto& [pid, index] : running) waitpid(pid, nullptr, 0);
        running.clear();
    };

    // The empty braces zero the flags, so SA_RESTART is not set. That makes a signal interrupt the
    // waitpid below with EINTR; with a restart the loop would not see the request until some
    // battle ended.
    struct sigaction stop {};
    stop.sa_handler = RequestStop;
    sigemptyset(&stop.sa_mask);
    // The former handlers are kept so that they can be put back once the workers are gone.
    struct sigaction previousInt {}, previousTerm {};
    sigaction(SIGINT, &stop, &previousInt);
    sigaction(SIGTERM, &stop, &previousTerm);

    bool ok = true;
    // Runs on while jobs wait to start or workers are still busy; the second half matters at the
    // end, when the last jobs have started but not finished.
    while (ok && (next < jobs.size() || !running.empty())) {
        if (stopRequested) {
            error = "stopped before the end";
            ok = false;
            break;
        }
        // Tops up to the limit. In the first pass this starts all the workers, later usually one
        // for each that ended. With 4 workers and 3 jobs left it stops at 3.
        while (next < jobs.size() && running.size() < static_cast<size_t>(workers)) {
            const fs::path folder = jobFolder(next);
            std::error_code failed;
            // Must come before the spawn, because the child opens its two output files in this
            // folder. A folder per job keeps the data and outputs of parallel workers apart.
            fs::create_directory(folder, failed);
            const pid_t pid =
                failed ? -1
                       : SpawnWithOutputFiles(WorkerArguments(executable, jobs[next], options, global, folder / "data"),
                                              folder / "out", folder / "err", false);
            if (pid < 0) {
                error = fmt::format("cannot start a worker process ({})", executable);
                ok = false;
                break;
            }
            // The index is stored and then advanced, so next always names the first job not yet
            // started.
            running[pid] = next++;
        }
        // After a failed start this leaves at once, and the workers already running are stopped
        // below.
        if (!ok || running.empty()) break;
        int status = 0;
        // Waits for any child, whichever ends first, so a long battle does not hold up the
        // refilling of other slots.
        const pid_t finished = waitpid(-1, &status, 0);
        if (finished < 0) {
            // A signal arrived during the wait; going back to the top of the loop checks the stop
            // flag.
            if (errno == EINTR) continue;
            error = "lost track of the worker processes";
            ok = false;
            break;
        }
        const auto it = running.find(finished);
        // A child that this loop did not start is none of its business and changes no count.
        if (it == running.end()) continue;
        const size_t index = it->second;
        // Removed as soon as it has been waited for: the system may give the process number to
        // another process, and stopAll must not signal that one.
        running.erase(it);
        const fs::path folder = jobFolder(index);
        std::string why;
        // One failed battle ends the whole run, as a matrix with a missing battle would give wrong
        // rates. The message names armies and seed, so the battle can be repeated alone.
        if (!ReadOutcome(status, folder / "out", folder / "err", outcomes[index], why)) {
            const BattleJob& job = jobs[index];
            error = fmt::format("the battle {} v {} with seed {} failed: {}", EnumName(job.teamA), EnumName(job.teamB),
                                job.seed, why);
            ok = false;
        }
        std::error_code ignored;
        // Deleted after each battle, not at the end, so the scratch space holds only the folders
        // of running workers however many battles are planned.
        fs::remove_all(folder, ignored);
        progress.Report(++done);
    }
    // Comes before the scratch folder is deleted, because living workers still write into it. The
    // signal handlers are put back only afterwards, so another interrupt cannot end this process
    // halfway through stopping them.
    stopAll();
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return ok;
}

// ---- the summary -------------------------------------------------------------------

BalanceSummary Summarise(const std::vector<ArmyType>& armies, const std::vector<BattleJob>& jobs,
                         const std::vector<BattleOutcome>& outcomes) {
    // Needs one outcome for each job at the same index. Each battle adds to its cell and the
    // totals, then either to the mirror counts or to the tallies of both armies.
    BalanceSummary summary;
    summary.armies = armies;
    summary.matrix.assign(armies.size(), std::vector<PairingTally>(armies.size()));
    summary.overall.assign(armies.size(), {});
    // Gives the position of the army in the list. Every job was planned from this same list, so
    // the search always finds it; an unknown army would give an index past the end.
    auto indexOf = [&](ArmyType army) {
        return static_cast<size_t>(std::find(armies.begin(), armies.end(), army) - armies.begin());
    };
    double endedSeconds = 0;
    int32_t ended = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const size_t row = indexOf(jobs[i].teamA), column = indexOf(jobs[i].teamB);
        const BattleOutcome& outcome = outcomes[i];
        PairingTally& cell = summary.matrix[row][column];
        ++cell.battles;
        ++summary.battles;
        summary.logWarnings += outcome.logWarnings;
        const bool teamAWon = outcome.winner == "TeamA", teamBWon = outcome.winner == "TeamB";
        if (teamAWon) ++cell.teamAWins;
        if (teamBWon) ++cell.teamBWins;
        if (outcome.draw) {
            ++cell.draws;
            ++summary.draws;
        }
        // Every battle falls on exactly one side of this test, so ended plus undecided equals
        // battles. Battles cut off by the time limit stay out of the mean, as their length is only
        // the limit.
        if (!teamAWon && !teamBWon && !outcome.draw) {
            ++summary.undecided;
        } else {
            ++ended;
            endedSeconds += outcome.durationSeconds;
        }
        // In a mirror match a win for the army is also its loss, which would pull its overall rate
        // towards 50%. These battles only feed the comparison of the two sides.
        if (row == column) {
            if (teamAWon || teamBWon) ++summary.mirrorDecided;
            if (teamAWon) ++summary.mirrorTeamAWins;
        } else {
            // The battle counts for both armies, a win for one at most. With 3 armies and 10 seeds
            // each army has 2 opponents * 2 sides * 10 = 40 battles here.
            ++summary.overall[row].battles;
            ++summary.overall[column].battles;
            if (teamAWon) ++summary.overall[row].wins;
            if (teamBWon) ++summary.overall[column].wins;
        }
    }
    // Stays 0 when no battle ended before the time limit.
    summary.meanEndedSeconds = ended > 0 ? endedSeconds / ended : 0;
    return summary;
}

std::string SummaryTable(const BalanceSummary& summary, const BalanceOptions& options) {
    // The last seed is included: first seed 1 with 10 seeds gives 1 + 10 - 1 = 10.
    const uint64_t lastSeed = options.seedFrom + static_cast<uint64_t>(options.seeds) - 1;
    std::string out = fmt::format("Balance: {} battles, {} units a side, seeds {} to {}, at most {} s each\n\n",
                                  summary.battles, options.units, options.seedFrom, lastSeed, options.maxTimeSeconds);
    out += "Team A win rate (row: team A's army, column: team B's army; undecided (u) and drawn (d) battles\n"
           "count as not won)\n\n";
    out += fmt::format("{:<12}", "A \\ B");
    for (ArmyType army : summary.armies) out += fmt::format("{:>11}", EnumName(army));
    out += "\n";
    for (size_t row = 0; row < summary.armies.size(); ++row) {
        out += fmt::format("{:<12}", EnumName(summary.armies[row]));
        for (const PairingTally& cell : summary.matrix[row]) {
            // The rate is over all battles of the cell, so 5 wins, 3 losses and 2 undecided read
            // "50% (2u)". The marks show why the rates of A against B and B against A need not add
            // up to 100%.
            std::string text = fmt::format("{:.0f}%", Percent(cell.teamAWins, cell.battles));
            if (cell.undecided() > 0) text += fmt::format(" ({}u)", cell.undecided());
            if (cell.draws > 0) text += fmt::format(" ({}d)", cell.draws);
            out += fmt::format("{:>11}", text);
        }
        out += "\n";
    }
    out += "\nOverall win rate of each army (either side, mirror matches left out)\n\n";
    for (size_t i = 0; i < summary.armies.size(); ++i) {
        const ArmyTally& tally = summary.overall[i];
        out += fmt::format("{:<12}{:>6.1f}%  ({} of {})\n", EnumName(summary.armies[i]),
                           Percent(tally.wins, tally.battles), tally.wins, tally.battles);
    }
    out += fmt::format("\nUndecided (still fighting at {} s): {} of {} battles\n", options.maxTimeSeconds,
                       summary.undecided, summary.battles);
    out += fmt::format("Drawn (both armies wiped out in the same frame): {}\n", summary.draws);
    out += fmt::format("Mean battle length: {:.1f} s of game time (battles that ended)\n", summary.meanEndedSeconds);
    // Only mirror matches with a winner are in the denominator, unlike the cells above, where
    // undecided and drawn battles lower the rate.
    out += fmt::format("Mirror matches: team A won {} of {} decided ({:.1f}%)\n", summary.mirrorTeamAWins,
                       summary.mirrorDecided, Percent(summary.mirrorTeamAWins, summary.mirrorDecided));
    out += fmt::format("Log warnings and errors in the battles: {}\n", summary.logWarnings);
    return out;
}

// Carries the same figures as the table plus one entry per battle. Rates are fractions from 0 to 1
// here, not percentages, and are not rounded.
OrderedJson SummaryJson(const BalanceSummary& summary, const BalanceOptions& options, const std::vector<BattleJob>& jobs,
                        const std::vector<BattleOutcome>& outcomes) {
    OrderedJson out;
    out["units"] = options.units;
    out["seedFrom"] = options.seedFrom;
    out["seeds"] = options.seeds;
    out["maxTime"] = options.maxTimeSeconds;
    out["armies"] = OrderedJson::array();
    for (ArmyType army : summary.armies) out["armies"].push_back(EnumName(army));
    out["matrix"] = OrderedJson::array();
    for (size_t row = 0; row < summary.armies.size(); ++row) {
        OrderedJson cells = OrderedJson::array();
        for (size_t column = 0; column < summary.armies.size(); ++column) {
            const PairingTally& cell = summary.matrix[row][column];
            OrderedJson c;
            c["teamA"] = EnumName(summary.armies[row]);
            c["teamB"] = EnumName(summary.armies[column]);
            c["battles"] = cell.battles;
            c["teamAWins"] = cell.teamAWins;
            c["teamBWins"] = cell.teamBWins;
            c["draws"] = cell.draws;
            c["undecided"] = cell.undecided();
            c["teamAWinRate"] = cell.battles > 0 ? static_cast<double>(cell.teamAWins) / cell.battles : 0.0;
            cells.push_back(c);
        }
        out["matrix"].push_back(cells);
    }
    // Keyed by army name, which works because ParseArmies lets no army in twice. Starting from an
    // empty object fixes the type before entries are added.
    out["overall"] = OrderedJson::object();
    for (size_t i = 0; i < summary.armies.size(); ++i) {
        const ArmyTally& tally = summary.overall[i];
        OrderedJson a;
        a["battles"] = tally.battles;
        a["wins"] = tally.wins;
        a["winRate"] = tally.battles > 0 ? static_cast<double>(tally.wins) / tally.battles : 0.0;
        out["overall"][EnumName(summary.armies[i])] = a;
    }
    out["battles"] = summary.battles;
    out["undecided"] = summary.undecided;
    out["draws"] = summary.draws;
    // Rounded to thousandths of a second, so 83.33333 becomes 83.333.
    out["meanDuration"] = std::round(summary.meanEndedSeconds * 1000.0) / 1000.0;
    out["mirror"]["decided"] = summary.mirrorDecided;
    out["mirror"]["teamAWins"] = summary.mirrorTeamAWins;
    out["mirror"]["teamAShare"] =
        summary.mirrorDecided > 0 ? static_cast<double>(summary.mirrorTeamAWins) / summary.mirrorDecided : 0.0;
    out["logWarnings"] = summary.logWarnings;
    out["results"] = OrderedJson::array();
    // Job order, not finishing order, so two runs with the same options can be compared line by
    // line.
    for (size_t i = 0; i < jobs.size(); ++i) {
        OrderedJson r;
        r["teamA"] = EnumName(jobs[i].teamA);
        r["teamB"] = EnumName(jobs[i].teamB);
        r["seed"] = jobs[i].seed;
        r["winner"] = outcomes[i].winner;
        r["draw"] = outcomes[i].draw;
        r["duration"] = outcomes[i].durationSeconds;
        out["results"].push_back(r);
    }
    return out;
}

// ---- the heat map ------------------------------------------------------------------

enum class PlotFormat { Png, Svg };

// The comparison ignores case, so "Map.PNG" is a PNG and "a.b.svg" an SVG. Only the last extension
// counts, and a file named just ".png" has none and is refused.
std::optional<PlotFormat> PlotFormatOf(const std::string& file) {
    std::string extension = fs::path(file).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (extension == ".png") return PlotFormat::Png;
    if (extension == ".svg") return PlotFormat::Svg;
    return std::nullopt;
}

// Looks for an executable of this name in each folder of PATH without starting it. Empty entries
// are skipped. If PATH is not set at all, the two usual system folders are tried.
bool FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
    return false;
}

// The gnuplot script of the heat map. The picture goes to gnuplot's standard
// output and this command writes the file itself, so no file name from the
// command line ever becomes part of a script.
std::string HeatMapScript(const BalanceSummary& summary, const BalanceOptions& options, PlotFormat format) {
    const size_t n = summary.armies.size();
    // Grows with the matrix to leave each cell about 90 units beside a fixed margin: 6 armies give
    // 220 + 540 = 760 high and 880 wide. The extra 120 in width makes room for the colour scale.
    const int size = 220 + 90 * static_cast<int>(n);
    std::string script;
    script += format == PlotFormat::Png
                  ? fmt::format("set terminal pngcairo size {},{} font 'DejaVu Sans,10'\n", size + 120, size)
                  : fmt::format("set terminal svg size {},{} font 'DejaVu Sans,10' background '#ffffff'\n", size + 120, size);
    // Without a file name gnuplot writes to its standard output, which DrawHeatMap reads.
    script += "set output\n";
    script += fmt::format(
        "set title \"Team A win rate, {} units a side, seeds {} to {} ({} battles, {} undecided{})\"\n", options.units,
        options.seedFrom, options.seedFrom + static_cast<uint64_t>(options.seeds) - 1, summary.battles,
        summary.undecided, summary.draws > 0 ? fmt::format(", {} drawn", summary.draws) : "");
    script += "set xlabel 'Team B army'\nset ylabel 'Team A army'\n";
    // The fixed range ties a colour to the same rate in every picture; otherwise gnuplot would
    // stretch the scale to the values present.
    script += "set cblabel 'team A wins (% of battles)'\nset cbrange [0:100]\n";
    script += "set palette defined (0 '#4393c3', 50 '#f7f7f7', 100 '#d6604d')\n";
    // Cells are centred on whole numbers, so the axes reach half a unit beyond: 6 armies give x
    // from -0.5 to 5.5. The y range runs backwards to put row 0 on top as in the table. At least
    // one army is needed, since n - 1 is unsigned.
    script += fmt::format("set xrange [-0.5:{}.5]\nset yrange [{}.5:-0.5]\n", n - 1, n - 1);
    // A size ratio of -1 gives both axes the same unit length, which keeps the cells square.
    script += "set tics nomirror out\nset size ratio -1\nunset key\n";
    std::string xtics, ytics;
    for (size_t i = 0; i < n; ++i) {
        const std::string label = fmt::format("{}\"{}\" {}", i ? ", " : "", EnumName(summary.armies[i]), i);
        xtics += label;
        ytics += label;
    }
    script += "set xtics (" + xtics + ") rotate by -30\nset ytics (" + ytics + ")\n";
    for (size_t row = 0; row < n; ++row)
        for (size_t column = 0; column < n; ++column) {
            const PairingTally& cell = summary.matrix[row][column];
            std::string label = fmt::format("{:.0f}%", Percent(cell.teamAWins, cell.battles));
            // The doubled backslash puts a backslash and an n into the script; gnuplot turns them
            // into a line break inside its double-quoted string.
            if (cell.undecided() > 0) label += fmt::format("\\n{} undecided", cell.undecided());
            if (cell.draws > 0) label += fmt::format("\\n{} drawn", cell.draws);
            // The column is x and the row is y, the reverse of the matrix index order. The word
            // front draws the text over the image, which would otherwise cover it.
            script += fmt::format("set label \"{}\" at {},{} center front\n", label, column, row);
        }
    // One row of the inline matrix per team A army: `matrix` reads columns as x and rows as y.
    script += "plot '-' matrix with image\n";
    for (size_t row = 0; row < n; ++row) {
        for (size_t column = 0; column < n; ++column) {
            const PairingTally& cell = summary.matrix[row][column];
            script += fmt::format("{}{:.2f}", column ? " " : "", Percent(cell.teamAWins, cell.battles));
        }
        script += "\n";
    }
    // A line with a single e ends the inline data; without it gnuplot would go on reading values.
    script += "e\n";
    return script;
}

// Feeds the script to gnuplot through one pipe, reads the picture from another and writes the file
// only when gnuplot succeeded. The ends of the pipes must be closed in the order below, or one of
// the two processes waits forever.
bool DrawHeatMap(const BalanceSummary& summary, const BalanceOptions& options, PlotFormat format, std::string& error) {
    int toGnuplot[2], fromGnuplot[2];
    if (pipe(toGnuplot) != 0) {
        error = "cannot open a pipe to gnuplot";
        return false;
    }
    if (pipe(fromGnuplot) != 0) {
        close(toGnuplot[0]);
        close(toGnuplot[1]);
        error = "cannot open a pipe from gnuplot";
        return false;
    }
    char errPattern[] = "/tmp/skirmish-gnuplot-XXXXXX";
    // Error output goes to a file, not a third pipe, so nobody has to read it while the picture is
    // arriving. If the file cannot be made, gnuplot simply keeps this process's standard error.
    const int errFd = mkstemp(errPattern);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toGnuplot[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromGnuplot[1], STDOUT_FILENO);
    if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    // The child keeps only the copies on its standard streams. If it still held the writing end of
    // its own input, it would never see the end of the script.
    for (int fd : {toGnuplot[0], toGnuplot[1], fromGnuplot[0], fromGnuplot[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    if (errFd >= 0) posix_spawn_file_actions_addclose(&actions, errFd);
    char program[] = "gnuplot";
    char* argv[] = {program, nullptr};
    pid_t pid = -1;
    const int spawnFailed = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies now. While this process held the writing end of the picture
    // pipe, the read loop below would never reach the end of the data.
    close(toGnuplot[0]);
    close(fromGnuplot[1]);

    std::string picture;
    if (!spawnFailed) {
        // The script is a few kilobytes, far below a pipe's buffer: writing it
        // all before reading cannot stall gnuplot.
        const std::string script = HeatMapScript(summary, options, format);
        for (size_t written = 0; written < script.size();) {
            // A write may take only part of the data, so the loop goes on from the count actually
            // written. On an error it gives up, and the checks on status and picture decide the
            // result.
            const ssize_t n = write(toGnuplot[1], script.data() + written, script.size() - written);
            if (n <= 0) break;
            written += static_cast<size_t>(n);
        }
        // Closing the pipe tells gnuplot that the script is over; it then finishes the picture and
        // exits.
        close(toGnuplot[1]);
        char buffer[1 << 16];
        // Reads until gnuplot closes its end. This must happen before waitpid: a picture larger
        // than the pipe's buffer would block gnuplot while this process waited for it to exit.
        for (ssize_t n; (n = read(fromGnuplot[0], buffer, sizeof buffer)) > 0;) picture.append(buffer, static_cast<size_t>(n));
    } else {
        close(toGnuplot[1]);
    }
    close(fromGnuplot[0]);
    int status = 0;
    if (!spawnFailed) waitpid(pid, &status, 0);
    std::string gnuplotErrors;
    if (errFd >= 0) {
        close(errFd);
        // Read only after gnuplot has exited, so its messages are complete; the temporary file is
        // removed right after.
        gnuplotErrors = Storage::ReadTextFile(errPattern).value_or("");
        unlink(errPattern);
    }
    if (spawnFailed) {
        error = "gnuplot could not be started (Debian package gnuplot-nox)";
        return false;
    }
    // An empty picture counts as a failure even with exit code 0, so no empty file replaces an
    // earlier heat map.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || picture.empty()) {
        error = "gnuplot failed: " + LastLine(gnuplotErrors);
        return false;
    }
    if (!Storage::WriteTextFileAtomically(options.plot, picture)) {
        error = "cannot write " + options.plot;
        return false;
    }
    return true;
}

// ---- the command -------------------------------------------------------------------

int RunBalance(BalanceOptions options, const GlobalOptions& global) {
    std::vector<ArmyType> armies;
    std::string error;
    if (!ParseArmies(options.armies, armies, error)) {
        std::cerr << "skirmish balance: " << error << "\n";
        return kExitUsage;
    }
    std::optional<PlotFormat> plotFormat;
    if (!options.plot.empty()) {
        plotFormat = PlotFormatOf(options.plot);
        if (!plotFormat) {
            std::cerr << "skirmish balance: --plot: \"" << options.plot << "\" must end in .png or .svg\n";
            return kExitUsage;
        }
        // Found out before a minute of battles, not after.
        if (!FindOnPath("gnuplot")) {
            std::cerr << "skirmish balance: --plot needs gnuplot (Debian package gnuplot-nox)\n";
            return kExitFailed;
        }
    }
    // hardware_concurrency may return 0 when the count is unknown; the maximum with 1 then still
    // leaves one worker.
    if (options.jobs <= 0) options.jobs = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));

    const std::vector<BattleJob> jobs = PlanBattles(armies, options.seedFrom, options.seeds);
    std::vector<BattleOutcome> outcomes;
    if (!RunBattles(jobs, options.jobs, options, global, outcomes, error)) {
        std::cerr << "skirmish balance: " << error << "\n";
        return kExitFailed;
    }
    const BalanceSummary summary = Summarise(armies, jobs, outcomes);
    // Printed before the heat map is drawn, so a failure of gnuplot does not lose the results of
    // the battles.
    if (options.json) std::cout << SummaryJson(summary, options, jobs, outcomes).dump(2) << "\n";
    else std::cout << SummaryTable(summary, options);
    if (plotFormat) {
        if (!DrawHeatMap(summary, options, *plotFormat, error)) {
            std::cerr << "skirmish balance: --plot: " << error << "\n";
            return kExitFailed;
        }
        // Goes to standard error, so that with --json standard output holds the JSON object and
        // nothing else.
        std::cerr << "heat map written to " << options.plot << "\n";
    }
    return kExitOk;
}

// Adds the subcommand and returns the function that runs it. The option values are written while
// the command line is parsed, after this lambda has returned, so they live in a shared object that
// the returned function keeps alive.
const CommandRegistration registration{25, [](CLI::App& app, GlobalOptions& global) {
    auto options = std::make_shared<BalanceOptions>();
    auto* command = app.add_subcommand(
        "balance", "Run every ordered pairing of armies over several seeds in parallel and print the win-rate matrix");
    command->add_option("--armies", options->armies, "Comma-separated armies (default: all six)");
    command->add_option("--units", options->units, "Units per team")->default_val(20)->check(CLI::Range(1, 10000));
    command->add_option("--seeds", options->seeds, "Seeds per pairing")->default_val(10)->check(CLI::Range(1, 100000));
    command->add_option("--seed-from", options->seedFrom, "First seed; the seeds run from it upwards")->default_val(1);
    // Has no default value on purpose of the range: 0 cannot be typed, and its presence in
    // RunBalance means the option was left out.
    command->add_option("--jobs", options->jobs, "Battles run at once in worker processes (default: one per core)")
        ->check(CLI::Range(1, 1024));
    command->add_option("--max-time", options->maxTimeSeconds, "Game seconds after which a battle counts as undecided")
        ->default_val(600)
        ->check(CLI::Range(0.01, 86400.0));
    command->add_flag("--json", options->json, "Print one JSON object with every battle's seed and result");
    command->add_option("--plot", options->plot, "Also draw the matrix as a heat map (FILE.png or FILE.svg, by gnuplot)");
    return [options, &global] { return RunBalance(*options, global); };
}};

}  // namespace

}  // namespace skirmish::app
