#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/memory/Memory.h"
#include "core/object/IRTTIObject.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"

#include <new>

namespace QAN
{

// Creates objects by class CRC. Cooked data names the class of every
// polymorphic object by its CRC; each factory maps the CRCs of the classes
// registered in it to a ClassInfo that builds an instance on the heap or in
// memory given by the load-in-place loader.
//
// Factories are filled on the main thread at start-up and only read
// afterwards, so lookups and creation take no lock.
class ObjectFactory
{
public:
    struct ClassInfo
    {
        // A new instance from the engine heap (category mId_Serialization),
        // null when out of memory. Release it with QAN::deleteCategory.
        IRTTIObject* (*CreateObject)();
        // Constructs an instance at `memory`, which must hold m_size bytes
        // aligned to m_alignment. Such an object only gets its destructor
        // run: the memory belongs to whoever carved it.
        IRTTIObject* (*CreateObjectPlacementNew)(void* memory);
        // The class's static test: its own CRC or one of its bases'.
        bool (*IsClass)(u32 crc);
        u32 m_crc;
        // The host's alignment of the class (alignof), so that objects carved
        // from a load-in-place block are aligned for this machine.
        u32 m_alignment;
        u32 m_size;
        const char* m_templateName;
    };

    explicit ObjectFactory(const char* name);
    ~ObjectFactory();
    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

    // Registers class T under crc. A CRC registered again takes the new
    // record; the old one stays in the list, unreachable.
    template <typename T>
    void RegisterObject(u32 crc)
    {
        addClassInfo(makeClassInfo<T>(crc, nullptr));
    }
    template <typename T>
    void RegisterObject()
    {
        RegisterObject<T>(T::GetClassCRCStatic());
    }
    // Registers the generic class T instantiated over the result type R. The
    // key is the CRC of the bare generic name, so trees of different result
    // types share it, each in its own factory; the record keeps no template
    // name.
    template <template <typename> class T, typename R>
    void RegisterObjectTemplate(u32 crc)
    {
        addClassInfo(makeClassInfo<T<R>>(crc, nullptr));
    }

    // The record registered under crc, or null. Valid until the next registration.
    const ClassInfo* GetClassInfo(u32 crc) const;
    bool isRegistered(u32 crc) const { return GetClassInfo(crc) != nullptr; }

    // A new heap object of the class registered under crc, as T. Null when the
    // CRC is unknown, memory ran out, or the class is not a T (the object is
    // then destroyed again).
    template <typename T>
    T* CreateObject(u32 crc) const
    {
        IRTTIObject* object = createRaw(crc);
        if (!object)
            return nullptr;
        T* typed = dynamic_cast<T*>(object);
        if (!typed)
            destroyMismatch(object, crc);
        return typed;
    }
    // Constructs the class registered under crc in `memory` (at least
    // GetClassInfo(crc)->m_size bytes, aligned to its m_alignment). Null for
    // an unknown CRC, null or misaligned memory, or a class that is not a T
    // (nothing is then left constructed).
    template <typename T>
    T* CreateObjectInPlace(u32 crc, void* memory) const
    {
        IRTTIObject* object = createInPlaceRaw(crc, memory);
        if (!object)
            return nullptr;
        T* typed = dynamic_cast<T*>(object);
        if (!typed)
            destroyInPlaceMismatch(object, crc);
        return typed;
    }

    const String8& getName() const { return m_name; }
    // Lists read with a factory that drops unknown classes lose such an entry
    // (nothing is read for it) instead of failing the whole read.
    void setDropsUnknownClasses(bool drop) { m_dropsUnknownClasses = drop; }
    bool dropsUnknownClasses() const { return m_dropsUnknownClasses; }
    u32 getRegisteredCount() const { return m_objectsRegistered.size(); }
    // Once filled at start-up a factory is read by the loader threads without
    // a lock, so from here on every registration is refused with an error.
    void closeRegistrations() { m_registrationsClosed = true; }
    bool areRegistrationsClosed() const { return m_registrationsClosed; }

    // A factory kept out of the factory list: a class's built-in fallback for
    // reads made before the game publishes its own factory of the same name,
    // which must stay the one found by name.
    struct Unlisted
    {
    };
    ObjectFactory(const char* name, Unlisted);

    // Every listed factory (not the global one), in creation order.
    static vector<ObjectFactory*>& getFactoryList();
    // The factory named "globalFactory"; never in the factory list.
    static ObjectFactory& getGlobalFactory();

    // Appends a factory unless it is the global one or a listed factory has an
    // equal name (case-sensitive).
    static void addToFactoryList(ObjectFactory* factory);
    // Removes the first occurrence, keeping the order of the others.
    static void removeFromFactoryList(ObjectFactory* factory);

    String8 m_name;
    vector<ClassInfo> m_objectsRegistered;
    map<StringID, u32> m_mapping;
    bool m_dropsUnknownClasses = false;

private:
    bool m_registrationsClosed = false;


    template <typename T>
    static IRTTIObject* createOnHeap()
    {
        if constexpr (alignof(T) > 16)
            return new (MemoryId::mId_Serialization, u32(alignof(T))) T();
        else
            return new (MemoryId::mId_Serialization) T();
    }
    template <typename T>
    static IRTTIObject* createInMemory(void* memory)
    {
        return ::new (memory) T();
    }
    template <typename T>
    static ClassInfo makeClassInfo(u32 crc, const char* templateName)
    {
        return ClassInfo{&createOnHeap<T>, &createInMemory<T>, &T::IsClassCRCStatic, crc,
                         u32(alignof(T)), u32(sizeof(T)), templateName};
    }

    void addClassInfo(const ClassInfo& info);
    IRTTIObject* createRaw(u32 crc) const;
    IRTTIObject* createInPlaceRaw(u32 crc, void* memory) const;
    static void destroyMismatch(IRTTIObject* object, u32 crc);
    static void destroyInPlaceMismatch(IRTTIObject* object, u32 crc);

    bool m_unlisted = false;
};

} // namespace QAN
