#include "engine/sound/BusMix.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/CookedHex.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundModifier.h"

#include <gtest/gtest.h>

#include <new>

namespace
{

using namespace QAN;

// A modifier kind with one cooked field.
class GainModifier : public SoundModifier
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(GainModifier, SoundModifier)

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(CSerializerObject* serializer, u32) override { QAN_SERIALIZE_MEMBER(m_gain); }
    IRTTIObject* CreateNewObject() const override { return new (MemoryId::mId_Serialization) GainModifier(); }

    f32 m_gain = 1.f;
};

GainModifier* makeGain(f32 gain)
{
    GainModifier* modifier = new (MemoryId::mId_Serialization) GainModifier();
    modifier->m_gain = gain;
    return modifier;
}

// A sound manager publishes its modifier factory while it is initialised.
class BusMixTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_sound.getSoundModifierFactory().RegisterObject<GainModifier>();
        m_sound.init(0);
    }
    void TearDown() override { m_sound.destroy(); }

    SoundManager m_sound;
};

TEST_F(BusMixTest, CookedBusDefAndMix)
{
    BusDef bus;
    EXPECT_EQ(bus.m_filterType, FilterType_None);
    EXPECT_EQ(bus.m_outDevices, 0xFFFFFFFFu);
    bus.m_name = StringID(0x00000042u);
    bus.m_outputs.push_back(StringID(0x00000007u));
    bus.m_filterType = FilterType_BandPass;
    bus.m_filterQ = 3.f;
    bus.m_modifiers.push_back(makeGain(0.5f));
    const u32 gainCrc = GainModifier::GetClassCRCStatic();
    char crcHex[16];
    std::snprintf(crcHex, sizeof crcHex, "%02X %02X %02X %02X", gainCrc >> 24, (gainCrc >> 16) & 0xFF,
                  (gainCrc >> 8) & 0xFF, gainCrc & 0xFF);
    // Name, outputs, volume, frequency, filter type, modifiers (class CRC and
    // fields), devices; the quality factor is not stored.
    EXPECT_EQ(QANTest::cookedHex([&](CSerializerObject* writer) { bus.SerializeImpl(writer, 0); }),
              std::string("00 00 00 42 00 00 00 01 00 00 00 07 00 00 00 00 3F 80 00 00 00 00 00 03 "
                          "00 00 00 01 ") +
                  crcHex + " 3F 00 00 00 FF FF FF FF");

    BusMix mix;
    mix.m_busDefs.push_back(bus);
    ArchiveMemory out(false);
    {
        CSerializerObjectBinary writer;
        writer.Init(&out, 0);
        mix.Serialize(&writer, 0);
        ASSERT_FALSE(writer.hasError());
    }
    BusMix back;
    ASSERT_TRUE(QANTest::readsWhole(out, back, CSerializerObject::Flags_Template));
    EXPECT_EQ(back.m_name, StringID()); // given by the record holding the mix
    EXPECT_EQ(back.m_priority, 1u);
    EXPECT_EQ(back.m_duration, -1.f);
    ASSERT_EQ(back.m_busDefs.size(), 1u);
    const BusDef read = back.getBusDefinition(0);
    EXPECT_EQ(read.m_name, StringID(0x00000042u));
    EXPECT_EQ(read.m_filterType, FilterType_BandPass);
    EXPECT_EQ(read.m_filterQ, 1.f);
    ASSERT_EQ(read.m_modifiers.size(), 1u);
    EXPECT_EQ(static_cast<GainModifier*>(read.m_modifiers[0])->m_gain, 0.5f);

    // Growing the list moves the records with their modifiers; the copy
    // above and the mix share them and only the mix frees them.
    for (int i = 0; i < 8; ++i)
        back.m_busDefs.push_back(BusDef());
    EXPECT_EQ(static_cast<GainModifier*>(back.m_busDefs[0].m_modifiers[0])->m_gain, 0.5f);
    deleteCategory(bus.m_modifiers[0]);
}

TEST_F(BusMixTest, ModifierListsDropNullEntriesAndRefuseUnknownKinds)
{
    BusDef bus;
    bus.m_modifiers.push_back(makeGain(2.f));
    bus.m_modifiers.push_back(nullptr);
    bus.m_modifiers.push_back(makeGain(3.f));
    ArchiveMemory out(false);
    {
        CSerializerObjectBinary writer;
        writer.Init(&out, 0);
        bus.Serialize(&writer, 0);
    }
    {
        BusDef back;
        ASSERT_TRUE(QANTest::readsWhole(out, back, CSerializerObject::Flags_Template));
        ASSERT_EQ(back.m_modifiers.size(), 2u);
        EXPECT_EQ(static_cast<GainModifier*>(back.m_modifiers[1])->m_gain, 3.f);
    }
    // Without the sound manager no kind is known: the fields of an unknown
    // kind cannot be skipped, so the load fails instead of misreading.
    m_sound.destroy();
    LogSilencer quiet;
    BusDef refused;
    EXPECT_FALSE(QANTest::readsWhole(out, refused, CSerializerObject::Flags_Template));
    EXPECT_EQ(refused.m_modifiers.size(), 0u);
    for (SoundModifier* modifier : bus.m_modifiers)
        deleteCategory(modifier);
}

} // namespace
