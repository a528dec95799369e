// The music manager's descriptors and waiting requests, over instance
// doubles put in its (otherwise empty) pool.

#include "engine/sound/music/MusicManager.h"

#include "DataCook.h"
#include "engine/CookedHex.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/music/MusicDescriptor.h"
#include "engine/sound/music/MusicPart.h"
#include "engine/sound/music/MusicPartInstance.h"
#include "engine/sound/music/MusicPart_Template.h"
#include "BlendTreeCook.h"
#include "engine/blendTree/MusicTree/MusicTree.h"
#include "engine/blendTree/MusicTree/MusicTree_Template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Records what the manager asks of it.
struct FakeMusicInstance : MusicInstance
{
    SoundHandle getHandle() const override { return m_handle; }
    MusicDescriptor* getDescriptor() const override { return m_descriptor; }
    void setDescriptor(MusicDescriptor* descriptor) override { m_descriptor = descriptor; }
    bool isPlaying() const override { return m_playing; }
    // An empty node id stands for the initial state: playNode leaves it and reset returns to it.
    bool isInInitialState() const override { return m_node == StringID(); }
    // The double has no stopping phase, because its stop takes effect at once.
    bool isStopping() const override { return false; }
    bool hasTransitionChild() const override { return false; }
    StringID getLastPlayedNode() const override { return m_node; }
    void update(f32) override { ++m_updates; }
    void setDelay(f32 delay) override { m_delay = delay; }
    void setOffsetTime(f32) override {}
    // Sets m_playing as well as recording the request, since the manager takes back instances that
    // are not playing at its update.
    void playNode(StringID node, f32, f32 volume) override
    {
        m_node = node;
        m_volume = volume;
        m_playing = true;
    }
    // Records the node without changing m_node, so a test can tell a transition from a direct
    // play.
    void playTransition(MusicInstance*, StringID node, f32, f32, f32, bool, u32) override { m_transitions.push_back(node); }
    void stop(f32) override { m_playing = false; }
    void stopOnNext(u32) override {}
    void setDecibelVolume(f32 dB) override { m_volume = dB; }
    bool playSyncWithMetronome(SoundHandle, u32, f32) override { return true; }
    void reset() override { m_node = StringID(); }

    // A fixed handle, so that a lookup by SoundHandle(7) must find this very instance.
    SoundHandle m_handle = SoundHandle(7);
    MusicDescriptor* m_descriptor = nullptr;
    bool m_playing = false;
    StringID m_node;
    f32 m_volume = 0.0f;
    f32 m_delay = 0.0f;
    int m_updates = 0;
    std::vector<StringID> m_transitions;
};

// Builds a play request with a volume and a delay that differ from the double's initial values, so
// a test can see that they were passed on.
EventPlayMusic request(u32 type, const char* node)
{
    EventPlayMusic e;
    // A valid name is what marks a waiting slot as taken, so the request needs one.
    e.m_name = StringID("play");
    e.m_metronomeType = type;
    e.m_nodeName = StringID(node);
    e.m_volume = -6.0f;
    e.m_delay = 0.5f;
    e.m_stopAndPlay = 0;
    return e;
}

class MusicManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_sound.init(0);
        // Puts the double into the pool, so the manager finds exactly one instance to hand out.
        m_music.m_freeMusicInstanceArray.push_back(&m_instance);
    }
    void TearDown() override { m_sound.destroy(); }
    // Gives the descriptor a metronome type and nothing else: no parts, no inputs and no callback
    // or template in the last argument.
    void describe(MusicDescriptor& d, u32 type) { d.init(MusicPartSet_Template(), vector<Input>(), type, nullptr); }

    SoundManager m_sound;
    EventManager m_events;
    // A manager of the test's own that listens to m_events. The broadcaster is declared before it
    // and so is destroyed after it.
    MusicManager m_music{&m_events};
    FakeMusicInstance m_instance;
};

