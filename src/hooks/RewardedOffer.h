#pragma once
// A button that offers gems for watching a rewarded video. While no video
// can be shown (always, with the local provider) the offer is hidden, so the
// game never pretends to pay; a watched video pays `Gems` and saves.

#include <cstdint>
#include <string>

#include "platform/Component.h"

namespace skirmish {

class RewardedOffer : public Behaviour {
public:
    std::string Placement = "Rewarded";
    int32_t Gems = 0;

    void OnEnable() override;
    // Bound to the offer's button.
    void Watch();

    SKIRMISH_COMPONENT(RewardedOffer, Behaviour)
};

}  // namespace skirmish
