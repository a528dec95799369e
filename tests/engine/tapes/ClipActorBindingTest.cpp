// Clip players that act on actors: the lazy reference cache, re-resolution
// of gone actors, bare names of the tape's own spawned actors, namespaces.

#include "TapePlayTestSupport.h"

#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/tapes/ClipPlayerWithActor.h"
#include "engine/tapes/clipplayers/SpawnActorClipPlayer.h"
#include "engine/tapes/clipplayers/TranslationClipPlayer.h"
#include "engine/tapes/clips/SpawnActorClip.h"
#include "engine/tapes/clips/TranslationClip.h"

#include <gtest/gtest.h>

#include <map>

using namespace QAN;
using namespace QANTest;
using namespace TapePlayTest;

namespace
{

// Answers from a table of path texts; counts the questions.
class TableResolver : public ITapeActorResolver
{
public:
    // Logs the path's text before looking it up, so a question is counted even when the table has
    // no answer. An unknown text gives an empty ActorRef. Tests read the log to tell a cached
    // actor from one that was looked up.
    ActorRef resolve(const ObjectPath& path) override
    {
        String8 text;
        path.toString(text);
        asked.push_back(text.cStr());
        auto found = actors.find(text.cStr());
        return found == actors.end() ? ActorRef() : ActorRef(found->second);
    }
    // Keyed by the text that ObjectPath::toString writes, such as "scene|hero". An entry holds a
    // reference, not the actor, so it can outlast the actor until a test replaces or erases it.
    std::map<std::string, ObjectRef> actors;
    std::vector<std::string> asked;
};

// Builds one tape per test and hands its players a table resolver, so a test decides what each
// path finds and then reads which paths were asked. Players made by hand must be added to
// m_players, as TearDown releases just the ones listed there.
class ClipActorBindingTest : public ActorFixture
{
protected:
    // A tape of one translation clip on these paths, then spawn clips with
    // these friendly names.
    TapePlayer* makePlayer(const std::vector<const char*>& paths, const std::vector<const char*>& spawned = {})
    {
        // The translation clip goes in first and so gets player index 0. The spawn clips follow
        // from index 1 in the order of their names, and mover and spawner count on this layout.
        auto* move = new (MemoryId::mId_Serialization) TranslationClip();
        for (const char* p : paths)
            move->m_actorObjectPaths.push_back(ObjectPath(String8(p)));
        m_tape.m_clips.push_back(move);
        for (const char* name : spawned)
        {
            auto* spawn = new (MemoryId::mId_Serialization) SpawnActorClip();
            spawn->m_friendlyName = name;
            m_tape.m_clips.push_back(spawn);
        }
        // Each call appends clips to the same m_tape. A second player of an unchanged tape
        // therefore has to come from m_tape.createPlayer, not from another call here.
        TapePlayer* player = m_tape.createPlayer(m_resolver);
        m_players.push_back(player);
        return player;
    }
    void TearDown() override
    {
        // The players go back to the tape that made them before the base fixture takes down its
        // actors.
        for (TapePlayer* player : m_players)
            m_tape.releasePlayer(player);
        ActorFixture::TearDown();
    }
    static ClipPlayerWithActor& mover(TapePlayer* player)
    {
        return *DynamicCast<ClipPlayerWithActor>(player->getClipPlayer(0));
    }
    static SpawnActorClipPlayer& spawner(TapePlayer* player, u32 index)
    {
        // The index counts clips of the tape, so the first spawn clip is 1. Index 0 is the
        // translation clip, which is no SpawnActorClipPlayer.
        return *DynamicCast<SpawnActorClipPlayer>(player->getClipPlayer(index));
    }

    Tape m_tape;
    TableResolver m_resolver;
    std::vector<TapePlayer*> m_players;
};

} // namespace

TEST_F(ClipActorBindingTest, NoPathsNoActors)
{
    TapePlayer* player = makePlayer({});
    EXPECT_TRUE(mover(player).updateActorArray().empty());
    EXPECT_TRUE(m_resolver.asked.empty());
}

