// Sound descriptors: their cooked form, the file each play mode picks (with
// the seeded 15-bit generator), series, output channels and handles.

#include "engine/sound/SoundDescriptor.h"

#include "DataCook.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/CookedHex.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/SoundDictionary.h"
#include "engine/sound/SoundHandle.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundModifier.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{

using namespace QAN;

// A modifier kind that counts its on-loaded calls.
class CountingModifier : public SoundModifier
{
    // Gives the class the run-time type that the modifier factory needs to register it and to
    // create it again when a template is read.
    QAN_DECLARE_OBJECT_CHILD_RTTI(CountingModifier, SoundModifier)

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    // Only m_value is cooked. m_loaded is left out, so a modifier that was read back starts at 0
    // and its count shows the loads of that object alone.
    void SerializeImpl(CSerializerObject* serializer, u32) override { QAN_SERIALIZE_MEMBER(m_value); }
    // Uses the same memory category as the modifiers that the tests create by hand.
    IRTTIObject* CreateNewObject() const override { return new (MemoryId::mId_Serialization) CountingModifier(); }
    void onLoaded() override { ++m_loaded; }

    u32 m_value = 0;
    int m_loaded = 0;
};

// Appends numbered names and does not clear the list first: a count of 2 with prefix "b" adds
// b0.wav and b1.wav.
void addFiles(vector<Path>& list, u32 count, const char* prefix)
{
    for (u32 i = 0; i < count; ++i)
        list.push_back(Path((std::string(prefix) + std::to_string(i) + ".wav").c_str()));
}

// A sound manager up with one limiter category, so templates prepare.
class SoundDescriptorTest : public testing::Test
{
protected:
    // The modifier class and the limiter category are both in place before init. "voices" is the
    // only category, so the tests expect index 0 for it.
    void SetUp() override
    {
        m_sound.getSoundModifierFactory().RegisterObject<CountingModifier>();
        LimiterDef def;
        def.m_name = StringID("voices");
        def.m_maxInstances = 2;
        m_config.m_limiterDefs.push_back(def);
        m_sound.init(1, &m_config);
        // The generator's state is static and shared by all descriptors. A fixed seed gives each
        // test the same draws on every run, whatever ran before it.
        SoundDescriptor::setRandomSeed(1234);
    }
    void TearDown() override { m_sound.destroy(); }

    // A prepared template of `files` files in `mode`.
    void prepare(PlayMode mode, u32 files)
    {
        // The mode is set before the load because onTemplateLoaded chooses by it which path list
        // becomes m_files. The descriptor is initialised last, when that list is ready.
        m_tpl.m_params.m_playMode = mode;
        addFiles(m_tpl.m_filesOld, files, "f");
        m_tpl.onTemplateLoaded();
        // A failed ASSERT leaves only this helper. The test would then go on with a descriptor
        // that was never initialised.
        ASSERT_TRUE(m_tpl.isValid());
        m_desc.init(&m_tpl, nullptr, 1);
    }
    void prepareSerie(u32 intro, u32 body, u32 outro, bool loop, SerialPlayingMode order = PlayOrdered)
    {
        m_tpl.m_params.m_playMode = PlayMode_Serie;
        m_tpl.m_params.m_loop = loop;
        m_tpl.m_serialPlayingMode = order;
        // The load joins the three lists in this order, and the indices follow it. With 1 intro, 2
        // body and 1 outro files, 0 is the intro, 1 and 2 are the body and 3 is the outro.
        addFiles(m_tpl.m_filesIntro, intro, "i");
        addFiles(m_tpl.m_filesBody, body, "b");
        addFiles(m_tpl.m_filesOutro, outro, "o");
        m_tpl.onTemplateLoaded();
        ASSERT_TRUE(m_tpl.isValid());
        m_desc.init(&m_tpl, nullptr, 1);
    }
    // Each call moves the descriptor on, so two draws in a row continue one another. A -1 in the
    // result means that there was no file to play.
    std::vector<int> draw(u32 count)
    {
        std::vector<int> out;
        for (u32 i = 0; i < count; ++i)
            out.push_back(m_desc.getSoundIndex());
        return out;
    }

