/*
 * Steps the joined animators first and the clip players after them, handing both groups the same
 * frame time.
 */
#include "platform/animation/AnimationService.h"

#include "platform/animation/Animator.h"
#include "platform/animation/ClipPlayer.h"

namespace brawler {

void AnimationService::advance(double frameTime) {
    animators_.forEach([frameTime](Animator& a) { a.evaluate(frameTime); });
    players_.forEach([frameTime](ClipPlayer& p) { p.evaluate(frameTime); });
}

}  // namespace brawler
