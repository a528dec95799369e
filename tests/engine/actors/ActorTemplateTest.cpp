// Actor templates and their component templates: both cooked forms, the
// template hooks, damaged files; reading an actor's component list over the
// components it already holds; matching components against a template.

#include "engine/actors/ActorTestSupport.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/resources/TemplateDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

using namespace QAN;
using namespace QANTest;

namespace
{

// Checks that actor templates and component lists survive cooking, reading and matching. The
// template tests fill a template, cook it in one or both forms and read it back through the
// template database, also with damaged bytes or without a published factory. The list tests read
// into a holder that serializes components as an actor does, or match lists spelled as letters
// against a template. The test components count their live instances, which lets the list tests
// show that replaced and dropped ones were freed. The fixture's factories have to be in place
// before component templates are read.
struct TemplateDeleter
{
    void operator()(TemplateObj* t) const { TemplateDatabase::destroyTemplate(t); }
};
using TemplatePtr = std::unique_ptr<TemplateObj, TemplateDeleter>;

// Both readers give a plain pointer that the result takes over, to be released through
// destroyTemplate. A refused file gives an empty result, which the tests check as a bool; the
// deleter is not run for null.
TemplatePtr readActorTemplate(const std::vector<u8>& bytes, bool loadInPlace)
{
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<Actor_Template>();
    const u32 size = u32(bytes.size());
    return TemplatePtr(loadInPlace ? TemplateDatabase::readTemplateLoadInPlace(bytes.data(), size, info)
                                   : TemplateDatabase::readTemplateBinary(bytes.data(), size, info));
}

// A template listing A, B and C with flags and values that show their order.
void fillTemplate(Actor_Template& t)
{
    // The flags read 1, 0, 1, so a reader that is off by one field gets a wrong value. The speeds
    // differ per entry, and B keeps an empty label so that an empty string has to be read between
    // two filled ones.
    t.m_isProcedural = 1;
    t.m_startPaused = 0;
    t.m_forceEnvironment = 1;
    t.m_tags.push_back(String8("enemy"));
    addTestTemplate<0>(t, 1.5f)->m_label = String8("first");
    addTestTemplate<1>(t, 2.5f);
    addTestTemplate<2>(t, 3.5f)->m_label = String8("third");
}

class ActorTemplateTest : public testing::Test
{
protected:
    // Holds the factories for the length of one test, so the test classes are known to the
    // readers.
    ScopedTestFactories m_factories;
};

} // namespace

TEST_F(ActorTemplateTest, BothCookedFormsReadBackWithComponentsInOrder)
{
    Actor_Template source;
    fillTemplate(source);
    for (bool lip : {false, true})
    {
        SCOPED_TRACE(lip ? "load in place" : "binary");
        const std::vector<u8> bytes = cookActorTemplate(source, lip);
        ASSERT_FALSE(bytes.empty());
        TemplatePtr read = readActorTemplate(bytes, lip);
        ASSERT_TRUE(read);
        const auto* t = DynamicCast<Actor_Template>(read.get());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->isLoadedInPlace(), lip);
        EXPECT_EQ(t->m_isProcedural, 1);
        EXPECT_EQ(t->m_startPaused, 0);
        EXPECT_EQ(t->m_forceEnvironment, 1);
        ASSERT_EQ(t->m_tags.size(), 1u);
        EXPECT_STREQ(t->m_tags[0].cStr(), "enemy");
        ASSERT_EQ(t->m_components.size(), 3u);
        const u32 crcs[] = {TestComponentA::GetClassCRCStatic(), TestComponentB::GetClassCRCStatic(),
                            TestComponentC::GetClassCRCStatic()};
        const f32 speeds[] = {1.5f, 2.5f, 3.5f};
        for (u32 i = 0; i < 3; ++i)
        {
            ASSERT_NE(t->m_components[i], nullptr);
            // This is the class of the component the template makes, not the class of the template
            // itself, hence the TestComponent CRCs in the table.
            EXPECT_EQ(t->m_components[i]->getComponentClassCRC(), crcs[i]);
        }
        EXPECT_EQ(static_cast<const TestTemplateA*>(t->m_components[0])->m_speed, speeds[0]);
        EXPECT_EQ(static_cast<const TestTemplateB*>(t->m_components[1])->m_speed, speeds[1]);
        EXPECT_EQ(static_cast<const TestTemplateC*>(t->m_components[2])->m_speed, speeds[2]);
        EXPECT_STREQ(static_cast<const TestTemplateC*>(t->m_components[2])->m_label.cStr(), "third");
    }
}

