#pragma once
// The consent scene, the first of the game: asks the player whether the
// advertising and analytics services may start, until the player accepts.
// An accepted answer is stored (preference "IsFirsttime" = 1) and the scene
// then passes straight on; a declined one is not, so the question comes
// again at the next start.

#include <string>

#include "platform/Component.h"

namespace skirmish {

class ConsentScript : public Behaviour {
public:
    static constexpr const char* FirstTimePreference = "IsFirsttime";

    std::string PrivacyPolicyLink;
    std::string TermConditionsLink;
    std::string SplashScreen = "SplashScreen";
    Ref<GameObject> dialog;  // the first child of this object, found at start
    // The buttons that open the links; each is hidden while its link is empty.
    Ref<GameObject> PrivacyPolicyButton;
    Ref<GameObject> TermConditionsButton;

    void Start() override;
    void Yes();
    void No();
    void openPrivacyPolicy();
    void openTermPolicy();

    SKIRMISH_COMPONENT(ConsentScript, Behaviour)

private:
    void ProceedToSplash(bool consentGiven);
};

}  // namespace skirmish
