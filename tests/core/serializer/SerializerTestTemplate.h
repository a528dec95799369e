#pragma once

// A small cooked-data template for the serializer's tests and its fuzz entry
// point: a root holding values, strings and containers, and a tree of
// polymorphic nodes (created by class CRC through a factory) that nest
// groups, maps, vectors of vectors, fixed-class pointers and vectors of both
// kinds of pointer.
//
// Objects read in load-in-place mode live in the block and are never
// destroyed one by one: the block is dropped whole. Only heap-mode objects go
// through the destructors below.

#include "core/Color.h"
#include "core/archive/ArchiveMemory.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/memory/Memory.h"
#include "core/object/BaseObject.h"
#include "core/serializer/CSerializerLoadInPlace.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"

namespace SerializerTestTemplate
{

using namespace QAN;

enum Mode : s32
{
    Mode_Idle = 0,
    Mode_Dance = 3,
    Mode_Pose = -2,
};

// Value class, held by value and behind fixed-class pointers.
struct TplPoint
{
    Vec2d m_at{0.0f, 0.0f};
    bool m_on = false;
    Mode m_mode = Mode_Idle;

    QAN_DECLARE_SERIALIZE()
};

inline QAN_IMPLEMENT_SERIALIZE(TplPoint)

inline void TplPoint::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_at);
    QAN_SERIALIZE_MEMBER(m_on);
    QAN_SERIALIZE_MEMBER(m_mode);
}

class TplNode : public BaseObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TplNode, BaseObject)
    QAN_DECLARE_SERIALIZE_VIRTUAL()

public:
    TplNode() = default;
    TplNode(const TplNode&) = delete;
    TplNode& operator=(const TplNode&) = delete;
    ~TplNode() override
    {
        for (TplNode* child : m_children)
            deleteCategory(child);
    }

    String8 m_name;
    u32 m_id = 0;
    vector<TplNode*> m_children;
};

inline QAN_IMPLEMENT_SERIALIZE(TplNode)

inline void TplNode::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BaseObject);
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_MEMBER(m_id);
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_children, nullptr);
}

class TplLeaf : public TplNode
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TplLeaf, TplNode)
    QAN_DECLARE_SERIALIZE_VIRTUAL()

public:
    f32 m_weight = 0.0f;
    Vec3d m_pos{0.0f, 0.0f, 0.0f};
    Color m_color;
    vector<f32> m_curve;
    StringID m_tag;
    u64 m_big = 0;
};

inline QAN_IMPLEMENT_SERIALIZE(TplLeaf)

inline void TplLeaf::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TplNode);
    QAN_SERIALIZE_MEMBER(m_weight);
    QAN_SERIALIZE_MEMBER(m_pos);
    QAN_SERIALIZE_MEMBER(m_color);
    QAN_SERIALIZE_MEMBER(m_curve);
    QAN_SERIALIZE_MEMBER(m_tag);
    QAN_SERIALIZE_MEMBER(m_big);
}

class TplGroup : public TplNode
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TplGroup, TplNode)
    QAN_DECLARE_SERIALIZE_VIRTUAL()

public:
    ~TplGroup() override
    {
        deleteCategory(m_main);
        deleteCategory(m_point);
        for (TplPoint* p : m_pointers)
            deleteCategory(p);
    }

    map<StringID, String8> m_table;
    vector<vector<u32>> m_grid;
    TplNode* m_main = nullptr;
    TplPoint* m_point = nullptr;
    vector<TplPoint*> m_pointers;
    vector<TplPoint> m_values;
};

inline QAN_IMPLEMENT_SERIALIZE(TplGroup)

inline void TplGroup::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TplNode);
    QAN_SERIALIZE_MEMBER(m_table);
    QAN_SERIALIZE_MEMBER(m_grid);
    QAN_SERIALIZE_OBJECT_WITH_FACTORY(m_main, nullptr);
    QAN_SERIALIZE_OBJECT(m_point);
    QAN_SERIALIZE_CONTAINER(m_pointers);
    QAN_SERIALIZE_CONTAINER(m_values);
}

// Registered in the factory but not a TplNode: naming it where a node is
// expected must fail, never build the wrong type.
class TplStranger : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TplStranger, IRTTIObject)

public:
    u32 m_secret = 0;
};

struct TplRoot
{
    TplRoot() = default;
    TplRoot(const TplRoot&) = delete;
    TplRoot& operator=(const TplRoot&) = delete;
    ~TplRoot() { deleteCategory(m_tree); }

    u32 m_version = 0;
    String8 m_title;
    vector<String8> m_tags;
    vector<u16> m_shorts;
    s8 m_tiny = 0;
    s16 m_small = 0;
    s64 m_wide = 0;
    bool m_flag = false;
    TplPoint m_origin;
    TplNode* m_tree = nullptr;

    QAN_DECLARE_SERIALIZE()
};

inline QAN_IMPLEMENT_SERIALIZE(TplRoot)

inline void TplRoot::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_version);
    QAN_SERIALIZE_MEMBER(m_title);
    QAN_SERIALIZE_MEMBER(m_tags);
    QAN_SERIALIZE_MEMBER(m_shorts);
    QAN_SERIALIZE_MEMBER(m_tiny);
    QAN_SERIALIZE_MEMBER(m_small);
    QAN_SERIALIZE_MEMBER(m_wide);
    QAN_SERIALIZE_MEMBER(m_flag);
    QAN_SERIALIZE_OBJECT(m_origin);
    QAN_SERIALIZE_OBJECT_WITH_FACTORY(m_tree, nullptr);
}