TEST_F(ActorTemplateTest, CookedLayoutIsFlagsThenCountThenClassAndFields)
{
    Actor_Template t;
    addTestTemplate<1>(t, 2.0f);
    const std::vector<u8> bytes = cookActorTemplate(t, false);
    // The last entry's own fields: speed 2.0 and an empty label.
    const u8 tail[] = {0x40, 0x00, 0x00, 0x00, 0, 0, 0, 0};
    // The checks count back from the end: 8 bytes of fields, 4 of class CRC, 4 of count and 12 of
    // flags make 28. The size check keeps that arithmetic inside the buffer, and whatever precedes
    // the flags is left open.
    ASSERT_GE(bytes.size(), 8u + 4 + 4 + 12);
    // Values are stored with the high byte first: 2.0 as an f32 is 0x40000000. The four zero bytes
    // after it are the whole of the empty label.
    EXPECT_EQ(0, std::memcmp(bytes.data() + bytes.size() - 8, tail, 8));
    const u32 templateCrc = TestTemplateB::GetClassCRCStatic();
    // A count of 1, then the CRC of the template class, not of the component it makes.
    const u8 entry[] = {0, 0, 0, 1, u8(templateCrc >> 24), u8(templateCrc >> 16), u8(templateCrc >> 8), u8(templateCrc)};
    EXPECT_EQ(0, std::memcmp(bytes.data() + bytes.size() - 16, entry, 8));
    // Before the list: m_isProcedural, m_startPaused, m_forceEnvironment.
    const u8 flags[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes.data() + bytes.size() - 28, flags, 12));
}

TEST_F(ActorTemplateTest, LoadedHookLinksEntriesAndDeleteHookReachesThem)
{
    Actor_Template t;
    TestTemplateA* a = addTestTemplate<0>(t);
    TestTemplateB* b = addTestTemplate<1>(t);
    // A null entry is allowed in the list, so both hooks have to step over it and still reach the
    // others.
    t.m_components.push_back(nullptr);
    EXPECT_TRUE(t.onTemplateLoaded(0));
    EXPECT_EQ(a->getActorTemplate(), &t);
    EXPECT_EQ(b->getActorTemplate(), &t);
    EXPECT_EQ(a->m_loadedCalls, 1);
    EXPECT_NE(t.getResourceContainer(), nullptr);
    t.onTemplateDelete(0);
    EXPECT_EQ(a->m_deleteCalls, 1);
    EXPECT_EQ(b->m_deleteCalls, 1);
    EXPECT_EQ(t.getResourceContainer(), nullptr);
}

TEST_F(ActorTemplateTest, DamagedFilesGiveNoTemplate)
{
    LogSilencer quiet;
    Actor_Template source;
    fillTemplate(source);
    for (bool lip : {false, true})
    {
        SCOPED_TRACE(lip ? "load in place" : "binary");
        const std::vector<u8> bytes = cookActorTemplate(source, lip);
        // Every cut short file.
        for (size_t n = 0; n < bytes.size(); ++n)
        {
            std::vector<u8> cut(bytes.begin(), bytes.begin() + n);
            EXPECT_FALSE(readActorTemplate(cut, lip)) << "cut at " << n;
        }
    }
    // A component template class nobody registered: its fields cannot be
    // skipped, so the whole template is refused.
    std::vector<u8> bytes = cookActorTemplate(source, false);
    const u32 crc = TestTemplateB::GetClassCRCStatic();
    // Spelled out high byte first, as the file stores it, so the search does not depend on the
    // machine's byte order.
    const u8 be[] = {u8(crc >> 24), u8(crc >> 16), u8(crc >> 8), u8(crc)};
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(be), std::end(be));
    ASSERT_NE(at, bytes.end());
    // XOR with a nonzero value is certain to change the byte, so the entry no longer carries B's
    // class CRC.
    at[0] ^= 0x5A;
    EXPECT_FALSE(readActorTemplate(bytes, false));
    // A count beyond the bytes left.
    bytes = cookActorTemplate(source, false);
    // Cooking again removes the previous damage. It also invalidates the old iterator, so the
    // position is searched for anew.
    const u32 entryCrc = TestTemplateA::GetClassCRCStatic();
    const u8 first[] = {0, 0, 0, 3, u8(entryCrc >> 24), u8(entryCrc >> 16), u8(entryCrc >> 8), u8(entryCrc)};
    at = std::search(bytes.begin(), bytes.end(), std::begin(first), std::end(first));
    ASSERT_NE(at, bytes.end());
    // The count 3 becomes 0x7F000003, over two billion entries, and the reader has to refuse it
    // instead of trusting it.
    at[0] = 0x7F;
    EXPECT_FALSE(readActorTemplate(bytes, false));
}

