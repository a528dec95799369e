/*
 * Drives the sound manager from configuration text to bus values. The text is cooked, read back
 * and given to init(), which builds the buses; commands, events, mixes and pauses then act on them
 * by name, and the tests read back levels, stacks and masks. Fades advance in update(), so a value
 * changed over time is read after enough frames, while a mix with fades of 0 shows at once.
 * init(0) brings the manager up without buses but with the factories the readers use to create
 * modifiers. The sound, microphone and input adapters are never passed in: constructing one is
 * enough for the manager to use it.
 */
#include "engine/sound/SoundManager.h"

#include "AuloEngine/Routing/Volume.h"
#include "DataCook.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/AdaptersInterfaces/MicAdapter.h"
#include "engine/AdaptersInterfaces/SoundAdapter.h"
#include "engine/CookedHex.h"
#include "engine/events/EngineEvents.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/sound/PCMSourceManager.h"
#include "engine/sound/SoftwareBus.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/SoundModifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>

namespace
{

using namespace QAN;

StringID id(const char* name)
{
    return StringID(name);
}

// The vector holds plain pointers to commands that mostly live on the test's stack. They have to
// outlive it, and changing a command changes what a list already built will do.
vector<SoundCommand*> commands(std::initializer_list<SoundCommand*> list)
{
    vector<SoundCommand*> v;
    for (SoundCommand* c : list)
        v.push_back(c);
    return v;
}

// A configuration cooked from source by the data cooker and read back by
// the template database's reader, as the program loads it.
struct CookedConfig
{
    // Stays null when the read is refused. A configuration that was read but then rejected by
    // onTemplateLoaded() is kept here with loaded false, so the destructor still frees it.
    SoundConfig_Template* config = nullptr;
    bool loaded = false;
    // The flag picks both the cooked form and the reader, which must match. The template is used
    // after the local byte buffer is gone, so nothing in it may point back into those bytes.
    explicit CookedConfig(const std::string& source, bool inPlace = false)
    {
        std::vector<u8> bytes;
        std::string error;
        const auto form = inPlace ? QANTools::TemplateForm::LoadInPlace : QANTools::TemplateForm::Binary;
        EXPECT_TRUE(QANTools::cookTemplate(source, form, bytes, error)) << error;
        const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<SoundConfig_Template>();
        TemplateObj* t = inPlace ? TemplateDatabase::readTemplateLoadInPlace(bytes.data(), u32(bytes.size()), info)
                                 : TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), info);
        config = static_cast<SoundConfig_Template*>(t);
        loaded = config && config->onTemplateLoaded(0);
    }
    ~CookedConfig()
    {
        if (config)
            TemplateDatabase::destroyTemplate(config);
    }
};

// Reports itself ready and gives each sound a length of 0. The base class records the reverb calls
// it receives, which the reverb test reads through getReverbCalls().
struct QuietSoundAdapter : SoundAdapter
{
    bool isSoundReady() const override { return true; }
    void destroy() override {}
    f32 getSoundDuration(const Sound*) override { return 0.0f; }
};

// The manager asks for the plug state in update(), so a change to the flag takes effect on the
// next frame.
struct HeadphoneInput : InputAdapter
{
    bool plugged = false;
    bool isHeadphonePlugged() override { return plugged; }
};

class SoundManagerTest : public testing::Test
{
protected:
    // Gives the bus's own level, without those of the buses above it. An unknown name gives 1000
    // dB, far from the levels expected here.
    f32 busDb(const char* name) const
    {
        const SoftwareBus* bus = m_sound.getBus(id(name));
        return bus ? bus->getOwnDecibelVolume() : 1000.0f;
    }

    SoundManager m_sound;
};

// ---------------------------------------------------------------- configuration

TEST_F(SoundManagerTest, CookedConfigurationBuildsRoutingAndDeviceMasks)
{
    // The same text goes through both cooked forms, and one manager serves both passes, so the
    // second also shows that init() works again after destroy().
    for (bool inPlace : {false, true})
    {
        SCOPED_TRACE(inPlace ? "load in place" : "member by member");
        // Publishes the modifier kinds the configuration is read with, as
        // the manager is up before any data is read.
        m_sound.init(0);
        // The text sets several traps: leaf names mid before mid is defined, mid has leaf as a
        // second output, which would close a loop if it counted as a parent, and orphan feeds a
        // bus that does not exist.
        CookedConfig cooked("class SoundConfig_Template\n"
                            "bus leaf out=mid devices=7 volume=-4 filter=LowPass frequency=500\n"
                            "modifier ZRollOff min=1 max=5\n"
                            "modifier ControlLowPassFilter frequency=800\n"
                            "bus mid out=root devices=1 out=leaf\n"
                            "bus root devices=3\n"
                            "bus orphan out=nowhere devices=5\n"
                            "pauseFade 0.5 0.25\n"
                            "track menu root\n"
                            "pcm video 2 orphan\n"
                            "headphonemix priority=0\n"
                            "mixbus root volume=-3\n",
                            inPlace);
        ASSERT_TRUE(cooked.loaded);
        const SoundConfig_Template& config = *cooked.config;
        // The text gives this mix no name; it has the fixed one once loaded, which is how the
        // manager finds it.
        EXPECT_EQ(config.m_headphoneMix.m_name, SoundConfig_Template::c_HeadphoneMixName);
        // The first number is the fade-in and the second the fade-out.
        EXPECT_EQ(config.m_pauseFadeIn, 0.5f);
        EXPECT_EQ(config.m_pauseFadeOut, 0.25f);
        // The mixbus line is a setting of the headphone mix and not a fifth bus.
        ASSERT_EQ(config.m_busDefs.size(), 4u);
        EXPECT_EQ(config.m_busDefs[0].m_filterQ, 1.0f);
        ASSERT_EQ(config.m_busDefs[0].m_modifiers.size(), 2u);
        // A modifier line belongs to the bus line before it, so both land on leaf, in the order
        // written.
        const auto* z = dynamic_cast<const ZRollOff*>(config.m_busDefs[0].m_modifiers[0]);
        const auto* lowPass = dynamic_cast<const ControlLowPassFilter*>(config.m_busDefs[0].m_modifiers[1]);
        ASSERT_TRUE(z && lowPass);
        EXPECT_EQ(z->m_distanceMin, 1.0f);
        EXPECT_EQ(z->m_distanceMax, 5.0f);
        EXPECT_EQ(lowPass->m_frequency, 800.0f);

        SoundManager& sound = m_sound;
        // Starts the low level on a manager already up from init(0), with no destroy() in between.
        sound.init(1, &config);
        SoftwareBus* leaf = sound.getBus(id("leaf"));
        SoftwareBus* mid = sound.getBus(id("mid"));
        SoftwareBus* root = sound.getBus(id("root"));
        SoftwareBus* orphan = sound.getBus(id("orphan"));
        ASSERT_TRUE(leaf && mid && root && orphan);
        EXPECT_EQ(sound.getBuses().size(), 4u) << "an output naming no bus adds none";
        // Parents come from the first output only.
        EXPECT_EQ(leaf->getParentGroup(), mid);
        EXPECT_EQ(mid->getParentGroup(), root);
        EXPECT_EQ(root->getParentGroup(), nullptr);
        EXPECT_EQ(orphan->getParentGroup(), nullptr);
        // A bus keeps just the devices that its parents also have: leaf asks for 7, but 7 & 1 & 3
        // = 1. The orphan has no parent to limit it and keeps 5.
        EXPECT_EQ(leaf->m_devices, 1u);
        EXPECT_EQ(mid->m_devices, 1u);
        EXPECT_EQ(root->m_devices, 3u);
        EXPECT_EQ(orphan->m_devices, 5u);
        // A new bus takes its volume but not its filter.
        EXPECT_EQ(leaf->getOwnDecibelVolume(), -4.0f);
        EXPECT_EQ(leaf->getOwnFilterParams().getType(), aulo::FilterParams::off);
        ASSERT_NE(sound.getPCMSourceManager(), nullptr);
        const PCMSourceManager::Source* video = sound.getPCMSourceManager()->getSource(id("video"));
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->m_bus, orphan);
        sound.destroy();
        EXPECT_TRUE(sound.getBuses().empty());
        EXPECT_EQ(sound.getConfig(), nullptr);
    }
}

