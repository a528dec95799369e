#include "engine/scene/Scene.h"

#include "core/strings/String8.h"
#include "engine/picking/Pickable.h"

namespace QAN
{

Scene::Scene()
{
    registerInIdServer();
    m_ObjectType = eScene;
}

Scene::~Scene() = default;

Pickable* Scene::getPickableFromUserFriendly(const String8& name) const
{
    for (Pickable* pickable : m_PickableList)
    {
        const String8& own = pickable->getUserFriendly();
        if (!own.isEmpty() && own.equals(name, true))
            return pickable;
    }
    return nullptr;
}

void Scene::unregisterPickable(Pickable* pickable, int deleteAfter)
{
    if (!pickable)
        return;
    vector<pair<Pickable*, int>>* pending = nullptr;
    switch (pickable->getObjectType())
    {
    case eFrise:
        pending = &m_Pending_UnregisterFrise;
        break;
    case eMetaFrieze:
        pending = &m_Pending_UnregisterMetaFrieze;
        break;
    case eActor:
        pending = &m_Pending_UnregisterActor;
        break;
    default:
        return;
    }
    if (pickable->isPendingUnregister())
    {
        for (pair<Pickable*, int>& entry : *pending)
            if (entry.first == pickable)
                entry.second |= deleteAfter;
        return;
    }
    pickable->setPendingUnregister(1);
    pending->push_back(pair<Pickable*, int>(pickable, deleteAfter));
}

} // namespace QAN
