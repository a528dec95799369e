/*
 * Checks class CRCs computed at compile time, the class tests built on them, and the ObjectFactory
 * that turns a CRC into an object on the heap or in given memory. A few small classes with
 * different bases, sizes and alignments are registered in factories local to each test. Those
 * factories share one process-wide list in which a name appears once, so the tests use names of
 * their own. AllocationCounter replaces a global allocation hook while it lives, and the tests
 * that expect refusals count log messages.
 */
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/object/BaseObject.h"
#include "core/object/ClassCRC.h"
#include "core/serializer/ObjectFactory.h"
#include "core/strings/StringID.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using namespace QAN;

// A small hierarchy: C derives from B, which derives from BaseObject.
class FactoryTestB : public BaseObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FactoryTestB, BaseObject)

public:
    u32 m_value = 0xB0B0B0B0u;
};

class FactoryTestC : public FactoryTestB
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FactoryTestC, FactoryTestB)

public:
    // The initial value shows that the constructor ran: the heap test reads 2.5 back from a
    // created object.
    double m_weight = 2.5;
};

// Wider alignment than the console's 4 and the host heap's 16.
class alignas(64) FactoryTestWide : public BaseObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FactoryTestWide, BaseObject)

public:
    // These lanes take 64 bytes and the base part comes on top, so the alignment rounds the object
    // up to at least 128 bytes.
    float m_lanes[16] = {};
};

// Shares only IRTTIObject with the other classes, so their class tests reject its CRC and a
// request for it as a BaseObject is refused.
class FactoryTestOther : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FactoryTestOther, IRTTIObject)
};

// A second base with a class test of its own.
struct FactoryTestMixin
{
    static constexpr u32 s_classCRC = classCRC("FactoryTestMixin");
    // FactoryTestD inherits this test but does not call it, which is why the mixin's CRC is not
    // recognised there.
    static bool IsClassCRCStatic(u32 crc) { return crc == s_classCRC; }
    virtual ~FactoryTestMixin() = default;
};

// Two levels below BaseObject, with a second base.
class FactoryTestD : public FactoryTestC, public FactoryTestMixin
{
public:
    static constexpr u32 s_classCRC = classCRC("FactoryTestD");
    // Tries its own CRC and then hands over to the first base, so "BaseObject" is found by passing
    // through FactoryTestC and FactoryTestB.
    static bool IsClassCRCStatic(u32 crc) { return crc == s_classCRC || FactoryTestC::IsClassCRCStatic(crc); }
    u32 GetObjectClassCRC() const override { return s_classCRC; }
    bool IsClassCRC(u32 crc) const override { return IsClassCRCStatic(crc); }
    QAN_DECLARE_CREATION()
};
QAN_IMPLEMENT_CREATION(FactoryTestD, mId_Serialization)

// A generic node over a result type, as the blend trees have.
template <typename R>
class FactoryTestNode : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FactoryTestNode, IRTTIObject)

public:
    R m_result{};
};

// Counts the engine's categorised allocations while it lives.
struct AllocationCounter
{
    // Static because the hook is a plain function pointer and cannot carry an object.
    static inline u32 s_count = 0;
    // Holds one saved hook, so two counters must not overlap: the second would save count itself
    // here, and count would then call itself without end.
    static inline Memory::MallocCategoryFunction s_previous = nullptr;
    // Passes the request on unchanged after counting it, so the memory comes from the hook that
    // was installed before.
    static void* count(size_t size, MemoryId::QAN_ALLOCATOR_IDS category)
    {
        ++s_count;
        return s_previous(size, category);
    }
    AllocationCounter()
    {
        s_count = 0;
        // The old hook must be saved before count is installed, since count calls through
        // s_previous.
        s_previous = Memory::m_mallocCategoryFunction;
        Memory::m_mallocCategoryFunction = &count;
    }
    ~AllocationCounter() { Memory::m_mallocCategoryFunction = s_previous; }
};

