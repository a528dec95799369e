// 3D clips: user-property sampling and events, the cooked file and its
// damaged forms, and the named clip sets.

#include "Anim3DTestSupport.h"
#include "core/Log.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/animation3D/Animation3DResource.h"
#include "engine/animation3D/Animation3DSet.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace QAN;
using QANTest::Kind3D;

namespace
{

using Key = Animation3D::UserPropertyKey;

// Cooks the text source and reads the bytes back into the caller's clip. The returned pointer is
// that same clip, or null when reading fails, so a test can assert on it and stream its own
// message. The caller keeps ownership.
Animation3D* clipFrom(const std::string& source, Animation3D& clip)
{
    const std::vector<u8> bytes = QANTest::cook3D(Kind3D::Clip, source);
    return QANTest::read3D(bytes, clip) ? &clip : nullptr;
}

TEST(Animation3D, SamplesUserPropertiesAtFrames)
{
    const struct
    {
        const char* what;
        const char* property;
        unsigned frame;
        // Just one of the two expectations is compared in each case, chosen by the property's
        // type; the other is a filler 0. For the int ramp from 0 to 3 over ten frames, frame 5
        // gives 1.5, which is stored as 1; with -3 it gives -1.5, stored as -1 and not -2.
        s32 asInt;   // expected for int and bool properties
        f32 asFloat; // expected for float properties
    } cases[] = {
        {"float halfway", "property p float none\nkey 0 linear 0\nkey 10 linear 1", 5, 0, 0.5f},
        {"float at the last key", "property p float none\nkey 0 linear 0\nkey 10 linear 1", 10, 0, 1.0f},
        {"float past the last key", "property p float none\nkey 0 linear 0\nkey 10 linear 1", 25, 0, 1.0f},
        {"int truncates", "property p int none\nkey 0 linear 0\nkey 10 linear 3", 5, 1, 0},
        {"int negative truncates towards zero", "property p int none\nkey 0 linear 0\nkey 10 linear -3", 5, -1, 0},
        {"bool before its key", "property p bool none\nkey 0 linear 0\nkey 4 linear 1", 3, 0, 0},
        {"bool at its key", "property p bool none\nkey 0 linear 0\nkey 4 linear 1", 4, 1, 0},
        {"invalid interpolation is linear", "property p float none\nkey 0 invalid 0\nkey 10 linear 1", 5, 0, 0.5f},
        {"constant holds", "property p float none\nkey 0 constant 2\nkey 10 linear 4", 9, 0, 2.0f},
        {"single key", "property p int none\nkey 3 linear 7", 0, 7, 0},
    };
    for (const auto& c : cases)
    {
        Animation3D clip;
        // The case strings end without a newline, so the last key line is closed here.
        ASSERT_NE(clipFrom(std::string(c.property) + "\n", clip), nullptr) << c.what;
        vector<Key> out;
        // The output starts empty and is sized by the call, one entry per property of the clip.
        clip.computeUserProperties(out, c.frame);
        ASSERT_EQ(out.size(), 1u) << c.what;
        // The clip's property type decides which member of the key holds the result. Exact float
        // comparison works because 0.5, 1 and 2 have exact binary forms.
        if (clip.m_ListUserProperty[0].m_type == Animation3D::UserPropertyType_Float)
            EXPECT_EQ(out[0].m_float, c.asFloat) << c.what;
        else
            EXPECT_EQ(out[0].m_int, c.asInt) << c.what;
    }
}

TEST(Animation3D, SamplingEdgesKeepOrAdvance)
{
    Animation3D clip;
    // Two keys at the same frame: before them the value is left as it was.
    ASSERT_NE(clipFrom("property same float none\nkey 5 linear 1\nkey 5 linear 2\n"
                       "property empty int none\n"
                       "property walk int none\nkey 0 linear 0\nkey 10 linear 10\nkey 20 linear 0\n",
                       clip),
              nullptr);
    vector<Key> out;
    // Sizing the state to the clip's three properties beforehand lets the values planted below
    // survive the call, which shows what sampling leaves untouched.
    out.resize(3);
    out[0].m_float = 42.0f;
    out[1].m_int = 9;
    // Frame 3 lies before both keys of the first property, at frame 5, and the second property has
    // no keys at all, so neither entry may be written.
    clip.computeUserProperties(out, 3);
    EXPECT_EQ(out[0].m_float, 42.0f);
    EXPECT_EQ(out[1].m_int, 9) << "a property without keys keeps its state";

    // The player's cursor never moves back: sampled at an earlier frame it
    // stays on its key and extrapolates along that key's segment.
    Key state;
    // In the state, m_frame is the index of the current key and not a time. Time 15 is past key 1
    // (frame 10, value 10) and halfway to key 2 (frame 20, value 0), which gives 5.
    Animation3D::sampleUserProperty(clip.m_ListUserProperty[2], state, 15.0f);
    EXPECT_EQ(state.m_frame, 1);
    EXPECT_EQ(state.m_int, 5);
    // With the cursor still on key 1, the segment falls by 1 per frame from 10 at frame 10. Five
    // frames earlier that line reads 10 + 5 = 15, although a fresh state would give 5 here.
    Animation3D::sampleUserProperty(clip.m_ListUserProperty[2], state, 5.0f);
    EXPECT_EQ(state.m_frame, 1);
    EXPECT_EQ(state.m_int, 15);
    // A cursor beyond the keys (a state of another clip) reads no further.
    state.m_frame = 99;
    // The cursor is brought back to the last of the three keys, index 2, and that key's value 0 is
    // the result.
    Animation3D::sampleUserProperty(clip.m_ListUserProperty[2], state, 30.0f);
    EXPECT_EQ(state.m_frame, 2);
    EXPECT_EQ(state.m_int, 0);
}

TEST(Animation3D, CookedFileRoundTripsAndIgnoresItsVersion)
{
    const std::string source = QANTest::demo3DSource("character3d.a3d.txt");
    const std::vector<u8> bytes = QANTest::cook3D(Kind3D::Clip, source);
    Animation3D clip;
    ASSERT_TRUE(QANTest::read3D(bytes, clip));
    EXPECT_EQ(clip.m_Name, StringID("sway"));
    EXPECT_EQ(clip.m_Frequency, 30);
    EXPECT_EQ(clip.m_StopFrame, 30);
    EXPECT_EQ(clip.m_ListUserProperty.size(), 3u);
    EXPECT_EQ(clip.m_ListUserProperty[1].m_event, u32(Animation3D::EventType_ANIM));
    EXPECT_EQ(clip.getMaxBones(), 3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(clip.m_edgeAnimation.data()) % 16, 0u);
    // Stored name, type, event: the first property's name follows the bones.
    const size_t property = 4 * 7 + 4 + 3 * 4 + 4;
    // The offset adds up to 48: seven header words (28), the bone count (4), three bone names of 4
    // bytes (12) and the property count (4). The bytes are joined high byte first, the order the
    // cooked file uses.
    EXPECT_EQ(u32(bytes[property]) << 24 | u32(bytes[property + 1]) << 16 | u32(bytes[property + 2]) << 8 | bytes[property + 3],
              StringID("clap").getId());

    // The dump cooks back to the same bytes.
    EXPECT_EQ(QANTest::cook3D(Kind3D::Clip, QANTools::describeAnimation3D(clip)), bytes);

    // Only the first word, the version, is changed. Comparing the two dumps then covers everything
    // the dump prints without listing fields.
    std::vector<u8> six = bytes;
    QANTest::putU32(six, 0, 6);
    Animation3D older;
    ASSERT_TRUE(QANTest::read3D(six, older));
    EXPECT_EQ(QANTools::describeAnimation3D(older), QANTools::describeAnimation3D(clip));

    int index = -1;
    EXPECT_TRUE(clip.getUserPropertyIndexByName(StringID("beat"), index));
    EXPECT_EQ(index, 1);
    // A failed search still writes the index: it ends at 3, the property count, and no longer
    // holds the 1 found before. Callers must test the returned bool before using the index.
    EXPECT_FALSE(clip.getUserPropertyIndexByName(StringID("none"), index));
    EXPECT_EQ(index, 3);
}

TEST(Animation3D, MaxBonesTakesTheLargerOfNamesAndBlobJoints)
{
    std::string names;
    for (int i = 0; i < 20; ++i)
        names += "bone b" + std::to_string(i) + "\n";
    // Twenty named bones lose to 24 joints but win over 12, and either source alone is enough: no
    // joints line gives 20, no names gives 7.
    const struct
    {
        std::string source;
        int bones;
    } cases[] = {{names + "joints 24\n", 24}, {names + "joints 12\n", 20}, {names, 20}, {"joints 7\n", 7}};
    for (const auto& c : cases)
    {
        Animation3D clip;
        ASSERT_NE(clipFrom(c.source, clip), nullptr);
        EXPECT_EQ(clip.getMaxBones(), c.bones);
    }
}

TEST(Animation3D, DamagedFilesAreRefused)
{
    LogSilencer quiet;
    const std::vector<u8> good = QANTest::cook3D(Kind3D::Clip, QANTest::demo3DSource("character3d.a3d.txt"));
    // Every truncation fails, and leaves the clip empty.
    for (size_t n = 1; n < good.size(); ++n)
    {
        // A new clip for each length means anything found in its lists must come from this failed
        // read, not from an earlier one.
        Animation3D clip;
        std::vector<u8> cut(good.begin(), good.begin() + long(n));
        EXPECT_FALSE(QANTest::read3D(cut, clip)) << n;
        EXPECT_TRUE(clip.m_ListUserProperty.empty());
        EXPECT_TRUE(clip.m_edgeAnimation.empty());
    }
    // Byte offsets into the cooked file: the frequency is the fifth word, and the bone count
    // follows the seven header words.
    const size_t frequency = 16, bones = 28;
    // Counted from the end, where the demo clip's 112-byte blob comes last with its 4-byte size
    // just before it. A demo source with a blob of another length needs a new number here.
    const size_t blobSize = good.size() - 4 - 112;
    const struct
    {
        const char* what;
        size_t at;
        u32 value;
    } cases[] = {
        {"frequency 0", frequency, 0},
        {"negative frequency", frequency, 0xFFFFFFFFu},
        {"bone count past the bytes", bones, 0xFFFFFFFFu},
        {"blob size past the bytes", blobSize, 0x7FFFFFFFu},
    };
    for (const auto& c : cases)
    {
        // Each case damages its own copy, so a refusal is caused by that one value.
        std::vector<u8> bad = good;
        QANTest::putU32(bad, c.at, c.value);
        Animation3D clip;
        EXPECT_FALSE(QANTest::read3D(bad, clip)) << c.what;
    }
}

// Listener that turns each event into a short token and appends it to m_seen, so a test can
// compare the number, order and kind of events as one string. The text grows until the test clears
// it, while m_sender keeps just the latest sender.
class Clip3DEventProbe : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        // The cast relies on the probe being registered for AnimMarkerEvent alone, so whatever
        // arrives derives from it.
        const AnimMarkerEvent* marker = static_cast<AnimMarkerEvent*>(event);
        std::string kind = event->IsClassCRC(AnimFXEvent::GetClassCRCStatic())         ? "fx"
                           : event->IsClassCRC(AnimAnimationEvent::GetClassCRCStatic()) ? "anim"
                           : event->IsClassCRC(AnimGameplayEvent::GetClassCRCStatic())  ? "gameplay"
                                                                                        : "?";
        if (event->IsClassCRC(AnimFXEvent::GetClassCRCStatic()))
            kind += std::to_string(static_cast<AnimFXEvent*>(event)->m_action);
        EXPECT_EQ(marker->m_boneParent, 0xFFFFFFFFu);
        EXPECT_FALSE(marker->m_animFriendly.isValid());
        m_sender = event->getSender();
        // The digit after the colon is 1 when the event carries the name of property "p". An fx
        // event with action 1 and that name therefore reads "fx1:1 ".
        m_seen += kind + ":" + std::to_string(marker->m_Name.getId() == StringID("p").getId()) + " ";
    }
    String8 getListenerName() const override { return "probe"; }
    std::string m_seen;
    ObjectRef m_sender;
};

