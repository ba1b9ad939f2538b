/*
 * Asks for consent, or skips the question when an acceptance is stored, and then leaves for the
 * splash scene. Start with a stored answer, Yes and No all end in ProceedToSplash, which passes
 * the answer to the services, hides the dialog and requests the next scene. Only Yes writes the
 * preference.
 */
#include "flow/ConsentScript.h"

#include "hooks/Hooks.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Storage.h"
#include "platform/SystemBrowser.h"
#include "platform/World.h"

namespace skirmish {

SKIRMISH_FIELDS(ConsentScript, PrivacyPolicyLink, TermConditionsLink, SplashScreen, dialog, PrivacyPolicyButton,
                TermConditionsButton)
SKIRMISH_REGISTER_COMPONENT(ConsentScript, SKIRMISH_METHOD(ConsentScript, Yes), SKIRMISH_METHOD(ConsentScript, No),
                            SKIRMISH_METHOD(ConsentScript, openPrivacyPolicy),
                            SKIRMISH_METHOD(ConsentScript, openTermPolicy));

namespace {
void OpenPolicy(const std::string& link, const char* what) {
    if (link.empty()) {
        Log::Debug("consent: no {} address is set", what);
        return;
    }
    SystemBrowser::Open(link);
}
}  // namespace

void ConsentScript::Start() {
    // The dialog is looked up before the stored answer is checked because ProceedToSplash hides it
    // on either route. An object without children leaves it null, and the later uses test for
    // that.
    const auto& children = transform().children();
    dialog = children.empty() ? Ref<GameObject>() : Ref<GameObject>(&children.front()->gameObject());
    // A player who accepted once is not asked again, and has agreed.
    if (PlayerPrefs::GetInt(FirstTimePreference, 0) != 0) {
        ProceedToSplash(true);
        return;
    }
    if (PrivacyPolicyButton && PrivacyPolicyLink.empty()) PrivacyPolicyButton->SetActive(false);
    if (TermConditionsButton && TermConditionsLink.empty()) TermConditionsButton->SetActive(false);
    if (dialog) dialog->SetActive(true);
}

void ConsentScript::Yes() {
    // Start takes any non-zero value as consent, so this 1 makes later visits skip the question.
    PlayerPrefs::SetInt(FirstTimePreference, 1);
    ProceedToSplash(true);
}

// Declining is not stored, so the question comes again next time; the
// services start without the player's consent.
void ConsentScript::No() { ProceedToSplash(false); }

void ConsentScript::openPrivacyPolicy() { OpenPolicy(PrivacyPolicyLink, "privacy policy"); }
void ConsentScript::openTermPolicy() { OpenPolicy(TermConditionsLink, "terms and conditions"); }

void ConsentScript::ProceedToSplash(bool consentGiven) {
    Hooks::StartServices(consentGiven);
    if (dialog) dialog->SetActive(false);
    if (world()) world()->LoadScene(SplashScreen);
}

}  // namespace skirmish