    SoundConfig_Template m_config;
    SoundManager m_sound;
    SoundDescriptor_Template m_tpl;
    // Declared after the template whose address it is given, so it is destroyed before it.
    SoundDescriptor m_desc;
};

// ---------------------------------------------------------------- cooked form

TEST_F(SoundDescriptorTest, CookedLayoutPutsTheDelaysBeforeThePitches)
{
    SoundDescriptor_Template t;
    // The ids are made from small numbers instead of names, so each can be found in the bytes:
    // 0x11 is written as 00 00 00 11.
    t.m_name = StringID(0x11u);
    t.m_volume = Volume(-3.0f);
    t.m_category = StringID(0x22u);
    t.m_limitCategory = StringID(0x33u);
    t.m_limitMode = LimiterMode_StopOldest;
    t.m_maxInstances = 2;
    t.m_isStream = 1;
    t.m_serialPlayingMode = PlayOrdered_RandomStart;
    t.m_serialStoppingMode = StopImmediate;
    SoundParams& p = t.m_params;
    p.m_numChannels = 2;
    p.m_loop = 1;
    p.m_playMode = PlayMode_Serie;
    p.m_playModeInput = StringID(0x44u);
    p.m_randomVolMin = Volume(-1.0f);
    p.m_randomVolMax = Volume(1.0f);
    // The two delays and the two pitches are all floats, so a swapped pair would still read
    // without an error. Only the bytes tell them apart: 0.5 is 3F 00 00 00 and 0.75 is 3F 40 00
    // 00.
    p.m_delay = 0.5f;
    p.m_randomDelay = 0.25f;
    p.m_randomPitchMin = 0.75f;
    p.m_randomPitchMax = 1.5f;
    p.m_fadeInTime = 2.0f;
    p.m_fadeOutTime = 4.0f;
    p.m_filterFrequency = 1000.0f;
    p.m_filterType = FilterType_LowPass;
    p.m_metronomeType = 1;
    p.m_playOnNext = 4;
    p.m_playOnNextTransition = 1;
    p.m_transitionSampleOffset = 48;
    t.m_pauseInsensitiveFlags = 3;
    t.m_outDevices = 0x21;
    t.m_soundPlayAfterdestroy = 1;
    // Numbers are written high byte first, four bytes each, even for flags such as the stream one.
    // For example the volume -3.0 gives C0 40 00 00, and the sample offset 48 gives 00 00 00 30.
    EXPECT_EQ(QANTest::cookedHex([&](CSerializerObject* writer) { t.SerializeImpl(writer, 0); }),
              "00 00 00 11 C0 40 00 00 00 00 00 22 00 00 00 33 00 00 00 01 00 00 00 02 00 00 00 01 00 00 00 00 "
              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "   // four empty path lists
              "00 00 00 02 00 00 00 01 "                          // series order and stop
              "00 00 00 02 00 00 00 01 00 00 00 06 00 00 00 44 BF 80 00 00 3F 80 00 00 "
              "3F 00 00 00 3E 80 00 00 3F 40 00 00 3F C0 00 00 "  // delays, then pitches
              "40 00 00 00 40 80 00 00 44 7A 00 00 00 00 00 00 00 00 00 01 00 00 00 04 00 00 00 01 00 00 00 30 "
              "00 00 00 00 "                                      // no modifier
              "00 00 00 03 00 00 00 21 00 00 00 01");
}

