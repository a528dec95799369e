// The game interface owns the tape clip factory: filled with the 24 clip
// classes in the order cooked tapes name them, and published to the tapes
// while the interface lives.

#include "engine/tapes/Tape.h"
#include "gameplay/registries/GameInterface.h"

#include <gtest/gtest.h>

using namespace QAN;

TEST(GameInterfaceTapeClips, RegisteredInOrderAndPublished)
{
    ASSERT_EQ(Tape::getClipFactory(), nullptr);
    {
        GameInterface game;
        EXPECT_EQ(Tape::getClipFactory(), &game.m_tapeClipFactory);
        const char* order[] = {"AlphaClip", "AnimationClip", "ColorClip", "FXClip", "GameplayEventClip",
                               "MaterialGraphicDiffuseAlphaClip", "MaterialGraphicDiffuseColorClip",
                               "MaterialGraphicEnableLayerClip", "MaterialGraphicUVAnimRotationClip",
                               "MaterialGraphicUVRotationClip", "MaterialGraphicUVScaleClip",
                               "MaterialGraphicUVScrollClip", "MaterialGraphicUVTranslationClip", "PivotClip",
                               "RotationClip", "ScaleClip", "ProportionClip", "SizeClip", "SoundSetClip",
                               "SpawnActorClip", "TapeLauncherClip", "TapeReferenceClip", "TextClip",
                               "TranslationClip"};
        ASSERT_EQ(game.m_tapeClipFactory.getRegisteredCount(), 24u);
        for (u32 i = 0; i < 24; ++i)
            EXPECT_EQ(game.m_tapeClipFactory.m_objectsRegistered[i].m_crc, StringID(order[i]).getId()) << order[i];
    }
    EXPECT_EQ(Tape::getClipFactory(), nullptr);
}
