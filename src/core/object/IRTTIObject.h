#pragma once

#include "core/Types.h"
#include "core/object/ClassCRC.h"

namespace QAN
{

class CSerializerObject;

// Root of the engine's run-time class identification: every creatable class
// answers its class CRC (the StringID of its name) and whether it is, or
// derives from, the class of a given CRC. Cooked data names classes only by
// these CRCs.
class IRTTIObject
{
public:
    IRTTIObject() = default;
    IRTTIObject(const IRTTIObject&) = default;
    IRTTIObject& operator=(const IRTTIObject&) = default;
    virtual ~IRTTIObject();

    // True for the CRC of this object's class or of one of its bases.
    virtual bool IsClassCRC(u32 crc) const;
    virtual u32 GetObjectClassCRC() const = 0;
    // Reads or writes the object's fields; the root has none.
    virtual void Serialize(CSerializerObject* serializer, u32 flags);
    // A new object of the same class, or null when the class cannot make one.
    virtual IRTTIObject* CreateNewObject() const;

    // The static test of the root: no class is an IRTTIObject by CRC.
    static bool IsClassCRCStatic(u32 /*crc*/) { return false; }
};

// The object when it is of class T or derives from it (by CRC), else null.
template <typename T>
T* DynamicCast(IRTTIObject* object)
{
    return (object && object->IsClassCRC(T::GetClassCRCStatic())) ? static_cast<T*>(object) : nullptr;
}

template <typename T>
const T* DynamicCast(const IRTTIObject* object)
{
    return (object && object->IsClassCRC(T::GetClassCRCStatic())) ? static_cast<const T*>(object) : nullptr;
}

} // namespace QAN

// Class identity of a class derived from IRTTIObject, with its CRC given (use
// where the registered name differs from the C++ name). Leaves access public.
#define QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(ClassName, ParentName, CRC)                           \
public:                                                                                         \
    static constexpr u32 s_classCRC = (CRC);                                                    \
    static constexpr u32 GetClassCRCStatic() { return s_classCRC; }                             \
    static constexpr const char* GetClassNameStatic() { return #ClassName; }                    \
    static bool IsClassCRCStatic(u32 crc) { return crc == s_classCRC || ParentName::IsClassCRCStatic(crc); } \
    u32 GetObjectClassCRC() const override { return s_classCRC; }                               \
    bool IsClassCRC(u32 crc) const override { return IsClassCRCStatic(crc); }

// Class identity with the CRC of the class's own name, computed at compile time.
#define QAN_DECLARE_OBJECT_CHILD_RTTI(ClassName, ParentName) \
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(ClassName, ParentName, ::QAN::classCRC(#ClassName))

// The creation routines of a creatable class: a new object of the class, the
// static form the factories register, and construction at given memory.
// Leaves access public.
#define QAN_DECLARE_CREATION()                                         \
public:                                                                \
    ::QAN::IRTTIObject* CreateNewObject() const override;              \
    static ::QAN::IRTTIObject* CreateNewObjectStatic();                \
    static ::QAN::IRTTIObject* CreatePlacementNewObjectStatic(char* where);

// Their definitions: heap objects in the allocation category `Category`
// (the source includes "core/memory/Memory.h"); null memory gives null.
#define QAN_IMPLEMENT_CREATION(ClassName, Category)                    \
    ::QAN::IRTTIObject* ClassName::CreateNewObject() const             \
    {                                                                  \
        return CreateNewObjectStatic();                                \
    }                                                                  \
    ::QAN::IRTTIObject* ClassName::CreateNewObjectStatic()             \
    {                                                                  \
        return new (::QAN::MemoryId::Category) ClassName();            \
    }                                                                  \
    ::QAN::IRTTIObject* ClassName::CreatePlacementNewObjectStatic(char* where) \
    {                                                                  \
        return where ? ::new (where) ClassName() : nullptr;            \
    }