TEST_F(ActorTemplateTest, ComponentTemplatesComeFromThePublishedFactory)
{
    LogSilencer quiet;
    Actor_Template source;
    fillTemplate(source);
    const std::vector<u8> bytes = cookActorTemplate(source, false);
    // Without a published factory the serializer's own (global) one is asked,
    // which does not know the test classes.
    ActorComponent_Template::setTemplatesFactory(nullptr);
    EXPECT_FALSE(readActorTemplate(bytes, false));
    ActorComponent_Template::setTemplatesFactory(&m_factories.m_templates);
    EXPECT_TRUE(readActorTemplate(bytes, false));
}

namespace
{

// An actor's component list alone, read and written as the actor does.
struct ComponentHolder
{
    // The holder owns what it lists, whether it was put there by the test or made while reading.
    // This is what lets the live count return to zero after each block.
    ~ComponentHolder()
    {
        for (ActorComponent* c : m_components)
            deleteCategory(c);
    }
    // Has the same shape as an actor's Serialize, so writeCooked and readCooked accept the holder.
    void Serialize(CSerializerObject* serializer, u32 flags) { serializeComponentList(serializer, m_components, flags); }

    vector<ActorComponent*> m_components;
};

template <int N>
TestComponent<N>* makeComponent(s32 value)
{
    // The caller owns the result. It is allocated by category and has to be released with
    // deleteCategory.
    auto* c = new (MemoryId::mId_Serialization) TestComponent<N>();
    c->m_value = value;
    return c;
}

int aliveComponents()
{
    // Meant to be compared with 0 once the holders are gone; a sum above 0 means that a component
    // was not freed.
    return TestComponentA::s_alive + TestComponentB::s_alive + TestComponentC::s_alive;
}

} // namespace

TEST_F(ActorTemplateTest, ReadingAComponentListReusesComponentsOfTheSameClass)
{
    {
        ComponentHolder data;
        data.m_components.push_back(makeComponent<0>(11));
        data.m_components.push_back(makeComponent<1>(22));
        const std::vector<u8> bytes = writeCooked(data);

        // Held: A, C, B. A is read into; C is replaced by a new B; the old B
        // beyond the count goes.
        ComponentHolder actor;
        ActorComponent* heldA = makeComponent<0>(0);
        actor.m_components.push_back(heldA);
        actor.m_components.push_back(makeComponent<2>(0));
        // Reuse goes by position: the B held here at index 2 is not moved to index 1, where the
        // file wants a B. fixComponentList, tested further down, does look for a class at other
        // positions.
        actor.m_components.push_back(makeComponent<1>(0));
        ASSERT_TRUE(readCooked(actor, bytes));
        ASSERT_EQ(actor.m_components.size(), 2u);
        EXPECT_EQ(actor.m_components[0], heldA);
        // The held A started with 0, so 11 shows that the file was read into the same instance.
        EXPECT_EQ(static_cast<TestComponentBase*>(actor.m_components[0])->m_value, 11);
        ASSERT_TRUE(actor.m_components[1]->IsClassCRC(TestComponentB::GetClassCRCStatic()));
        EXPECT_EQ(static_cast<TestComponentBase*>(actor.m_components[1])->m_value, 22);
        // Checked while the holder is still alive, so it is the read that freed the replaced C and
        // not the destructor.
        EXPECT_EQ(TestComponentC::s_alive, 0);
    }
    EXPECT_EQ(aliveComponents(), 0);
}

TEST_F(ActorTemplateTest, ComponentListDropsNullEntriesAndFailsOnUnknownClass)
{
    LogSilencer quiet;
    {
        // Count 2: a null entry (class CRC FF FF FF FF), then a B.
        ArchiveMemory archive;
        CSerializerObjectBinary writer;
        writer.Init(&archive, 0);
        u32 count = 2;
        writer.Serialize(nullptr, count);
        // A null entry is the CRC alone, with no fields after it, so B's CRC follows at once.
        u32 none = 0xFFFFFFFFu;
        writer.Serialize(nullptr, none);
        u32 crc = TestComponentB::GetClassCRCStatic();
        writer.Serialize(nullptr, crc);
        s32 value = 5;
        writer.Serialize(nullptr, value);
        // Copied from offset 0, so the data version at the start of the stream is included, as the
        // reader needs it.
        std::vector<u8> bytes(archive.getData(), archive.getData() + archive.getSize());

        ComponentHolder actor;
        ASSERT_TRUE(readCooked(actor, bytes));
        ASSERT_EQ(actor.m_components.size(), 1u);
        EXPECT_EQ(static_cast<TestComponentBase*>(actor.m_components[0])->m_value, 5);

        // The same list with a class no factory knows fails the read.
        crc = TestComponentB::GetClassCRCStatic();
        const u8 be[] = {u8(crc >> 24), u8(crc >> 16), u8(crc >> 8), u8(crc)};
        auto at = std::search(bytes.begin(), bytes.end(), std::begin(be), std::end(be));
        ASSERT_NE(at, bytes.end());
        // Changes the lowest bit of B's CRC and leaves the rest of the list as it was, so the
        // unknown class is the only reason to fail.
        at[3] ^= 1;
        ComponentHolder other;
        EXPECT_FALSE(readCooked(other, bytes));
    }
    EXPECT_EQ(aliveComponents(), 0);
}

