#include "core/strings/LocalisationId.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"

#include <gtest/gtest.h>

#include <cstring>

namespace QAN
{
namespace
{

struct KnownId
{
    const char* text;
    u32 id;
};

// Ids stored in cooked data and used as class CRCs, input actions and menu
// ids. They cover every tail length (0 to 11 bytes after the 12-byte blocks)
// and zero to three whole blocks, so the block loop, every case of the tail
// and the length byte are all pinned.
const KnownId kKnownIds[] = {
    {"&", 0x2166158Fu},
    {"!=", 0x0FB9AE83u},
    {"<=", 0x15285401u},
    {"Tape", 0x9E845460u},
    {"Actor", 0x97CA628Bu},
    {"actor", 0x97CA628Bu},
    {"ACTOR", 0x97CA628Bu},
    {"Event", 0x2E0A36E9u},
    {"UIItem", 0x45CBEF2Cu},
    {"MENU_UP", 0x1DE0AB2Au},
    {"GameTime", 0x2F5AD237u},
    {"Pickable", 0x2371CC09u},
    {"EventShow", 0x06A5D850u},
    {"BaseObject", 0xBFC64EFBu},
    {"MENU_VALID", 0x40A15156u},
    {"bannersong", 0x1708426Au},
    {"TemplateObj", 0xD640A4ACu},
    {"UIMenuScroll", 0x0B43C905u},
    {"EventDRCHold", 0x09C7E801u},
    {"wdg_worldmap", 0x7E2C5E07u},
    {"MENU_BUTTON_L", 0x6AD244B6u},
    {"SubSceneActor", 0x4FA40F09u},
    {"Actor_Template", 0x1B857BCEu},
    {"ActorComponent", 0x9F18A5D3u},
    {"PivotClipPlayer", 0xB6CE9669u},
    {"Player_Selection", 0xF6E736EDu},
    {"BlendTreeTemplate", 0x91616057u},
    {"UITextBox_Template", 0x7F7A3028u},
    {"MENU_DPAD_LEFT_HOLD", 0xC8CF6A5Au},
    {"BezierCurveComponent", 0x75ABD328u},
    {"MoveChildrenComponent", 0x83124BA2u},
    {"UITextManager_Template", 0xAA368C44u},
    {"ActorComponent_Template", 0x8DA3A87Au},
    {"MusicControllerComponent", 0x79294A22u},
    {"EventQueryWaterInfluence", 0x522B8E1Cu},
    {"MetronomeManager_Template", 0xB33FDC7Cu},
    {"FeedbackFXManager_Template", 0x0918E8D3u},
    {"BezierTreeComponent_Template", 0x7C0C114Cu},
    {"DialogActorComponent_Template", 0xFC758052u},
    {"EventInstructionDialogIsFinish", 0xE381DA8Cu},
    {"BezierBranchFxComponent_Template", 0xD2C2C0CBu},
    {"EventQueryBackgroundBoxResizeAllowed", 0x10EF4980u},
};

TEST(StringID, EveryEntryPointGivesTheKnownIds)
{
    for (const KnownId& k : kKnownIds)
    {
        SCOPED_TRACE(k.text);
        const u32 n = static_cast<u32>(std::strlen(k.text));
        EXPECT_EQ(StringID(k.text).m_id, k.id);
        EXPECT_EQ(StringID(String8(k.text)).m_id, k.id);
        EXPECT_EQ(StringID::StrToCRC(k.text), k.id);
        EXPECT_EQ(StringID::StrToCRC(k.text, n), k.id);
        StringID set;
        set.setStr<1>(k.text, n);
        EXPECT_EQ(set.m_id, k.id);
        EXPECT_TRUE(set.isValid());
    }
}

TEST(StringID, NoTextIsInvalidButStrToCRCHashesZeroBytes)
{
    EXPECT_EQ(StringID::InvalidId, 0xFFFFFFFFu);
    EXPECT_EQ(StringID::Invalid.m_id, StringID::InvalidId);
    EXPECT_FALSE(StringID().isValid());
    EXPECT_FALSE(StringID(static_cast<const char*>(nullptr)).isValid());
    EXPECT_FALSE(StringID("").isValid());
    EXPECT_FALSE(StringID(String8()).isValid());
    EXPECT_FALSE(StringID(String8("")).isValid());
    EXPECT_EQ(StringID(), StringID::Invalid);

    StringID id("Actor");
    id.setStr<1>(nullptr, 5);
    EXPECT_FALSE(id.isValid());
    id = StringID("Actor");
    id.setStr<1>("Actor", 0);
    EXPECT_FALSE(id.isValid());

    // The final mix of the initial state, not InvalidId; a null pointer is
    // taken as the empty text rather than dereferenced.
    EXPECT_EQ(StringID::StrToCRC(""), 0xBD49D10Du);
    EXPECT_EQ(StringID::StrToCRC(nullptr), 0xBD49D10Du);
    EXPECT_EQ(StringID::StrToCRC("x", 0), 0xBD49D10Du);

    EXPECT_TRUE(StringID(String8()).getDebugString().isEmpty());
    EXPECT_TRUE(StringID("Actor").getDebugString().isEmpty());
}

TEST(StringID, BytesAboveAsciiAreSignedAndKeepTheirCase)
{
    // Only a..z fold: the 0xE9 byte stays, the ASCII letters around it fold.
    EXPECT_EQ(StringID("\xE9" "ab"), StringID("\xE9" "AB"));
    EXPECT_NE(StringID("\xE9" "ab"), StringID("\xC9" "ab"));
    EXPECT_NE(StringID("`"), StringID("@")); // 0x60 is not a letter
    EXPECT_NE(StringID("{"), StringID("["));

    // Bytes sign-extended before they are added: an unsigned reading gives
    // 0x917FA5A8 and 0xC9AEBCB5 for these. The long text puts high bytes in a
    // whole block and in the tail.
    EXPECT_EQ(StringID("\xE9").m_id, 0x68D974CDu);
    EXPECT_EQ(StringID("\x80\xFF\xC3\xA9 Menu \xE9l\xE8ve_01").m_id, 0xCFC6A351u);
}

TEST(StringID, HashesTheCountedBytesOfAString)
{
    // A String8 may hold zero bytes; all `length` bytes take part.
    const String8 withZero("a\0b", 3);
    EXPECT_EQ(StringID(withZero).m_id, StringID::StrToCRC("a\0b", 3));
    EXPECT_NE(StringID(withZero), StringID("a"));
}

TEST(StringID, OrdersAsUnsigned32BitValues)
{
    EXPECT_LT(StringID(1u), StringID(0x80000000u));
    EXPECT_LT(StringID(0x7FFFFFFFu), StringID(0xFFFFFFFEu));
    EXPECT_FALSE(StringID(0x80000000u) < StringID(0x80000000u));
    EXPECT_EQ(StringID(0x97CA628Bu), StringID("Actor"));
}

TEST(LocalisationId, InvalidIsAllBitsSet)
{
    EXPECT_EQ(LocalisationId::Invalid.value, 0xFFFFFFFFu);
    EXPECT_FALSE(LocalisationId().isValid());
    EXPECT_TRUE(LocalisationId(0u).isValid());
}

} // namespace
} // namespace QAN
