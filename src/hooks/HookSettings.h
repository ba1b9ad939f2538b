#pragma once
// The store pages of a scene as settings: the addresses the rate-us,
// more-games and store buttons open (handed to the hooks when the scene
// loads) and those buttons, each hidden while its page has no address.

#include <string>

#include "platform/Component.h"

namespace skirmish {

class HookSettings : public Behaviour {
public:
    std::string RateUsLink;
    std::string MoreGamesLink;
    std::string StoreLink;
    Ref<GameObject> RateUsButton;
    Ref<GameObject> MoreGamesButton;
    Ref<GameObject> StoreButton;

    void Awake() override;
    void OpenStore();

    SKIRMISH_COMPONENT(HookSettings, Behaviour)
};

}  // namespace skirmish