TEST(ClassCRC, MatchesStringIDOfTheName)
{
    // Lengths 0 to 25 cover every tail of the 12-byte blocks; the last ones
    // check case folding and bytes taken as signed.
    const char* names[] = {"",
                           "A",
                           "Actor",
                           "BaseObject",
                           "IRTTIObject",
                           "ObjectFactory",
                           "FactoryTestC",
                           "SubSceneActor_Template",
                           "AnimatedComponent_Template",
                           "baseobject",
                           "caf\xc3\xa9\xff"};
    // StrToCRC is the reference here; a class looked up by a hashed name and one registered by
    // classCRC must meet at the same key.
    for (const char* name : names)
        EXPECT_EQ(classCRC(name), StringID::StrToCRC(name)) << '"' << name << '"';
    // Forces evaluation at compile time, and the fixed number would also reveal a change made to
    // both hash functions alike.
    static_assert(classCRC("BaseObject") == 0xBFC64EFBu);
    EXPECT_EQ(BaseObject::GetClassCRCStatic(), 0xBFC64EFBu);
    EXPECT_EQ(FactoryTestC::GetClassCRCStatic(), StringID::StrToCRC("FactoryTestC"));
}

TEST(ClassCRC, IsClassFollowsTheParentChain)
{
    FactoryTestC c;
    const u32 own = FactoryTestC::GetClassCRCStatic();
    const u32 parent = FactoryTestB::GetClassCRCStatic();
    const u32 base = BaseObject::GetClassCRCStatic();
    EXPECT_EQ(c.GetObjectClassCRC(), own);
    EXPECT_TRUE(c.IsClassCRC(own));
    EXPECT_TRUE(c.IsClassCRC(parent));
    EXPECT_TRUE(c.IsClassCRC(base));
    EXPECT_FALSE(c.IsClassCRC(FactoryTestOther::GetClassCRCStatic()));
    // The invalid id must not pass for a class, or an unset id would match objects.
    EXPECT_FALSE(c.IsClassCRC(StringID::InvalidId));

    FactoryTestB b;
    EXPECT_FALSE(b.IsClassCRC(own));
    // Both casts start from an IRTTIObject pointer, so the object behind it decides: c is a
    // FactoryTestB, while b is no FactoryTestC and gives null.
    EXPECT_EQ(DynamicCast<FactoryTestB>(static_cast<IRTTIObject*>(&c)), &c);
    EXPECT_EQ(DynamicCast<FactoryTestC>(static_cast<IRTTIObject*>(&b)), nullptr);
}

TEST(ObjectFactory, LookupAndReRegistration)
{
    ObjectFactory factory("FactoryTest.Lookup");
    factory.RegisterObject<FactoryTestB>();
    factory.RegisterObject<FactoryTestC>();

    const ObjectFactory::ClassInfo* b = factory.GetClassInfo(FactoryTestB::GetClassCRCStatic());
    ASSERT_NE(b, nullptr);
    // Records stand in order of registration, so index 0 belongs to FactoryTestB.
    EXPECT_EQ(b, &factory.m_objectsRegistered[0]);
    EXPECT_EQ(b->m_size, sizeof(FactoryTestB));
    EXPECT_EQ(b->m_alignment, alignof(FactoryTestB));
    EXPECT_EQ(b->m_templateName, nullptr);
    EXPECT_TRUE(b->IsClass(BaseObject::GetClassCRCStatic()));
    EXPECT_EQ(factory.GetClassInfo(0x12345678u), nullptr);

    // The latest record of a CRC wins; the old one stays in the list.
    factory.RegisterObject<FactoryTestWide>(FactoryTestB::GetClassCRCStatic());
    // Registering a known CRC adds a third record and does not overwrite the first.
    EXPECT_EQ(factory.getRegisteredCount(), 3u);
    // Looked up anew, and the old record is read by its index below, so no record pointer is used
    // across a registration.
    const ObjectFactory::ClassInfo* again = factory.GetClassInfo(FactoryTestB::GetClassCRCStatic());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, &factory.m_objectsRegistered[2]);
    EXPECT_EQ(again->m_size, sizeof(FactoryTestWide));
    EXPECT_EQ(factory.m_objectsRegistered[0].m_size, sizeof(FactoryTestB));
}

