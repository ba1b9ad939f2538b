/*
 * Slides an information panel to one of two marker objects, and pops a window up to full size and
 * shrinks it again, all through timed tweens that go on after the calls return.
 */
#include "battle/PopUpInfo.h"

#include "platform/tween/Tween.h"
#include "platform/ui/Text.h"

namespace skirmish {

SKIRMISH_FIELDS(PopUpInfo, PopUp, Text, Out, In, MovingPanel)

namespace {
constexpr float kSlideSeconds = 1.0f;
constexpr float kScaleSeconds = 1.0f;
}  // namespace

void PopUpInfo::MoveOut() {
    if (!MovingPanel || !Out) return;
    Tween::Move(MovingPanel->transform(), Out->transform().position(), kSlideSeconds).SetEase(Ease::Linear);
}

void PopUpInfo::MoveIn() {
    if (!MovingPanel || !In) return;
    Tween::Move(MovingPanel->transform(), In->transform().position(), kSlideSeconds).SetEase(Ease::Linear);
}

// With time 3 the window grows during the first second and starts shrinking at second 3, because
// the delay in DeScale counts from this same call.
void PopUpInfo::ScaleUp(float time) {
    if (!PopUp) return;
    PopUp->SetActive(true);
    Tween::Scale(PopUp->transform(), Vector3::one(), kScaleSeconds).SetEase(Ease::OutBounce);
    if (PopUp->transform().childCount() > 0)
        if (auto* label = PopUp->transform().GetChild(0)->gameObject().GetComponent<::skirmish::Text>())
            label->text = Text;
    DeScale(time);
}

void PopUpInfo::DeScale(float time) {
    if (!PopUp) return;
    Tween::Scale(PopUp->transform(), Vector3::zero(), kScaleSeconds).SetEase(Ease::Linear).SetDelay(time);
}

}  // namespace skirmish
