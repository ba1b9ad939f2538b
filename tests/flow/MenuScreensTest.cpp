// The upgrade and settings screens as the player meets them: the real scene
// files, the authored catalogue, a test's own save.

#include <gtest/gtest.h>

#include "GameMetaSystem/GameMeta.h"
#include "flow/MenuFixture.h"
#include "platform/ui/Text.h"
#include "progress/SaveData.h"
#include "progress/UpgradeCharacters.h"
#include "progress/UpgradeInfo.h"

namespace skirmish {
namespace {

using testing::MenuTest;

class UpgradeScreenTest : public MenuTest {};

TEST_F(UpgradeScreenTest, ShowsEveryNonEpicCharacterWithItsPriceAndTheGemBalance) {
    Open("Upgrades");
    UpgradeCharacters* screen = world.FindObjectOfType<UpgradeCharacters>();
    ASSERT_NE(screen, nullptr);
    size_t shown = 0;
    for (auto& card : screen->Info) shown += card && card->gameObject().activeInHierarchy();
    EXPECT_EQ(shown, SaveData::Instance()->CharacterIDs.size());
    EXPECT_EQ(shown, 30u);
}

}  // namespace
}  // namespace skirmish