using Animation3DEvents = QANTest::ActorFixture;

TEST_F(Animation3DEvents, BoolPropertiesRaiseTheirEventThroughTheActor)
{
    QANTest::ActorPtr actor = QANTest::newActor("dancer3d");
    Clip3DEventProbe probe;
    // Registering for the base class is enough to receive the fx, anim and gameplay events derived
    // from it.
    actor->registerEvent(AnimMarkerEvent::GetClassCRCStatic(), &probe);

    const struct
    {
        const char* event;
        const char* seen;
    } classes[] = {{"none", "gameplay:1 "}, {"ai", "gameplay:1 "}, {"fx", "fx1:1 "}, {"anim", "anim:1 "}, {"7", ""}};
    // Both "none" and "ai" arrive as gameplay events, while the number 7 matches no event class
    // and raises nothing. The property is on from frame 0 and there is no previous state, so one
    // call suffices.
    for (const auto& c : classes)
    {
        Animation3D clip;
        ASSERT_NE(clipFrom(std::string("property p bool ") + c.event + "\nkey 0 linear 1\n", clip), nullptr);
        vector<Key> current;
        clip.computeUserProperties(current, 0);
        probe.m_seen.clear();
        clip.generateEventFromUserProperties(actor.get(), &current, nullptr);
        EXPECT_EQ(probe.m_seen, c.seen) << c.event;
    }
    // The last case raised no event, so this sender was recorded by the "anim" case.
    EXPECT_EQ(probe.m_sender, actor->getRef());

    // Staying on: once with a previous state (the rising edge), every call
    // without one. Int and float properties never raise events.
    Animation3D clip;
    // The int property holds 1 throughout, so an event raised for it would show up as an extra
    // token.
    ASSERT_NE(clipFrom("property n int none\nkey 0 linear 1\nproperty p bool fx\nkey 0 linear 0\nkey 2 linear 1\n", clip),
              nullptr);
    vector<Key> previous, current;
    clip.computeUserProperties(previous, 0);
    probe.m_seen.clear();
    for (unsigned frame = 1; frame < 6; ++frame)
    {
        clip.computeUserProperties(current, frame);
        clip.generateEventFromUserProperties(actor.get(), &current, &previous);
        // The comparison must be with the frame just before. Here p goes from 0 to 1 at frame 2
        // and raises once; if previous stayed at frame 0, frames 2 to 5 would each raise it.
        previous = current;
    }
    EXPECT_EQ(probe.m_seen, "fx1:1 ");
    probe.m_seen.clear();
    for (int i = 0; i < 3; ++i)
        clip.generateEventFromUserProperties(actor.get(), &current, nullptr);
    EXPECT_EQ(probe.m_seen, "fx1:1 fx1:1 fx1:1 ");

    // A state of another size raises nothing; a previous one of another size
    // counts as none.
    probe.m_seen.clear();
    vector<Key> wrong;
    // One entry against the clip's two properties makes the sizes differ.
    wrong.resize(1);
    clip.generateEventFromUserProperties(actor.get(), &wrong, nullptr);
    // A null current state raises nothing either, even when a previous state is given.
    clip.generateEventFromUserProperties(actor.get(), nullptr, &current);
    EXPECT_EQ(probe.m_seen, "");
    clip.generateEventFromUserProperties(actor.get(), &current, &wrong);
    EXPECT_EQ(probe.m_seen, "fx1:1 ");
    // The actor was given a plain pointer to the probe and, being declared first, is released
    // after it, so the probe must be removed before it goes out of scope.
    actor->unregisterListener(&probe);
}