// Covers the two stages of a template's life: reading restores the cooked fields, and
// onTemplateLoaded then builds what is not cooked, namely the file list, the category index and
// the modifiers' loaded state.
TEST_F(SoundDescriptorTest, ReadBackKeepsFilesAndModifiersAndPreparesTheSeries)
{
    SoundDescriptor_Template t;
    t.m_name = StringID("jump");
    t.m_limitCategory = StringID("voices");
    t.m_params.m_playMode = PlayMode_Serie;
    addFiles(t.m_filesIntro, 1, "i");
    addFiles(t.m_filesBody, 2, "b");
    addFiles(t.m_filesOutro, 1, "o");
    // In series mode this list must be ignored. It has three files, so taking it by mistake would
    // show in the count as well as in the names.
    addFiles(t.m_filesOld, 3, "old");
    auto* modifier = new (MemoryId::mId_Serialization) CountingModifier();
    modifier->m_value = 7;
    t.m_params.m_modifiers.push_back(modifier);
    ArchiveMemory out(false);
    {
        CSerializerObjectBinary writer;
        writer.Init(&out, 0);
        t.Serialize(&writer, 0);
        ASSERT_FALSE(writer.hasError());
    }
    SoundDescriptor_Template back;
    ASSERT_TRUE(QANTest::readsWhole(out, back, CSerializerObject::Flags_Template));
    EXPECT_EQ(back.m_name, StringID("jump"));
    ASSERT_EQ(back.m_params.m_modifiers.size(), 1u);
    // The cast holds because the modifier factory creates the class that was written, which SetUp
    // registered.
    const auto* read = static_cast<const CountingModifier*>(back.m_params.m_modifiers[0]);
    EXPECT_EQ(read->m_value, 7u);
    EXPECT_EQ(back.m_files.size(), 0u) << "built at load, not cooked";

    back.onTemplateLoaded();
    EXPECT_TRUE(back.isValid());
    EXPECT_EQ(back.m_categoryIndex, 0);
    // The load passes on to each modifier once. The count starts at 0 in the object that was read,
    // so 1 is this single load.
    EXPECT_EQ(read->m_loaded, 1);
    // One intro, two body and one outro file make four, in that order, so the outro is at index 3.
    ASSERT_EQ(back.m_files.size(), 4u);
    EXPECT_EQ(back.m_files[0], Path("i0.wav"));
    EXPECT_EQ(back.m_files[1], Path("b0.wav"));
    EXPECT_EQ(back.m_files[3], Path("o0.wav"));

    // Another mode takes the plain list; a dead manager leaves it invalid.
    back.m_params.m_playMode = PlayMode_Random;
    back.onTemplateLoaded();
    ASSERT_EQ(back.m_files.size(), 3u);
    EXPECT_EQ(back.m_files[2], Path("old2.wav"));
    // TearDown calls destroy once more after this, so a second call on a manager that is already
    // down has to be harmless.
    m_sound.destroy();
    SoundDescriptor_Template orphan;
    orphan.onTemplateLoaded();
    EXPECT_FALSE(orphan.isValid());
}

// Separates what a load can do alone from what needs the manager. The file list and the modifiers
// are handled either way; the category index and the valid state have to wait.
TEST_F(SoundDescriptorTest, ATemplateReadBeforeTheManagerIsUpKeepsItsFilesButIsNotValid)
{
    // A screen's scene read while the game starts without its boot logos:
    // its owner builds its resources from the file list at once, so the list
    // must be there even though the manager is not.
    m_sound.destroy();
    SoundDescriptor_Template early;
    early.m_limitCategory = StringID("voices");
    early.m_params.m_playMode = PlayMode_Serie;
    addFiles(early.m_filesIntro, 1, "i");
    addFiles(early.m_filesBody, 2, "b");
    auto* modifier = new (MemoryId::mId_Serialization) CountingModifier();
    early.m_params.m_modifiers.push_back(modifier);
    early.onTemplateLoaded();
    EXPECT_FALSE(early.isValid());
    EXPECT_EQ(early.m_categoryIndex, -1) << "no limit manager to ask yet";
    EXPECT_EQ(modifier->m_loaded, 1);
    ASSERT_EQ(early.m_files.size(), 3u);
    EXPECT_EQ(early.m_files[0], Path("i0.wav"));
    EXPECT_EQ(early.m_files[2], Path("b1.wav"));

    // Read again with the manager up, it is whole.
    m_sound.init(1, &m_config);
    early.onTemplateLoaded();
    EXPECT_TRUE(early.isValid());
    EXPECT_EQ(early.m_categoryIndex, 0);
    // The second load rebuilds the list. If it appended, there would be six files.
    EXPECT_EQ(early.m_files.size(), 3u);
}

