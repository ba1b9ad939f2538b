#pragma once
// Where the game keeps its files: the persistent data folder (save file,
// preferences) and the authored asset folder it reads from.

#include <filesystem>
#include <optional>
#include <string>

namespace skirmish {

namespace Storage {
// The persistent data folder. Chosen, first match wins, by SetPersistentDataPath
// (the command line's --data-dir), $SKIRMISH_DATA_DIR, $XDG_DATA_HOME/skirmish,
// ~/.local/share/skirmish. Created on first use.
std::filesystem::path PersistentDataPath();
void SetPersistentDataPath(const std::filesystem::path& folder);

// The authored asset folder: $SKIRMISH_ASSETS_DIR or the source tree's assets/.
std::filesystem::path AssetPath();
void SetAssetPath(const std::filesystem::path& folder);

std::optional<std::string> ReadTextFile(const std::filesystem::path& file);
// Writes through a temporary file in the same folder and a rename, so a crash
// never leaves a half-written file behind. False (and nothing changed) on failure.
bool WriteTextFileAtomically(const std::filesystem::path& file, const std::string& text);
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
