#include "progress/ZRN_SaveLoad.h"

#include <openssl/evp.h>

#include <filesystem>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "platform/Log.h"
#include "platform/ProcessContext.h"
#include "platform/Storage.h"
#include "progress/SaveData.h"

namespace skirmish {

namespace {

// The layout of the file and of the digest text; changing it makes every
// existing save fail its check once.
constexpr int kIndentSpaces = 4;
// A save holds one small entry per character; anything far larger is not one of ours.
constexpr size_t kMaxSaveFileBytes = size_t(4) << 20;
constexpr size_t kMaxUpgradeListEntries = 100000;
// Far beyond what play can reach, and far enough below the int32 limit that
// the rewards and unlocks added to them can never overflow.
constexpr int32_t kMaxLevel = 1000000;
constexpr int32_t kMaxBalance = 1000000000;

struct SaveFileState {
    bool savingStopped = false;  // the file could not be read: never replace it
    std::optional<std::string> failure;
};

SaveFileState& State() { return ProcessContext::Get<SaveFileState>(); }

void RecordFailure(const std::string& message) {
    Log::Error(message);
    if (!State().failure) State().failure = message;
}

bool ReadInt32(const OrderedJson& value, int32_t& out) {
    // 5.0 and "5" are refused: only a number written as an integer counts.
    if (!value.is_number_integer()) return false;
    auto wide = value.get<int64_t>();
    // 3000000000 fits in 64 bits but not in 32, so it is refused instead of being cut.
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(wide);
    return true;
}

bool ReadBool(const OrderedJson& value, bool& out) {
    if (!value.is_boolean()) return false;
    out = value.get<bool>();
    return true;
}

bool ReadCharacterIDs(const OrderedJson& value, std::vector<CharacterIdentification>& out) {
    if (!value.is_array() || value.size() > kMaxUpgradeListEntries) return false;
    std::vector<CharacterIdentification> entries;
    for (const auto& item : value) {
        if (!item.is_object()) return false;
        CharacterIdentification entry;
        if (item.contains("CharacterID") && !ReadInt32(item["CharacterID"], entry.CharacterID)) return false;
        if (item.contains("UpgradeID") && !ReadInt32(item["UpgradeID"], entry.UpgradeID)) return false;
        if (entry.CharacterID < 0 || entry.UpgradeID < 0) return false;  // no catalogue position or level
        entries.push_back(entry);
    }
    out = std::move(entries);
    return true;
}

// Every member present replaces its field; members of other names are
// ignored. False when the text is not a JSON object or a member has the
// wrong kind of value or one the game never writes (a level below 1 or past a
// million, a negative or huge balance, a negative character or upgrade id):
// such a file is treated like a tampered one.
bool ReadSaveText(const std::string& text, SaveData& record) {
    OrderedJson file = OrderedJson::parse(text, nullptr, false);
    if (file.is_discarded() || !file.is_object()) return false;
    SaveData read = record;
    if (file.contains("Level") && !ReadInt32(file["Level"], read.Level)) return false;
    if (file.contains("Coins") && !ReadInt32(file["Coins"], read.Coins)) return false;
    if (file.contains("Gems") && !ReadInt32(file["Gems"], read.Gems)) return false;
    if (file.contains("Sound") && !ReadBool(file["Sound"], read.Sound)) return false;
    if (file.contains("qualitysetting") && !ReadInt32(file["qualitysetting"], read.qualitysetting)) return false;
    if (file.contains("Postprocessing") && !ReadBool(file["Postprocessing"], read.Postprocessing)) return false;
    if (file.contains("CharacterIDs") && !ReadCharacterIDs(file["CharacterIDs"], read.CharacterIDs)) return false;
    if (file.contains("hashOfSaveData")) {
        if (!file["hashOfSaveData"].is_string()) return false;
        read.hashOfSaveData = file["hashOfSaveData"].get<std::string>();
    }
    if (read.Level < 1 || read.Level > kMaxLevel) return false;
    if (read.Coins < 0 || read.Coins > kMaxBalance || read.Gems < 0 || read.Gems > kMaxBalance) return false;
    record = std::move(read);
    return true;
}

}  // namespace

std::string ZRN_SaveLoad::GetSavePath() { return (Storage::PersistentDataPath() / "SavedGame.json").string(); }

std::string ZRN_SaveLoad::GetBackupPath() { return GetSavePath() + ".bak"; }

std::optional<std::string> ZRN_SaveLoad::Failure() { return State().failure; }

OrderedJson ZRN_SaveLoad::ToJson(const SaveData& record) {
    OrderedJson characters = OrderedJson::array();
    for (const auto& entry : record.CharacterIDs)
        characters.push_back(OrderedJson{{"CharacterID", entry.CharacterID}, {"UpgradeID", entry.UpgradeID}});
    OrderedJson file = OrderedJson::object();
    // Keys come out in the order they are set, and the digest covers that text: swapping Coins and
    // Gems here would make existing saves fail their check.
    file["Level"] = record.Level;
    file["Coins"] = record.Coins;
    file["Gems"] = record.Gems;
    file["Sound"] = record.Sound;
    file["qualitysetting"] = record.qualitysetting;
    file["Postprocessing"] = record.Postprocessing;
    file["CharacterIDs"] = std::move(characters);
    file["hashOfSaveData"] = record.hashOfSaveData;
    return file;
}

std::string ZRN_SaveLoad::ToText(const SaveData& record) { return ToJson(record).dump(kIndentSpaces); }

SaveData ZRN_SaveLoad::SaveObjectCreator() {
    const SaveData* live = SaveData::Instance();
    if (!live) return SaveData();
    // Changing the graphics settings therefore leaves the digest alone, but their default values
    // are part of the hashed text.
    return SaveData(live->Level, live->Coins, live->CharacterIDs, live->Gems, live->Sound);
}

std::string ZRN_SaveLoad::SaveObjectJSON() { return ToText(SaveObjectCreator()); }

std::string ZRN_SaveLoad::HashGenerator(const std::string& saveContent) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_Digest(saveContent.data(), saveContent.size(), digest, &digestLength, EVP_sha256(), nullptr);
    std::string hex;
    hex.reserve(digestLength * 2);
    // Two digits per byte keep leading zeros: 10 becomes 0a, so the length stays fixed.
    for (unsigned int i = 0; i < digestLength; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

bool ZRN_SaveLoad::SaveProgress() {
    SaveData* live = SaveData::Instance();
    if (!live) {
        Log::Error("No live save record to save: the game's start-up has not run !");
        return false;
    }
    Storage::HoldDataFolderLock();
    if (State().savingStopped) {
        Log::Warning("Progress not saved: the save file could not be read at start-up --> {}", GetSavePath());
        return false;
    }
    live->hashOfSaveData = HashGenerator(SaveObjectJSON());
    // Replaced through a temporary file so a crash mid-write cannot cost the player the old file.
    std::string reason;
    if (!Storage::WriteTextFileAtomically(GetSavePath(), ToText(*live), &reason)) {
        RecordFailure(fmt::format("Save file could not be written ({}) --> {}", reason, GetSavePath()));
        return false;
    }
    return true;
}

bool ZRN_SaveLoad::LoadProgress() {
    SaveData* live = SaveData::Instance();
    if (!live) {
        Log::Error("No live save record to load into: the game's start-up has not run !");
        return false;
    }
    Storage::HoldDataFolderLock();
    const std::string path = GetSavePath();
    Storage::RemoveStaleTemporaryFiles(Storage::PersistentDataPath());
    Storage::FileRead file = Storage::ReadFile(path, kMaxSaveFileBytes);
    if (file.status == Storage::ReadStatus::Missing) {
        Log::Info("New Game Creation Successful --> {}", path);
        SaveProgress();
        return true;
    }
    if (file.status == Storage::ReadStatus::Failed) {
        State().savingStopped = true;
        RecordFailure(fmt::format("Save file could not be read ({}); it is left as it is and progress will not be "
                                  "saved --> {}",
                                  file.error, path));
        return false;
    }
    bool readable = file.status == Storage::ReadStatus::Read && ReadSaveText(file.text, *live);
    if (!readable || HashGenerator(SaveObjectJSON()) != live->hashOfSaveData) {
        // The reset replaces the file, so the player can still get the old one back from beside it.
        std::string reason;
        if (!Storage::KeepCopy(path, GetBackupPath(), file.text, &reason)) {
            State().savingStopped = true;
            RecordFailure(fmt::format("Save file failed its check but could not be kept aside ({}); it is left as it "
                                      "is and progress will not be saved --> {}",
                                      reason, path));
            SaveData::SetInstance(std::make_shared<SaveData>());
            return false;
        }
        SaveData::SetInstance(std::make_shared<SaveData>());
        SaveProgress();
        Log::Warning("Save file modification detected, Resetting your progress !");
    }
    Log::Info("Game Load Successful --> {}", path);
    return true;
}

void ZRN_SaveLoad::DeleteProgress() {
    // The error code keeps a failed removal from throwing; a file that is not there is no error.
    std::error_code ignored;
    std::filesystem::remove(GetSavePath(), ignored);
}

}  // namespace skirmish
