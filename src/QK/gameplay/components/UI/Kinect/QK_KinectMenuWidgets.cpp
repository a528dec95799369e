/*
 * Drives two widgets of the camera menus. The silhouette component opens a picture-in-picture view
 * when its scene becomes active, gives it the player colours, measures the camera feed and
 * releases the view when the scene goes inactive. The button turns cursor checks into triggers for
 * its base class and writes its label again on each state change.
 */
#include "QK/gameplay/components/UI/Kinect/QK_KinectMenuWidgets.h"

#include "QK/gameplay/Managers/Kinect/QK_KinectPiPManager.h"
#include "QK/gameplay/Managers/Kinect/QK_KinectPlayerMappingManager.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "core/Color.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/KinectAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/display/Texture.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/AI/Utils/AIUtils.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_KL_SilhouetteComponent)
QAN_IMPLEMENT_SERIALIZE(QK_KL_SilhouetteComponent_Template)
QAN_IMPLEMENT_CREATION(QK_KL_SilhouetteComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_KL_SilhouetteComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_KinectButton)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_KinectButton_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_KinectButton, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_KinectButton_Template, mId_Serialization)

// ---------------------------------------------------------------- silhouette

void QK_KL_SilhouetteComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
}

void QK_KL_SilhouetteComponent::onActorLoaded(HotReloadType hotReload)
{
    ActorComponent::onActorLoaded(hotReload);
    // Updated even off view: the lobby reads the feed size from it.
    if (Actor* actor = GetActor())
        AIUtils::setAlwaysActive(actor, 1);
}

void QK_KL_SilhouetteComponent::onSceneActive()
{
    // Zeroed first, so that a missing camera or feed texture leaves 0 by 0 and not the size from
    // an earlier activation.
    m_textureFeedWidth = 0.0f;
    m_textureFeedHeight = 0.0f;
    QK_KinectPiPManager* pip = QK_KinectPiPManager::get();
    // An id of 0 means no picture: the colours are then skipped, and onSceneInactive has nothing
    // to release.
    m_pipId = pip ? pip->createPiP(PIP_KIND, PIP_SCALE) : 0;
    if (pip && m_pipId != 0)
    {
        Color colours[4];
        // The player number is also the index into the table, so these four must stay within 0 to
        // 3. A player without a colour keeps the default-built entry.
        for (u32 player = PLAYER_0; player <= PLAYER_3; ++player)
            if (const Color* colour = QK_KinectPlayerMappingManager::getPlayerColor(QK_PlayerId(player)))
                colours[player] = *colour;
        pip->setColorTable(m_pipId, colours, 4, Color(0.0f, 0.0f, 0.0f, 0.0f));
    }
    Singletons* singletons = Singletons::get();
    KinectAdapter* camera = singletons ? singletons->m_KinectAdapter : nullptr;
    if (!camera)
        return;
    if (const Texture* feed = camera->acquireFeedTexture())
    {
        m_textureFeedWidth = f32(feed->getSizeX());
        m_textureFeedHeight = f32(feed->getSizeY());
    }
    // Released even when no texture came back. The sizes are copied out before this, so the feed
    // is not touched after its release.
    camera->releaseFeedTexture();
}

void QK_KL_SilhouetteComponent::onSceneInactive()
{
    if (m_pipId == 0)
        return;
    if (QK_KinectPiPManager* pip = QK_KinectPiPManager::get())
        pip->releasePiP(m_pipId);
    // Cleared even when the manager is already gone, so a second call cannot release the same id
    // again.
    m_pipId = 0;
}

ActorComponent* QK_KL_SilhouetteComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_KL_SilhouetteComponent();
}

// ---------------------------------------------------------------- hover button

void QK_UIWidgetGroupHUD_KinectButton::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu);
}

void QK_UIWidgetGroupHUD_KinectButton::checkCursorPosition(unsigned int player, Vec3d pos)
{
    // A box of no extent is no box: the button then never follows a cursor.
    if (m_collisionBox.m_width <= 0.0f || m_collisionBox.m_height <= 0.0f)
        return;
    // Sent on every check, not just when the cursor crosses the edge, so a resting cursor repeats
    // the same trigger for its player.
    sendTrigger(m_collisionBox.contains(pos) ? ExtTrigger_CursorIn : ExtTrigger_CursorOut, player);
}

void QK_UIWidgetGroupHUD_KinectButton::changeState(EWidgetStateID id)
{
    // The base class goes first, so the label below is the last text this call writes.
    QK_UIWidgetGroupMenu::changeState(id);
    // The search runs only until a text box is found; a failed one is tried again at the next
    // state change.
    if (!m_textBox)
        if (Actor* actor = GetActor())
            for (const ObjectRef& ref : actor->getChildrenBindHandler().getChildren())
            {
                // A child that is not an Actor casts to null and is passed over.
                Actor* child = DynamicCast<Actor>(ref.getObject());
                if (child && child->getUserFriendly() == String8(TEXT_CHILD))
                {
                    m_textBox = child->GetComponent<UITextBox>();
                    // The first child of that name ends the search, even if it has no text box.
                    break;
                }
            }
    if (m_textBox)
        m_textBox->setText(String8(LABEL));
}

ActorComponent* QK_UIWidgetGroupHUD_KinectButton_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupHUD_KinectButton();
}

} // namespace QAN