TEST_F(SoundDescriptorTest, CookerSourceReadsBackAndEveryCutFailsCleanly)
{
    std::vector<u8> bytes;
    std::string error;
    // Each line of the text is one setting, and a path line adds one file to its list. Mode 6 is
    // the series mode, so the intro, two body files and the outro give four files after loading.
    ASSERT_TRUE(QANTools::cookSoundDescriptor("name footstep\nlimit voices\nmaxInstances 2\nmode 6\nloop 1\n"
                                              "intro s/in.wav\nbody s/a.wav\nbody s/b.wav\noutro s/out.wav\n"
                                              "delay 0.1 0.05\npitch 0.9 1.1\nmodifier Doppler factor=2\n",
                                              bytes, error))
        << error;
    SoundDescriptor_Template t;
    const ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    ASSERT_TRUE(QANTest::readsWhole(archive, t, CSerializerObject::Flags_Template));
    EXPECT_EQ(t.m_name, StringID("footstep"));
    EXPECT_EQ(t.m_maxInstances, 2u);
    EXPECT_EQ(t.m_filesBody.size(), 2u);
    // The first number of the delay line is the fixed delay. For the pitch line the second number
    // is the upper bound.
    EXPECT_EQ(t.m_params.m_delay, 0.1f);
    EXPECT_EQ(t.m_params.m_randomPitchMax, 1.1f);
    ASSERT_EQ(t.m_params.m_modifiers.size(), 1u);
    t.onTemplateLoaded();
    EXPECT_EQ(t.m_files.size(), 4u);
    EXPECT_EQ(t.m_categoryIndex, 0);
    EXPECT_FALSE(QANTools::cookSoundDescriptor("mode 9\n", bytes, error));

    // Each cut of the cooked bytes is refused without reading past it.
    LogSilencer quiet;
    // Starts at 4, so a buffer shorter than one four-byte value is not tried here. The last cut is
    // one byte short of the whole.
    for (u32 cut = 4; cut < archive.getSize(); ++cut)
    {
        const ArchiveMemory shorter(archive.getData(), cut);
        // A new template for each cut keeps the fields of one partial read from reaching the next.
        SoundDescriptor_Template partial;
        EXPECT_FALSE(QANTest::readsWhole(shorter, partial, CSerializerObject::Flags_Template)) << "cut at " << cut;
    }
}

// ---------------------------------------------------------------- play modes

TEST_F(SoundDescriptorTest, SequenceCyclesFromTheFirstFile)
{
    prepare(PlayMode_Sequence, 3);
    // Five draws over three files show the wrap: after index 2 comes 0 again, not the end.
    EXPECT_EQ(draw(5), (std::vector<int>{0, 1, 2, 0, 1}));
}

// Checks properties instead of exact draws: the first mode never repeats a file at once, and the
// second plays all files once in each pass.
TEST_F(SoundDescriptorTest, RandomModesStayInRangeAndKeepTheirPromises)
{
    prepare(PlayMode_RandomRememberLast, 3);
    const std::vector<int> remember = draw(300);
    for (size_t i = 0; i < remember.size(); ++i)
    {
        ASSERT_GE(remember[i], 0);
        ASSERT_LT(remember[i], 3);
        // The first draw has no predecessor to compare with.
        if (i)
        {
            ASSERT_NE(remember[i], remember[i - 1]) << "at draw " << i;
        }
    }
    // Switching between two files would also pass the check above, so all three have to turn up.
    EXPECT_EQ(std::set<int>(remember.begin(), remember.end()).size(), 3u);

    SoundDescriptor sequence;
    // A second template is used because m_tpl already has its files and mode, and addFiles would
    // only append to them.
    SoundDescriptor_Template shuffled;
    shuffled.m_params.m_playMode = PlayMode_RandomSequence;
    addFiles(shuffled.m_filesOld, 5, "s");
    shuffled.onTemplateLoaded();
    sequence.init(&shuffled, nullptr, 1);
    bool differentOrders = false;
    std::vector<int> first;
    for (int round = 0; round < 20; ++round)
    {
        std::vector<int> pass;
        for (int i = 0; i < 5; ++i)
            pass.push_back(sequence.getSoundIndex());
        // Five draws that make a set of five different indices can contain no file twice, so each
        // pass is a full permutation.
        EXPECT_EQ(std::set<int>(pass.begin(), pass.end()), (std::set<int>{0, 1, 2, 3, 4})) << "round " << round;
        if (round == 0)
            first = pass;
        else if (pass != first)
            differentOrders = true;
    }
    EXPECT_TRUE(differentOrders) << "every pass is a new shuffle";
}