TEST(ObjectFactory, CreatesOnTheHeapByCRC)
{
    ObjectFactory factory("FactoryTest.Heap");
    factory.RegisterObject<FactoryTestC>();
    factory.RegisterObject<FactoryTestOther>();

    // The CRC chooses the class to build; the template argument sets the type of the returned
    // pointer, which the class must derive from.
    FactoryTestB* object = factory.CreateObject<FactoryTestB>(FactoryTestC::GetClassCRCStatic());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetObjectClassCRC(), FactoryTestC::GetClassCRCStatic());
    EXPECT_EQ(static_cast<FactoryTestC*>(object)->m_weight, 2.5);
    deleteCategory(object);

    EXPECT_EQ(factory.CreateObject<IRTTIObject>(0x12345678u), nullptr);
    {
        // A registered class that is not the requested type is refused and
        // not leaked (the leak checker would see it).
        LogSilencer silence;
        EXPECT_EQ(factory.CreateObject<BaseObject>(FactoryTestOther::GetClassCRCStatic()), nullptr);
        // The one message belongs to the refusal. The lookup of the unknown CRC above ran before
        // the silencer existed.
        EXPECT_EQ(silence.count(), 1u);
    }
}

TEST(ObjectFactory, CreatesInGivenMemoryWithHostAlignment)
{
    ObjectFactory factory("FactoryTest.InPlace");
    factory.RegisterObject<FactoryTestC>();
    factory.RegisterObject<FactoryTestWide>();

    for (u32 crc : {FactoryTestC::GetClassCRCStatic(), FactoryTestWide::GetClassCRCStatic()})
    {
        const ObjectFactory::ClassInfo* info = factory.GetClassInfo(crc);
        ASSERT_NE(info, nullptr);
        EXPECT_GT(info->m_alignment, 4u) << "host alignment, not the console's 4";

        // A block with room to carve the object at an aligned and at a
        // misaligned address.
        alignas(64) unsigned char block[256];
        // The object starts one alignment into the block, so alignment and size together must fit
        // into 256 bytes.
        ASSERT_LE(info->m_size + info->m_alignment, sizeof(block));
        // A non-zero fill, so a field the constructor forgot, such as the reference checked below,
        // cannot pass by being zero already.
        std::memset(block, 0xCD, sizeof(block));

        // The block is aligned to 64, so an offset equal to the class's alignment is an aligned
        // address for either class.
        BaseObject* object = factory.CreateObjectInPlace<BaseObject>(crc, block + info->m_alignment);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(static_cast<void*>(object), block + info->m_alignment);
        EXPECT_EQ(object->GetObjectClassCRC(), crc);
        EXPECT_FALSE(object->getRef().isValid());
        // The memory belongs to the block on the stack, so the destructor is called alone and
        // nothing is freed.
        object->~BaseObject();

        LogSilencer silence;
        // An offset of 4 would satisfy an alignment of 4, but both classes need more, as checked
        // above.
        EXPECT_EQ(factory.CreateObjectInPlace<BaseObject>(crc, block + 4), nullptr);
        EXPECT_EQ(factory.CreateObjectInPlace<BaseObject>(crc, nullptr), nullptr);
    }
    EXPECT_EQ(factory.GetClassInfo(FactoryTestWide::GetClassCRCStatic())->m_alignment, 64u);
}

TEST(ObjectFactory, ClassTestsFollowFirstBasesOnly)
{
    struct Case
    {
        const char* name;
        bool expected;
    };
    // IRTTIObject is false although it is the root of the hierarchy: the chain of class tests ends
    // at BaseObject.
    const Case cases[] = {{"FactoryTestD", true},  {"FactoryTestC", true},      {"FactoryTestB", true},
                          {"BaseObject", true},    {"FactoryTestMixin", false}, {"IRTTIObject", false},
                          {"FactoryTestE", false}};
    for (const Case& c : cases)
        EXPECT_EQ(FactoryTestD::IsClassCRCStatic(classCRC(c.name)), c.expected) << c.name;
    // Without memory the creator must answer null and construct nothing.
    EXPECT_EQ(FactoryTestD::CreatePlacementNewObjectStatic(nullptr), nullptr);
}

TEST(ObjectFactory, UnknownClassesAllocateNothing)
{
    ObjectFactory factory("FactoryTest.Unknown");
    factory.RegisterObject<FactoryTestD>(FactoryTestD::s_classCRC);
    // Starts after the registration, so whatever the factory allocates for its records is not
    // counted.
    AllocationCounter counter;
    EXPECT_EQ(factory.CreateObject<IRTTIObject>(classCRC("FactoryTestE")), nullptr);
    EXPECT_EQ(factory.GetClassInfo(classCRC("FactoryTestE")), nullptr);
    EXPECT_EQ(AllocationCounter::s_count, 0u);
    IRTTIObject* made = factory.CreateObject<IRTTIObject>(FactoryTestD::s_classCRC);
    ASSERT_NE(made, nullptr);
    // One allocation for the object itself; the failed lookups above added none.
    EXPECT_EQ(AllocationCounter::s_count, 1u);
    EXPECT_EQ(made->GetObjectClassCRC(), FactoryTestD::s_classCRC);
    deleteCategory(made);
}