TEST_F(ClipActorBindingTest, ResolvesLazilyAndAgainWhenTheActorIsGone)
{
    ActorPtr hero = newActor("hero");
    ActorPtr crate = newActor("crate");
    m_resolver.actors["scene|hero"] = hero->getRef();
    m_resolver.actors["crate"] = crate->getRef();
    // Three paths, of which the middle one has no table entry. It shows that a miss neither stops
    // the pass nor leaves a gap in the list.
    TapePlayer* player = makePlayer({"scene|hero", "nobody", "crate"});
    ClipPlayerWithActor& clipPlayer = mover(player);

    const vector<Actor*>& actors = clipPlayer.updateActorArray();
    // The list is packed: "crate" is the third path but the second entry. An index into the list
    // is therefore not an index into the clip's paths.
    ASSERT_EQ(actors.size(), 2u);
    EXPECT_EQ(actors[0], hero.get());
    EXPECT_EQ(actors[1], crate.get());
    ASSERT_EQ(m_resolver.asked.size(), 3u);
    // Found actors are kept; only the missing path is asked again.
    clipPlayer.updateActorArray();
    // Three questions from the first pass plus one for "nobody" make four.
    EXPECT_EQ(m_resolver.asked.size(), 4u);
    EXPECT_EQ(m_resolver.asked.back(), "nobody");

    // A destroyed actor is looked up again and may be found anew.
    hero.reset();
    ActorPtr newHero = newActor("hero");
    m_resolver.actors["scene|hero"] = newHero->getRef();
    EXPECT_EQ(clipPlayer.updateActorArray()[0], newHero.get());
    // One whose destruction is requested is looked up again too: a
    // replacement takes its place, else it is kept while it still exists.
    newHero->requestDestruction();
    // With the log cleared and the table entry gone, the next pass must ask for the hero and fail,
    // which is the case where the old actor is kept.
    m_resolver.asked.clear();
    m_resolver.actors.erase("scene|hero");
    EXPECT_EQ(clipPlayer.updateActorArray()[0], newHero.get());
    // The crate is still alive and not asked for, and the questions come in path order.
    EXPECT_EQ(m_resolver.asked, (std::vector<std::string>{"scene|hero", "nobody"}));
    ActorPtr understudy = newActor("hero");
    m_resolver.actors["scene|hero"] = understudy->getRef();
    const vector<Actor*>& after = clipPlayer.updateActorArray();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], understudy.get());
    EXPECT_EQ(after[1], crate.get());

    // forceResolve forgets everything found.
    player->forceResolve();
    EXPECT_TRUE(clipPlayer.getActorRefs().empty());
    // Cleared so that the count below covers one pass: all three paths are asked again, the two
    // found earlier included.
    m_resolver.asked.clear();
    clipPlayer.updateActorArray();
    EXPECT_EQ(m_resolver.asked.size(), 3u);
}

TEST_F(ClipActorBindingTest, TheSharedListIsReservedAndReusedWithoutGrowing)
{
    std::vector<ActorPtr> crowd;
    std::vector<const char*> names = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"};
    for (const char* name : names)
    {
        crowd.push_back(newActor(name));
        m_resolver.actors[name] = crowd.back()->getRef();
    }
    // This tape has no spawn clips, so these bare names do go to the resolver.
    TapePlayer* player = makePlayer(names);
    const vector<Actor*>& first = mover(player).updateActorArray();
    EXPECT_GE(first.capacity(), 16u);
    // Remembers where the entries are stored. Equal pointers after the second call mean that the
    // same storage was filled again, so a list held from an earlier call is overwritten by a later
    // one.
    const Actor* const* storage = first.data();
    const vector<Actor*>& again = mover(player).updateActorArray();
    EXPECT_EQ(again.size(), 16u);
    EXPECT_EQ(again.data(), storage);
}

TEST_F(ClipActorBindingTest, BareNamesFindTheTapesOwnSpawnedActorsFirst)
{
    // Listed under both the bare and the hierarchical text, so asking the resolver for "dancer"
    // would find this actor and show up as a second entry below.
    ActorPtr outsider = newActor("dancer");
    m_resolver.actors["dancer"] = outsider->getRef();
    m_resolver.actors["scene|dancer"] = outsider->getRef();
    TapePlayer* one = makePlayer({"dancer", "scene|dancer"}, {"dancer"});
    one->setActorNamespace(String8("one"));
    // Made from the tape directly, so both players share the same two clips and differ in their
    // namespace.
    TapePlayer* two = m_tape.createPlayer(m_resolver);
    m_players.push_back(two);
    two->setActorNamespace(String8("two"));
    EXPECT_EQ(spawner(one, 1).getFriendlyName(), "one:dancer");

    // Not spawned yet: the bare name stays unresolved and the resolver is
    // not asked for it; a hierarchical path still goes to the resolver.
    const vector<Actor*>& none = mover(one).updateActorArray();
    // The single entry comes from "scene|dancer". The bare "dancer" adds nothing yet.
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(m_resolver.asked, std::vector<std::string>{"scene|dancer"});

    ActorPtr first = newActor("one:dancer");
    ActorPtr second = newActor("two:dancer");
    // No clip is played here, so the spawned references are planted by hand. Each player must then
    // find its own actor for the same bare name, at index 0 because "dancer" is the first path.
    spawner(one, 1).m_spawnedActorRef = ActorRef(first->getRef());
    spawner(two, 1).m_spawnedActorRef = ActorRef(second->getRef());
    EXPECT_EQ(mover(one).updateActorArray()[0], first.get());
    EXPECT_EQ(mover(two).updateActorArray()[0], second.get());
}

TEST_F(ClipActorBindingTest, ReinitExitsOnlyALivePlayer)
{
    Journal journal;
    PlayedTape played(journal, {{"a", 0, 10}}, TapeClock_ConductorGameplay);
    ClipPlayer* clipPlayer = played.player->getClipPlayer(0);
    clipPlayer->reinit();
    EXPECT_EQ(journal.log, "");
    // Set by hand, without playing the clip, so the journal holds the exit and no earlier entry.
    // The reinit before it ran with the flag down and logged nothing.
    clipPlayer->m_alive = 1;
    clipPlayer->reinit();
    EXPECT_EQ(journal.log, "a:x");
    EXPECT_EQ(clipPlayer->m_alive, 0);
}

TEST(ClipPlayerNamespaceTest, NamespaceAndName)
{
    EXPECT_EQ(toNamespace(String8("intro"), String8("star")), "intro:star");
    // The separator is written even when both parts are empty.
    EXPECT_EQ(toNamespace(String8(), String8()), ":");
}