TEST_F(MusicManagerTest, AWaitingRequestPlaysWhenItsDescriptorComesBeforeTheNextUpdate)
{
    EventPlayMusic e = request(1, "intro");
    // No descriptor is registered for metronome 1 yet, so the request cannot play and is kept in
    // that metronome's slot.
    m_events.broadcastEvent(&e);
    EXPECT_TRUE(m_music.getWaitingPlay(1).m_name.isValid());
    MusicDescriptor menu;
    describe(menu, 1);
    // Registering looks at the waiting slot and plays the request at once, without an update in
    // between.
    m_music.registerMusicDescriptor(&menu);
    EXPECT_EQ(m_instance.m_node, StringID("intro"));
    EXPECT_EQ(m_instance.m_volume, -6.0f);
    EXPECT_EQ(m_instance.m_delay, 0.5f);
    EXPECT_EQ(m_instance.getDescriptor(), &menu);
    // The slot is emptied when its request is played, so a later descriptor does not start it
    // again.
    EXPECT_FALSE(m_music.getWaitingPlay(1).m_name.isValid());
    ASSERT_EQ(m_music.getUsedInstances().size(), 1u);
    EXPECT_EQ(m_music.getMusicInstance(SoundHandle(7)), &m_instance);

    // The same node again is left alone; another one goes through a transition.
    EventPlayMusic same = request(1, "intro");
    m_events.broadcastEvent(&same);
    // The double already reports "intro" as its last played node, so the manager has nothing to
    // change.
    EXPECT_TRUE(m_instance.m_transitions.empty());
    // The descriptor is a local, so it has to leave the manager before the test ends.
    // Unregistering also detaches its instances and returns them to the pool.
    m_music.unregisterMusicDescriptor(&menu);
    EXPECT_EQ(m_music.getMusicDescriptor(1), nullptr);
    EXPECT_TRUE(m_music.getUsedInstances().empty()) << "its instances went back to the pool";
    EXPECT_EQ(m_instance.getDescriptor(), nullptr);
}

TEST_F(MusicManagerTest, AWaitingRequestIsDroppedAtTheNextUpdate)
{
    EventPlayMusic e = request(2, "verse");
    m_events.broadcastEvent(&e);
    // A waiting request lasts until the next update and no longer, so music does not start late
    // when its descriptor turns up long after it was asked for.
    m_music.update(0.016f);
    MusicDescriptor gameplay;
    describe(gameplay, 2);
    m_music.registerMusicDescriptor(&gameplay);
    EXPECT_EQ(m_instance.m_node, StringID()) << "nothing played";
    EXPECT_TRUE(m_music.getUsedInstances().empty());
    m_music.unregisterMusicDescriptor(&gameplay);
}

TEST_F(MusicManagerTest, DescriptorsReplaceOneAnotherPerTypeAndBadTypesAreIgnored)
{
    MusicDescriptor first;
    MusicDescriptor second;
    MusicDescriptor stray;
    describe(first, 0);
    describe(second, 0);
    describe(stray, 3);
    m_music.registerMusicDescriptor(&first);
    // Takes over slot 0 without an unregister call for the first descriptor.
    m_music.registerMusicDescriptor(&second);
    m_music.registerMusicDescriptor(&stray);
    EXPECT_EQ(m_music.getMusicDescriptor(0), &second);
    EXPECT_EQ(m_music.getMusicDescriptor(3), nullptr);
    // Types 5 and InvalidId lie outside the slots, so they have to be refused before they are used
    // as an index.
    EventPlayMusic bad = request(5, "x");
    m_events.broadcastEvent(&bad);
    EventPlayMusic none = request(StringID::InvalidId, "x");
    m_events.broadcastEvent(&none);
    for (u32 type = 0; type < MusicManager::METRONOME_COUNT; ++type)
        EXPECT_FALSE(m_music.getWaitingPlay(type).m_name.isValid());

    // With the pool empty a request finds no instance and ends.
    m_music.m_freeMusicInstanceArray.clear();
    // A descriptor is registered for metronome 0, so the request gets as far as the pool, and only
    // the empty pool ends it.
    m_music.play(0, StringID("chorus"), 0.f, 0.f, 0.f, 0xFFFFFFFFu, false, StringID("music"), 0.f, 0.f);
    EXPECT_TRUE(m_music.getUsedInstances().empty());
    EXPECT_FALSE(m_music.playSyncWithMetronome(SoundHandle(1), 0, 0xFFFFFFFFu, 0.f));
    // Only the second descriptor still holds a slot; the first was replaced and the stray one was
    // not accepted.
    m_music.unregisterMusicDescriptor(&second);
}