TEST(ObjectFactory, GenericClassesShareTheirBareNameAcrossFactories)
{
    ObjectFactory narrow("FactoryTest.Generic.Narrow");
    ObjectFactory wide("FactoryTest.Generic.Wide");
    const u32 key = classCRC("FactoryTestNode");
    // The two instances share one key, so each needs its own factory; in a single one the later
    // record would win the lookup.
    narrow.RegisterObjectTemplate<FactoryTestNode, u8>(key);
    wide.RegisterObjectTemplate<FactoryTestNode, f64>(key);
    const ObjectFactory::ClassInfo* n = narrow.GetClassInfo(key);
    const ObjectFactory::ClassInfo* w = wide.GetClassInfo(key);
    ASSERT_TRUE(n && w);
    EXPECT_EQ(n->m_size, sizeof(FactoryTestNode<u8>));
    EXPECT_EQ(w->m_size, sizeof(FactoryTestNode<f64>));
    EXPECT_EQ(w->m_alignment, alignof(FactoryTestNode<f64>));
    EXPECT_EQ(n->m_templateName, nullptr);
    EXPECT_EQ(w->m_templateName, nullptr);
    IRTTIObject* made = wide.CreateObject<IRTTIObject>(key);
    ASSERT_NE(made, nullptr);
    // Padding can give both node types the same size, so the created type is checked by a cast as
    // well.
    EXPECT_NE(dynamic_cast<FactoryTestNode<f64>*>(made), nullptr);
    deleteCategory(made);
}

TEST(ObjectFactory, AClosedFactoryRefusesRegistrations)
{
    ObjectFactory factory("FactoryTest.Closed");
    factory.RegisterObject<FactoryTestB>();
    factory.closeRegistrations();
    LogSilencer silence;
    factory.RegisterObject<FactoryTestC>();
    // Refused too, although the class itself is registered: a closed factory takes no new CRC for
    // it either.
    factory.RegisterObject<FactoryTestB>(FactoryTestC::GetClassCRCStatic());
    EXPECT_EQ(silence.count(), 2u);
    EXPECT_EQ(factory.getRegisteredCount(), 1u);
    EXPECT_EQ(factory.GetClassInfo(FactoryTestC::GetClassCRCStatic()), nullptr);
    EXPECT_NE(factory.GetClassInfo(FactoryTestB::GetClassCRCStatic()), nullptr);
}

TEST(ObjectFactory, FactoryListByName)
{
    vector<ObjectFactory*>& list = ObjectFactory::getFactoryList();
    // The list may already hold other factories, so positions are counted from its present size.
    const u32 before = list.size();
    {
        ObjectFactory first("FactoryTest.List.A");
        ObjectFactory second("FactoryTest.List.B");
        {
            // Same name as a listed factory: not listed, and its destruction
            // removes nothing.
            ObjectFactory twin("FactoryTest.List.A");
            // Three factories live here but two are listed, because twin's name was taken.
            EXPECT_EQ(list.size(), before + 2);
        }
        ASSERT_EQ(list.size(), before + 2);
        EXPECT_EQ(list[before], &first);
        EXPECT_EQ(list[before + 1], &second);

        ObjectFactory third("FactoryTest.List.C");
        // Removal keeps the order: third moves from before + 2 to before + 1. When second is
        // destroyed later it is no longer listed, and the final size shows that nothing else was
        // removed in its place.
        ObjectFactory::removeFromFactoryList(&second);
        ASSERT_EQ(list.size(), before + 2);
        EXPECT_EQ(list[before], &first);
        EXPECT_EQ(list[before + 1], &third);
    }
    EXPECT_EQ(list.size(), before);

    ObjectFactory& global = ObjectFactory::getGlobalFactory();
    EXPECT_TRUE(global.getName() == "globalFactory");
    ObjectFactory::addToFactoryList(&global);
    // The global factory stays out of the list even when it is added explicitly; find answers -1
    // for an absent entry.
    EXPECT_EQ(list.find(&global), -1);
}

} // namespace
