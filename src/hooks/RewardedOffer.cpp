/*
 * Hides the offer's object if no video is available when it is enabled; otherwise a successful
 * watch adds the gems and saves at once.
 */
#include "hooks/RewardedOffer.h"

#include "hooks/Hooks.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "progress/SaveData.h"
#include "progress/ZRN_SaveLoad.h"

namespace skirmish {

SKIRMISH_FIELDS(RewardedOffer, Placement, Gems)
SKIRMISH_REGISTER_COMPONENT(RewardedOffer, SKIRMISH_METHOD(RewardedOffer, Watch));

void RewardedOffer::OnEnable() {
    // Tested only on enabling, so a hidden offer stays hidden until something activates it again.
    if (!Hooks::IsRewardedVideoAvailable()) gameObject().SetActive(false);
}

void RewardedOffer::Watch() {
    if (!Hooks::ShowRewardedVideo(Placement)) return;
    SaveData* save = SaveData::Instance();
    if (!save) return;
    save->Gems += Gems;
    ZRN_SaveLoad::SaveProgress();
}

}  // namespace skirmish
