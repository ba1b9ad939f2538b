/*
 * Hands a scene's store addresses to the hooks, then hides the buttons whose page has none. Awake
 * must do it in that order, because the second step asks the hooks which address is in force.
 */
#include "hooks/HookSettings.h"

#include "hooks/Hooks.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"

namespace skirmish {

SKIRMISH_FIELDS(HookSettings, RateUsLink, MoreGamesLink, StoreLink, RateUsButton, MoreGamesButton, StoreButton)
SKIRMISH_REGISTER_COMPONENT(HookSettings, SKIRMISH_METHOD(HookSettings, OpenStore));

void HookSettings::Awake() {
    // An empty setting leaves the provider's own address (a real one may bring its own).
    auto configure = [](StorePage page, const std::string& address) {
        if (!address.empty()) Hooks::SetStorePageAddress(page, address);
    };
    configure(StorePage::RateUs, RateUsLink);
    configure(StorePage::MoreGames, MoreGamesLink);
    configure(StorePage::Store, StoreLink);
    // Asking the provider rather than the link field keeps a button visible when only the provider
    // has an address. A button is only ever switched off here, so one the scene left inactive
    // stays so.
    auto hideWithoutAddress = [](const Ref<GameObject>& button, StorePage page) {
        if (button && Hooks::StorePageAddress(page).empty()) button->SetActive(false);
    };
    hideWithoutAddress(RateUsButton, StorePage::RateUs);
    hideWithoutAddress(MoreGamesButton, StorePage::MoreGames);
    hideWithoutAddress(StoreButton, StorePage::Store);
}

void HookSettings::OpenStore() { Hooks::OpenStorePage(StorePage::Store); }

}  // namespace skirmish
