#pragma once
// Writes the live progress record to "SavedGame.json" in the persistent data
// folder and reads it back. The file carries a SHA-256 digest of the progress
// fields; a file whose digest does not match resets the progress, after the
// old file has been kept beside it as "SavedGame.json.bak". A file that is
// there but cannot be read is never replaced: the process then saves nothing.

#include <optional>
#include <string>

#include "platform/Reflection.h"

namespace skirmish {

class SaveData;

class ZRN_SaveLoad {
public:
    static std::string GetSavePath();
    // The copy of the live record whose text is hashed.
    static SaveData SaveObjectCreator();
    // The digest text: the pretty JSON of SaveObjectCreator(), written exactly as the file is.
    static std::string SaveObjectJSON();
    // SHA-256 of the UTF-8 bytes of `saveContent`, 64 lower-case hex digits.
    static std::string HashGenerator(const std::string& saveContent);
    // True when the file now holds the live record; false (logged, and kept
    // as the process's Failure()) when it could not be written.
    static bool SaveProgress();
    // False when a save file exists but cannot be read: it is left as it is,
    // the live record keeps its defaults and no later save replaces the file.
    static bool LoadProgress();
    static void DeleteProgress();

    // Where a file that failed its check is kept before the reset.
    static std::string GetBackupPath();
    // The first save file read or write of this process that failed, if any:
    // a command that reaches its end with one has not kept the player's progress.
    static std::optional<std::string> Failure();

    // The save file's JSON form of a record, keys in field order.
    static OrderedJson ToJson(const SaveData& record);
    static std::string ToText(const SaveData& record);
};

}  // namespace skirmish