namespace
{

// One row of the matching table. Each string is a list with one character per position, so the
// expected classes and origins have the same length.
struct FixCase
{
    const char* name;
    // Classes held before ('A', 'B', 'C'), and the template's list ('-' for
    // a null entry).
    const char* held;
    const char* listed;
    // The classes after, and which of them are the held instances (by their
    // position in `held`, '*' for a new one).
    const char* expected;
    const char* origin;
};

ActorComponent* makeByLetter(char c, s32 value)
{
    switch (c)
    {
    case 'A':
        return makeComponent<0>(value);
    case 'B':
        return makeComponent<1>(value);
    // Other letters also give a C, so the held strings must keep to A, B and C.
    default:
        return makeComponent<2>(value);
    }
}

ActorComponent_Template* makeTemplateByLetter(char c)
{
    switch (c)
    {
    case 'A':
        return new (MemoryId::mId_Serialization) TestTemplateA();
    case 'B':
        return new (MemoryId::mId_Serialization) TestTemplateB();
    case 'C':
        return new (MemoryId::mId_Serialization) TestTemplateC();
    // The '-' of the table ends up here and becomes a null entry.
    default:
        return nullptr;
    }
}

char letterOf(const ActorComponent* c)
{
    if (!c)
        return '0';
    // The letter comes from the index, so kTestComponentNames has to list the classes in the order
    // A, B, C.
    for (int i = 0; i < 3; ++i)
        if (c->GetObjectClassCRC() == classCRC(kTestComponentNames[i]))
            return char('A' + i);
    return '?';
}

} // namespace

TEST_F(ActorTemplateTest, FixComponentsFromTemplateTable)
{
    const FixCase cases[] = {
        {"reordered and completed", "BA", "ABC", "ABC", "10*"},
        {"duplicate instance dropped", "AA", "A", "A", "0"},
        {"unlisted class dropped", "ACB", "AB", "AB", "02"},
        {"class listed twice", "B", "BB", "BB", "0*"},
        {"nothing held", "", "CA", "CA", "**"},
        {"nothing listed", "AB", "", "", ""},
        {"already matching", "ABC", "ABC", "ABC", "012"},
        {"null template entry keeps its position", "BA", "A-B", "ABB", "10*"},
    };
    // In the first row B is held at 0 and A at 1; the list wants A, B, C, so A comes from 1, B
    // from 0 and C is new: "10*". With "B" against "BB" an instance can serve one entry only,
    // giving "0*". In the last row the held B stays at the position of the null entry, so the B
    // listed after it is a new one.
    for (const FixCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            // Held instances carry 100 + their index; new ones 0.
            vector<ActorComponent*> components;
            for (u32 i = 0; c.held[i]; ++i)
                components.push_back(makeByLetter(c.held[i], s32(100 + i)));
            Actor_Template t;
            for (u32 i = 0; c.listed[i]; ++i)
                t.m_components.push_back(makeTemplateByLetter(c.listed[i]));

            fixComponentList(components, t.m_components);

            std::string classes;
            std::string origin;
            for (ActorComponent* comp : components)
            {
                classes += letterOf(comp);
                const s32 value = comp ? static_cast<TestComponentBase*>(comp)->m_value : -1;
                // A value of 101 becomes '1', the index in the held string. One digit is enough
                // because the rows hold at most three components.
                origin += value == 0 ? '*' : char('0' + value - 100);
            }
            EXPECT_EQ(classes, c.expected);
            EXPECT_EQ(origin, c.origin);
            for (ActorComponent* comp : components)
                deleteCategory(comp);
        }
        // The survivors were deleted above, so a count above 0 would mean that fixComponentList
        // dropped an instance without freeing it.
        EXPECT_EQ(aliveComponents(), 0);
    }
}

TEST_F(ActorTemplateTest, FixComponentsKeepsTheEntryATemplateCouldNotMake)
{
    vector<ActorComponent*> components;
    components.push_back(nullptr);
    components.push_back(makeComponent<1>(7));
    Actor_Template t;
    // This entry makes no component, which differs from the null template entry in the table: the
    // template exists, but nothing comes out of it.
    addTestTemplate<0>(t)->m_makesNothing = true;
    addTestTemplate<1>(t);
    fixComponentList(components, t.m_components);
    // The held null is dropped; the entry A could not make stays empty so
    // that B keeps its position.
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[0], nullptr);
    EXPECT_EQ(letterOf(components[1]), 'B');
    // Only index 1 needs freeing, since index 0 is null.
    deleteCategory(components[1]);
}
