#pragma once
// How a process gets its progress: the splash screen's start-up, shared by the
// scene controllers and every command that reads or changes progress.

namespace skirmish {

// A new live save record, the save file loaded into it, the game state marked
// initialised. False when the save file is there but cannot be read (see
// ZRN_SaveLoad::LoadProgress): play goes on with a new game that is not saved.
bool InitializeGame();

// The splash screen's start-up: when the game state is not initialised yet,
// InitializeGame() and then the catalogue sync (GameMeta::InitializeMetaList).
// False when the progress could not be read or the synced list not saved.
bool StartUpProgress();

// The main menu's reset: a new game with the upgrade list rebuilt at upgrade
// id 0, written in one go over the old file (which stays until the new one
// is complete). False when it could not be written.
bool ResetProgress();

}  // namespace skirmish