TEST_F(SoundManagerTest, ConfigurationLoadErrorsAndEmptyConfiguration)
{
    LogSilencer quiet;
    CookedConfig twice("class SoundConfig_Template\nbus a\nbus b\nbus a volume=-3\n");
    // The object exists, so it was read whole and then refused by the load step.
    ASSERT_NE(twice.config, nullptr);
    EXPECT_FALSE(twice.loaded) << "two definitions of one name fail the load";

    CookedConfig empty("class SoundConfig_Template\n");
    ASSERT_TRUE(empty.loaded);
    m_sound.init(1, empty.config);
    EXPECT_TRUE(m_sound.getBuses().empty());
    // Naming a bus that does not exist must neither fail nor create it, whether through a direct
    // call or a command.
    m_sound.setBusVolume(id("music"), -10.0f, 0.0f);
    m_sound.setMasterVolumeDecibel(-20.0f);
    BusVolumeCommand command;
    command.m_busList.push_back(id("music"));
    command.m_volume = -5.0f;
    const vector<SoundCommand*> list = commands({&command});
    m_sound.processSoundCommandList(list, ObjectRef());
    EXPECT_EQ(SoundManager::findBusMix(id("anything")), nullptr);
    m_sound.update(0.1f);
    EXPECT_TRUE(m_sound.getBuses().empty());
    // The master volume belongs to the manager itself, so it is kept even with no bus to apply it
    // to.
    EXPECT_EQ(m_sound.getMasterVolumeDecibel(), -20.0f);
}

// A command kind this build's manager does not know, with a field.
class UnknownCommand : public SoundCommand
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UnknownCommand, SoundCommand)

public:
    IRTTIObject* CreateNewObject() const override { return new (MemoryId::mId_Serialization) UnknownCommand(); }
    void SerializeImpl(CSerializerObject* serializer, u32) override { QAN_SERIALIZE_MEMBER(m_target); }
    // Gives the command bytes of its own in the stream. A reader that does not know the kind
    // cannot tell where they end, so it cannot find the next command.
    StringID m_target = StringID("music");
};

