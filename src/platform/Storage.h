#pragma once
// Where the game keeps its files: the persistent data folder (save file,
// preferences) and the authored asset folder it reads from.

#include <filesystem>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace skirmish {

namespace Storage {
// The persistent data folder. Chosen, first match wins, by SetPersistentDataPath
// (the command line's --data-dir), $SKIRMISH_DATA_DIR, $XDG_DATA_HOME/skirmish,
// ~/.local/share/skirmish. Created on first use.
std::filesystem::path PersistentDataPath();
void SetPersistentDataPath(const std::filesystem::path& folder);

// A process that reads, changes and writes progress while another does the
// same on one folder would lose one of the changes. Once turned on (the
// command line does), the first use of the progress files (HoldDataFolderLock,
// called by their loads and saves) takes an exclusive lock on the data folder,
// waiting for another holder and telling `onWait` so, and keeps it until the
// process ends. Off by default: a test that loads progress in-process and then
// runs the command on the same folder must not wait for itself.
void LockDataFolderOnFirstUse(void (*onWait)(const std::string& folder));
void HoldDataFolderLock();

// The authored asset folder: $SKIRMISH_ASSETS_DIR or the source tree's assets/.
std::filesystem::path AssetPath();
void SetAssetPath(const std::filesystem::path& folder);

// Reading a file whole, telling a missing file from one that is there but
// cannot be read (no permission, an I/O error, a folder in its place), so a
// caller never mistakes the second for the first.
enum class ReadStatus { Read, Missing, TooLarge, Failed };
struct FileRead {
    ReadStatus status = ReadStatus::Failed;
    std::string text;   // the whole file when Read
    std::string error;  // why not, when not Read
};
inline constexpr size_t kDefaultReadLimit = size_t(256) << 20;
// Reads at most `maxBytes`; a longer file is TooLarge and nothing is read.
FileRead ReadFile(const std::filesystem::path& file, size_t maxBytes = kDefaultReadLimit);
std::optional<std::string> ReadTextFile(const std::filesystem::path& file, size_t maxBytes = kDefaultReadLimit);

// JSON text nested deeper than this is refused before it is parsed: parsing
// is flat, but copying or writing out a parsed value recurses once per level,
// so a file of a million brackets would overflow the stack later.
inline constexpr int kMaxJsonNesting = 1000;
// The line (from 1) where `text`, read as JSON, opens its array or object
// nested `maxDepth + 1` deep; 0 when it never does. Brackets inside strings
// do not count.
int LineNestedTooDeep(std::string_view text, int maxDepth = kMaxJsonNesting);

// Writes through a temporary file of an unpredictable name, created
// exclusively in the same folder (never through a planted link), flushed to
// the disk together with the folder before and after the rename, so a crash
// or power cut leaves the old file or the new one, whole. The folder must
// exist. False (the old file untouched, `error` saying why) on failure.
bool WriteTextFileAtomically(const std::filesystem::path& file, const std::string& text, std::string* error = nullptr);
// Whether those writes wait for the disk (fsync). On by default; only the fuzz
// programs, which write thousands of throw-away files a second, turn it off.
void SetFlushToDisk(bool flush);
// The pattern of those temporary names: "<file name>.tmp-" and six characters.
bool IsTemporaryFileName(const std::string& fileName);
// Removes what a killed writer left behind in `folder`: every temporary
// file of WriteTextFileAtomically and KeepCopy. Only call it while no other
// process writes there (under the data folder's lock).
void RemoveStaleTemporaryFiles(const std::filesystem::path& folder);
// Makes `copy` a second name of `file` (a hard link, or a copy of `text`
// where links are not supported), replacing an older `copy`; `file` itself is
// never touched. False with `error` on failure.
bool KeepCopy(const std::filesystem::path& file, const std::filesystem::path& copy, const std::string& text,
              std::string* error = nullptr);
}  // namespace Storage

// The integer preference store: a small JSON file in the persistent data folder.
namespace PlayerPrefs {
int GetInt(const std::string& key, int defaultValue = 0);
void SetInt(const std::string& key, int value);
bool HasKey(const std::string& key);
void DeleteKey(const std::string& key);
void DeleteAll();
std::filesystem::path FilePath();
}  // namespace PlayerPrefs

}  // namespace skirmish
