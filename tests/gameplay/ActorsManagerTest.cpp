// The actors manager's kept archives: registration of actors and friezes,
// the reinit that drops an actor's archives, and a teardown that frees
// everything it holds (the leak checker watches).

#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/actors/managers/ActorsManager.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/singleton/Singletons.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace QAN;

// Returns a heap archive with four bytes in it, so that a kept archive owns real content. The
// caller stores it in a manager's entry, which then has the job of freeing it.
ArchiveMemory* newArchive()
{
    auto* archive = new (MemoryId::mId_Serialization) ArchiveMemory();
    u8 bytes[] = {1, 2, 3, 4};
    archive->serializeBlock8(bytes, sizeof(bytes));
    return archive;
}

// Overwrites the three pointers without freeing what they held, so it must only be given an entry
// whose archives are still null, as after a first registration.
void fill(ActorsManager::ActorDataContainer& data)
{
    data.m_instance = newArchive();
    data.m_internal = newArchive();
    data.m_checkpoint = newArchive();
}

class ActorsManagerTest : public QANTest::ActorFixture
{
};

TEST_F(ActorsManagerTest, ActorEntriesKeepTheirArchivesUntilUnregistered)
{
    ActorsManager manager;
    QANTest::ActorPtr actor = QANTest::newActor("kept");
    QANTest::ActorPtr hidden = QANTest::newActor("hidden");
    // Cleared before registration, this flag makes the manager ignore the actor; cleared
    // afterwards, as done further down, it must not hide an entry that already exists.
    hidden->setSerializable(0);

    manager.registerSerializeDataActor(hidden.get());
    EXPECT_FALSE(manager.isActorRegistered(hidden.get())) << "not serialisable";
    manager.registerSerializeDataActor(actor.get());
    ActorsManager::ActorDataContainer* data = manager.getSerializeDataActor(actor.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_instance, nullptr);
    fill(*data);
    // The pointer itself is compared after the second registration: a replaced entry would hold
    // null or another archive here.
    ArchiveMemory* instance = data->m_instance;
    manager.registerSerializeDataActor(actor.get());
    EXPECT_EQ(manager.getSerializeDataActor(actor.get())->m_instance, instance) << "a second registration keeps the first";
    // One entry is expected: the hidden actor added none, and registering the other actor twice
    // did not add a second.
    u32 entries = 0;
    for (auto it = manager.getActorDataContainerMapStart(); it != manager.getActorDataContainerMapEnd(); ++it)
        ++entries;
    EXPECT_EQ(entries, 1u);

    // The flag cleared after registration: the entry is still found, and an
    // unregistration still removes it with its archives.
    actor->setSerializable(0);
    EXPECT_NE(manager.getSerializeDataActor(actor.get()), nullptr);
    manager.unregisterSerializeDataActor(actor.get());
    EXPECT_FALSE(manager.isActorRegistered(actor.get()));
    EXPECT_EQ(manager.getSerializeDataActor(actor.get()), nullptr);
    manager.unregisterSerializeDataActor(actor.get()); // nothing left: nothing happens
    // Null is accepted as well, like an actor whose entry is already gone.
    manager.unregisterSerializeDataActor(nullptr);
}

TEST_F(ActorsManagerTest, ReinitDataDropsTheKeptArchives)
{
    ActorsManager manager;
    ActorsManager* previous = Singletons::get()->m_ActorsManager;
    // replaceReinitDataByCurrent takes no manager and finds it through the singletons, so the
    // local one is installed for the test. The previous pointer is put back at the end, before the
    // local manager is destroyed.
    Singletons::get()->m_ActorsManager = &manager;
    QANTest::ActorPtr actor = QANTest::newActor("reinit");
    QANTest::ActorPtr other = QANTest::newActor("other");
    manager.registerSerializeDataActor(actor.get());
    manager.registerSerializeDataActor(other.get());
    // Both actors get full entries, so that the checks can tell dropping one actor's archives from
    // clearing the whole map.
    fill(*manager.getSerializeDataActor(actor.get()));
    fill(*manager.getSerializeDataActor(other.get()));
    // The entry is removed with its three archives and a new one is registered, so the lookup
    // afterwards finds an entry whose pointers are all null. The entry has to be fetched again,
    // since a pointer taken earlier would refer to the removed one.
    actor->replaceReinitDataByCurrent();
    const ActorsManager::ActorDataContainer* data = manager.getSerializeDataActor(actor.get());
    ASSERT_NE(data, nullptr) << "registered again";
    EXPECT_EQ(data->m_instance, nullptr);
    EXPECT_EQ(data->m_internal, nullptr);
    EXPECT_EQ(data->m_checkpoint, nullptr);
    EXPECT_NE(manager.getSerializeDataActor(other.get())->m_checkpoint, nullptr) << "other actors keep theirs";
    // An actor that never registered is not registered by a reinit.
    QANTest::ActorPtr loose = QANTest::newActor("loose");
    loose->replaceReinitDataByCurrent();
    EXPECT_FALSE(manager.isActorRegistered(loose.get()));
    Singletons::get()->m_ActorsManager = previous;
}

TEST_F(ActorsManagerTest, FriezesAndTeardown)
{
    // Held by pointer so that the test can choose the moment of destruction, while the friezes and
    // the actor still exist.
    auto manager = std::make_unique<ActorsManager>();
    Frise frise;
    Frise other;
    EXPECT_FALSE(manager->isFriseRegistered(&frise));
    manager->registerSerializeDataFrise(&frise);
    ActorsManager::FriseDataContainer* data = manager->getSerializeDataFrise(&frise);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_checkpoint, nullptr);
    // A frieze's entry is filled with a checkpoint archive only. Unregistering further down has to
    // free it, as the test keeps no pointer of its own.
    data->m_checkpoint = newArchive();
    manager->registerSerializeDataFrise(&frise);
    EXPECT_NE(manager->getSerializeDataFrise(&frise)->m_checkpoint, nullptr) << "a second registration keeps the first";
    EXPECT_EQ(manager->getSerializeDataFrise(&other), nullptr);
    manager->unregisterSerializeDataFrise(&frise);
    EXPECT_FALSE(manager->isFriseRegistered(&frise));

    // Destroyed with filled archives of both kinds: nothing may leak.
    manager->registerSerializeDataFrise(&other);
    manager->getSerializeDataFrise(&other)->m_checkpoint = newArchive();
    QANTest::ActorPtr actor = QANTest::newActor("teardown");
    manager->registerSerializeDataActor(actor.get());
    fill(*manager->getSerializeDataActor(actor.get()));
    // A watched file's change touches nothing.
    manager->onModifiedFile(Path("world/a.isc"));
    manager->onNewFile(Path("world/a.isc"));
    manager->onDeleteFile(Path("world/a.isc"));
    EXPECT_TRUE(manager->isActorRegistered(actor.get()));
    // Nothing was unregistered since the last fills, so the destructor alone must free four
    // archives: one for the frieze and three for the actor.
    manager.reset();
}

} // namespace