TEST_F(SoundDescriptorTest, OneFileOrNoneAndTheInputMode)
{
    // With a single file each of these modes has to answer 0 twice. That includes the one that
    // avoids its last file, which has no other choice here, and the input mode, which has no
    // inputs to look at.
    for (PlayMode mode : {PlayMode_PlayFirst, PlayMode_Random, PlayMode_RandomRememberLast, PlayMode_RandomSequence,
                          PlayMode_Sequence, PlayMode_Input})
    {
        SoundDescriptor_Template t;
        t.m_params.m_playMode = mode;
        addFiles(t.m_filesOld, 1, "f");
        t.onTemplateLoaded();
        SoundDescriptor d;
        d.init(&t, nullptr, 1);
        EXPECT_EQ(d.getSoundIndex(), 0) << "mode " << mode;
        EXPECT_EQ(d.getSoundIndex(), 0) << "mode " << mode;
    }
    SoundDescriptor_Template empty;
    empty.onTemplateLoaded();
    SoundDescriptor none;
    none.init(&empty, nullptr, 1);
    // A template without files gives -1, the same answer as a finished series.
    EXPECT_EQ(none.getSoundIndex(), -1);

    // The owner's input chooses, modulo the file count; a float input plays
    // the first file; no such input, no file.
    vector<Input> inputs;
    inputs.resize(2);
    inputs[0].m_id = StringID("speed");
    inputs[1].m_id = StringID("surface");
    inputs[1].m_type = InputType_U32;
    // The value is larger than the number of files on purpose: 7 modulo 3 is 1, so the second file
    // is chosen.
    inputs[1].u32Value = 7;
    SoundDescriptor_Template chosen;
    chosen.m_params.m_playMode = PlayMode_Input;
    chosen.m_params.m_playModeInput = StringID("surface");
    addFiles(chosen.m_filesOld, 3, "c");
    chosen.onTemplateLoaded();
    SoundDescriptor byInput;
    byInput.init(&chosen, nullptr, 1, &inputs);
    // init looks the name up once and keeps its position in the input list; "surface" is the
    // second entry.
    EXPECT_EQ(byInput.m_playModeInputIndex, 1u);
    EXPECT_EQ(byInput.getSoundIndex(), 1);
    chosen.m_params.m_playModeInput = StringID("speed");
    // The template's input name is changed, so init has to run again before the descriptor follows
    // it.
    byInput.init(&chosen, nullptr, 1, &inputs);
    EXPECT_EQ(byInput.getSoundIndex(), 0);
    chosen.m_params.m_playModeInput = StringID("missing");
    byInput.init(&chosen, nullptr, 1, &inputs);
    EXPECT_EQ(byInput.getSoundIndex(), -1);
}

// ---------------------------------------------------------------- series

TEST_F(SoundDescriptorTest, SeriesPlayIntroBodyOutroThenEnd)
{
    prepareSerie(1, 2, 1, false);
    // The indices are one intro, two body and one outro file, and the fifth draw is past the end
    // and gives -1.
    EXPECT_EQ(draw(5), (std::vector<int>{0, 1, 2, 3, -1}));

    // Looping repeats the body; a stop plays the outro and ends.
    SoundDescriptor_Template looping;
    looping.m_params.m_playMode = PlayMode_Serie;
    looping.m_params.m_loop = 1;
    addFiles(looping.m_filesIntro, 1, "i");
    addFiles(looping.m_filesBody, 2, "b");
    addFiles(looping.m_filesOutro, 2, "o");
    looping.onTemplateLoaded();
    SoundDescriptor d;
    d.init(&looping, nullptr, 1);
    std::vector<int> played;
    for (int i = 0; i < 6; ++i)
        played.push_back(d.getSoundIndex());
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2, 1, 2, 1}));
    // The stop comes in the middle of a body pass, after index 1. The outro starts at once at 3
    // without playing the rest of the body, and -1 follows its last file.
    d.activateOutroPart();
    EXPECT_EQ(d.getStopSoundIndex(), 3);
    EXPECT_EQ(d.getStopSoundIndex(), 4);
    EXPECT_EQ(d.getStopSoundIndex(), -1);
}

