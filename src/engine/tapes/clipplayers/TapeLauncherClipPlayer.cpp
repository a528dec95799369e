/*
 * Sends play or stop for one tape label to the tape cases of the targets. onEnter passes the
 * clip's action and reinit passes Stop; both go through applyAction, which skips actors without a
 * tape case.
 */
#include "engine/tapes/clipplayers/TapeLauncherClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/clips/TapeLauncherClip.h"
#include "engine/tapes/components/TapeCase_Component.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(TapeLauncherClipPlayer)

void TapeLauncherClipPlayer::onEnter()
{
    applyAction(static_cast<const TapeLauncherClip*>(getClip())->m_action);
}

void TapeLauncherClipPlayer::reinit()
{
    applyAction(TapeLauncherAction::TapeLauncherAction_Stop);
}

void TapeLauncherClipPlayer::applyAction(TapeLauncherAction action)
{
    const String8& label = static_cast<const TapeLauncherClip*>(getClip())->m_tapeLabel;
    // A copy: playing a tape may run clips that resolve actors again.
    const vector<Actor*> actors = updateActorArray();
    for (Actor* actor : actors)
    {
        TapeCase_Component* tapeCase = actor->GetComponent<TapeCase_Component>();
        if (!tapeCase)
            continue;
        // Any action but Play stops the tape, so only Play needs a test.
        if (action == TapeLauncherAction::TapeLauncherAction_Play)
            tapeCase->play(label);
        else
            tapeCase->stop(label);
    }
}

} // namespace QAN