// The factory the template's streams are read and written with.
inline ObjectFactory& templateFactory()
{
    static ObjectFactory* factory = [] {
        static ObjectFactory f("serializerTestTemplate");
        f.RegisterObject<TplNode>();
        f.RegisterObject<TplLeaf>();
        f.RegisterObject<TplGroup>();
        f.RegisterObject<TplStranger>();
        return &f;
    }();
    return *factory;
}

template <typename T>
T* newObject()
{
    return new (MemoryId::mId_Serialization) T();
}

// A root with every kind of field set, the tree three levels deep.
inline void buildSample(TplRoot& root)
{
    root.m_version = 0x01020304u;
    root.m_title = "sample template";
    root.m_tags.push_back(String8("first"));
    root.m_tags.push_back(String8(""));
    root.m_tags.push_back(String8("third"));
    root.m_shorts.push_back(0x1234);
    root.m_shorts.push_back(0xFFFF);
    root.m_tiny = -5;
    root.m_small = -30000;
    root.m_wide = -0x0102030405060708LL;
    root.m_flag = true;
    root.m_origin.m_at = Vec2d(1.5f, -2.0f);
    root.m_origin.m_on = true;
    root.m_origin.m_mode = Mode_Pose;

    TplGroup* top = newObject<TplGroup>();
    top->m_name = "top";
    top->m_id = 1;
    top->m_table[StringID(7u)] = "seven";
    top->m_table[StringID(2u)] = "two";
    top->m_grid.emplace_back();
    top->m_grid.emplace_back().push_back(9);
    top->m_grid[1].push_back(10);
    top->m_point = newObject<TplPoint>();
    top->m_point->m_mode = Mode_Dance;
    top->m_pointers.push_back(newObject<TplPoint>());
    top->m_pointers[0]->m_at = Vec2d(3.0f, 4.0f);
    top->m_values.emplace_back().m_on = true;
    top->m_values.emplace_back().m_at = Vec2d(-1.0f, 0.25f);

    TplLeaf* leaf = newObject<TplLeaf>();
    leaf->m_name = "leaf";
    leaf->m_id = 2;
    leaf->m_weight = 0.75f;
    leaf->m_pos = Vec3d(1.0f, 2.0f, 3.0f);
    leaf->m_color = Color(1.0f, 1.0f, 0.5f, 0.0f);
    leaf->m_curve.push_back(0.5f);
    leaf->m_curve.push_back(-8.0f);
    leaf->m_tag = StringID("tag");
    leaf->m_big = 0xFEDCBA9876543210ull;
    top->m_children.push_back(leaf);

    TplGroup* inner = newObject<TplGroup>();
    inner->m_name = "inner";
    inner->m_id = 3;
    TplLeaf* innerLeaf = newObject<TplLeaf>();
    innerLeaf->m_name = "inner leaf";
    innerLeaf->m_id = 4;
    inner->m_children.push_back(innerLeaf);
    TplNode* plain = newObject<TplNode>();
    plain->m_name = "main";
    plain->m_id = 5;
    inner->m_main = plain;
    top->m_children.push_back(inner);

    root.m_tree = top;
}

// ---- streams of the template, as the template loader reads them

// Binary stream of the root (data version, then the root's group).
inline void writeBinary(TplRoot& root, ArchiveMemory& out)
{
    CSerializerObjectBinary writer;
    writer.m_factory = &templateFactory();
    writer.Init(&out, 0);
    root.Serialize(&writer, CSerializerObject::Flags_Template);
}

// Load-in-place stream of the root (data version, block size, then the
// root's group with its size word).
inline void writeLoadInPlace(TplRoot& root, ArchiveMemory& out)
{
    CSerializerLoadInPlace writer;
    writer.m_factory = &templateFactory();
    writer.Init(&out, 0);
    root.Serialize(&writer, CSerializerObject::Flags_Template);
    writer.close();
}

// Reads a binary stream into `root`; false when the load failed or left
// bytes unread.
inline bool readBinary(const u8* data, u32 size, TplRoot& root)
{
    ArchiveMemory in(data, size);
    CSerializerObjectBinary reader;
    reader.m_factory = &templateFactory();
    reader.Init(&in, 0);
    root.Serialize(&reader, CSerializerObject::Flags_Template);
    return !reader.hasError() && in.getBytesLeft() == 0;
}

// Outcome of a load-in-place read. The block (the root's address, when the
// root was placed) is the caller's to free with CSerializerLoadInPlace::freeBlock.
struct LoadInPlaceResult
{
    TplRoot* root = nullptr;
    bool ok = false;
    u32 blockSize = 0;
    // Bytes of the block the reader carved.
    u32 carved = 0;
};

// With a block given, the reader carves in it instead of allocating the size
// the stream declares.
inline LoadInPlaceResult readLoadInPlace(const u8* data, u32 size, char* block = nullptr, u32 blockSize = 0)
{
    LoadInPlaceResult result;
    ArchiveMemory in(data, size);
    CSerializerLoadInPlace reader;
    reader.m_factory = &templateFactory();
    reader.Init(&in, 0, block, blockSize);
    result.blockSize = reader.getBlockSize();
    if (!reader.hasError())
        result.root = reader.loadInPlace<TplRoot>();
    if (result.root)
        result.root->Serialize(&reader, CSerializerObject::Flags_Template);
    result.carved = reader.m_allocator.m_memIndex;
    result.ok = !reader.hasError() && in.getBytesLeft() == 0;
    reader.close();
    return result;
}

} // namespace SerializerTestTemplate