// The sound configuration against outside data: an output loop is cut where
// the buses are made (the others are kept and every volume query ends), and
// a kind the build does not know refuses the read instead of reading its
// fields as the next entries.
TEST_F(SoundManagerTest, ConfigurationReaderRefusesLoopsAndUnknownKindsCleanly)
{
    LogSilencer quiet;
    struct LoopCase
    {
        const char* name;
        const char* source;
        const char* cut[2]; // buses one of which must have lost its output
        // Volume of bus "leaf", which feeds the loop: its own and that of the
        // buses still chained above it, which depend on which output was cut.
        f32 leafDb[2];
    };
    // Which link gets cut is left open, so both results are listed. In the first case leaf gives
    // -4 - 1 = -5 dB if a lost its output, and -4 - 1 - 2 = -7 dB if b did. A bus feeding itself
    // has one possible cut, so both entries are equal.
    const LoopCase loops[] = {
        {"A to B to A", "class SoundConfig_Template\nbus a out=b volume=-1\nbus b out=a volume=-2\n"
                        "bus leaf out=a volume=-4\nbus free volume=-8\n", {"a", "b"}, {-7.0f, -5.0f}},
        {"A to A", "class SoundConfig_Template\nbus a out=a volume=-1\nbus b volume=-2\n"
                   "bus leaf out=a volume=-4\nbus free volume=-8\n", {"a", "a"}, {-5.0f, -5.0f}},
    };
    for (const LoopCase& c : loops)
    {
        SCOPED_TRACE(c.name);
        m_sound.init(0);
        CookedConfig cooked(c.source);
        ASSERT_TRUE(cooked.loaded);
        m_sound.init(1, cooked.config);
        ASSERT_EQ(m_sound.getBuses().size(), 4u) << "every bus is kept";
        const SoftwareBus* first = m_sound.getBus(id(c.cut[0]));
        const SoftwareBus* second = m_sound.getBus(id(c.cut[1]));
        ASSERT_TRUE(first && second);
        EXPECT_TRUE(!first->getParentGroup() || !second->getParentGroup()) << "the loop is cut";
        // No chain climbs further than there are buses.
        for (const auto& entry : m_sound.getBuses())
        {
            // The walk is bounded by the number of buses, so a loop left in place fails the test
            // instead of hanging it.
            u32 depth = 0;
            for (const aulo::RoutingGroup* up = entry.second->getParentGroup(); up; up = up->getParentGroup())
                ASSERT_LE(++depth, m_sound.getBuses().size());
        }
        // The leaf feeds the loop without being part of it, so its own link must survive the cut.
        EXPECT_EQ(m_sound.getBus(id("leaf"))->getParentGroup(), m_sound.getBus(id("a")));
        EXPECT_EQ(m_sound.getBus(id("free"))->getDecibelVolume(), -8.0f);
        const f32 leafDb = m_sound.getBus(id("leaf"))->getDecibelVolume();
        EXPECT_TRUE(leafDb == c.leafDb[0] || leafDb == c.leafDb[1]) << leafDb;
        m_sound.update(0.1f);
        m_sound.destroy();
    }

    // A modifier kind with a field (Doppler's factor) that the reading build
    // does not know: its bytes cannot be skipped, so the read is refused.
    m_sound.init(0);
    std::vector<u8> bytes;
    std::string error;
    // Doppler stands between two modifiers of a known kind, and a second bus follows, so a reader
    // that lost its place would show it in the entries after it.
    ASSERT_TRUE(QANTools::cookTemplate("class SoundConfig_Template\nbus a devices=3\n"
                                       "modifier ZRollOff min=2 max=4\nmodifier Doppler factor=0.5\n"
                                       "modifier ZRollOff min=1 max=3\nbus b out=a\n",
                                       QANTools::TemplateForm::Binary, bytes, error))
        << error;
    // Knows ZRollOff alone, so the read gets past the first modifier and meets Doppler as a kind
    // it cannot create.
    ObjectFactory withoutDoppler("SoundModifierReader");
    withoutDoppler.RegisterObject<ZRollOff>();
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<SoundConfig_Template>();
    // The factory is a static setting shared by whatever reads modifiers, so it must be pointed
    // back at the manager's before the next read. The local factory also ends with this test.
    SoundModifier::setFactory(&withoutDoppler);
    EXPECT_EQ(TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), info), nullptr)
        << "a modifier kind with fields cannot be skipped";
    // With the kind known, the same bytes read whole: the refusal is the kind's.
    SoundModifier::setFactory(&m_sound.getSoundModifierFactory());
    TemplateObj* known = TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), info);
    ASSERT_NE(known, nullptr);
    const SoundConfig_Template& whole = *static_cast<SoundConfig_Template*>(known);
    ASSERT_EQ(whole.m_busDefs.size(), 2u);
    ASSERT_EQ(whole.m_busDefs[0].m_modifiers.size(), 3u);
    // The third modifier comes after Doppler in the stream, so its right value shows that the
    // reader kept its place.
    EXPECT_EQ(static_cast<const ZRollOff*>(whole.m_busDefs[0].m_modifiers[2])->m_distanceMax, 3.0f);
    TemplateDatabase::destroyTemplate(known);

    EventSoundCommand event;
    UnknownCommand unknownCommand;
    BusVolumeCommand volume;
    volume.m_busList.push_back(id("music"));
    volume.m_volume = -5.0f;
    // The same command goes on both sides of the unknown one, so there is something to read before
    // it and something to misread after it.
    event.m_commands.push_back(&volume);
    event.m_commands.push_back(&unknownCommand);
    event.m_commands.push_back(&volume);
    // The writing side has to know the extra kind to put it in the stream. Reading then switches
    // to the manager's factory, which lacks it.
    ObjectFactory writerCommands("SoundCommandWriter");
    registerSoundCommands(writerCommands);
    writerCommands.RegisterObject<UnknownCommand>();
    SoundCommand::setFactory(&writerCommands);
    ArchiveMemory out(false);
    {
        CSerializerObjectBinary writer;
        writer.Init(&out, 0);
        event.Serialize(&writer, 0);
        ASSERT_FALSE(writer.hasError());
    }
    // The list points at commands on the stack that are destroyed before the event, since they
    // were declared after it. Emptying it leaves no dead pointers behind.
    event.m_commands.clear();
    SoundCommand::setFactory(&m_sound.getSoundCommandFactory());
    EventSoundCommand back;
    EXPECT_FALSE(QANTest::readsWhole(out, back, 0)) << "a command kind with fields cannot be skipped";
    // Commands created before the read was refused are heap objects the test has to free; the list
    // is then cleared so it does not keep pointers to them.
    for (SoundCommand* command : back.m_commands)
        deleteCategory(command);
    back.m_commands.clear();
}

TEST_F(SoundManagerTest, CookedRecordsAreBigEndianInTheirOrder)
{
    // Four different bytes in the name make a swapped byte order visible, and the other two values
    // fix the order of the fields.
    PCMSourceDef pcm;
    pcm.m_name = StringID(0x11223344u);
    pcm.m_nbChannels = 2;
    pcm.m_busName = StringID(0x0000000Au);
    EXPECT_EQ(QANTest::cookedHex([&](CSerializerObject* w) { pcm.SerializeImpl(w, 0); }),
              "11 22 33 44 00 00 00 02 00 00 00 0A");
    BusMixCommand mix;
    mix.m_name = StringID(0x00000005u);
    mix.m_activate = 1;
    mix.m_busMix.m_priority = 3;
    // Name, activate, then the mix without its name: priority, duration,
    // fades, settings.
    EXPECT_EQ(QANTest::cookedHex([&](CSerializerObject* w) { mix.SerializeImpl(w, 0); }),
              "00 00 00 05 00 00 00 01 00 00 00 03 BF 80 00 00 3F 80 00 00 3F 80 00 00 00 00 00 00");
    // u32, twelve u8, eight f32, a u32 flag, eleven f32, s32, two u32, three
    // f32, five f32.
    ReverbParams reverb;
    reverb.m_XAudio2ReverbDelay = 0xAB;
    reverb.m_AXCrosstalk = 2.0f;
    const std::string hex = QANTest::cookedHex([&](CSerializerObject* w) { reverb.SerializeImpl(w, 0); });
    // The listed fields add up to 4 + 12 + 32 + 4 + 44 + 4 + 8 + 12 + 20 = 140 bytes. Each takes
    // two digits and a space, except that the last has no space, hence 140 x 3 - 1 characters.
    EXPECT_EQ(hex.size(), 140u * 3 - 1);
    // Six bytes fill 17 characters. The marked value is the fifth, straight after the leading u32,
    // so no padding comes between them.
    EXPECT_EQ(hex.substr(0, 17), "00 00 00 00 AB 00");
    EXPECT_EQ(hex.substr(hex.size() - 11), "40 00 00 00");
    // Byte 16 follows the u32 and the twelve u8, and each byte takes three characters in the text.
    EXPECT_EQ(hex.substr(16 * 3, 11), "41 A0 00 00") << "room filter frequency 20 right after the bytes";
}

