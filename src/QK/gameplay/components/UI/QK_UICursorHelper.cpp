#include "QK/gameplay/components/UI/QK_UICursorHelper.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldManager.h"
#include "engine/tapes/components/TapeCase_Component.h"

namespace QAN
{

void QK_CursorActorRef::set(Actor* actor)
{
    m_actor = actor;
    m_ref = actor ? actor->getRef() : ObjectRef();
}

Actor* QK_CursorActorRef::get() const
{
    if (!m_actor || !m_ref.isValid())
        return nullptr;
    return DynamicCast<Actor>(m_ref.getObject()) == m_actor ? m_actor : nullptr;
}

namespace QK_UICursorHelpers
{

bool worldReady(const Actor* owner)
{
    const World* world = owner ? owner->getWorld() : nullptr;
    return world && world->isPhysicalReady();
}

Actor* spawnCursorActor(const Actor* owner, const char* name)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    WorldManager* worlds = WorldManager::getptr();
    const Scene* scene = owner ? owner->getScene() : nullptr;
    if (!config || !worlds || !scene)
        return nullptr;
    const Path& path = config->getCursorAct(name);
    if (path.isEmpty())
        return nullptr;
    SpawnActorInfo info;
    info.m_pos = QK_CursorConstants::s_UICursorFaraway;
    info.m_sceneRef = scene->getRef();
    info.m_luaPath = path;
    return worlds->spawnActor(info);
}

QK_UIWidgetGroup* readyGroup(const Actor* actor)
{
    // A cursor spawned a moment ago is still being built on the loader
    // thread: its component list is not ours to read yet.
    if (!actor || actor->isAsyncLoading())
        return nullptr;
    QK_UIWidgetGroup* group = actor->GetComponent<QK_UIWidgetGroup>();
    return group && group->m_allElementsReady ? group : nullptr;
}

void playTapeLabel(Actor* actor, const String8& label)
{
    // Through the widget group when there is one: it plays on the same tape
    // case and keeps the label for the run's digest. A cursor the loader
    // thread still builds has no tapes to play yet.
    if (!actor || actor->isAsyncLoading())
        return;
    if (QK_UIWidgetGroup* group = actor->GetComponent<QK_UIWidgetGroup>())
        group->playUITapeLabel(label, false);
    else if (TapeCase_Component* tapes = actor->GetComponent<TapeCase_Component>())
        tapes->play(label);
}

} // namespace QK_UICursorHelpers

} // namespace QAN
