// The menu sound tables: their cooked form, the lookup they offer and the
// sibling sound component found at load.

#include "engine/actors/ActorTestSupport.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/actors/components/Sound/UIMenuSoundComponent.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;

// Takes action before selection, the same order getActionSound uses for its last two arguments,
// with the sound that pair should give at the end.
UIMenuActionSound actionSound(const char* action, const char* selection, const char* sound)
{
    UIMenuActionSound entry;
    entry.m_action = StringID(action);
    entry.m_selection = StringID(selection);
    entry.m_sound = StringID(sound);
    return entry;
}

TEST(UIMenuSoundComponentTemplate, PagesRoundTripAnEmptyPageIsACountOfZero)
{
    UIMenuSoundComponent_Template source;
    UIMenuPageSoundConfig empty;
    empty.m_menuPageId = StringID("options");
    UIMenuPageSoundConfig main;
    main.m_menuPageId = StringID("main");
    main.m_actionSoundList.push_back(actionSound("validate", "play", "click"));
    main.m_actionSoundList.push_back(actionSound("move", "play", "tick"));
    // The empty page goes in first, so a reader that mishandled its zero count would go wrong on
    // the page after it.
    source.m_pageConfigList.push_back(empty);
    source.m_pageConfigList.push_back(main);

    const std::vector<u8> bytes = QANTest::writeCooked(source);
    ASSERT_FALSE(bytes.empty());
    UIMenuSoundComponent_Template back;
    ASSERT_TRUE(QANTest::readCooked(back, bytes));
    // An ASSERT, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(back.m_pageConfigList.size(), 2u);
    EXPECT_EQ(back.m_pageConfigList[0].m_menuPageId, StringID("options"));
    EXPECT_TRUE(back.m_pageConfigList[0].m_actionSoundList.empty());
    ASSERT_EQ(back.m_pageConfigList[1].m_actionSoundList.size(), 2u);
    // Looking at the second entry checks that the entries keep their order as well as their
    // number.
    EXPECT_EQ(back.m_pageConfigList[1].m_actionSoundList[1].m_sound, StringID("tick"));
    // Written again it gives the same bytes: the empty page is its id and a
    // count of 0, nothing more.
    EXPECT_EQ(QANTest::writeCooked(back), bytes);

    // Comparing two templates that differ by a single empty page cancels out everything else a
    // template writes, leaving 4 bytes of id and 4 of count.
    UIMenuSoundComponent_Template emptyOnly;
    emptyOnly.m_pageConfigList.push_back(empty);
    UIMenuSoundComponent_Template none;
    // One page with no entries costs the page count's neighbour: its id and
    // its zero count, two words.
    EXPECT_EQ(QANTest::writeCooked(emptyOnly).size(), QANTest::writeCooked(none).size() + 8u);

    // A cut file fails the read rather than inventing pages.
    std::vector<u8> cut(bytes.begin(), bytes.end() - 6);
    // Six bytes are one and a half 4-byte words, so the cut doesn't remove a whole number of
    // words.
    UIMenuSoundComponent_Template truncated;
    // Declared this late so that it covers only the read that is expected to fail.
    LogSilencer quiet;
    EXPECT_FALSE(QANTest::readCooked(truncated, cut));
}

// Adds nothing to ActorFixture but a suite name of its own: googletest doesn't let TEST and TEST_F
// share one suite.
class UIMenuSoundComponentTest : public QANTest::ActorFixture
{
};

TEST_F(UIMenuSoundComponentTest, FindsItsSiblingSoundComponentOrNoneAndLooksUpActions)
{
    UIMenuSoundComponent_Template tpl;
    UIMenuPageSoundConfig page;
    page.m_menuPageId = StringID("main");
    page.m_actionSoundList.push_back(actionSound("validate", "play", "click"));
    // Same action and selection as the entry before it: the lookup below must give "click", the
    // first match, and not "later".
    page.m_actionSoundList.push_back(actionSound("validate", "play", "later"));
    page.m_actionSoundList.push_back(actionSound("validate", "quit", "close"));
    tpl.m_pageConfigList.push_back(page);

    for (const bool withSound : {false, true})
    {
        SCOPED_TRACE(withSound ? "with a sound component" : "without");
        QANTest::ActorPtr actor = QANTest::newActor("menu");
        // Stays null in the pass without a sound component, so one comparison after the load
        // serves both passes.
        SoundComponent* sound = nullptr;
        if (withSound)
        {
            sound = new (MemoryId::mId_Serialization) SoundComponent();
            actor->AddComponent(sound, 0);
        }
        auto* menu = static_cast<UIMenuSoundComponent*>(tpl.createComponent());
        // The component is handed the address of tpl, which is declared outside the loop and so
        // outlives the actor of each pass.
        menu->setTemplate(&tpl);
        actor->AddComponent(menu, 0);
        // Called by hand once both components are on the actor, since this is the step that looks
        // for the sibling.
        menu->onActorLoaded(HotReloadType(0));
        EXPECT_EQ(menu->m_soundComponent, sound);
        EXPECT_FALSE(menu->m_registeredToUIManager);
        EXPECT_TRUE(menu->needsUpdate());
        EXPECT_FALSE(menu->keepAlive());

        EXPECT_EQ(menu->getActionSound(StringID("main"), StringID("validate"), StringID("play")), StringID("click"));
        EXPECT_EQ(menu->getActionSound(StringID("main"), StringID("validate"), StringID("quit")), StringID("close"));
        // Two different misses, an action the page doesn't list and a page that doesn't exist,
        // both answer an invalid id.
        EXPECT_FALSE(menu->getActionSound(StringID("main"), StringID("move"), StringID("play")).isValid());
        EXPECT_FALSE(menu->getActionSound(StringID("shop"), StringID("validate"), StringID("play")).isValid());
        actor->ClearComponents(1, 0);
    }
}

} // namespace
