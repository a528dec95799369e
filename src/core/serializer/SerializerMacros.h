#pragma once

#include "core/Types.h"

// Light header for classes that read and write themselves through the
// serializer: it only forward-declares the serializer, so data headers can
// declare their routines without pulling in the containers and factories.
// The source that implements the routines includes
// "core/serializer/CSerializerObject.h".
//
// Each data class has two routines: Serialize, the object-group frame (the
// size word of load-in-place streams and the group around the fields), and
// SerializeImpl, which visits the fields in their fixed order. A derived class
// visits its parent's fields first (QAN_SERIALIZE_PARENT).

namespace QAN
{
class CSerializerObject;
} // namespace QAN

// Declares both routines of a value class. Leaves access public.
#define QAN_DECLARE_SERIALIZE()                                               \
public:                                                                       \
    void Serialize(::QAN::CSerializerObject* serializer, u32 flags);          \
    void SerializeImpl(::QAN::CSerializerObject* serializer, u32 flags);

// Declares both routines of a class derived from BaseObject (whose Serialize
// and SerializeImpl are virtual). Leaves access public.
#define QAN_DECLARE_SERIALIZE_VIRTUAL()                                       \
public:                                                                       \
    void Serialize(::QAN::CSerializerObject* serializer, u32 flags) override; \
    void SerializeImpl(::QAN::CSerializerObject* serializer, u32 flags) override;

// Defines ClassName::Serialize as the object-group frame around SerializeImpl.
// Every class defines its own, so the group records the size of the class
// actually being read or written.
#define QAN_IMPLEMENT_SERIALIZE(ClassName)                                    \
    void ClassName::Serialize(::QAN::CSerializerObject* serializer, u32 flags) \
    {                                                                         \
        serializer->SerializeGroup(this, flags);                              \
    }

// Inside SerializeImpl: the parent class's fields, between the serializer's
// parent hooks.
#define QAN_SERIALIZE_PARENT(ParentName)                                      \
    do                                                                        \
    {                                                                         \
        serializer->beginParentSerialize();                                   \
        ParentName::SerializeImpl(serializer, flags);                         \
        serializer->endParentSerialize();                                     \
    } while (0)

// Inside SerializeImpl: one field. Values, strings, enumerations and
// containers of them go through their typed forms; embedded objects, object
// pointers and containers of objects take the flags along.
#define QAN_SERIALIZE_MEMBER(member) serializer->Serialize(nullptr, member)
#define QAN_SERIALIZE_CONTAINER(member) serializer->Serialize(nullptr, member, flags)
#define QAN_SERIALIZE_OBJECT(member) serializer->SerializeObject(nullptr, member, flags)
// A polymorphic pointer (or vector of them) created through `factory`; null
// means the serializer's default factory.
#define QAN_SERIALIZE_OBJECT_WITH_FACTORY(member, factory) serializer->SerializeObject(nullptr, member, factory, flags)
#define QAN_SERIALIZE_CONTAINER_WITH_FACTORY(member, factory) serializer->Serialize(nullptr, member, factory, flags)
