// The game interface owns the tape clip factory: filled with the 24 clip
// classes in the order cooked tapes name them, and published to the tapes
// while the interface lives. It also makes the tape owner components.

#include "core/memory/Memory.h"
#include "engine/actors/ActorComponent.h"
#include "engine/tapes/Tape.h"
#include "gameplay/GameInterface.h"

#include <gtest/gtest.h>

#include <utility>

using namespace QAN;

// Publication follows the lifetime of the interface: nothing before it, its own factory while it
// lives, nothing after. The inner block is there to run the destructor before the last check.
TEST(GameInterfaceTapeClips, RegisteredInOrderAndPublished)
{
    // The published pointer is global, so an interface still alive from elsewhere would make the
    // checks below meaningless; the test stops at once in that case.
    ASSERT_EQ(Tape::getClipFactory(), nullptr);
    {
        GameInterface game;
        game.initFactories();
        EXPECT_EQ(Tape::getClipFactory(), &game.m_tapeClipFactory);
        // The position counts, not just the presence: PivotClip, for instance, must be entry 13,
        // counting from 0. A new clip class needs its place here and both 24s below raised.
        const char* order[] = {"AlphaClip", "AnimationClip", "ColorClip", "FXClip", "GameplayEventClip",
                               "MaterialGraphicDiffuseAlphaClip", "MaterialGraphicDiffuseColorClip",
                               "MaterialGraphicEnableLayerClip", "MaterialGraphicUVAnimRotationClip",
                               "MaterialGraphicUVRotationClip", "MaterialGraphicUVScaleClip",
                               "MaterialGraphicUVScrollClip", "MaterialGraphicUVTranslationClip", "PivotClip",
                               "RotationClip", "ScaleClip", "ProportionClip", "SizeClip", "SoundSetClip",
                               "SpawnActorClip", "TapeLauncherClip", "TapeReferenceClip", "TextClip",
                               "TranslationClip"};
        // Has to stop the test on a mismatch, since the loop indexes the registered entries up to
        // 23.
        ASSERT_EQ(game.m_tapeClipFactory.getRegisteredCount(), 24u);
        for (u32 i = 0; i < 24; ++i)
            EXPECT_EQ(game.m_tapeClipFactory.m_objectsRegistered[i].m_crc, StringID(order[i]).getId()) << order[i];
    }
    EXPECT_EQ(Tape::getClipFactory(), nullptr);
}

// Actor templates name the tape owners by the class CRCs of their names.
TEST(GameInterfaceTapeClips, TapeOwnerComponentsRegisteredByName)
{
    GameInterface game;
    game.initFactories();
    // The two pairs follow different naming patterns, one component ending in _Component and the
    // other being the bare name, so both names are spelled out.
    const std::pair<const char*, const char*> classes[] = {{"TapeCase_Template", "TapeCase_Component"},
                                                           {"MasterTape_Template", "MasterTape"}};
    for (const auto& [templateName, componentName] : classes)
    {
        SCOPED_TRACE(templateName);
        ActorComponent_Template* data =
            game.m_componentsFactory.CreateObject<ActorComponent_Template>(StringID(templateName).getId());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->getComponentClassCRC(), StringID(componentName).getId());
        // Made straight from the component factory and not through the template, which shows that
        // the key the template reports can be used there.
        ActorComponent* component =
            game.m_ActorComponentsFactory.CreateObject<ActorComponent>(StringID(componentName).getId());
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->GetObjectClassCRC(), StringID(componentName).getId());
        deleteCategory(component);
        deleteCategory(data);
    }
}
