#pragma once

#include "core/Types.h"
#include "core/container/SafeArray.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"

namespace QAN
{

class EventStim;
class PhysShape;
struct SCollidableContact;

// Delivers stims: each pending stim goes to every other actor its shape
// touches, once per collidable, and its sender hears of each receiver.
// Processed stims are kept for reuse by class, and small pools of shapes
// are lent out for a frame. Updated by the world manager after the world
// update; main thread only.
//
// The engine has no physics query for a stim's shape: a contact source
// (tests, or a physics layer that wants stims to act) supplies the contacts.
class StimsManager
{
public:
    static constexpr u32 ShapesPerKind = 2;

    // Appends the contacts of the stim's shape, in order.
    using ContactSource = void (*)(const EventStim& stim, vector<SCollidableContact>& contacts, void* context);

    StimsManager();
    // Deletes the kept stims and every shape.
    ~StimsManager();
    StimsManager(const StimsManager&) = delete;
    StimsManager& operator=(const StimsManager&) = delete;

    // Takes the stim; it is processed at the next update, then kept for
    // reuse.
    void requestStim(EventStim* stim);
    void update(f32 dt);
    // Delivers one stim; `processed` lists the collidables already served.
    void processStim(EventStim* stim, SafeArray<ObjectRef>& processed);
    void recycleStim(EventStim* stim);
    // Lent shapes go back to their pools.
    void restorePools();

    void setContactSource(ContactSource source, void* context)
    {
        m_contactSource = source;
        m_contactSourceContext = context;
    }

    u32 getPendingCount() const { return m_pendingStims.size(); }
    // Stims kept for reuse of that class.
    u32 getRecycledCount(u32 classCRC) const;
    u32 getCirclePoolSize() const { return m_circlePool.size(); }
    u32 getBoxPoolSize() const { return m_boxPool.size(); }
    u32 getPolygonPoolSize() const { return m_polygonPool.size(); }
    u32 getUsedShapeCount() const { return m_usedShapes.size(); }
    // A shape of the pools marked as lent for this frame (tests, and a
    // future stim builder).
    void lendShape(PhysShape* shape) { m_usedShapes.push_back(shape); }

private:
    void createPools();
    void destroyPools();
    vector<PhysShape*>* getShapePoolForShape(const PhysShape* shape);
    // The contacts to deliver: nostim polyline edges dropped, at most 30.
    void collectContacts(const EventStim& stim, vector<SCollidableContact>& kept);

    vector<EventStim*> m_pendingStims;
    map<u32, vector<EventStim*>> m_recyclingStims;
    vector<PhysShape*> m_circlePool;
    vector<PhysShape*> m_polygonPool;
    vector<PhysShape*> m_boxPool;
    vector<PhysShape*> m_usedShapes;
    ContactSource m_contactSource = nullptr;
    void* m_contactSourceContext = nullptr;
};

} // namespace QAN
