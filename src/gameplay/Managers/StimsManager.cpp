/*
 * Queues stims, delivers them to the actors they touch and keeps them for reuse. At each update
 * the pending list is taken whole; each stim has its contacts gathered from the contact source and
 * filtered by material, then is broadcast to the receivers while its sender is notified. After
 * delivery the stim goes to a list for its class, and once all are done the lent shapes return to
 * their pools. Without a contact source, stims are recycled undelivered.
 */
#include "gameplay/Managers/StimsManager.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/physics/PhysShapes.h"
#include "engine/physics/PolyLine.h"
#include "gameplay/Events/GameplayEvents.h"
#include "gameplay/Managers/GameMaterialManager.h"

namespace QAN
{

namespace
{
// The class test guards the cast: null or an object of another class gives null.
Actor* stimAsActor(BaseObject* object)
{
    return object && object->IsClassCRC(Actor::GetClassCRCStatic()) ? static_cast<Actor*>(object) : nullptr;
}

PolyLine* stimAsPolyLine(BaseObject* object)
{
    return object && object->IsClassCRC(PolyLine::GetClassCRCStatic()) ? static_cast<PolyLine*>(object) : nullptr;
}

// A contact on an active edge of a polyline whose material refuses stims.
bool stimBlockedByMaterial(const SCollidableContact& contact)
{
    const PolyLine* polyline = stimAsPolyLine(contact.m_collidableUserData.getObject());
    // An inactive polyline or an edge index beyond its points doesn't block; the bound must be
    // tested before getEdgeAt.
    if (!polyline || !polyline->isCollisionActive() || contact.m_edgeIndex >= polyline->getPosCount())
        return false;
    const GameMaterialManager* materials = GameMaterialManager::s_instance;
    // An edge with no registered material lets the stim through.
    const GameMaterial_Template* material =
        materials ? materials->getGameMaterial(polyline->getEdgeAt(contact.m_edgeIndex).m_gameMaterial) : nullptr;
    return material && material->m_nostim;
}
} // namespace

StimsManager::StimsManager()
{
    createPools();
}

StimsManager::~StimsManager()
{
    for (auto& queue : m_recyclingStims)
        for (EventStim* stim : queue.second)
            deleteCategory(stim);
    m_recyclingStims.clear();
    // Stims still waiting for an update are owned here as well, so they are deleted undelivered.
    for (EventStim* stim : m_pendingStims)
        deleteCategory(stim);
    m_pendingStims.clear();
    destroyPools();
}

void StimsManager::createPools()
{
    for (u32 round = 0; round < ShapesPerKind; ++round)
    {
        if (PhysShape* circle = new (MemoryId::mId_Phys) PhysShapeCircle())
            m_circlePool.push_back(circle);
        if (PhysShape* box = new (MemoryId::mId_Phys) PhysShapeBox())
            m_boxPool.push_back(box);
        if (PhysShape* polygon = new (MemoryId::mId_Phys) PhysShapePolygon())
            m_polygonPool.push_back(polygon);
    }
}

void StimsManager::destroyPools()
{
    // Lent shapes come back first so that the loop below frees them too.
    restorePools();
    for (vector<PhysShape*>* pool : {&m_circlePool, &m_boxPool, &m_polygonPool})
    {
        for (PhysShape* shape : *pool)
            deleteCategory(shape);
        pool->clear();
    }
}

vector<PhysShape*>* StimsManager::getShapePoolForShape(const PhysShape* shape)
{
    if (!shape)
        return nullptr;
    const u32 crc = shape->GetObjectClassCRC();
    if (crc == PhysShapeCircle::GetClassCRCStatic())
        return &m_circlePool;
    if (crc == PhysShapeBox::GetClassCRCStatic())
        return &m_boxPool;
    if (crc == PhysShapePolygon::GetClassCRCStatic())
        return &m_polygonPool;
    return nullptr;
}

void StimsManager::restorePools()
{
    for (PhysShape* shape : m_usedShapes)
        if (vector<PhysShape*>* pool = getShapePoolForShape(shape))
            pool->push_back(shape);
    m_usedShapes.clear();
}

void StimsManager::requestStim(EventStim* stim)
{
    if (stim)
        m_pendingStims.push_back(stim);
}

void StimsManager::recycleStim(EventStim* stim)
{
    if (!stim)
        return;
    // The shape may be lent again to another stim, so a kept stim must not go on pointing at it.
    stim->m_shape = nullptr;
    m_recyclingStims[stim->GetObjectClassCRC()].push_back(stim);
}

u32 StimsManager::getRecycledCount(u32 classCRC) const
{
    auto it = m_recyclingStims.find(classCRC);
    return it == m_recyclingStims.end() ? 0 : it->second.size();
}

void StimsManager::update(f32)
{
    // Stims sent while these are delivered wait for the next update.
    vector<EventStim*> stims;
    stims.swap(m_pendingStims);
    for (EventStim* stim : stims)
    {
        // The served list is fresh for each stim, so one stim's receivers can still be reached by
        // the next.
        SafeArray<ObjectRef> processed;
        processStim(stim, processed);
        // Recycled even when processStim returned early, for instance because the sender is gone.
        recycleStim(stim);
    }
    restorePools();
}

void StimsManager::collectContacts(const EventStim& stim, vector<SCollidableContact>& kept)
{
    if (!m_contactSource)
        return;
    vector<SCollidableContact> all;
    m_contactSource(stim, all, m_contactSourceContext);
    for (const SCollidableContact& contact : all)
    {
        // Only kept contacts count towards the limit. With 40 contacts, a limit of 30 and the
        // first 5 blocked, contacts 5 to 34 are kept and the last 5 dropped.
        if (kept.size() >= EventStim::MaxContacts)
            break;
        if (!stimBlockedByMaterial(contact))
            kept.push_back(contact);
    }
}

void StimsManager::processStim(EventStim* stim, SafeArray<ObjectRef>& processed)
{
    // The sender is resolved at delivery time; if it no longer exists or isn't an actor, the stim
    // reaches nobody.
    Actor* sender = stim ? stimAsActor(stim->m_sender.getObject()) : nullptr;
    if (!sender)
        return;
    vector<SCollidableContact> contacts;
    collectContacts(*stim, contacts);
    for (u32 i = 0; i < contacts.size(); ++i)
    {
        const SCollidableContact& contact = contacts[i];
        if (contact.m_collidableUserData == sender->getRef())
            continue;
        BaseObject* userData = contact.m_collidableUserData.getObject();
        if (!userData)
            continue;
        Actor* receiver = stimAsActor(userData);
        // A polyline can't receive the stim itself, so its owner actor does; a polyline without
        // one is skipped.
        if (!receiver)
            if (PolyLine* polyline = stimAsPolyLine(userData))
                receiver = stimAsActor(polyline->m_ownerActor);
        if (!receiver)
            continue;
        // Served collidables are tracked, not actors. For contacts on one actor through c1, c2 and
        // c1, the first delivery carries all three, the second carries the last two, and the third
        // is skipped here.
        if (processed.find(contact.m_collidable) >= 0)
            continue;
        processed.push_back(contact.m_collidable);

        // One stim object serves all receivers, so the previous receiver's contacts must be
        // cleared first.
        stim->resetContacts();
        stim->addContact(contact);
        stim->setPhantomRef(contact.m_collidable);
        // The later contacts on that same actor travel with this delivery
        // (contacts through a polyline each go on their own).
        for (u32 j = i + 1; j < contacts.size(); ++j)
            if (contacts[j].m_collidableUserData == receiver->getRef() && stimAsActor(userData))
                stim->addContact(contacts[j]);
        receiver->broadcastEvent(stim);

        // The notice carries the contact that started this delivery, not the later ones added to
        // it.
        EventStimNotify notify;
        notify.setSender(receiver->getRef());
        notify.setContact(contact);
        sender->broadcastEvent(&notify);
        // Tested after the notice, so the sender still hears of the receiver at which delivery
        // stopped.
        if (stim->m_stopProcessing)
            break;
    }
}

} // namespace QAN
