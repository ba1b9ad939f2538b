#pragma once
// Game code's view of input, read from the input module of World::Current()
// (the world being stepped):
//
//   if (Input::touchCount() == 2) { Touch a = Input::GetTouch(0); ... }
//   Ray ray = camera.ScreenPointToRay(Input::mousePosition());
//   if (Input::GetKeyDown(KeyCode::Escape)) ...
//   float v = Input::GetAxis("Vertical");
//
// Without a current world everything reads as idle.

#include <string_view>

#include "platform/input/KeyCode.h"
#include "platform/input/Touch.h"

namespace skirmish::Input {

int touchCount();
Touch GetTouch(int index);
Vector3 mousePosition();
bool GetMouseButton(int button);
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
bool GetKey(KeyCode key);
bool GetKeyDown(KeyCode key);
bool GetKeyUp(KeyCode key);
float GetAxis(std::string_view name);

}  // namespace skirmish::Input
