#pragma once

#include "core/Types.h"
#include "core/object/IRTTIObject.h"
#include "core/object/ObjectRef.h"
#include "core/serializer/SerializerMacros.h"

namespace QAN
{

class EventBroadcaster;
class Event;
class String8;

// Everything that receives events.
class IEventListener
{
public:
    virtual ~IEventListener() = default;
    virtual void onEvent(Event* event) = 0;
    // Names the listener in diagnostics.
    virtual String8 getListenerName() const = 0;
};

// Base of every event: a plain data carrier identified by its class CRC.
// Senders usually build one on their stack and hand it to a broadcaster,
// which never owns or frees it.
class Event : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Event, IRTTIObject)

public:
    Event() = default;
    explicit Event(ObjectRef sender) : m_sender(sender) {}
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;
    ~Event() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);

    // Only trigger events carry an activator and a retrigger flag; the base
    // answers the empty values so code holding an Event* needs no cast.
    virtual ObjectRef getActivator() const { return ObjectRef::InvalidRef; }
    virtual void setActivator(ObjectRef) {}
    virtual bool getFromRetriggerOnCheckpoint() const { return false; }
    virtual void setFromRetriggerOnCheckpoint(s32) {}

    static IRTTIObject* CreateNewObjectStatic();
    // Null when `where` is null.
    static IRTTIObject* CreatePlacementNewObjectStatic(char* where);

    void setSender(ObjectRef sender) { m_sender = sender; }
    ObjectRef getSender() const { return m_sender; }
    EventBroadcaster* getBroadcaster() const { return m_broadcaster; }

    // Cooked as its u32 value.
    ObjectRef m_sender;
    // Set by the delivering broadcaster before each matching list is walked.
    EventBroadcaster* m_broadcaster = nullptr;
    s32 m_sentFromNetwork = 0;
};

} // namespace QAN

// Class identity and the creation and serialization routines every event
// class declares. Leaves access public.
#define QAN_DECLARE_EVENT(ClassName, ParentName)                                   \
    QAN_DECLARE_OBJECT_CHILD_RTTI(ClassName, ParentName)                           \
                                                                                   \
public:                                                                            \
    void Serialize(::QAN::CSerializerObject* serializer, u32 flags) override;      \
    void SerializeImpl(::QAN::CSerializerObject* serializer, u32 flags) override;  \
    QAN_DECLARE_CREATION()

// The creation routines and the Serialize frame declared by QAN_DECLARE_EVENT.
#define QAN_IMPLEMENT_EVENT(ClassName)                                             \
    QAN_IMPLEMENT_SERIALIZE(ClassName)                                             \
    QAN_IMPLEMENT_CREATION(ClassName, mId_Serialization)
