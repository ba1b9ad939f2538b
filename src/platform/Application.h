#pragma once
// The application as a whole: a request to quit (the window closes at the end
// of its frame; headless runs read the flag) and whether the screen may dim
// or sleep while the game runs.

namespace skirmish {

namespace Application {
void Quit();
bool IsQuitRequested();
// The game asks for no sleep timeout while it runs (the viewer keeps the
// screen saver off while this holds).
void SetNeverSleep(bool neverSleep);
bool NeverSleep();
}  // namespace Application

}  // namespace skirmish
