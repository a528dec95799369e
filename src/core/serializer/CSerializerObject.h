#pragma once

#include "core/Types.h"
#include "core/archive/ArchiveMemory.h"
#include "core/archive/ArchiveSerialize.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/memory/Memory.h"
#include "core/object/IRTTIObject.h"
#include "core/serializer/ObjectFactory.h"
#include "core/serializer/SerializerAlocator.h"
#include "core/serializer/SerializerMacros.h"
#include "core/serializer/SerializerMemCount.h"
#include "core/strings/StringID.h"

#include <type_traits>

namespace QAN
{

class Angle;
class AngleAmount;
class Color;
class ColorInteger;
class DynPath;
class LocalisationId;
class ObjectPath;
class Path;
class Platform;
class String8;
class Vec2d;
class Vec3d;
namespace SIMDSoftware
{
namespace simd
{
class Matrix44;
} // namespace simd
} // namespace SIMDSoftware

// The visitor through which every data class reads and writes itself. A
// class's SerializeImpl hands its fields, in a fixed order, to one serializer;
// the serializer's direction decides whether they are read or written, so the
// cooking tools, the tests and the game share one routine per class. Field
// names are passed as null and never stored: the binary form is positional.
//
// Damaged or hostile data never crashes a reader: every count is checked
// against the bytes left before anything is allocated, an unknown class CRC
// or a block too small fails the load, nesting is bounded, and the failure is
// sticky (hasError()). After a failure every further read yields zeros, so the
// routines run to their end on harmless values and the owner discards what
// was read.
//
// A serializer belongs to the thread that made it; only the factories are
// shared, and they are only read.
class CSerializerObject
{
public:
    // Property bits (m_properties).
    // A fixed-class pointer is preceded by a presence word (0 or 1).
    static constexpr u32 Property_PointerPresence = 0x01;
    // Enumerators are declared to the serializer (describing serializers).
    static constexpr u32 Property_DescribeEnums = 0x02;
    // Post-load work of the classes (ids given after loading) is skipped.
    static constexpr u32 Property_NoPostLoad = 0x04;
    // Every object group is preceded by a size word (load-in-place streams).
    static constexpr u32 Property_ObjectSizeWord = 0x08;
    // Binary serializer: editor-only sections are never transferred.
    static constexpr u32 Property_Binary = 0x10;
    // Template-only sections (condition 0x100) are never transferred.
    static constexpr u32 Property_NoTemplateOnly = 0x20;

    // Flags handed to SerializeImpl by who loads the data.
    static constexpr u32 Flags_Template = 0x40;   // reading a cooked template
    static constexpr u32 Flags_ArchiveCopy = 0x80; // copying an object through an archive

    // Conditions of meetsConditionFlags beyond plain masks.
    static constexpr u32 Condition_TemplateOnly = 0x100;
    static constexpr u32 Condition_Editable = 0x200;
    static constexpr u32 Condition_BinaryData = 0x400;

    // Kinds of container declared to describing serializers.
    enum ContainerKind : u32
    {
        Container_Vector = 0,
        Container_PointerVector = 1,
        Container_Map = 2,
    };

    // Nesting of groups beyond which a stream is taken as hostile: cooked
    // data nests a few dozen levels at most, and each level costs stack.
    static constexpr u32 MaxGroupDepth = 128;
    // Elements of a stream that take no bytes of it at all (objects whose
    // fields are all skipped) allowed in one stream; beyond, element counts
    // are held to the bytes left.
    static constexpr u32 UnbackedElementBudget = 4096;

    CSerializerObject();
    CSerializerObject(const CSerializerObject&) = delete;
    CSerializerObject& operator=(const CSerializerObject&) = delete;

    // ---- virtual operations (in the order of the engine's serializer table)
    virtual ~CSerializerObject();
    // Around a parent class's SerializeImpl.
    virtual void beginParentSerialize() {}
    virtual void endParentSerialize() {}
    // True makes the container and object templates describe types instead
    // of transferring data (no serializer of this engine describes).
    virtual bool isDescribingTypes() const { return false; }
    virtual bool openTypeDescription(const char* /*name*/) { return false; }
    // Opens one object or element; false skips it (and no CloseGroup follows).
    virtual bool OpenGroup(const char* name) { return OpenElement(name, 0); }
    virtual bool OpenElement(const char* name, u32 index) = 0;
    // Closes what OpenGroup or OpenElement opened.
    virtual void CloseGroup() = 0;