TEST_F(MusicManagerTest, InstancesThatStopPlayingReturnToThePool)
{
    MusicDescriptor d;
    vector<Input> inputs;
    inputs.resize(1);
    inputs[0].m_id = StringID("intensity");
    inputs[0].m_type = InputType_U32;
    // A value other than 0, so the check after init shows that the descriptor resets its inputs
    // instead of keeping the given value.
    inputs[0].u32Value = 9;
    d.init(MusicPartSet_Template(), inputs, 0, nullptr);
    EXPECT_EQ(d.m_inputList[0].u32Value, 0u) << "inputs start at 0";
    m_music.registerMusicDescriptor(&d);
    m_music.play(0, StringID("a"), 0.f, 0.f, 0.f, 0xFFFFFFFFu, false, StringID("music"), 0.f, 0.f);
    // Sets the input by name on the registered descriptor. No instance has to be passed.
    m_music.setInput(StringID("intensity"), 3);
    EXPECT_EQ(d.m_inputList[0].u32Value, 3u);
    m_music.update(0.1f);
    EXPECT_EQ(m_instance.m_updates, 1);
    // The double ignores the fade time and stops at once, so the next update finds it not playing
    // and returns it to the pool.
    m_music.stop(0, 0, 1.0f);
    m_music.update(0.1f);
    EXPECT_TRUE(m_music.getUsedInstances().empty());
    EXPECT_EQ(m_music.m_freeMusicInstanceArray.size(), 1u);
    m_music.unregisterMusicDescriptor(&d);
}

TEST(MusicPartSet, CookerWritesTheSetTheReaderReads)
{
    std::vector<u8> bytes;
    std::string error;
    // After the name and path come the number of measures and the beats per bar: "8 3" is eight
    // measures of three beats. The word prefetch is optional and leaves the flag at 0 when absent.
    ASSERT_TRUE(QANTools::cookMusicPartSet("part intro music/intro.aulo 4 4\npart loop music/loop.aulo 8 3 prefetch\n",
                                           bytes, error))
        << error;
    MusicPartSet_Template set;
    const ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    // Checks that the reader uses up the whole buffer, so bytes left over would show that the two
    // sides disagree on the layout.
    ASSERT_TRUE(QANTest::readsWhole(archive, set, 0));
    ASSERT_EQ(set.m_musicPartList.size(), 2u);
    EXPECT_EQ(set.m_musicPartList[0].m_name, StringID("intro"));
    EXPECT_EQ(set.m_musicPartList[0].m_nbMeasures, 4u);
    EXPECT_EQ(set.m_musicPartList[0].m_prefetch, 0);
    EXPECT_EQ(set.m_musicPartList[1].m_path, Path("music/loop.aulo"));
    EXPECT_EQ(set.m_musicPartList[1].m_beatsPerBar, 3u);
    EXPECT_EQ(set.m_musicPartList[1].m_prefetch, 1);
    // One number is missing, and the cooker refuses the line instead of assuming a value.
    EXPECT_FALSE(QANTools::cookMusicPartSet("part x path 4\n", bytes, error));
}

