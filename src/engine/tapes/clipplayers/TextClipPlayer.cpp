/*
 * Swaps the localisation id in the targets' text boxes and remembers the first one saved for each
 * actor. Saving happens at load and again on entry; reinit writes the saved ids back.
 */
#include "engine/tapes/clipplayers/TextClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/clips/TextClip.h"
#include "gameplay/Components/UI/UITextBox.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(TextClipPlayer)

void TextClipPlayer::saveOriginalText()
{
    for (Actor* actor : updateActorArray())
        if (const UITextBox* box = actor->GetComponent<UITextBox>())
            m_originalText.insertIfAbsent(ActorRef(actor->getRef()), box->getLoc());
}

void TextClipPlayer::onEnter()
{
    // Saving must precede the overwrite, or the clip's own text would be kept as the original.
    saveOriginalText();
    const TextClip* clip = DynamicCast<TextClip>(m_clip);
    if (!clip)
        return;
    for (Actor* actor : updateActorArray())
        if (UITextBox* box = actor->GetComponent<UITextBox>())
            box->setLoc(LocalisationId(clip->m_localizationKey));
}

void TextClipPlayer::reinit()
{
    ClipPlayerWithActor::reinit();
    // Walks the saved actors instead of the current targets, so a box is restored even if its
    // actor is no longer targeted.
    for (const auto& saved : m_originalText.m_entries)
    {
        Actor* actor = saved.first.getActor();
        if (!actor)
            continue;
        if (UITextBox* box = actor->GetComponent<UITextBox>())
            box->setLoc(saved.second);
    }
}

} // namespace QAN