    // Typed values. The sizes in the stream are those of the data formats:
    // 1 byte for char, unsigned char and bool; 2 for short; 4 for int, long,
    // unsigned long, float and the 32-bit types; 8 for long long (the
    // engine's s64 and u64). A long that needs more than 32 bits fails the
    // pass when written.
    virtual void Serialize(const char* name, unsigned long& value) = 0;
    virtual void Serialize(const char* name, char& value) = 0;
    virtual void Serialize(const char* name, unsigned char& value) = 0;
    virtual void Serialize(const char* name, short& value) = 0;
    virtual void Serialize(const char* name, int& value) = 0;
    virtual void Serialize(const char* name, unsigned short& value) = 0;
    virtual void Serialize(const char* name, unsigned int& value) = 0;
    virtual void Serialize(const char* name, long long& value) = 0;
    virtual void Serialize(const char* name, float& value) = 0;
    virtual void Serialize(const char* name, unsigned long long& value) = 0;
    virtual void Serialize(const char* name, bool& value) = 0;
    virtual void Serialize(const char* name, Vec2d& value) = 0;
    virtual void Serialize(const char* name, Vec3d& value) = 0;
    virtual void Serialize(const char* name, SIMDSoftware::simd::Matrix44& value) = 0;
    // A group holding the path as an object.
    virtual void Serialize(const char* name, ObjectPath& value);
    // Blue, green, red, alpha.
    virtual void Serialize(const char* name, Color& value) = 0;
    virtual void Serialize(const char* name, ColorInteger& value) = 0;
    // u32 length, then the bytes without terminator.
    virtual void Serialize(const char* name, String8& value) = 0;
    virtual void Serialize(const char* name, Angle& value) = 0;
    virtual void Serialize(const char* name, AngleAmount& value);
    virtual void Serialize(const char* name, Path& value) = 0;
    // The held path's form (an empty path when none); reading sets it.
    virtual void Serialize(const char* name, DynPath& value) = 0;
    virtual void Serialize(const char* name, StringID& value) = 0;
    virtual void Serialize(const char* name, LocalisationId& value) = 0;
    // u32 platform id; reading looks the platform up by id.
    virtual void Serialize(const char* name, Platform& value) = 0;
    // Nested archive: u32 size, then its bytes.
    virtual void Serialize(const char* name, ArchiveMemory& value);

    // An enumeration field: Begin transfers the value as s32, Var declares one
    // enumerator, End closes the field.
    virtual void SerializeEnumBegin(const char* name, int& value) = 0;
    virtual void SerializeEnumVar(int value, const char* name) = 0;
    virtual void SerializeEnumEnd() = 0;
    virtual void SerializeEnumFlagsBegin(const char* name, int& value) { SerializeEnumBegin(name, value); }
    virtual void SerializeEnumFlagsEnd() { SerializeEnumEnd(); }

    // The class CRC (u32) or class name in front of a polymorphic object.
    virtual void SerializeFactoryClassNameStringID(StringID& crc) { Serialize("NAME", crc); }
    virtual void SerializeFactoryClassNameString(String8& name) { Serialize("NAME", name); }

    // Whether a guarded section of SerializeImpl is transferred; see the
    // Condition_ constants. closeCondition ends the section.
    virtual bool meetsConditionFlags(u32 flags, u32 condition) const;
    // A reader that finds a value its class cannot use (an enumerator out of
    // range) fails the pass like a damaged stream, naming the reason.
    void rejectValue(const char* what) { fail(what); }
    virtual void closeCondition() {}
    // Declarations for describing serializers.
    virtual void declarePolymorphicPointer(const char* /*name*/, const ObjectFactory* /*factory*/) {}
    virtual void declareContainer(const char* /*name*/, const char* /*typeName*/, ContainerKind /*kind*/) {}
    virtual void closeTypeDescription() {}

    // Element counts (u32). Reading checks that `count` elements of at least
    // `minElementBytes` bytes each fit in the bytes left before the caller
    // allocates; elements that may take no bytes (0) are held to the bytes
    // left plus what remains of the unbacked-element budget. False, count 0
    // and the error set when the count cannot be right.
    virtual bool ReadArrayCount(const char* name, u32& count, u32 minElementBytes) = 0;
    virtual bool WriteArrayCount(const char* name, u32 count) = 0;

    // Bulk transfer of `count` arithmetic values of `elementSize` bytes each
    // (already allocated when reading). False when this serializer wants
    // them element by element.
    virtual bool serializeScalarArray(void* /*data*/, u32 /*count*/, u32 /*elementSize*/) { return false; }
    // Position in the stream, for the check that elements took bytes.
    virtual u32 getStreamPosition() const { return 0; }

