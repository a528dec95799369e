#pragma once

#include "core/Types.h"
#include "core/object/IRTTIObject.h"
#include "core/object/ObjectRef.h"

namespace QAN
{

// An identified object: IRTTIObject plus the handle other objects keep
// instead of a pointer. The handle is 0 until the object (or its owner)
// registers it with the id server; the destructor gives a non-zero handle back.
class BaseObject : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BaseObject, IRTTIObject)

public:
    enum ObjectType : s32
    {
        ePolyLine = 0,
        eRessource = 1,
        eFrise = 2,
        eMetaFrieze = 3,
        eActor = 4,
        eTrajectory = 5,
        eScene = 6,
        eSelection = 7,
        eEditorDummy = 8,
        eCount = 9,
        eInvalid = 9,
    };

    BaseObject() = default;
    // A copy is another object: it gets no handle of its own until registered.
    BaseObject(const BaseObject& other);
    BaseObject& operator=(const BaseObject& other);
    ~BaseObject() override;

    // The object-group frame around SerializeImpl.
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // A new BaseObject (type eInvalid) registered with the id server; null
    // when out of memory. Release it with QAN::deleteCategory.
    IRTTIObject* CreateNewObject() const override;
    // The object's own fields; a BaseObject has none.
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);

    ObjectRef getRef() const { return m_reference; }
    ObjectType getObjectType() const { return m_ObjectType; }
    void setObjectType(ObjectType type) { m_ObjectType = type; }

    // Registers the object with the running id server and keeps the handle;
    // false (handle 0) without a server or when the server refuses. An object
    // that already has a handle keeps it.
    bool registerInIdServer();

protected:
    ObjectRef m_reference;
    ObjectType m_ObjectType = eInvalid;
};

} // namespace QAN