// A descriptor whose parts are made here, each of a given length and read.
class PartsDescriptor : public MusicDescriptor
{
public:
    void addPart(const char* name, f32 seconds)
    {
        auto part = std::make_unique<MusicPart>(Path((std::string("music/") + name + ".wav").c_str()));
        MusicPart_Template tpl;
        tpl.m_name = StringID(name);
        tpl.m_path = part->getPath();
        part->setTemplate(tpl);
        part->m_samplerate = 32000;
        // The length is given as a number of samples: 0.5 s at 32000 per second is 16000.
        part->m_sampleSize = u32(seconds * 32000.0f);
        m_parts.push_back(std::move(part));
    }
    // Gives null for a name that was not added, and the instance must cope with that when its tree
    // picks such a part.
    MusicPart* getMusicPart(StringID name) const override
    {
        for (const auto& part : m_parts)
            if (part->getName() == name)
                return part.get();
        return nullptr;
    }
    // Each part counts as loaded, so an instance does not wait for sound data that is not there.
    bool isMusicPartLoaded(const MusicPart&) const override { return true; }

    // Held by pointer, so the addresses given out by getMusicPart stay the same when the vector
    // grows.
    std::vector<std::unique_ptr<MusicPart>> m_parts;
};

// An intro, then low and mid in turn while "mood" is 0; high once it is 1.
const char* const kBoxTree = R"(tree MusicTree_Template metronome=0
node BlendTreeNodeChooseBranch_Template Music
  node MusicTreeNodeSequence_Template Calm intro=1 looping=1 when=mood<1
    node MusicTreeNodePlayMusic_Template Intro music=intro
    node MusicTreeNodePlayMusic_Template Low music=low
    node MusicTreeNodePlayMusic_Template Mid music=mid
  node MusicTreeBlockSequence_Template Bright parts=high played=1000 when=mood>=1
)";

// The sound manager's kind of instance, playing a descriptor's parts as its
// tree orders them (no audio engine here: each part takes its length).
class MusicPartInstanceTest : public MusicManagerTest
{
protected:
    void SetUp() override
    {
        MusicManagerTest::SetUp();
        registerMusicTreeNodeTemplates(m_nodes);
        MusicTree_Template::setNodeFactory(&m_nodes);
        // The base fixture has put its double in the pool; it is taken out so that requests reach
        // the real part instance.
        m_music.m_freeMusicInstanceArray.clear();
        m_music.m_freeMusicInstanceArray.push_back(&m_parts);
    }
    void TearDown() override
    {
        // Unregistered before destroy, so that the manager lets go of the instances while the
        // descriptor is whole. A test may already have unregistered it, so the call has to accept
        // that too.
        m_music.unregisterMusicDescriptor(&m_box);
        m_box.destroy();
        MusicTree_Template::setNodeFactory(nullptr);
        MusicManagerTest::TearDown();
    }
    // The box's descriptor from `source`, registered for metronome 0.
    void build(const char* source)
    {
        std::string error;
        ASSERT_TRUE(QANTools::parseMusicTree(source, m_tree, error)) << error;
        // Links the tree's transitions before a descriptor uses it.
        ASSERT_TRUE(m_tree.onTemplateLoaded(Path()));
        vector<Input> inputs;
        inputs.resize(1);
        inputs[0].m_id = StringID("mood");
        inputs[0].m_type = InputType_U32;
        // The inputs go in before holdTemplates, after which the descriptor has its runtime tree;
        // the checks below rely on that order.
        m_box.init(MusicPartSet_Template(), inputs, 0, nullptr);
        m_box.holdTemplates(nullptr, &m_tree, nullptr);
        ASSERT_NE(m_box.getMusicTree(), nullptr);
        ASSERT_TRUE(m_box.getMusicTree()->validate());
        // Each part lasts half a second. The order counts, because a test below picks out "low" by
        // its index, 1.
        for (const char* part : {"intro", "low", "mid", "high"})
            m_box.addPart(part, 0.5f);
        // Comes last, because registering can start a waiting request, which would need both the
        // tree and the parts.
        m_music.registerMusicDescriptor(&m_box);
    }
    // Asks for a node by event, as a game would. By default it stops what is playing and starts at
    // once; 0 lets the current part end first.
    void ask(const char* node, s32 stopAndPlay = 1)
    {
        EventPlayMusic e;
        e.m_name = StringID("box");
        e.m_metronomeType = 0;
        e.m_nodeName = StringID(node);
        e.m_stopAndPlay = stopAndPlay;
        e.m_playOnNext = 1;
        m_events.broadcastEvent(&e);
    }
    // The part playing after each of `updates` updates of 1/8 s.
    std::vector<StringID> run(u32 updates)
    {
        std::vector<StringID> heard;
        for (u32 i = 0; i < updates; ++i)
        {
            // One eighth is exact in a float, so four updates add up to exactly 0.5 and a part's
            // end falls on an update with no rounding.
            m_music.update(0.125f);
            heard.push_back(m_parts.getCurrentPart());
        }
        return heard;
    }

