/*
 * Drives one arrow actor per player slot for the menu cursors. Update spawns the arrows once the
 * world is ready, and the setters then reach them through getArrow, doing nothing when a slot has
 * no arrow. Callers can use areCursorsReady to learn when the widget groups are complete, since a
 * spawned arrow may not have its elements yet. Visibility, mirroring and the name label are
 * applied directly to the arrow and its elements.
 */
#include "QK/gameplay/components/UI/QK_UIArrowCursorHelper.h"

#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/scene/WorldUpdate.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <cmath>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIArrowCursorHelper, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIArrowCursorHelper_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIArrowCursorHelper)
QAN_IMPLEMENT_SERIALIZE(QK_UIArrowCursorHelper_Template)

ActorComponent* QK_UIArrowCursorHelper_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIArrowCursorHelper();
}

namespace QK_UIArrowCursorHelperImpl
{

const String8& playerNameFlag()
{
    static const String8 flag("player_name");
    return flag;
}

} // namespace QK_UIArrowCursorHelperImpl

void QK_UIArrowCursorHelper::Update(f32 /*dt*/)
{
    // Tried again each frame until the world is ready, then never again: the flag is set after one
    // pass over the slots, whatever the spawns returned.
    if (m_allArrowsSpawned || !QK_UICursorHelpers::worldReady(GetActor()))
        return;
    for (QK_CursorActorRef& holder : m_arrowHolders)
        holder.set(QK_UICursorHelpers::spawnCursorActor(GetActor(), "pointer_1"));
    m_allArrowsSpawned = 1;
}

Actor* QK_UIArrowCursorHelper::getArrow(u32 player) const
{
    // The bound is tested before indexing, so a player number past the last slot gives null
    // instead of reading outside the array.
    return player < PLAYER_ID_COUNT ? m_arrowHolders[player].get() : nullptr;
}

int QK_UIArrowCursorHelper::areCursorsReady() const
{
    // One slot without a ready group makes the whole answer 0.
    for (const QK_CursorActorRef& holder : m_arrowHolders)
        if (!QK_UICursorHelpers::readyGroup(holder.get()))
            return 0;
    return 1;
}

void QK_UIArrowCursorHelper::setCursorPos(u32 player, Vec3d pos)
{
    if (Actor* arrow = getArrow(player))
        arrow->setPos(pos);
}

void QK_UIArrowCursorHelper::setCursorMask(u32 player, View::MaskIds mask)
{
    Actor* arrow = getArrow(player);
    QK_UIWidgetGroup* group = arrow ? arrow->GetComponent<QK_UIWidgetGroup>() : nullptr;
    if (!group || !arrow->getWorldUpdateElement())
        return;
    const int draw = mask == View::MASKID_NONE ? 0 : 1;
    for (const QK_UIWidgetElementSpawnInfo& record : group->m_spawnedElements)
    {
        // The record's pointer and reference go through the same kind of holder as the arrows, so
        // an element is touched only if get() returns it.
        QK_CursorActorRef element;
        element.m_actor = record.m_UIElementActor;
        element.m_ref = record.m_ref;
        if (Actor* actor = element.get())
            if (MaterialGraphicComponent* picture = actor->GetComponent<MaterialGraphicComponent>())
                picture->setIsDrawEnabled(draw);
    }
    // Hiding does not go through the group: its pictures are switched off one by one above.
    if (draw)
        group->showWidget(mask);
    // The picture switch above does not cover text, so the label is shown or hidden by its own
    // view mask, MASKID_NONE included.
    if (Actor* name = group->getElementByFlag(QK_UIArrowCursorHelperImpl::playerNameFlag()))
        if (WorldUpdateElement* element = name->getWorldUpdateElement())
            element->setViewMask(u32(mask));
    if (!draw)
        stopCursorSound(player);
}

void QK_UIArrowCursorHelper::useMirroredCursor(u32 player, int mirrored)
{
    Actor* arrow = getArrow(player);
    if (!arrow)
        return;
    // Only the sign is compared, so the size is kept. With x scale 2 and mirrored set, wanted is
    // -1 and current 1, and x becomes -2; a second call finds -1 on both sides and changes
    // nothing.
    const f32 wanted = mirrored ? -1.0f : 1.0f;
    Vec2d scale = arrow->getScale();
    // A zero scale counts as the plain look.
    const f32 current = scale.m_x < 0.0f ? -1.0f : 1.0f;
    if (std::fabs(wanted - current) > 0.00001f)
    {
        scale.m_x = -scale.m_x;
        arrow->setScale(scale);
    }
}

void QK_UIArrowCursorHelper::playCursorAnimation(u32 player, String8 label)
{
    QK_UICursorHelpers::playTapeLabel(getArrow(player), label);
}

void QK_UIArrowCursorHelper::setCursorText(u32 player, String8& text)
{
    Actor* arrow = getArrow(player);
    const QK_UIWidgetGroup* group = arrow ? arrow->GetComponent<QK_UIWidgetGroup>() : nullptr;
    // Names come from dancer cards, typed by players: shown as plain text so
    // that no markup in them can spawn pictures or actors.
    if (UITextBox* box = group ? group->GetUITextBox(QK_UIArrowCursorHelperImpl::playerNameFlag()) : nullptr)
        box->setPlainText(text);
}

} // namespace QAN