TEST(Animation3DSet, BindsTemplateAndOwnClipsAndLooksThemUp)
{
    Animation3DSet_Template tpl;
    // The name "walk" is there twice on purpose: both entries are kept, and the lookup by name
    // must return the first, index 0.
    for (const char* name : {"walk", "jump", "walk"})
    {
        Animation3DInfo_Template info;
        info.m_friendlyName = StringID(name);
        tpl.m_Animation3DList.push_back(info);
    }
    Animation3DSet set;
    Animation3DInfo_Template own;
    own.m_friendlyName = StringID("wave");
    set.m_Animation3DInfoTemplateList.push_back(own);
    set.setTemplate(&tpl);
    // Called after setTemplate, this appends the set's own clips behind the three from the
    // template, which puts "wave" at index 3.
    set.processLocalAnim();
    ASSERT_EQ(set.m_Animation3DInfoList.size(), 4u);
    EXPECT_EQ(set.getAnimation3DInfoIndexByName(StringID("walk")), 0);
    EXPECT_EQ(set.getAnimation3DInfoIndexByName(StringID("wave")), 3);
    EXPECT_EQ(set.getAnimation3DInfoIndexByName(StringID("run")), -1);
    EXPECT_EQ(set.getAnimation3DInfo(-1), nullptr);
    EXPECT_EQ(set.getAnimation3DInfo(4), nullptr);
    // The info points into the template's own list rather than at a copy, so that list must stay
    // alive and must not reallocate while the set is bound.
    EXPECT_EQ(set.getAnimation3DInfo(1)->m_template, &tpl.m_Animation3DList[1]);
    // Rebinding starts over.
    set.setTemplate(&tpl);
    // Just the template's three clips are left: the set's own clip returns only when
    // processLocalAnim is called again.
    EXPECT_EQ(set.m_Animation3DInfoList.size(), 3u);
    // Without a resource manager nothing resolves, and a retry is possible.
    EXPECT_FALSE(set.resolve());
    EXPECT_FALSE(set.isResolved());
    EXPECT_EQ(tpl.m_Animation3DList[0].getFrequency(), 0.0f);

    Animation3DList list;
    list.reserve(2);
    Animation3DResource first(Path("world/demo/a.a3d")), second(Path("world/demo/b.a3d"));
    const ResourceID a(&first), none(&second);
    list.push_back(a);
    EXPECT_TRUE(list.isInList(a));
    EXPECT_FALSE(list.isInList(none));
}

} // namespace
