#pragma once
// How a process gets its progress: the splash screen's start-up, shared by the
// scene controllers and every command that reads or changes progress.

namespace skirmish {

// A new live save record, the save file loaded into it, the game state marked
// initialised.
void InitializeGame();

// The splash screen's start-up: when the game state is not initialised yet,
// InitializeGame() and then the catalogue sync (GameMeta::InitializeMetaList).
void StartUpProgress();

// The main menu's reset: the save file deleted, a new game written, the
// upgrade list rebuilt at upgrade id 0 and saved.
void ResetProgress();

}  // namespace skirmish