    // ---- non-virtual operations
    // First read pending, memory count 0, allocator back to heap mode, error,
    // nesting and budget cleared.
    void reset();
    bool isReading() const { return m_read != 0; }
    // Sticky failure of this pass (including the stream's own).
    bool hasError() const { return m_hasError || (m_stream && m_stream->hasError()); }
    u32 getDataVersion() const { return m_engineDataVersion; }
    // Refuses the data being read: a reader that finds a value it cannot
    // take (a record kind it does not know, an index out of range) ends the
    // pass the same way a short stream does.
    void failData(const char* what) { fail(what); }

    void Serialize(const char* name, signed char& value)
    {
        char c = static_cast<char>(value);
        Serialize(name, c);
        value = static_cast<signed char>(c);
    }
    void Serialize(const char* name, long& value)
    {
        if (!isReading() && (value < INT32_MIN || value > INT32_MAX))
            return fail("long value does not fit 32 bits");
        int v = static_cast<int>(value);
        Serialize(name, v);
        if (isReading())
            value = v;
    }

    // An enumeration as s32 (declare enumerators with SerializeEnumBegin,
    // SerializeEnumVar, SerializeEnumEnd when the names matter). Enumerations
    // read from data should have a fixed underlying type.
    template <typename E>
        requires std::is_enum_v<E>
    void Serialize(const char* name, E& value)
    {
        int v = static_cast<int>(value);
        SerializeEnumBegin(name, v);
        SerializeEnumEnd();
        if (m_read)
            value = static_cast<E>(v);
    }

    // Opens the group of an object of type T: counts the root object of a
    // written stream, transfers the size word of load-in-place streams, and
    // opens the element.
    template <typename T>
    bool OpenObjectGroup(const char* tag, T* object, u32 index);

    // The object-group frame of QAN_IMPLEMENT_SERIALIZE.
    template <typename T>
    void SerializeGroup(T* object, u32 flags)
    {
        if (OpenObjectGroup(nullptr, object, 0))
        {
            object->SerializeImpl(this, flags);
            CloseGroup();
        }
    }

    // An embedded object: a group holding the object's form.
    template <typename T>
    void SerializeObject(const char* name, T& object, u32 flags);
    // A fixed-class pointer: presence word, then the object's form.
    template <typename T>
    void SerializeObject(const char* name, T*& pointer, u32 flags);
    // A polymorphic pointer: u32 class CRC (FF FF FF FF for null), then the
    // object's form. A null factory means m_factory (or the global factory).
    template <typename T>
    void SerializeObject(const char* name, T*& pointer, ObjectFactory* factory, u32 flags);

    // A vector of values or objects: u32 count, then each element's form.
    template <typename T>
    void Serialize(const char* name, vector<T>& v, u32 flags);
    template <typename T>
    void Serialize(const char* name, vector<T>& v)
    {
        Serialize(name, v, 0u);
    }
    // A vector of fixed-class pointers: u32 count, then each object's form
    // (no presence word: every element is set).
    template <typename T>
    void Serialize(const char* name, vector<T*>& v, u32 flags);
    // A vector of polymorphic pointers: u32 count, then per element its class
    // CRC and the object's form.
    template <typename T>
    void Serialize(const char* name, vector<T*>& v, ObjectFactory* factory, u32 flags);
    // A map: u32 count, then key and value per entry in ascending key order.
    template <typename K, typename V>
    void Serialize(const char* name, map<K, V>& m);

    // ---- members
    int m_read = 0;
    // Default factory of polymorphic pointers (null: the global factory).
    ObjectFactory* m_factory = nullptr;
    u32 m_properties = 0;
    SerializerAlocator m_allocator;
    SerializerMemCount m_memCount;
    int m_firstRead = 1;
    // The stream's data version: written first by every binary stream.
    u32 m_engineDataVersion = 1;

protected:
    // Fails the pass: logs the reason once and makes the stream's error sticky.
    void fail(const char* what);
    // Fails the pass on a class CRC the factory in force does not know,
    // naming the CRC so the data or the registrations can be mended.
    void failUnknownClass(u32 crc);
    // How the serializer makes its stream fail.
    virtual void failStream() {}

    // Nesting bookkeeping for OpenElement/CloseGroup.
    bool enterGroup();
    void leaveGroup();

