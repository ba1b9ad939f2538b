#pragma once
// The application as a whole: a request to quit (the window closes at the end
// of its frame; headless runs read the flag) and whether the screen may dim
// or sleep while the game runs.

namespace skirmish {

namespace Application {
void Quit();
bool IsQuitRequested();
// The game asks for no sleep timeout while it runs. The viewer's window
// (SDL) keeps the screen saver off while it is open, which meets the request
// on a desktop; a phone port reads this flag.
void SetNeverSleep(bool neverSleep);
bool NeverSleep();
}  // namespace Application

}  // namespace skirmish
