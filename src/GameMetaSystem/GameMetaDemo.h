#pragma once
// A diagnostic screen: the whole loaded catalogue written into a label, and
// the upgrade-list operations at the press of a button.

#include <cstdint>
#include <string>

#include "platform/Component.h"

namespace skirmish {

class Text;

class GameMetaDemo : public Behaviour {
public:
    Ref<Text> LogText;

    void Start() override;
    // Appends the listing of every catalogue record to LogText.
    void GetCompleteMeta();
    void IsUpgradeAvailable(int32_t CharID);
    void GetSpecificCharacterMeta(int32_t CharID);

    // The listing GetCompleteMeta appends, with the label's colour markup.
    static std::string CompleteMetaText();

    SKIRMISH_COMPONENT(GameMetaDemo, Behaviour)
};

}  // namespace skirmish
