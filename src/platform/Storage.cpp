/*
 * Finds the data and asset folders, reads files up to a size limit, replaces files so that readers
 * meet either the old or the new content, and keeps integer preferences in a JSON file on top of
 * that. Folder overrides belong to the current ProcessContext, while the folder lock and the flush
 * switch are shared by the whole process. Each preference call reads the whole file again, and a
 * change writes it back whole. The data folder lock is taken at the first such read, provided
 * LockDataFolderOnFirstUse was called before.
 */
#include "platform/Storage.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <system_error>

#include <fmt/format.h>

#include "platform/FileLock.h"
#include "platform/Log.h"
#include "platform/ProcessContext.h"

namespace skirmish {

namespace fs = std::filesystem;

namespace {

struct StoragePaths {
    std::optional<fs::path> dataOverride;
    std::optional<fs::path> assetOverride;
};

StoragePaths& Paths() { return ProcessContext::Get<StoragePaths>(); }

// The first variable that is set and not empty decides; an empty one counts as unset.
// XDG_DATA_HOME=/data gives /data/skirmish, and without any of the three the folder lies under the
// current directory.
fs::path DefaultDataPath() {
    if (const char* dir = std::getenv("SKIRMISH_DATA_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "skirmish";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/skirmish";
    return fs::current_path() / "skirmish-data";
}

}  // namespace

namespace Storage {

// Creates the folder on each call but drops the error, so a folder that cannot be made shows up
// only when a file in it is opened.
fs::path PersistentDataPath() {
    fs::path folder = Paths().dataOverride ? *Paths().dataOverride : DefaultDataPath();
    std::error_code error;
    fs::create_directories(folder, error);
    return folder;
}

void SetPersistentDataPath(const fs::path& folder) { Paths().dataOverride = folder; }

namespace {
struct DataFolderLock {
    bool wanted = false;
    void (*onWait)(const std::string&) = nullptr;
    std::optional<FileLock> held;
};
// Process-wide, not per process context: the lock lives as long as the process.
DataFolderLock dataFolderLock;
}  // namespace

void LockDataFolderOnFirstUse(void (*onWait)(const std::string& folder)) {
    dataFolderLock.wanted = true;
    dataFolderLock.onWait = onWait;
}

// Does nothing until a lock was asked for, and nothing again once it is held, so it can be called
// before each access. A later SetPersistentDataPath does not move the lock to the new folder.
void HoldDataFolderLock() {
    if (!dataFolderLock.wanted || dataFolderLock.held) return;
    dataFolderLock.held = FileLock::Acquire(PersistentDataPath(), dataFolderLock.onWait);
}

fs::path AssetPath() {
    if (Paths().assetOverride) return *Paths().assetOverride;
    if (const char* dir = std::getenv("SKIRMISH_ASSETS_DIR"); dir && *dir) return dir;
    return SKIRMISH_ASSET_DIR;
}

void SetAssetPath(const fs::path& folder) { Paths().assetOverride = folder; }

namespace {

std::string Reason(int error) { return std::strerror(error); }

bool flushToDisk = true;  // process-wide on purpose: a fresh process context must not turn it back on

// Flushes a folder's entry list (a rename or link inside it) to the disk.
bool SyncFolder(const fs::path& folder) {
    if (!flushToDisk) return true;
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// write may take only part of the text, so the loop goes on from what was written. A signal's
// interruption is retried; a result of 0 counts as failure, since it would otherwise loop forever.
bool WriteAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// The permission bits a plain create would give under the process's umask.
mode_t CreatedFileMode() {
    // umask can only be read by setting it, so it is set to 0 and put back at once. A mask of 022
    // gives 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string RandomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kLetters[device() % (sizeof(kLetters) - 1)];
    return suffix;
}

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

FileRead ReadFile(const fs::path& file, size_t maxBytes) {
    FileRead result;
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the fstat
    // check below then refuses it.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        result.status = errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
        result.error = Reason(errno);
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result.error = S_ISDIR(info.st_mode) ? "it is a folder" : "not a regular file";
        ::close(fd);
        return result;
    }
    if (static_cast<uint64_t>(info.st_size) > maxBytes) {
        result.status = ReadStatus::TooLarge;
        result.error = fmt::format("larger than {} bytes", maxBytes);
        ::close(fd);
        return result;
    }
    result.text.resize(static_cast<size_t>(info.st_size));
    size_t got = 0;
    for (;;) {
        if (got == result.text.size()) {
            // The file may have grown since fstat: read on to its real end, within the limit.
            if (result.text.size() >= maxBytes + 1) break;
            // One byte beyond the limit is enough to prove a file too large. With maxBytes 10 and
            // a file of 5 bytes, the buffer grows from 5 to 11 and the next read returns 0, which
            // ends the loop; if 11 bytes arrive, the result is TooLarge.
            result.text.resize(std::min(maxBytes + 1, result.text.size() + 4096));
        }
        ssize_t n = ::read(fd, result.text.data() + got, result.text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.error = Reason(errno);
            result.text.clear();
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    result.text.resize(got);
    if (got > maxBytes) {
        result.status = ReadStatus::TooLarge;
        result.error = fmt::format("larger than {} bytes", maxBytes);
        result.text.clear();
        return result;
    }
    result.status = ReadStatus::Read;
    return result;
}

std::optional<std::string> ReadTextFile(const fs::path& file, size_t maxBytes) {
    FileRead read = ReadFile(file, maxBytes);
    if (read.status != ReadStatus::Read) return std::nullopt;
    return std::move(read.text);
}

int LineNestedTooDeep(std::string_view text, int maxDepth) {
    int depth = 0;
    int line = 1;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') ++line;
        if (inString) {
            if (c == '\\') ++i;  // the escaped character never ends the string
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return line;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return 0;
}

// The text goes to a temporary file in the same folder, because rename cannot cross file systems,
// and is flushed before the rename so that the new name does not reach the disk ahead of its
// content. Until the rename, a failure leaves the old file untouched.
bool WriteTextFileAtomically(const fs::path& file, const std::string& text, std::string* error) {
    const fs::path folder = file.parent_path();
    // mkostemp opens with O_CREAT | O_EXCL: a name that exists, a link included, is never opened.
    std::string temporary = file.string() + ".tmp-XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        SetError(error, fmt::format("cannot create a file in {}: {}", folder.empty() ? "." : folder.string(), Reason(errno)));
        return false;
    }
    // The message is built first, as close and unlink can change errno.
    auto fail = [&](const char* step) {
        SetError(error, fmt::format("cannot {} {}: {}", step, temporary, Reason(errno)));
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    };
    // mkostemp creates the file readable and writable by its owner alone, so the usual permissions
    // are set explicitly.
    if (::fchmod(fd, CreatedFileMode()) != 0) return fail("set the permissions of");
    if (!WriteAll(fd, text)) return fail("write");
    if (flushToDisk && ::fsync(fd) != 0) return fail("flush");
    // fd is cleared before closing so that `fail` does not close the same descriptor twice. A
    // failing close counts as a failed write.
    int closing = fd;
    fd = -1;
    if (::close(closing) != 0) return fail("close");
    // The new file's own entry reaches the disk first, so the rename never names a file the disk lacks.
    if (!SyncFolder(folder)) return fail("flush the folder of");
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        SetError(error, fmt::format("cannot replace {}: {}", file.string(), Reason(errno)));
        ::unlink(temporary.c_str());
        return false;
    }
    // The file has already been replaced here; false means only that the change may not have
    // reached the disk.
    if (!SyncFolder(folder)) {
        SetError(error, fmt::format("cannot flush the folder of {}: {}", file.string(), Reason(errno)));
        return false;
    }
    return true;
}

void SetFlushToDisk(bool flush) { flushToDisk = flush; }

// The mark has 5 characters and the random part 6: in "prefs.json.tmp-Ab3xYz" the mark is at 10
// and the size is 10 + 5 + 6 = 21. RandomSuffix must keep this length.
bool IsTemporaryFileName(const std::string& fileName) {
    const auto mark = fileName.rfind(".tmp-");
    return mark != std::string::npos && mark > 0 && fileName.size() == mark + 5 + 6;
}

void RemoveStaleTemporaryFiles(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Older versions named them "<file>.tmp-<process id>".
        const auto mark = name.rfind(".tmp-");
        bool oldStyle = mark != std::string::npos && mark > 0 && mark + 5 < name.size() &&
                        std::all_of(name.begin() + static_cast<long>(mark) + 5, name.end(), ::isdigit);
        if (!IsTemporaryFileName(name) && !oldStyle) continue;
        if (!it->is_regular_file(error) && !it->is_symlink(error)) continue;
        // unlink never follows a link: a planted link is removed, not its target.
        ::unlink(it->path().c_str());
    }
}

// Makes the copy as a hard link, put in place by rename, so no content is written. The copy keeps
// the old content only while `file` is replaced by rename; writing into it in place would change
// both. `text` is what gets written where links are not possible.
bool KeepCopy(const fs::path& file, const fs::path& copy, const std::string& text, std::string* error) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = copy.string() + ".tmp-" + RandomSuffix();
        if (::link(file.c_str(), name.c_str()) == 0) {
            if (::rename(name.c_str(), copy.c_str()) != 0) {
                SetError(error, fmt::format("cannot create {}: {}", copy.string(), Reason(errno)));
                ::unlink(name.c_str());
                return false;
            }
            if (!SyncFolder(copy.parent_path())) {
                SetError(error, fmt::format("cannot flush the folder of {}: {}", copy.string(), Reason(errno)));
                return false;
            }
            return true;
        }
        // The random name is taken, so another one is tried, up to 16 times in all.
        if (errno == EEXIST) continue;
        if (errno == EPERM || errno == ENOTSUP || errno == EXDEV || errno == EMLINK) break;  // no links here
        SetError(error, fmt::format("cannot create {}: {}", copy.string(), Reason(errno)));
        return false;
    }
    // Without fallback text this fails rather than leaving an empty file as the copy.
    if (text.empty()) {
        SetError(error, fmt::format("cannot create {}", copy.string()));
        return false;
    }
    return WriteTextFileAtomically(copy, text, error);
}

}  // namespace Storage

namespace PlayerPrefs {

namespace {

// The lock is taken before reading because SetInt and DeleteKey write back what they read here. A
// missing file and one that is not a JSON object both give an empty object, so callers need no
// error path.
nlohmann::json ReadAll() {
    Storage::HoldDataFolderLock();
    auto text = Storage::ReadTextFile(FilePath());
    if (!text) return nlohmann::json::object();
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        Log::Warning("Preferences file {} is unreadable; starting with no preferences", FilePath().string());
        return nlohmann::json::object();
    }
    return parsed;
}

void WriteAll(const nlohmann::json& prefs) {
    if (!Storage::WriteTextFileAtomically(FilePath(), prefs.dump(2) + "\n"))
        Log::Error("Could not write preferences file {}", FilePath().string());
}

}  // namespace

fs::path FilePath() { return Storage::PersistentDataPath() / "prefs.json"; }

int GetInt(const std::string& key, int defaultValue) {
    auto prefs = ReadAll();
    auto it = prefs.find(key);
    // A stored value of another kind, such as 1.5 or "3", also gives the default.
    if (it == prefs.end() || !it->is_number_integer()) return defaultValue;
    return it->get<int>();
}

void SetInt(const std::string& key, int value) {
    auto prefs = ReadAll();
    prefs[key] = value;
    WriteAll(prefs);
}

bool HasKey(const std::string& key) { return ReadAll().contains(key); }

void DeleteKey(const std::string& key) {
    auto prefs = ReadAll();
    // An unknown key leaves the file unwritten.
    if (prefs.erase(key) > 0) WriteAll(prefs);
}

void DeleteAll() {
    std::error_code error;
    fs::remove(FilePath(), error);
}

}  // namespace PlayerPrefs

}  // namespace skirmish