// ---------------------------------------------------------------- mixes

class SoundMixTest : public SoundManagerTest
{
protected:
    void SetUp() override
    {
        // M has a level of its own, -3 dB, so a return to the configured volume can be told apart
        // from a return to 0.
        m_cooked = std::make_unique<CookedConfig>("class SoundConfig_Template\n"
                                                  "bus master\n"
                                                  "bus M out=master volume=-3\n"
                                                  "bus N out=master\n");
        ASSERT_TRUE(m_cooked->loaded);
        m_sound.init(1, m_cooked->config);
    }
    void TearDown() override
    {
        // The manager was given a pointer to the configuration, so it lets go before the
        // configuration is freed.
        m_sound.destroy();
        m_cooked.reset();
    }

    // Builds a mix with a single setting, the level of bus M. The default duration of -1 means no
    // time limit: such a mix stays until it is stopped.
    static BusMix mix(const char* name, u32 priority, f32 dB, f32 fadeIn = 1.0f, f32 fadeOut = 1.0f, f32 duration = -1.0f)
    {
        BusMix m;
        m.m_name = id(name);
        m.m_priority = priority;
        m.m_fadeIn = fadeIn;
        m.m_fadeOut = fadeOut;
        m.m_duration = duration;
        BusDef setting;
        setting.m_name = id("M");
        setting.m_volume = dB;
        m.m_busDefs.push_back(setting);
        return m;
    }
    // Runs frames until `seconds` have passed.
    void run(f32 seconds)
    {
        // The quarter-second frame is exact in binary, and the small margin stops rounding from
        // adding one: run(1.5f) makes six updates.
        for (f32 t = 0.0f; t < seconds - 1e-4f; t += 0.25f)
            m_sound.update(0.25f);
    }

    std::unique_ptr<CookedConfig> m_cooked;
};

TEST_F(SoundMixTest, PriorityStackAppliesAndRestoresOverTheRightFades)
{
    // The lower number takes precedence, so B covers A. The four fade lengths all differ, so
    // taking the wrong one shows: for example, A's 2 s instead of B's 1.5 s would leave M below -6
    // dB at the second check after B is stopped.
    const BusMix a = mix("A", 1, -6.0f, 0.5f, 2.0f);
    const BusMix b = mix("B", 0, -20.0f, 1.0f, 1.5f);
    m_sound.playBusMix(&a);
    run(0.5f);
    EXPECT_FLOAT_EQ(busDb("M"), -6.0f);
    m_sound.playBusMix(&b);
    run(0.5f);
    EXPECT_GT(busDb("M"), -20.0f) << "B fades in over its own 1 s";
    EXPECT_LT(busDb("M"), -6.0f);
    run(0.5f);
    EXPECT_FLOAT_EQ(busDb("M"), -20.0f);
    // Stopping B uncovers A, which is still on the stack, so M goes back to -6 dB and not to the
    // configured -3 dB.
    m_sound.stopBusMix(id("B"));
    run(1.0f);
    EXPECT_LT(busDb("M"), -6.0f) << "back to A over B's 1.5 s fade-out";
    run(0.5f);
    EXPECT_FLOAT_EQ(busDb("M"), -6.0f);
    m_sound.stopBusMix(id("A"));
    run(2.0f);
    EXPECT_FLOAT_EQ(busDb("M"), -3.0f) << "the configured volume over A's fade-out";
    EXPECT_TRUE(m_sound.getBusMixStack().empty());
}