TEST_F(SoundDescriptorTest, AOneFileSeriesThatDoesNotLoopEnds)
{
    prepareSerie(0, 1, 0, false);
    // Once ended, the series stays ended: further draws keep giving -1 until reinit.
    EXPECT_EQ(draw(3), (std::vector<int>{0, -1, -1}));
    m_desc.reinit();
    EXPECT_EQ(m_desc.getSoundIndex(), 0) << "a restart plays it again";

    SoundDescriptor_Template looping;
    looping.m_params.m_playMode = PlayMode_Serie;
    looping.m_params.m_loop = 1;
    addFiles(looping.m_filesBody, 1, "b");
    looping.onTemplateLoaded();
    SoundDescriptor d;
    d.init(&looping, nullptr, 1);
    EXPECT_EQ(d.getSoundIndex(), 0);
    EXPECT_EQ(d.getSoundIndex(), 0) << "a looping one repeats until stopped";
}

// Checks that a shuffle moves only the body's positions, that two passes never meet on the same
// file, and where a random start may fall.
TEST_F(SoundDescriptorTest, RandomSeriesShuffleOnlyTheBody)
{
    // One body file: the shuffle keeps it and never touches the outro.
    prepareSerie(1, 1, 2, true, PlayRandom);
    EXPECT_EQ(draw(4), (std::vector<int>{0, 1, 1, 1}));
    // m_indices gives the file for each position in the list. The outro's two positions still
    // point to their own files, so the shuffle stopped at the end of the body.
    EXPECT_EQ(m_desc.m_indices[2], 2u);
    EXPECT_EQ(m_desc.m_indices[3], 3u);

    // Several body files: each pass plays every one, and never starts with
    // the one that ended the pass before.
    SoundDescriptor_Template t;
    t.m_params.m_playMode = PlayMode_Serie;
    t.m_params.m_loop = 1;
    t.m_serialPlayingMode = PlayRandom;
    addFiles(t.m_filesIntro, 1, "i");
    addFiles(t.m_filesBody, 3, "b");
    addFiles(t.m_filesOutro, 1, "o");
    t.onTemplateLoaded();
    SoundDescriptor d;
    d.init(&t, nullptr, 1);
    d.reinit();
    // The intro is drawn before the loop. As the looping series does not return to it, the passes
    // below see only the body files 1 to 3.
    EXPECT_EQ(d.getSoundIndex(), 0);
    int last = -1;
    for (int pass = 0; pass < 30; ++pass)
    {
        std::set<int> files;
        for (int i = 0; i < 3; ++i)
        {
            const int index = d.getSoundIndex();
            // Only the first draw of a pass is compared with the draw before it. Inside a pass the
            // set check already rules out a repeat, and the very first pass has no predecessor.
            if (i == 0 && pass > 0)
            {
                ASSERT_NE(index, last) << "pass " << pass;
            }
            files.insert(index);
            last = index;
        }
        ASSERT_EQ(files, (std::set<int>{1, 2, 3})) << "pass " << pass;
    }
    // After thirty shuffles the outro, at position 4, is still file 4.
    EXPECT_EQ(d.m_indices[4], 4u);

    // A random start may land inside the intro: it is drawn over the first
    // b positions of the whole list.
    SoundDescriptor_Template start;
    start.m_params.m_playMode = PlayMode_Serie;
    start.m_serialPlayingMode = PlayOrdered_RandomStart;
    addFiles(start.m_filesIntro, 2, "i");
    addFiles(start.m_filesBody, 2, "b");
    start.onTemplateLoaded();
    SoundDescriptor s;
    s.init(&start, nullptr, 1);
    std::set<int> starts;
    // There are two body files, so the start is drawn from positions 0 and 1 of the four, and both
    // belong to the intro. A hundred restarts with a fixed seed are enough to see both.
    for (int i = 0; i < 100; ++i)
    {
        s.reinit();
        starts.insert(s.getSoundIndex());
    }
    EXPECT_EQ(starts, (std::set<int>{0, 1}));
}

