#pragma once
// Writes the live progress record to "SavedGame.json" in the persistent data
// folder and reads it back. The file carries a SHA-256 digest of the progress
// fields; a file whose digest does not match resets the progress.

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
    static void SaveProgress();
    static void LoadProgress();
    static void DeleteProgress();

    // The save file's JSON form of a record, keys in field order.
    static OrderedJson ToJson(const SaveData& record);
    static std::string ToText(const SaveData& record);
};

}  // namespace skirmish
