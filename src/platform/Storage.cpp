/*
 * Resolves the data and asset folders from overrides, environment variables and fallbacks, and
 * reads and writes whole text files. The folder setters only store an override, and the getters
 * resolve the path anew on each call, so a change takes effect at once. The preference functions
 * keep no cache: a lookup parses prefs.json from disk, and SetInt rewrites the whole file through
 * the atomic writer.
 */
#include "platform/Storage.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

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

// A variable that is set but empty counts as unset. With none of the three usable, data goes under
// the current directory.
fs::path DefaultDataPath() {
    if (const char* dir = std::getenv("SKIRMISH_DATA_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "skirmish";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/skirmish";
    return fs::current_path() / "skirmish-data";
}

}  // namespace

namespace Storage {

fs::path PersistentDataPath() {
    fs::path folder = Paths().dataOverride ? *Paths().dataOverride : DefaultDataPath();
    // The error is dropped: the path is returned even when the folder can't be created, and a
    // later write there then reports the failure.
    std::error_code error;
    fs::create_directories(folder, error);
    return folder;
}

void SetPersistentDataPath(const fs::path& folder) { Paths().dataOverride = folder; }

fs::path AssetPath() {
    if (Paths().assetOverride) return *Paths().assetOverride;
    if (const char* dir = std::getenv("SKIRMISH_ASSETS_DIR"); dir && *dir) return dir;
    return SKIRMISH_ASSET_DIR;
}

void SetAssetPath(const fs::path& folder) { Paths().assetOverride = folder; }

// An empty file yields an empty string; nullopt means the file could not be opened or a read
// failed.
std::optional<std::string> ReadTextFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

bool WriteTextFileAtomically(const fs::path& file, const std::string& text) {
    std::error_code error;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
    fs::path temporary = file;
    // The process id keeps two processes from sharing one temporary file.
    temporary += ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        // Flushing brings out buffered write errors, such as a full disk, while the target is
        // still untouched.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, error);
            return false;
        }
    }
    fs::rename(temporary, file, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace Storage

namespace PlayerPrefs {

namespace {

nlohmann::json ReadAll() {
    auto text = Storage::ReadTextFile(FilePath());
    if (!text) return nlohmann::json::object();
    // With exceptions off, bad JSON comes back as a discarded value.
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
    // A stored 3.0 or "3" is not an integer and gives the default.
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
    if (prefs.erase(key) > 0) WriteAll(prefs);
}

void DeleteAll() {
    std::error_code error;
    fs::remove(FilePath(), error);
}

}  // namespace PlayerPrefs

}  // namespace skirmish
