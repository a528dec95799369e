#pragma once

// Small component classes and their templates for the actor tests, each
// counting its live instances, and a writer of cooked actor templates.

#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/object/ClassCRC.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorComponent.h"
#include "engine/actors/Actor_Template.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

namespace QAN
{
class Actor;
class IdServer;
class Scene;
class Vec2d;
class Vec3d;
class WorldManager;
} // namespace QAN

namespace QANTest
{

// Actors need an id server (their handles) and a world manager (their update
// elements) on an engine thread.
class ActorFixture : public testing::Test
{
protected:
    ActorFixture();
    ~ActorFixture() override;
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<QAN::IdServer> m_ids;
    std::unique_ptr<QAN::WorldManager> m_worlds;
    s32 m_previousIndex = -1;
};

struct ActorDeleter
{
    void operator()(QAN::Actor* a) const;
};
using ActorPtr = std::unique_ptr<QAN::Actor, ActorDeleter>;
// A new actor with that name.
ActorPtr newActor(const char* name);

// The actors a test loads and their templates, freed with it.
struct LoadedActors
{
    std::vector<ActorPtr> m_actors;
    std::vector<std::unique_ptr<QAN::Actor_Template>> m_templates;
    void clear()
    {
        m_actors.clear();
        m_templates.clear();
    }
};
// A loaded actor of `scene`, placed at `pos` with `scale`, whose template lists
// `components` (the template takes them over); kept in `into`. `instances`
// are the actor's own components as a scene would give them (the actor takes
// them over; the rest are made from the template).
QAN::Actor* addLoadedActor(LoadedActors& into, QAN::Scene& scene, const char* name,
                           const std::vector<QAN::ActorComponent_Template*>& components, const QAN::Vec3d& pos,
                           const QAN::Vec2d& scale, bool startPaused = false,
                           const std::vector<QAN::ActorComponent*>& instances = {});

inline constexpr const char* kTestComponentNames[] = {"TestComponentA", "TestComponentB", "TestComponentC"};
inline constexpr const char* kTestComponentTemplateNames[] = {"TestComponentA_Template", "TestComponentB_Template",
                                                              "TestComponentC_Template"};

// What the test components share: one cooked value.
class TestComponentBase : public QAN::ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TestComponentBase, QAN::ActorComponent)

public:
    s32 m_value = 0;
};

// Component N: a count of the live instances.
template <int N>
class TestComponent : public TestComponentBase
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(TestComponent, TestComponentBase, QAN::classCRC(kTestComponentNames[N]))

public:
    TestComponent() { ++s_alive; }
    ~TestComponent() override { --s_alive; }
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        TestComponentBase::SerializeImpl(serializer, flags);
        serializer->Serialize(nullptr, m_value);
    }
    QAN::IRTTIObject* CreateNewObject() const override { return new (QAN::MemoryId::mId_Serialization) TestComponent(); }

    static inline int s_alive = 0;
};

using TestComponentA = TestComponent<0>;
using TestComponentB = TestComponent<1>;
using TestComponentC = TestComponent<2>;

// Template of component N: one cooked value; counts the calls of its hooks.
// With m_makesNothing it makes no component.
template <int N>
class TestComponentTemplate : public QAN::ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(TestComponentTemplate, QAN::ActorComponent_Template,
                                      QAN::classCRC(kTestComponentTemplateNames[N]))

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        ActorComponent_Template::SerializeImpl(serializer, flags);
        serializer->Serialize(nullptr, m_speed);
        serializer->Serialize(nullptr, m_label);
    }
    QAN::IRTTIObject* CreateNewObject() const override
    {
        return new (QAN::MemoryId::mId_Serialization) TestComponentTemplate();
    }
    QAN::ActorComponent* createComponent() const override
    {
        return m_makesNothing ? nullptr : new (QAN::MemoryId::mId_Serialization) TestComponent<N>();
    }
    u32 getComponentClassCRC() const override { return TestComponent<N>::GetClassCRCStatic(); }
    bool onTemplateLoaded(int) override
    {
        ++m_loadedCalls;
        return true;
    }
    void onTemplateDelete(int) override { ++m_deleteCalls; }

    f32 m_speed = 0.f;
    QAN::String8 m_label;
    bool m_makesNothing = false;
    int m_loadedCalls = 0;
    int m_deleteCalls = 0;
};

using TestTemplateA = TestComponentTemplate<0>;
using TestTemplateB = TestComponentTemplate<1>;
using TestTemplateC = TestComponentTemplate<2>;

// The three test components and their templates in factories of their own,
// published for the readers while the fixture lives.
class ScopedTestFactories
{
public:
    ScopedTestFactories();
    ~ScopedTestFactories();
    ScopedTestFactories(const ScopedTestFactories&) = delete;
    ScopedTestFactories& operator=(const ScopedTestFactories&) = delete;

    QAN::ObjectFactory m_components{"TestActorComponents"};
    QAN::ObjectFactory m_templates{"TestActorComponentTemplates"};
};

// An object's binary cooked form, written as a copy (flags 0x80).
template <typename T>
std::vector<u8> writeCooked(T& object)
{
    QAN::ArchiveMemory archive;
    QAN::CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    object.Serialize(&writer, QAN::CSerializerObject::Flags_ArchiveCopy);
    if (writer.hasError())
        return {};
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// Reads an object's binary cooked form as cooked data is loaded (flags 0x40);
// false when the serializer failed.
template <typename T>
bool readCooked(T& object, const std::vector<u8>& bytes, u32 properties = 0)
{
    QAN::ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    QAN::CSerializerObjectBinary reader;
    reader.m_properties |= properties;
    reader.Init(&archive, 0);
    object.Serialize(&reader, QAN::CSerializerObject::Flags_Template);
    return !reader.hasError();
}

// A cooked actor template file (class CRC, then the fields) as the template
// database reads it, in the binary or the load-in-place form.
std::vector<u8> cookActorTemplate(QAN::Actor_Template& t, bool loadInPlace);

// Appends a test component template of class N.
template <int N>
TestComponentTemplate<N>* addTestTemplate(QAN::Actor_Template& t, f32 speed = 0.f)
{
    auto* entry = new (QAN::MemoryId::mId_Serialization) TestComponentTemplate<N>();
    entry->m_speed = speed;
    t.m_components.push_back(entry);
    return entry;
}

} // namespace QANTest
