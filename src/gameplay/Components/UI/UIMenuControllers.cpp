/*
 * Keeps one controller model per active local player in step with the players and their pads.
 * While the menu is active, Update places models that have finished loading, recounts the players,
 * and rebuilds the set when the count or a pad type differs. A rebuild despawns, checks the pads
 * again, spawns and marks the new models as waiting, so they are placed by a later update. The
 * slots in m_controllers are shared by all these steps, and spawning relies on the pools
 * registered by onFinalizeLoad.
 */
#include "gameplay/Components/UI/UIMenuControllers.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "gameplay/Managers/GameManager.h"
#include "gameplay/Managers/GameManagerConfig_Template.h"
#include "gameplay/Player.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(UIMenuControllers)
QAN_IMPLEMENT_CREATION(UIMenuControllers, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(UIMenuControllers_Template)
QAN_IMPLEMENT_CREATION(UIMenuControllers_Template, mId_Serialization)

void UIMenuControllers_Template::ControllerLayout::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void UIMenuControllers_Template::ControllerLayout::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_numControllers);
    QAN_SERIALIZE_CONTAINER(m_position);
    QAN_SERIALIZE_CONTAINER(m_scale);
}

UIMenuControllers_Template::UIMenuControllers_Template() = default;
UIMenuControllers_Template::~UIMenuControllers_Template() = default;

void UIMenuControllers_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(UIMenuBasic_Template);
    QAN_SERIALIZE_CONTAINER(m_ControllerLayouts);
    QAN_SERIALIZE_CONTAINER(m_ControllerActorPaths);
}

ActorComponent* UIMenuControllers_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) UIMenuControllers();
}

const Path& UIMenuControllers_Template::getControllerPath(u32 i) const
{
    // The result is a reference, so the fallback has to be a lasting object and not a temporary.
    return i < m_ControllerActorPaths.size() ? m_ControllerActorPaths[i] : Path::EmptyPath;
}

UIMenuControllers::UIMenuControllers() = default;

UIMenuControllers::~UIMenuControllers() = default;

void UIMenuControllers::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(UIMenuBasic);
}

void UIMenuControllers::onFinalizeLoad()
{
    UIMenuBasic::onFinalizeLoad();
    // Without a game manager the game's usual number of local slots.
    const u32 players = GameManager::s_instance ? GameManager::s_instance->getMaxLocalPlayers()
                                                : GameManagerConfig_Template::DefaultMaxLocalPlayers;
    m_controllers.resize(players);
    // Resizing keeps the slots that already exist, so on a second finalisation their flags are
    // cleared by hand. Their actor references stay, which lets a later despawn still find the
    // models.
    for (Controller& controller : m_controllers)
    {
        controller.m_Connected = 0;
        controller.m_isLoading = 0;
    }
    // A second finalisation (hot reload) must not stack a second share in
    // each pool.
    for (ActorSpawner& spawner : m_actorSpawner)
        spawner.clear();
    const auto* t = DynamicCast<UIMenuControllers_Template>(m_template);
    const u32 paths = t ? t->m_ControllerActorPaths.size() : 0;
    m_actorSpawner.clear();
    m_actorSpawner.resize(paths);
    // Without an actor the spawners exist but are not registered, and spawnControllerActors tests
    // for that.
    if (!m_actor)
        return;
    // Without a template paths is 0, so t is never null inside this loop.
    for (u32 i = 0; i < paths; ++i)
        m_actorSpawner[i].registerInPool(m_actor->getRef(), &m_actor->getResourceContainer(), t->getControllerPath(i),
                                         players, players);
}

void UIMenuControllers::onStartDestroy()
{
    UIMenuBasic::onStartDestroy();
    // The models are asked to go before their spawners are cleared.
    despawnControllerActors();
    for (ActorSpawner& spawner : m_actorSpawner)
        spawner.clear();
}

void UIMenuControllers::onBecomeActive()
{
    UIMenuBasic::onBecomeActive();
    // Placed again at the next update.
    m_lastNumControllers = 0;
    m_isActive = 1;
}

void UIMenuControllers::onBecomeInactive()
{
    UIMenuBasic::onBecomeInactive();
    m_isActive = 0;
}

u32 UIMenuControllers::getMenuType() const
{
    // The bit is added to the answer only; the loaded type is left alone.
    return UIMenuBasic::getMenuType() | MenuType_CanNotBeMasked;
}

void UIMenuControllers::checkForControllers()
{
    const InputAdapter* input = InputAdapter::getptr();
    const GameManager* game = GameManager::s_instance;
    u32 count = 0;
    // Slot i belongs to player i. Without a game manager the loop does not run and the count is 0.
    for (u32 i = 0; game && i < m_controllers.size(); ++i)
    {
        const Player* player = game->getPlayer(i);
        if (!player || !player->m_active)
            continue;
        // Counts active players, whether or not their pad is connected, and this is the number
        // that picks the layout.
        ++count;
        Controller& controller = m_controllers[i];
        controller.m_padId = player->m_controllerId;
        controller.m_Connected = input && input->isPadConnected(controller.m_padId);
    }
    for (Controller& controller : m_controllers)
    {
        if (!controller.m_Connected)
            continue;
        const PadType type = input ? input->getPadType(controller.m_padId) : Pad_Invalid;
        // A type difference matters only while the count is steady, because a changed count
        // already causes a rebuild in Update.
        if (count == m_lastNumControllers && controller.m_Type != type)
            m_typeChanged = 1;
        controller.m_Type = type;
    }
    m_connectedControllers = count;
}

