#pragma once
// Occupancy of one placement cell: whether a unit stands on it, and which.

#include "platform/Component.h"
#include "platform/GameObject.h"

namespace skirmish {

class CellInfo : public Behaviour {
public:
    void SetBoolOccupied(bool value) { IsOccupied = value; }
    bool GetBoolOccupied() const { return IsOccupied; }
    void SetObjectOccupied(GameObject* PlacedOnCell) { SpawnObj = PlacedOnCell; }
    GameObject* GetObjectOccupied() const { return SpawnObj.get(); }

private:
    bool IsOccupied = false;
    Ref<GameObject> SpawnObj;

    SKIRMISH_COMPONENT(CellInfo, Behaviour)
};

}  // namespace skirmish