TEST_F(SoundMixTest, StackOrderTable)
{
    struct Case
    {
        const char* what;
        u32 firstPriority, secondPriority;
        f32 afterBoth, afterStoppingSecond;
    };
    // Every mix here has fades of 0, so the levels can be read straight after each call without an
    // update. Stopping the second mix leaves the first in force in each row, whether or not the
    // second ever had the bus.
    const Case cases[] = {
        {"lower number played first keeps the bus", 0, 1, -10.0f, -10.0f},
        {"equal priorities: the latest takes the bus", 1, 1, -30.0f, -10.0f},
        {"higher precedence played second takes the bus", 1, 0, -30.0f, -10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const BusMix first = mix("first", c.firstPriority, -10.0f, 0.0f, 0.0f);
        const BusMix second = mix("second", c.secondPriority, -30.0f, 0.0f, 0.0f);
        m_sound.playBusMix(&first);
        m_sound.playBusMix(&second);
        EXPECT_FLOAT_EQ(busDb("M"), c.afterBoth);
        m_sound.stopBusMix(id("second"));
        EXPECT_FLOAT_EQ(busDb("M"), c.afterStoppingSecond);
        m_sound.stopBusMix(id("first"));
        EXPECT_FLOAT_EQ(busDb("M"), -3.0f);
        EXPECT_TRUE(m_sound.getBusMixStack().empty());
    }
}

TEST_F(SoundMixTest, TimedMixesStopThemselves)
{
    const BusMix timed = mix("timed", 1, -12.0f, 0.0f, 0.0f, 2.0f);
    m_sound.playBusMix(&timed);
    // Three frames make 1.5 s of the 2 s, so the entry must still be there; the fourth brings the
    // count to 0 and removes it.
    for (int frame = 1; frame <= 3; ++frame)
    {
        m_sound.update(0.5f);
        ASSERT_EQ(m_sound.getBusMixStack().size(), 1u) << "frame " << frame;
    }
    EXPECT_FLOAT_EQ(busDb("M"), -12.0f);
    m_sound.update(0.5f);
    EXPECT_TRUE(m_sound.getBusMixStack().empty());
    EXPECT_FLOAT_EQ(busDb("M"), -3.0f);

    // The entry moving into a removed one's place is counted down in the
    // same frame: both end after one second.
    const BusMix shortOne = mix("short", 0, -12.0f, 0.0f, 0.0f, 0.5f);
    const BusMix longOne = mix("long", 1, -12.0f, 0.0f, 0.0f, 1.0f);
    m_sound.playBusMix(&shortOne);
    m_sound.playBusMix(&longOne);
    // The short mix ends and the long one moves into its place. If the loop stepped past it, the
    // long mix would still have 1 s left instead of 0.5 s and would outlive the next frame.
    m_sound.update(0.5f);
    ASSERT_EQ(m_sound.getBusMixStack().size(), 1u);
    EXPECT_FLOAT_EQ(m_sound.getBusMixStack()[0].m_duration, 0.5f);
    m_sound.update(0.5f);
    EXPECT_TRUE(m_sound.getBusMixStack().empty());
}

TEST_F(SoundMixTest, SameMixTwiceAndUnknownStops)
{
    const BusMix twice = mix("twice", 1, -9.0f, 0.0f, 0.0f);
    m_sound.playBusMix(&twice);
    // Mixes are not merged by name: a second play adds a second entry, and each stop removes one.
    // Reverbs behave differently and keep one entry per name.
    m_sound.playBusMix(&twice);
    m_sound.stopBusMix(id("never played"));
    m_sound.playBusMix(&twice, 1); // a non-zero second argument does nothing
    ASSERT_EQ(m_sound.getBusMixStack().size(), 2u);
    m_sound.stopBusMix(id("twice"));
    EXPECT_EQ(m_sound.getBusMixStack().size(), 1u);
    EXPECT_FLOAT_EQ(busDb("M"), -9.0f) << "the copy below was shadowed and is now in force";
    m_sound.stopBusMix(id("twice"));
    EXPECT_TRUE(m_sound.getBusMixStack().empty());
}

TEST_F(SoundMixTest, CommandsReachOnlyConfiguredBuses)
{
    m_sound.setBusFilter(id("N"), FilterType_LowPass, 800.0f, 1.0f, 0.0f);
    ASSERT_EQ(m_sound.getBus(id("N"))->getOwnFilterParams().getType(), aulo::FilterParams::lowPass);
    BusFilterCommand bad;
    bad.m_busList.push_back(id("N"));
    // A number outside the known filter types, as data could hold. The command must change
    // nothing, so the low-pass set above stays.
    bad.m_filterType = FilterType(7);
    BusFilterCommand none;
    none.m_busList.push_back(id("N"));
    // A name that matches no bus is passed over, and the other buses in the same list still get
    // the command.
    none.m_busList.push_back(id("missing"));
    none.m_filterType = FilterType_None;
    BusVolumeCommand volume;
    volume.m_busList.push_back(id("N"));
    volume.m_volume = -15.0f;
    BusPitchCommand pitch;
    pitch.m_busList.push_back(id("N"));
    pitch.m_pitch = 0.8f;
    BusMixCommand play;
    play.m_name = id("cmdmix");
    play.m_activate = 1;
    // The mix carries a name of its own that differs from the command's. The command's name wins,
    // and it is also the name by which the mix is stopped later.
    play.m_busMix = mix("ignored", 1, -7.0f, 0.0f, 0.0f);

    vector<SoundCommand*> list = commands({&bad});
    m_sound.processSoundCommandList(list, ObjectRef());
    // The commands leave their fade lengths at their defaults, so a frame of 1 s passes before the
    // buses are read.
    m_sound.update(1.0f);
    EXPECT_EQ(m_sound.getBus(id("N"))->getOwnFilterParams().getType(), aulo::FilterParams::lowPass) << "type 7";
    list = commands({&none, &volume, &pitch, &play});
    m_sound.processSoundCommandList(list, ObjectRef());
    m_sound.update(1.0f);
    const SoftwareBus* n = m_sound.getBus(id("N"));
    EXPECT_EQ(n->getOwnFilterParams().getType(), aulo::FilterParams::off);
    EXPECT_FLOAT_EQ(n->getOwnDecibelVolume(), -15.0f);
    EXPECT_NEAR(n->getOwnPitch(), 0.8f, 1e-3f);
    ASSERT_EQ(m_sound.getBusMixStack().size(), 1u);
    EXPECT_EQ(m_sound.getBusMixStack()[0].m_name, id("cmdmix")) << "the command names its mix";
    EXPECT_FLOAT_EQ(busDb("M"), -7.0f);
    // The list holds a pointer to this command, so sending it again now stops the mix. The other
    // three commands are applied a second time with the values they already set.
    play.m_activate = 0;
    m_sound.processSoundCommandList(list, ObjectRef());
    EXPECT_TRUE(m_sound.getBusMixStack().empty());
}

TEST_F(SoundMixTest, ReverbStackKeepsOneEntryPerNameAndFadesOut)
{
    QuietSoundAdapter adapter;
    AuxReverbCommand on;
    on.m_name = id("cave");
    on.m_busList.push_back(id("N"));
    on.m_factor = 0.7f;
    on.m_aux = 1;
    on.m_blendDuration = 0.5f;
    on.m_params.m_AXTime = 3.0f;
    const vector<SoundCommand*> list = commands({&on});
    m_sound.processSoundCommandList(list, ObjectRef());
    // The second activation finds the entry named cave and does not add another, but it still
    // sends the parameters to the adapter, hence two calls for one entry.
    m_sound.processSoundCommandList(list, ObjectRef());
    EXPECT_EQ(m_sound.getReverbStack().size(), 1u);
    ASSERT_EQ(adapter.getReverbCalls().size(), 2u);
    EXPECT_EQ(adapter.getReverbCalls()[0].aux, 1u);
    EXPECT_EQ(adapter.getReverbCalls()[0].time, 0.5f);
    EXPECT_EQ(adapter.getReverbCalls()[0].axTime, 3.0f);
    m_sound.update(0.5f);
    EXPECT_FLOAT_EQ(m_sound.getBus(id("N"))->getSendToAuxFactor(1), 0.7f);

    // Names neither bus, aux nor factor. The buses and aux to fade come from the stack entry with
    // the same name, while the fade length is this command's own.
    AuxReverbCommand off;
    off.m_name = id("cave");
    off.m_activate = 0;
    off.m_blendDuration = 2.0f;
    const vector<SoundCommand*> stop = commands({&off});
    m_sound.processSoundCommandList(stop, ObjectRef());
    EXPECT_TRUE(m_sound.getReverbStack().empty());
    EXPECT_EQ(adapter.getReverbCalls().size(), 2u) << "a send factor of 0 does not touch the reverb";
    // One second of the 2 s blend, so the factor lies strictly between 0.7 and 0. The activating
    // command's 0.5 s would already have ended.
    m_sound.update(1.0f);
    const f32 halfway = m_sound.getBus(id("N"))->getSendToAuxFactor(1);
    EXPECT_GT(halfway, 0.0f) << "fades over the deactivating command's 2 s";
    EXPECT_LT(halfway, 0.7f);
    m_sound.update(1.0f);
    EXPECT_FLOAT_EQ(m_sound.getBus(id("N"))->getSendToAuxFactor(1), 0.0f);
    // The entry is gone, so a repeated stop changes nothing and makes no adapter call.
    m_sound.processSoundCommandList(stop, ObjectRef()); // no entry: nothing
    EXPECT_EQ(adapter.getReverbCalls().size(), 2u);
}

// A game event derived from the bus-mix event.
class EventMenuMix : public EventBusMix
{
    // Adds no fields, just a class of its own, so the manager has to recognise events by their
    // ancestry and not by an exact class match.
    QAN_DECLARE_OBJECT_CHILD_RTTI(EventMenuMix, EventBusMix)
};

TEST_F(SoundMixTest, EventsActOnBuses)
{
    EventMenuMix derived;
    derived.m_name = id("menu");
    // As with the command, the event's name replaces that of the mix it carries.
    derived.m_busMix = mix("unnamed", 1, -18.0f, 0.0f, 0.0f);
    m_sound.onEvent(&derived);
    ASSERT_EQ(m_sound.getBusMixStack().size(), 1u) << "a derived event is handled as a bus mix";
    EXPECT_EQ(m_sound.getBusMixStack()[0].m_name, id("menu"));
    EXPECT_FLOAT_EQ(busDb("M"), -18.0f);
    derived.m_activate = 0;
    m_sound.onEvent(&derived);
    EXPECT_TRUE(m_sound.getBusMixStack().empty());

    EventSetBusVolume volume;
    volume.m_bus = id("N");
    volume.m_volume = -24.0f;
    EventSetBusPitch pitch;
    pitch.m_bus = id("N");
    pitch.m_pitch = 1.2f;
    EventSetBusAuxFactor aux;
    aux.m_bus = id("N");
    aux.m_aux = 2;
    aux.m_factor = 0.4f;
    EventSoundCommand commands;
    // Made with new and freed by the test at the end, after the event has been handled. The list
    // is cleared as well, so the event does not end up holding a freed pointer.
    BusVolumeCommand* command = new (MemoryId::mId_Serialization) BusVolumeCommand();
    command->m_busList.push_back(id("M"));
    command->m_volume = -33.0f;
    commands.m_commands.push_back(command);
    // The four pointers have different types, so the list has to state the common base type for
    // the loop to compile.
    for (Event* e : std::initializer_list<Event*>{&volume, &pitch, &aux, &commands})
        m_sound.onEvent(e);
    m_sound.update(0.5f);
    const SoftwareBus* n = m_sound.getBus(id("N"));
    EXPECT_FLOAT_EQ(n->getOwnDecibelVolume(), -24.0f);
    EXPECT_NEAR(n->getOwnPitch(), 1.2f, 1e-3f);
    EXPECT_FLOAT_EQ(n->getSendToAuxFactor(2), 0.4f);
    EXPECT_FLOAT_EQ(busDb("M"), -33.0f);
    deleteCategory(command);
    commands.m_commands.clear();
}

TEST_F(SoundMixTest, HeadphonesForceTheRemoteDisplayAndPlayTheirMix)
{
    HeadphoneInput input;
    m_sound.update(0.1f);
    EXPECT_EQ(m_sound.getForceDevices(), 0u);
    // The plug state is read in update(), so forcing the device and playing the mix take one
    // frame, as does undoing them.
    input.plugged = true;
    m_sound.update(0.1f);
    EXPECT_EQ(m_sound.getForceDevices(), SoundManager::DEVICE_REMOTE_DISPLAY);
    EXPECT_TRUE(m_sound.getForceRoutingUpdateOnNextFrame()) << "set for the next frame's instances";
    // This fixture's text defines no headphone mix, yet an entry with the fixed name still appears
    // on the stack, with no settings taken from that text.
    ASSERT_EQ(m_sound.getBusMixStack().size(), 1u);
    EXPECT_EQ(m_sound.getBusMixStack()[0].m_name, SoundConfig_Template::c_HeadphoneMixName);
    input.plugged = false;
    m_sound.update(0.1f);
    EXPECT_EQ(m_sound.getForceDevices(), 0u);
    EXPECT_TRUE(m_sound.getBusMixStack().empty());
}

// ---------------------------------------------------------------- pause, handles, lifecycle

TEST_F(SoundManagerTest, PauseTransitionsMuteTheMicrophoneOnce)
{
    CookedConfig cooked("class SoundConfig_Template\npauseFade 0.5 0.25\n");
    ASSERT_TRUE(cooked.loaded);
    // Counts the mute and unmute calls, which the manager makes when the pause state leaves 0 and
    // when it returns to 0.
    MicAdapter mic;
    m_sound.init(1, cooked.config);
    BaseInstance instance;
    // The manager keeps a pointer to this local object, so it is unregistered before the test
    // ends.
    m_sound.registerInstance(&instance);
    struct Step
    {
        bool pause;
        u32 mask;
        u32 state, mutes, unmutes;
    };
    // Pause reasons are bits that add up: 2, then 2 | 4 = 6, then back to 2 and to 0. The
    // microphone is muted on the first and unmuted on the last of these, so adding or removing a
    // reason in between moves neither counter.
    const Step steps[] = {
        {true, 2, 2, 1, 0}, {true, 4, 6, 1, 0}, {false, 4, 2, 1, 0}, {false, 2, 0, 1, 1},
        {false, 8, 0, 1, 1}, // resuming what was never paused leaves nothing set
    };
    for (const Step& s : steps)
    {
        s.pause ? m_sound.pauseAll(s.mask, -1.0f) : m_sound.resumeAll(s.mask, -1.0f);
        EXPECT_EQ(m_sound.getPauseState(), s.state);
        EXPECT_EQ(mic.getMuteAllCount(), s.mutes);
        EXPECT_EQ(mic.getUnmuteAllCount(), s.unmutes);
    }
    EXPECT_FALSE(m_sound.getPCMSourceManager()->isPaused());
    struct Fade
    {
        f32 given, used;
    };
    // A negative length selects the configured one, 0.25 s for a pause and 0.5 s for a resume.
    // Zero is a real length and means at once, so it must not be replaced, and positive lengths
    // are used as given.
    for (Fade f : {Fade{0.0f, 0.0f}, Fade{-0.5f, 0.25f}, Fade{1.5f, 1.5f}})
    {
        m_sound.pauseAll(1, f.given);
        EXPECT_TRUE(instance.isPaused());
        EXPECT_EQ(instance.getLastPauseFade(), f.used);
        m_sound.resumeAll(1, -1.0f);
        EXPECT_EQ(instance.getLastPauseFade(), 0.5f) << "the configuration's fade-in";
    }
    m_sound.unregisterInstance(&instance);
    EXPECT_TRUE(m_sound.getActiveInstances().empty());
}

TEST_F(SoundManagerTest, InertWithoutTheLowLevelButHandlesAnswer)
{
    MicAdapter mic;
    m_sound.init(0);
    EXPECT_TRUE(m_sound.isInitialised());
    EXPECT_FALSE(m_sound.isSoundAvailable());
    ASSERT_NE(m_sound.getInstanceManager(), nullptr);
    EXPECT_EQ(m_sound.getMusicTrackManager(), nullptr);
    EXPECT_EQ(m_sound.getPCMSourceManager(), nullptr);
    // 8 is the answer for a handle that names no instance. It differs from the mode 2 set on the
    // live handle below, so the two cannot be confused.
    EXPECT_EQ(m_sound.getPlayMode(InvalidSoundHandle), 8u);
    EXPECT_EQ(m_sound.getBoneIndex(12345u), 0xFFFFFFFFu);
    const Vec3d zero = m_sound.getDesiredPos(InvalidSoundHandle);
    EXPECT_EQ(zero.m_x + zero.m_y + zero.m_z, 0.0f);
    EventBusMix event;
    event.m_name = id("menu");
    // There are no buses for the mix to act on, so the event leaves the stack empty.
    m_sound.onEvent(&event);
    EXPECT_TRUE(m_sound.getBusMixStack().empty());
    m_sound.pauseAll(2, -1.0f);
    EXPECT_EQ(m_sound.getPauseState(), 2u) << "tracked even while inert";
    EXPECT_EQ(mic.getMuteAllCount(), 0u) << "no PCM-source manager: no microphone step";

    // A live handle: setPos turns displacement into speed.
    const SoundHandle handle = m_sound.getInstanceManager()->acquireInstance();
    m_sound.setPlayMode(handle, 2);
    EXPECT_EQ(m_sound.getPlayMode(handle), 2u);
    // Speed is the displacement between two calls, with no division by time: z goes from 3 to 5,
    // so it is 2. Calling again with the same position gives 0, so a sound that stops moving does
    // not keep its old speed.
    m_sound.setPos(handle, Vec3d(1.f, 2.f, 3.f));
    m_sound.setPos(handle, Vec3d(1.f, 2.f, 5.f));
    EXPECT_EQ(m_sound.getInstance(handle)->m_speed.m_z, 2.0f);
    m_sound.setPos(handle, Vec3d(1.f, 2.f, 5.f));
    EXPECT_EQ(m_sound.getInstance(handle)->m_speed.sqrnorm(), 0.0f);
    m_sound.getInstanceManager()->releaseInstance(handle);
    EXPECT_EQ(m_sound.getPlayMode(handle), 8u) << "a released handle names nothing";
    m_sound.destroy();
    EXPECT_FALSE(m_sound.isInitialised());
    EXPECT_EQ(m_sound.getInstanceManager(), nullptr);
}

// ---------------------------------------------------------------- modifiers

TEST_F(SoundManagerTest, ModifierArithmetic)
{
    ScreenRollOff roll;
    EXPECT_FLOAT_EQ(roll.volumeAt(0.0f, 0.0f), 1.0f);
    // The volume falls in a straight line with the distance from the screen's centre and reaches 0
    // at 2: the distance is the square root of 2, so the volume is about 0.293.
    EXPECT_NEAR(roll.volumeAt(1.0f, 1.0f), 1.0f - std::sqrt(2.0f) / 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(roll.volumeAt(2.5f, 0.0f), 0.0f);
    ScreenRollOffXY xOnly;
    xOnly.m_useY = 0;
    EXPECT_FLOAT_EQ(xOnly.volumeAt(1.0f, 0.0f), xOnly.volumeAt(1.0f, 1.9f)) << "y has no effect";
    // Equal limits leave a ramp of no length. The sound is full up to the limit and silent just
    // past it, without a division by zero.
    EXPECT_FLOAT_EQ(soundRollOff(3.0f, 3.0f, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(soundRollOff(3.01f, 3.0f, 3.0f), 0.0f);
    // Limits given the wrong way round: past min the ratio is negative and
    // the sound passes at full volume.
    EXPECT_FLOAT_EQ(soundRollOff(5.0f, 3.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(soundRollOff(2.5f, 3.0f, 2.0f), 1.0f);

    SpatializedPanning pan;
    // Small offsets are not panned. The other values fit a straight line from 0.5 to 2: (1 - 0.5)
    // / 1.5 = 1/3. Past 2 the pan is held at 1, and the left side mirrors the right.
    const struct
    {
        f32 x, pan;
    } pans[] = {{0.4f, 0.0f}, {1.0f, 1.0f / 3.0f}, {-1.0f, -1.0f / 3.0f}, {-2.5f, -1.0f}, {2.0f, 1.0f}};
    for (const auto& p : pans)
        EXPECT_NEAR(pan.panAt(p.x), p.pan, 1e-6f) << "x " << p.x;

    SoundInstance instance;
    ZRollOff z;
    EXPECT_EQ(z.m_distanceMin, 1.0f) << "documented defaults";
    EXPECT_EQ(z.m_distanceMax, 10.0f);
    z.m_distanceMax = 5.0f;
    // Just the depth counts: z is 3, so the volume is 1 - (3 - 1) / (5 - 1) = 0.5, and the large x
    // has no effect.
    instance.m_pos = Vec3d(7.f, 0.f, 3.f);
    EXPECT_FLOAT_EQ(z.getVolume(&instance), 0.5f);

    Doppler doppler;
    instance.m_pos = Vec3d(0.f, 0.f, 10.f);
    // A positive speed moves the sound further along z, which lowers the pitch. The values follow
    // 1 - speed / 343.2, so 34.32 gives 0.9; at 1000 the result would be negative and is held at
    // 0.1.
    const struct
    {
        f32 speed, pitch;
    } dopplers[] = {{34.32f, 0.9f}, {1000.0f, 0.1f}, {-34.32f, 1.1f}, {0.0f, 1.0f}};
    for (const auto& d : dopplers)
    {
        instance.m_speed = Vec3d(0.f, 0.f, d.speed);
        EXPECT_NEAR(doppler.getPitch(&instance), d.pitch, 1e-5f) << "speed " << d.speed;
    }
    EXPECT_TRUE(doppler.modifiesPitch());
    EXPECT_FALSE(doppler.modifiesFilter());
}

TEST_F(SoundManagerTest, InputControlsReadTheOwnersInputs)
{
    SoundInstance instance;
    ControlLinearVolume linear;
    linear.m_input.m_input = id("speed");
    EXPECT_EQ(linear.getVolume(&instance), 1.0f) << "no inputs: the last value";

    ControlDecibelVolume decibels;
    decibels.m_input.m_input = id("speed");
    // Identity mapping over the decibel range.
    decibels.m_input.m_minInput = decibels.m_input.m_minVal = -100.0f;
    // Equal input and output ranges pass a value through but still limit it: -120 is read as -100
    // and 6 as 0.
    decibels.m_input.m_maxInput = decibels.m_input.m_maxVal = 0.0f;
    Input speed;
    speed.m_id = id("speed");
    speed.m_type = InputType_F32;
    // The list stores a copy, so later changes are made through m_inputs[0] and not through this
    // local.
    instance.m_inputs.push_back(speed);
    const aulo::Volume volume; // the loudness tables
    const struct
    {
        f32 input, dB;
    } cases[] = {{-120.0f, -100.0f}, {6.0f, 0.0f}, {-20.0f, -20.0f}};
    for (const auto& c : cases)
    {
        instance.m_inputs[0].f32Value = c.input;
        EXPECT_FLOAT_EQ(decibels.getVolume(&instance), volume.getPsychoLinearFromDecibels(c.dB)) << c.input;
    }
    instance.m_inputs[0].f32Value = 0.25f;
    EXPECT_FLOAT_EQ(linear.getVolume(&instance), 0.25f);
    // With the name changed the list is no longer empty but lacks the wanted input. That gives 0,
    // while an empty list gave the last value.
    instance.m_inputs[0].m_id = id("other");
    EXPECT_FLOAT_EQ(linear.getVolume(&instance), 0.0f) << "a missing input evaluates to 0";

    ControlLowPassFilter lowPass;
    lowPass.m_input.m_input = id("open");
    lowPass.m_frequency = 400.0f;
    // Builds the filter parameters from m_frequency, so it has to run after the frequency is set.
    lowPass.onLoaded();
    instance.m_inputs[0].m_id = id("open");
    instance.m_inputs[0].f32Value = 1.0f;
    const aulo::FilterParams full = lowPass.getFilterParams(&instance);
    EXPECT_EQ(full.getType(), aulo::FilterParams::lowPass);
    EXPECT_NEAR(full.getFrequency(), 400.0f, 1.0f);
    // At 0 the filter is not dropped: the result is the inactive counterpart of the same filter,
    // which the test takes from m_filterParams.
    instance.m_inputs[0].f32Value = 0.0f;
    EXPECT_TRUE(lowPass.getFilterParams(&instance) == lowPass.m_filterParams.getRelatedInactiveFilterParams());
    // A frequency that is not a number of hertz is refused when loaded: the
    // modifier then filters nothing.
    for (const f32 hz : {INFINITY, -INFINITY, NAN})
    {
        LogSilencer quiet;
        ControlLowPassFilter broken;
        broken.m_frequency = hz;
        broken.onLoaded();
        EXPECT_EQ(broken.getFilterParams(&instance).getType(), aulo::FilterParams::off) << hz;
    }
    // The base kind reports that it modifies the filter but answers with default parameters, so it
    // has no effect on the sound by itself.
    ControlFilter inert;
    EXPECT_TRUE(inert.modifiesFilter());
    EXPECT_TRUE(inert.getFilterParams(&instance) == aulo::FilterParams());
    // A class check has to accept the kind itself and its bases but not its siblings, or one
    // control could be taken for another.
    EXPECT_FALSE(inert.IsClassCRC(ControlLinearVolume::GetClassCRCStatic()));
    EXPECT_FALSE(linear.IsClassCRC(ControlFilter::GetClassCRCStatic())) << "each kind answers for itself only";
    EXPECT_TRUE(linear.IsClassCRC(SoundModifier::GetClassCRCStatic()));
}

} // namespace