void UIMenuControllers::despawnControllerActors()
{
    for (Controller& controller : m_controllers)
    {
        if (Actor* actor = controller.m_ActorRef.getActor())
            actor->requestDestruction();
        // The whole slot goes back to its defaults, including pad id, connection and type, so
        // checkForControllers must run before the slots are used again.
        controller = Controller();
    }
}

void UIMenuControllers::spawnControllerActors()
{
    // Every model comes from the fourth path whatever the pad; a template
    // with fewer paths spawns none.
    if (m_actorSpawner.size() < 4 || !m_actorSpawner[3].isRegistered())
        return;
    // Both bounds are needed because the count and the slot list are set at different times. A
    // failed spawn leaves the reference empty, and positionControllers then does not mark that
    // slot.
    for (u32 i = 0; i < m_connectedControllers && i < m_controllers.size(); ++i)
        if (Actor* actor = m_actorSpawner[3].spawnActor().m_actor)
            m_controllers[i].m_ActorRef = ActorRef(actor->getRef());
}

void UIMenuControllers::positionControllers()
{
    if (m_connectedControllers != 0)
        despawnControllerActors();
    // The order matters: this refills the slots the despawn has just reset and sets the count that
    // the spawn loop runs to.
    checkForControllers();
    spawnControllerActors();
    for (u32 i = 0; i < m_connectedControllers && i < m_controllers.size(); ++i)
        if (m_controllers[i].m_ActorRef.getActor())
            m_controllers[i].m_isLoading = 1;
}

void UIMenuControllers::Update(f32 dt)
{
    // The base update runs even when the menu is inactive; the rest needs an active menu with an
    // actor.
    UIMenuBasic::Update(dt);
    if (!m_isActive || !m_actor)
        return;
    const auto* t = DynamicCast<UIMenuControllers_Template>(m_template);
    const vector<UIMenuControllers_Template::ControllerLayout>* layouts = t ? &t->m_ControllerLayouts : nullptr;
    // Two active players use entry 1. With no players, or more than there are entries, there is no
    // layout and the models stay where they were spawned.
    const UIMenuControllers_Template::ControllerLayout* layout =
            layouts && m_connectedControllers > 0 && m_connectedControllers <= layouts->size()
                    ? &(*layouts)[m_connectedControllers - 1]
                    : nullptr;
    if (m_connectedControllers > 0)
    {
        for (ActorSpawner& spawner : m_actorSpawner)
            spawner.update(m_actor->getScene());
        const Vec2d menuScale = m_actor->getScale();
        for (u32 i = 0; i < m_controllers.size(); ++i)
        {
            Controller& controller = m_controllers[i];
            Actor* actor = controller.m_ActorRef.getActor();
            // Placement happens once per model: slots that are not waiting are passed over, and a
            // model still loading is tried again at the next update.
            if (!controller.m_isLoading || !actor || actor->isAsyncLoading())
                continue;
            // A layout short of this index leaves the model where it was
            // spawned rather than reading past its lists.
            if (layout && i < layout->m_position.size() && i < layout->m_scale.size())
            {
                // Local to the menu: the bind below keeps the place taken.
                const Vec2d pos = layout->m_position[i] * menuScale;
                // The local position leaves out the menu's own. With a layout position of (100,
                // 50), a menu scale of (2, 2) and a menu at (10, 20), the local position is (200,
                // 100) and the world position (210, 120).
                actor->setLocalInitialPos2D(pos);
                actor->set2DPos(m_actor->get2DPos() + pos);
                // One unit deeper in value than the menu, so model and menu do not share a depth.
                actor->setDepth(m_actor->getDepth() + 1.0f);
                const Vec2d scale = layout->m_scale[i] * menuScale;
                // Only the local scale carries the resolution factor; the scale set on the next
                // line is the plain product of layout and menu scale.
                actor->setLocalInitialScale(scale * Pickable::currentResolutionToReferenceFactor());
                actor->setScale(scale);
                actor->createParentBind(0, m_actor, Bind::Root, i, 1, Bind::PropInherit(2), 0, 0);
            }
            // Cleared even when no layout applied, so the model is not examined again at each
            // update.
            controller.m_isLoading = 0;
        }
    }
    checkForControllers();
    // Activation sets the last count to 0, so the first active update rebuilds as soon as there is
    // one active player.
    if (m_connectedControllers != m_lastNumControllers || m_typeChanged)
    {
        positionControllers();
        m_lastNumControllers = m_connectedControllers;
        // This must follow positionControllers. On a type change the despawn resets the types, and
        // the check inside the rebuild sees them as changed and raises the flag again; clearing it
        // earlier would cause a rebuild at each update.
        m_typeChanged = 0;
    }
    // Answers do not outlast an active update of this menu: an item validated since the last one
    // is told onValidate(0, -1) here, so code that wants the answer must read it before this
    // point.
    resetValidateState();
}

} // namespace QAN