    ObjectFactory m_nodes{"MusicTreeNodes"};
    MusicTree_Template m_tree;
    PartsDescriptor m_box;
    MusicPartInstance m_parts;
};

TEST_F(MusicPartInstanceTest, PartsFollowOneAnotherAsTheTreeAndItsInputChoose)
{
    build(kBoxTree);
    ask("Music");
    ASSERT_EQ(m_music.getUsedInstances().size(), 1u);
    EXPECT_EQ(m_parts.getDescriptor(), &m_box);
    EXPECT_TRUE(m_parts.getHandle().isValid());
    EXPECT_EQ(m_parts.getCurrentPart(), StringID("intro")) << "the first part starts with the request";
    // With no audio engine there is no voice, and the instance keeps time by the lengths of the
    // parts.
    EXPECT_FALSE(m_parts.isOnVoice());

    // Each half-second part lasts four updates; the next starts on the update
    // that reaches its end.
    const StringID intro("intro"), low("low"), mid("mid"), high("high");
    // The intro is already playing when the first update runs, so it is heard three times and the
    // fourth update starts low. Low and mid then take four updates each, and the loop leaves out
    // the intro, so update 12 starts low again and update 16 starts mid.
    const std::vector<StringID> calm = {intro, intro, intro, low, low, low, low, mid, mid, mid, mid, low, low, low, low, mid};
    EXPECT_EQ(run(16), calm);
    // Intro, low, mid, low and mid.
    EXPECT_EQ(m_parts.getPartsStarted(), 5u);

    // A broadcast input reaches the tree; the part playing ends first.
    EventSetUintInput mood;
    mood.m_inputName = StringID("mood");
    mood.m_inputValue = 1;
    m_events.broadcastEvent(&mood);
    EXPECT_EQ(m_box.m_inputList[0].u32Value, 1u);
    // Mid started on the last update above, so three more belong to it. The fourth reaches its
    // end, and the tree now chooses high, which starts again on the eighth: two more starts, seven
    // in all.
    const std::vector<StringID> bright = {mid, mid, mid, high, high, high, high, high};
    EXPECT_EQ(run(8), bright);
    EXPECT_EQ(m_parts.getPartsStarted(), 7u);
    EXPECT_TRUE(m_parts.isPlaying());
}