// ---------------------------------------------------------------- helpers

TEST(SoundDictionary, MapsOnlyVariableChannelsToFixedOnesAndDevicesToBits)
{
    SoundDictionary dictionary;
    // This call has no effect: the TV channel is fixed and the table still expects it to answer
    // with itself.
    dictionary.set(SoundChannel_TV, SoundChannel_Controller1);
    dictionary.set(SoundChannel_OwnerController, SoundChannel_Default);
    // The owner's channel is set twice, and the answer is this second target.
    dictionary.set(SoundChannel_OwnerController, SoundChannel_Controller3);
    dictionary.set(SoundChannel_CurrentWinnerController, SoundChannel_None);
    // Each row gives the channel asked for, the channel it maps to and the device bit of the
    // mapped one. TV is 0x01, the remote display 0x02, and the controllers follow from 0x04, so
    // the owner mapped to controller 3 gives 0x10. Default and None have no bit.
    const struct
    {
        SoundChannel in;
        SoundChannel mapped;
        u32 device;
    } table[] = {
        {SoundChannel_Default, SoundChannel_Default, 0},
        {SoundChannel_OwnerController, SoundChannel_Controller3, 0x10},
        {SoundChannel_CurrentWinnerController, SoundChannel_None, 0},
        {SoundChannel_TV, SoundChannel_TV, 0x01},
        {SoundChannel_RemoteDisplay, SoundChannel_RemoteDisplay, 0x02},
        {SoundChannel_Controller1, SoundChannel_Controller1, 0x04},
        {SoundChannel_Controller2, SoundChannel_Controller2, 0x08},
        {SoundChannel_Controller4, SoundChannel_Controller4, 0x20},
    };
    for (const auto& row : table)
    {
        EXPECT_EQ(dictionary.get(row.in), row.mapped) << "channel " << row.in;
        EXPECT_EQ(getAuloDevice(dictionary.get(row.in)), row.device) << "channel " << row.in;
    }
}

TEST(SoundHandle, CountsFromOneAndWrapsAfterTheLastHandle)
{
    EXPECT_TRUE(SoundHandle().isInvalid());
    // Moves the static counter close to its end, so the wrap can be reached in a few calls. The
    // counter is shared and is not put back afterwards.
    SoundHandle::setNextHandleForTests(SoundHandle::LastHandle - 1);
    EXPECT_EQ(SoundHandle::getNextAvailableHandle().m_handle, 0xFFFFFFEFu);
    EXPECT_EQ(SoundHandle::getNextAvailableHandle().m_handle, 0xFFFFFFF0u);
    // After 0xFFFFFFF0 the count starts again at 1 and leaves out 0.
    EXPECT_EQ(SoundHandle::getNextAvailableHandle().m_handle, 1u);
    EXPECT_EQ(SoundHandle::getNextAvailableHandle().m_handle, 2u);
}

TEST(SoundRandom, GivesFifteenBitsAndRepeatsForOneSeed)
{
    // The generator is static, so this works without a manager or a descriptor.
    SoundDescriptor::setRandomSeed(99);
    std::vector<u32> first;
    u32 highest = 0;
    for (int i = 0; i < 2000; ++i)
    {
        first.push_back(SoundDescriptor::random15());
        highest = std::max(highest, first.back());
    }
    EXPECT_LE(highest, 32767u);
    // An upper limit alone would also hold for a generator with fewer bits. A value above 30000 in
    // 2000 draws shows that the range up to 32767 is really used.
    EXPECT_GT(highest, 30000u);
    // The same seed must give the same 2000 values in the same order, so nothing but the seed
    // decides the sequence.
    SoundDescriptor::setRandomSeed(99);
    for (u32 value : first)
        ASSERT_EQ(SoundDescriptor::random15(), value);
}

} // namespace