    // Charges elements that took fewer bytes than their count to the budget.
    void checkElementsBacked(u32 count, u32 bytesTaken);

    ObjectFactory& resolveFactory(ObjectFactory* factory) const;
    // Destroys an object the reader created or was handed: in the block only
    // its destructor runs, otherwise it goes back to the heap.
    template <typename T>
    void destroyObject(T*& object);

    template <typename T>
    u32 elementMinBytes() const;
    template <typename T>
    void serializeElement(const char* name, T& element, u32 flags);
    // Reads (or writes) one polymorphic object into the pointer; false when
    // none results (null, invalid id, or a failure).
    template <typename T>
    bool readPolymorphic(T*& pointer, ObjectFactory& factory, u32 flags);
    template <typename T>
    void writePolymorphic(T* pointer, ObjectFactory& factory, u32 flags);

    // The archive whose error counts as this serializer's, if any.
    const ArchiveMemory* m_stream = nullptr;
    bool m_hasError = false;
    u32 m_depth = 0;
    u32 m_unbackedBudget = UnbackedElementBudget;
};

// ---------------------------------------------------------------- templates

// The size word a class's object group carries. A class whose cooked data
// fixes the word (s_cookedSize: the size the data's 32-bit writer recorded,
// which this host's layout need not match) writes that value; any other class
// writes its host size.
template <typename T>
constexpr u32 cookedSizeOf()
{
    if constexpr (requires { T::s_cookedSize; })
        return T::s_cookedSize;
    else
        return u32(sizeof(T));
}

template <typename T>
bool CSerializerObject::OpenObjectGroup(const char* tag, T* /*object*/, u32 index)
{
    if (!m_read && m_firstRead)
    {
        m_firstRead = 0;
        m_memCount.incrMemory(sizeof(T), alignof(T));
    }
    if (m_properties & Property_ObjectSizeWord)
    {
        // The writer's in-memory size. This host carves by its own sizes, so
        // the word is only checked: a stream written here holds
        // cookedSizeOf<T>(), one written with 32-bit pointers holds at most
        // that or sizeof(T), and zero or more points at a stream out of step
        // with its reader.
        u32 size = cookedSizeOf<T>();
        Serialize(nullptr, size);
        constexpr u32 largest = cookedSizeOf<T>() > sizeof(T) ? cookedSizeOf<T>() : u32(sizeof(T));
        if (m_read && !hasError() && (size == 0 || size > largest))
        {
            fail("object size word does not fit the class being read");
            return false;
        }
    }
    return OpenElement(tag, index);
}

template <typename T>
void CSerializerObject::destroyObject(T*& object)
{
    if (!object)
        return;
    if (m_allocator.owns(object))
        object->~T();
    else
        deleteCategory(object);
    object = nullptr;
}

template <typename T>
u32 CSerializerObject::elementMinBytes() const
{
    if constexpr (requires(T& v, CSerializerObject* s, u32 f) { v.Serialize(s, f); })
        return (m_properties & Property_ObjectSizeWord) ? 4 : 0;
    else
        return archiveMinBytes<T>();
}

template <typename T>
void CSerializerObject::serializeElement(const char* name, T& element, u32 flags)
{
    if constexpr (requires(CSerializerObject* s, T& v) { s->Serialize(static_cast<const char*>(nullptr), v); })
        Serialize(name, element);
    else if constexpr (requires(T& v, CSerializerObject* s, u32 f) { v.Serialize(s, f); })
        element.Serialize(this, flags);
    else
        static_assert(sizeof(T) == 0, "element has neither a typed form nor Serialize(CSerializerObject*, u32)");
}

template <typename T>
void CSerializerObject::SerializeObject(const char* name, T& object, u32 flags)
{
    if (OpenGroup(name))
    {
        object.Serialize(this, flags);
        CloseGroup();
    }
}

template <typename T>
void CSerializerObject::SerializeObject(const char* name, T*& pointer, u32 flags)
{
    if (m_properties & Property_PointerPresence)
    {
        u32 presence = pointer ? 1 : 0;
        Serialize(name, presence);
        if (hasError())
            return;
        if (m_read && presence > 1)
        {
            fail("presence word of an object pointer is neither 0 nor 1");
            return;
        }
        if (presence == 0)
        {
            if (m_read)
                destroyObject(pointer);
            return;
        }
        if (!OpenGroup(name))
            return;
    }
    else
    {
        // The group's answer stands in for the presence word: a writer opens
        // no group for a null pointer, a reader that is refused one drops
        // the object.
        if (!m_read && !pointer)
            return;
        if (!OpenGroup(name))
        {
            if (m_read)
                destroyObject(pointer);
            return;
        }
    }
    if (m_read)
    {
        if (!pointer)
            pointer = m_allocator.allocObj<T>();
        if (!pointer)
        {
            fail("no room for an object behind a fixed-class pointer");
            CloseGroup();
            return;
        }
    }
    else
    {
        m_memCount.incrMemory(sizeof(T), alignof(T));
    }
    pointer->Serialize(this, flags);
    CloseGroup();
}

template <typename T>
bool CSerializerObject::readPolymorphic(T*& pointer, ObjectFactory& factory, u32 flags)
{
    static_assert(std::is_base_of_v<IRTTIObject, T>, "polymorphic pointers point at IRTTIObject classes");
    StringID crc;
    SerializeFactoryClassNameStringID(crc);
    if (hasError())
        return false;
    if (!crc.isValid())
    {
        destroyObject(pointer);
        return false;
    }
    const ObjectFactory::ClassInfo* info = factory.GetClassInfo(crc.getId());
    if (!info && factory.dropsUnknownClasses())
    {
        destroyObject(pointer);
        return false;
    }
    if (!info)
    {
        // Nothing in the stream gives the object's length, so it cannot be
        // skipped: reading on would take its bytes for the next fields.
        failUnknownClass(crc.getId());
        return false;
    }
    if (pointer && pointer->GetObjectClassCRC() != crc.getId())
        destroyObject(pointer);
    if (!pointer)
    {
        pointer = m_allocator.allocObjFromFactory<T>(factory, *info);
        if (!pointer)
        {
            fail("class CRC names no object of the pointer's type, or no room for it");
            return false;
        }
    }
    pointer->Serialize(this, flags);
    return true;
}

template <typename T>
void CSerializerObject::writePolymorphic(T* pointer, ObjectFactory& factory, u32 flags)
{
    StringID crc;
    if (!pointer)
    {
        SerializeFactoryClassNameStringID(crc);
        return;
    }
    crc = StringID(pointer->GetObjectClassCRC());
    const ObjectFactory::ClassInfo* info = factory.GetClassInfo(crc.getId());
    if (!info)
    {
        // A reader could never rebuild it.
        fail("writing an object whose class is not registered in the factory");
        return;
    }
    SerializeFactoryClassNameStringID(crc);
    m_memCount.incrMemory(info->m_size, info->m_alignment);
    pointer->Serialize(this, flags);
}

template <typename T>
void CSerializerObject::SerializeObject(const char* name, T*& pointer, ObjectFactory* factory, u32 flags)
{
    ObjectFactory& f = resolveFactory(factory);
    declarePolymorphicPointer(name, &f);
    if (!OpenGroup(name))
        return;
    if (m_read)
        readPolymorphic(pointer, f, flags);
    else
        writePolymorphic(pointer, f, flags);
    CloseGroup();
}

template <typename T>
void CSerializerObject::Serialize(const char* name, vector<T>& v, u32 flags)
{
    declareContainer(name, nullptr, Container_Vector);
    constexpr bool bulk = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;
    u32 n = v.size();
    const u32 minBytes = elementMinBytes<T>();
    if (m_read)
    {
        if (!ReadArrayCount(name, n, minBytes))
            return;
        if (!m_allocator.allocVector(v, n))
        {
            fail("load-in-place block too small for an array");
            return;
        }
    }
    else
    {
        if (!WriteArrayCount(name, n))
            return;
        if (n > 0)
            m_memCount.incrMemory(static_cast<u64>(n) * sizeof(T), alignof(T));
    }
    if constexpr (bulk)
    {
        if (serializeScalarArray(v.data(), n, sizeof(T)))
            return;
    }
    const u32 start = getStreamPosition();
    for (u32 i = 0; i < n && !hasError(); ++i)
    {
        if (OpenElement(name, i))
        {
            serializeElement(name, v[i], flags);
            CloseGroup();
        }
    }
    if (m_read && minBytes == 0)
        checkElementsBacked(n, getStreamPosition() - start);
}

template <typename T>
void CSerializerObject::Serialize(const char* name, vector<T*>& v, u32 flags)
{
    declareContainer(name, nullptr, Container_PointerVector);
    u32 n = v.size();
    const u32 minBytes = elementMinBytes<T>();
    if (m_read)
    {
        if (!ReadArrayCount(name, n, minBytes))
            return;
        // Objects past the new end go; in load-in-place mode the array itself
        // moves into the block, so none of the old ones can be kept.
        const u32 keep = m_allocator.isLoadInPlace() ? 0 : n;
        for (u32 i = keep; i < v.size(); ++i)
            destroyObject(v[i]);
        if (!m_allocator.allocVector(v, n))
        {
            fail("load-in-place block too small for an array of pointers");
            return;
        }
    }
    else
    {
        for (u32 i = 0; i < n; ++i)
        {
            if (!v[i])
            {
                // Elements carry no presence word: a reader would take the
                // next element's bytes for this one.
                fail("null element in a vector of fixed-class pointers");
                return;
            }
        }
        if (!WriteArrayCount(name, n))
            return;
        if (n > 0)
            m_memCount.incrMemory(static_cast<u64>(n) * sizeof(T*), alignof(T*));
    }
    const u32 start = getStreamPosition();
    for (u32 i = 0; i < n && !hasError(); ++i)
    {
        if (!OpenElement(name, i))
            continue;
        if (m_read)
        {
            if (!v[i])
                v[i] = m_allocator.allocObj<T>();
            if (!v[i])
            {
                fail("no room for an element of a vector of pointers");
                CloseGroup();
                return;
            }
        }
        else
        {
            m_memCount.incrMemory(sizeof(T), alignof(T));
        }
        v[i]->Serialize(this, flags);
        CloseGroup();
    }
    if (m_read && minBytes == 0)
        checkElementsBacked(n, getStreamPosition() - start);
}

template <typename T>
void CSerializerObject::Serialize(const char* name, vector<T*>& v, ObjectFactory* factory, u32 flags)
{
    ObjectFactory& f = resolveFactory(factory);
    declareContainer(name, nullptr, Container_PointerVector);
    declarePolymorphicPointer(name, &f);
    u32 n = v.size();
    if (m_read)
    {
        // Every element starts with its class CRC.
        if (!ReadArrayCount(name, n, 4))
            return;
        const u32 keep = m_allocator.isLoadInPlace() ? 0 : n;
        for (u32 i = keep; i < v.size(); ++i)
            destroyObject(v[i]);
        if (!m_allocator.allocVector(v, n))
        {
            fail("load-in-place block too small for an array of pointers");
            return;
        }
        u32 slot = 0;
        for (u32 i = 0; i < n && !hasError(); ++i)
        {
            if (!OpenElement(name, i))
                continue;
            const bool present = readPolymorphic(v[slot], f, flags);
            CloseGroup();
            if (present)
                ++slot;
            else if (!hasError())
                v.removeAt(slot); // a null element is dropped, the rest move up
        }
        return;
    }
    if (!WriteArrayCount(name, n))
        return;
    if (n > 0)
        m_memCount.incrMemory(static_cast<u64>(n) * sizeof(T*), alignof(T*));
    for (u32 i = 0; i < n && !hasError(); ++i)
    {
        if (OpenElement(name, i))
        {
            writePolymorphic(v[i], f, flags);
            CloseGroup();
        }
    }
}

template <typename K, typename V>
void CSerializerObject::Serialize(const char* name, map<K, V>& m)
{
    using Node = typename map<K, V>::TreeNode;
    declareContainer(name, nullptr, Container_Map);
    if (m_read)
    {
        u32 n = 0;
        if (!ReadArrayCount(name, n, archiveMinBytes<K>() + archiveMinBytes<V>()))
            return;
        m.clear();
        if (!m_allocator.allocMap(m, n))
        {
            fail("load-in-place block too small for a map");
            return;
        }
        for (u32 i = 0; i < n && !hasError(); ++i)
        {
            if (!OpenElement(name, i))
                continue;
            K key{};
            serializeElement("KEY", key, 0);
            // The value is read straight into its node, so a value that lives
            // in the block is never copied out of it; a repeated key takes
            // the last value.
            if (!hasError())
                serializeElement("VAL", m[key], 0);
            CloseGroup();
        }
        return;
    }
    u32 n = m.size();
    if (!WriteArrayCount(name, n))
        return;
    if (n > 0)
        m_memCount.incrMemory(static_cast<u64>(n) * sizeof(Node), alignof(Node));
    u32 i = 0;
    for (auto it = m.begin(); it != m.end() && !hasError(); ++it, ++i)
    {
        if (OpenElement(name, i))
        {
            K key = it->first;
            serializeElement("KEY", key, 0);
            serializeElement("VAL", it->second, 0);
            CloseGroup();
        }
    }
}

} // namespace QAN