TEST_F(MusicPartInstanceTest, StopsAtAPartEndAndOnAPartTheMusicLacks)
{
    build(kBoxTree);
    ask("Music");
    // Leaves the music 0.25 s into the half-second intro, so the stop request comes in mid-part.
    run(2);
    // Stopping on the next subdivision lets the intro finish.
    m_music.stop(0, 1, 0.0f);
    EXPECT_TRUE(m_parts.isStopping());
    run(1);
    EXPECT_EQ(m_parts.getCurrentPart(), StringID("intro"));
    // The fourth update since the start reaches the intro's end, and there the pending stop takes
    // effect.
    run(1);
    EXPECT_FALSE(m_parts.isPlaying());
    // One more update is needed, because the manager takes back a stopped instance only on the
    // update after the one it stopped in.
    run(1);
    EXPECT_TRUE(m_music.getUsedInstances().empty()) << "the stopped instance went back to the pool";
    EXPECT_FALSE(m_parts.getHandle().isValid());
}

// The part after the intro (low) is missing or has no length.
class MusicPartFaultTest : public MusicPartInstanceTest, public testing::WithParamInterface<bool>
{
};

TEST_P(MusicPartFaultTest, APartThatCannotPlayStopsTheMusic)
{
    build(kBoxTree);
    // The parameter chooses the case: true removes low, so its lookup gives null; false keeps it
    // with a length of zero.
    if (GetParam())
        m_box.m_parts.erase(m_box.m_parts.begin() + 1);
    else
        m_box.m_parts[1]->m_sampleSize = 0;
    ask("Music");
    ASSERT_EQ(m_parts.getCurrentPart(), StringID("intro"));
    // Three updates reach 0.375 s, still inside the intro, so the bad part has not been asked for
    // yet.
    run(3);
    EXPECT_TRUE(m_parts.isPlaying());
    // The fourth update ends the intro and the tree asks for low. The instance stops instead of
    // skipping to mid or asking again within the same update.
    run(1);
    EXPECT_FALSE(m_parts.isPlaying()) << "low comes after the intro";
    EXPECT_EQ(m_parts.getCurrentPart(), StringID::Invalid);
    // Counts only the intro: a part that could not play is not a start.
    EXPECT_EQ(m_parts.getPartsStarted(), 1u);
    run(1);
    EXPECT_TRUE(m_music.getUsedInstances().empty());
}

// Runs the test once with low removed and once with it empty.
INSTANTIATE_TEST_SUITE_P(MissingOrEmpty, MusicPartFaultTest, testing::Bool());

TEST_F(MusicPartInstanceTest, AnotherNodeWaitsForThePartEndUnlessItStopsAndPlays)
{
    // A second root node, and a spare instance the manager lends the
    // transition (it never plays, so it comes back at the next update).
    build((std::string(kBoxTree) + "node MusicTreeBlockSequence_Template Solo parts=high played=1000\n").c_str());
    MusicPartInstance spare;
    m_music.m_freeMusicInstanceArray.clear(); // handed out from the back
    m_music.m_freeMusicInstanceArray.push_back(&spare);
    // Pushed last and so handed out first: m_parts plays "Music" and the spare is left for the
    // transition.
    m_music.m_freeMusicInstanceArray.push_back(&m_parts);
    ask("Music");
    run(1);
    ask("Solo", 0);
    // The node changes with the request while the part does not, so the last played node is
    // already Solo although the intro is still heard.
    EXPECT_EQ(m_parts.getLastPlayedNode(), StringID("Solo"));
    EXPECT_EQ(m_parts.getCurrentPart(), StringID("intro"));
    const std::vector<StringID> waited = {StringID("intro"), StringID("intro"), StringID("high")};
    // One update ran before the request, so the third one here is the fourth of the intro and
    // reaches its end, where Solo's part begins.
    EXPECT_EQ(run(3), waited);
    EXPECT_EQ(m_music.getUsedInstances().size(), 1u) << "the lent instance came back";
    // Stop-and-play changes at once, from the node's start.
    ask("Music", 1);
    EXPECT_EQ(m_parts.getCurrentPart(), StringID("intro"));
    // The spare is a local and may have been lent out again, so the instances are taken back while
    // it still exists, before TearDown.
    m_music.unregisterMusicDescriptor(&m_box);
}

} // namespace
