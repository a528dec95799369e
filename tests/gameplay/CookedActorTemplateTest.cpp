/*
 * Cooks actor templates from a line-based text source into bytes, reads the bytes back and
 * compares the resulting objects with what the source said. The two round-trip tests send one
 * source through both the Binary and the LoadInPlace form, each with its own reader, so the forms
 * must agree on the checked values. The last test gives the cook bodies it must refuse and
 * compares whole error messages. The component and event factories are static state shared with
 * the cook, so two of the tests also check that a cook leaves them as it found them.
 */
#include "DataCook.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/actors/Actor_Template.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/tapes/components/MasterTape.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/Common/LinkComponent.h"
#include "gameplay/Components/Common/MoveChildrenComponent.h"
#include "gameplay/Components/Common/VirtualLinkComponent.h"
#include "gameplay/Events/GameplayEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

// The factories a running game publishes before it reads actor templates.
class CookedActorTemplateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_components.RegisterObject<LinkComponent_Template>();
        m_components.RegisterObject<VirtualLinkComponent_Template>();
        m_components.RegisterObject<MoveChildrenComponent_Template>();
        m_components.RegisterObject<TapeCase_Template>();
        m_components.RegisterObject<MasterTape_Template>();
        registerEngineEvents(m_events);
        registerTabletEvents(m_events);
        ActorComponent_Template::setTemplatesFactory(&m_components);
        EventBroadcaster::setEventsFactory(&m_events);
    }
    // Withdraws the factory addresses before the fixture's members are destroyed; otherwise the
    // static pointers would dangle. The last test also calls this by hand, so it runs twice there,
    // and storing null again changes nothing.
    void TearDown() override
    {
        ActorComponent_Template::setTemplatesFactory(nullptr);
        EventBroadcaster::setEventsFactory(nullptr);
    }

    ObjectFactory m_components{"testComponentTemplates"};
    ObjectFactory m_events{"testEvents"};
};

TEST_F(CookedActorTemplateTest, LinkComponentsCookInBothFormsAndReadBack)
{
    // Statements depend on the lines above them: both event lines belong to the
    // VirtualLinkComponent_Template before them, and the next component line ends that list. Text
    // from # on is ignored, which the second event shows by still resolving to its class.
    const std::string source = "class Actor_Template\n"
                               "tag menu\n"
                               "startPaused 1\n"
                               "component LinkComponent_Template transferEvents=1\n"
                               "component VirtualLinkComponent_Template channel=fade emitter=1 receiver=0\n"
                               "event EventTrigger\n"
                               "event EventDRCTapped   # a tablet event\n"
                               "component MoveChildrenComponent_Template active=0\n";
    for (const bool inPlace : {false, true})
    {
        SCOPED_TRACE(inPlace ? "load in place" : "member by member");
        std::vector<u8> bytes;
        std::string error;
        ASSERT_TRUE(QANTools::cookTemplate(source, inPlace ? QANTools::TemplateForm::LoadInPlace : QANTools::TemplateForm::Binary, bytes, error))
            << error;
        // The cook puts the caller's factories back.
        EXPECT_EQ(ActorComponent_Template::getTemplatesFactory(), &m_components);
        EXPECT_EQ(EventBroadcaster::getPublishedEventsFactory(), &m_events);

        const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<Actor_Template>();
        // The reader has to match the form chosen for the cook, so both choices hang on the same
        // inPlace flag. The buffer stays in scope until after destroyTemplate and so outlives the
        // template read from it.
        auto* t = static_cast<Actor_Template*>(inPlace ? TemplateDatabase::readTemplateLoadInPlace(bytes.data(), u32(bytes.size()), info)
                                                       : TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), info));
        ASSERT_NE(t, nullptr);
        t->onTemplateLoaded(0);
        ASSERT_EQ(t->m_tags.size(), 1u);
        EXPECT_STREQ(t->m_tags[0].cStr(), "menu");
        EXPECT_TRUE(t->isStartPaused());
        EXPECT_EQ(t->m_isProcedural, 0);
        ASSERT_EQ(t->getComponents().size(), 3u);

        const auto* link = dynamic_cast<const LinkComponent_Template*>(t->getComponents()[0]);
        const auto* virtualLink = dynamic_cast<const VirtualLinkComponent_Template*>(t->getComponents()[1]);
        const auto* move = dynamic_cast<const MoveChildrenComponent_Template*>(t->getComponents()[2]);
        // dynamic_cast gives null for a wrong class, so components that came back in another order
        // or as another type are caught here, before the pointers are used.
        ASSERT_TRUE(link && virtualLink && move);
        EXPECT_EQ(link->m_transferEventsToChildren, 1);
        EXPECT_EQ(virtualLink->m_channelID, StringID("fade"));
        // The source sets emitter=1 and receiver=0, so swapping the two fields would fail here.
        EXPECT_EQ(virtualLink->m_emitter, 1);
        EXPECT_EQ(virtualLink->m_receiver, 0);
        ASSERT_EQ(virtualLink->m_broadcastEventList.size(), 2u);
        EXPECT_EQ(virtualLink->m_broadcastEventList[0]->GetObjectClassCRC(), EventTrigger::GetClassCRCStatic());
        EXPECT_EQ(virtualLink->m_broadcastEventList[1]->GetObjectClassCRC(), EventDRCTapped::GetClassCRCStatic());
        EXPECT_EQ(move->m_isActive, 0);
        // The back pointer cannot come from the cooked bytes, since t exists only once they are
        // read; it has to be set during reading or loading.
        EXPECT_EQ(move->getActorTemplate(), t);
        t->onTemplateDelete(0);
        TemplateDatabase::destroyTemplate(t);
    }
}

TEST_F(CookedActorTemplateTest, ATapeCaseRackAndAMasterTapeCookInBothFormsAndReadBack)
{
    // The first tape opens a group by itself; an empty group stays.
    const std::string source = "class Actor_Template\n"
                               "component TapeCase_Template\n"
                               "tape SHOW world/ui/show.tape\n"
                               "tape HIDE world/ui/hide.tape\n"
                               "group\n"
                               "group\n"
                               "tape PULSE world/ui/pulse.tape\n"
                               "component MasterTape_Template tape=world/song/master.tape\n";
    for (const bool inPlace : {false, true})
    {
        SCOPED_TRACE(inPlace ? "load in place" : "member by member");
        std::vector<u8> bytes;
        std::string error;
        ASSERT_TRUE(QANTools::cookTemplate(source, inPlace ? QANTools::TemplateForm::LoadInPlace : QANTools::TemplateForm::Binary, bytes, error))
            << error;
        const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<Actor_Template>();
        auto* t = static_cast<Actor_Template*>(inPlace ? TemplateDatabase::readTemplateLoadInPlace(bytes.data(), u32(bytes.size()), info)
                                                       : TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), info));
        ASSERT_NE(t, nullptr);
        t->onTemplateLoaded(0);
        ASSERT_EQ(t->getComponents().size(), 2u);
        const auto* rack = dynamic_cast<const TapeCase_Template*>(t->getComponents()[0]);
        const auto* master = dynamic_cast<const MasterTape_Template*>(t->getComponents()[1]);
        ASSERT_TRUE(rack && master);
        // SHOW and HIDE share group 0, which the first tape opened. The first group line then
        // opens group 1, the second opens group 2, and PULSE lands there. Group 1 holds no tape
        // but still counts.
        ASSERT_EQ(rack->m_tapeRack.size(), 3u);
        vector<const TapeEntry*> entries;
        rack->getTapeEntries(entries);
        // Matches the number of groups only by chance: the entries come from the groups as 2 + 0 +
        // 1.
        ASSERT_EQ(entries.size(), 3u);
        struct Expected
        {
            const char* label;
            const char* path;
            u32 group;
        };
        // The flattened list passes over the empty group 1 but its number stays used, so PULSE is
        // in group 2, not 1.
        const Expected expected[] = {
            {"SHOW", "world/ui/show.tape", 0}, {"HIDE", "world/ui/hide.tape", 0}, {"PULSE", "world/ui/pulse.tape", 2}};
        for (u32 i = 0; i < 3; ++i)
        {
            EXPECT_STREQ(entries[i]->m_label.cStr(), expected[i].label);
            EXPECT_EQ(entries[i]->m_path, Path(expected[i].path));
            EXPECT_EQ(entries[i]->m_group, expected[i].group) << "groups numbered once read";
        }
        EXPECT_EQ(master->m_tapePath, Path("world/song/master.tape"));
        t->onTemplateDelete(0);
        TemplateDatabase::destroyTemplate(t);
    }
}

TEST_F(CookedActorTemplateTest, UnknownClassesAndMisplacedStatementsAreRefused)
{
    struct Case
    {
        const char* body;
        const char* error;
    };
    const Case cases[] = {
        {"component NoSuchComponent_Template\n", "line 2: unknown component class 'NoSuchComponent_Template'"},
        {"component VirtualLinkComponent_Template\nevent EventNoSuchThing\n", "line 3: unknown event class 'EventNoSuchThing'"},
        {"component LinkComponent_Template\nevent EventTrigger\n", "line 3: expected 'event <Class>' after a VirtualLinkComponent_Template component"},
        {"component MoveChildrenComponent_Template transferEvents=1\n", "line 2: bad option 'transferEvents=1' for MoveChildrenComponent_Template"},
        {"component LinkComponent_Template transferEvents=2\n", "line 2: bad option 'transferEvents=2' for LinkComponent_Template"},
        {"startPaused yes\n", "line 2: startPaused is 0 or 1"},
        {"tape SHOW show.tape\n", "line 2: expected 'group' or 'tape <label> <path>' after a TapeCase_Template component"},
        {"component LinkComponent_Template\ngroup\n",
         "line 3: expected 'group' or 'tape <label> <path>' after a TapeCase_Template component"},
        {"component TapeCase_Template\ntape SHOW\n",
         "line 3: expected 'group' or 'tape <label> <path>' after a TapeCase_Template component"},
        {"component TapeCase_Template\ngroup 2\n",
         "line 3: expected 'group' or 'tape <label> <path>' after a TapeCase_Template component"},
        {"component MasterTape_Template tape=\n", "line 2: bad option 'tape=' for MasterTape_Template"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        std::vector<u8> bytes;
        std::string error;
        EXPECT_FALSE(QANTools::cookTemplate(std::string("class Actor_Template\n") + c.body, QANTools::TemplateForm::Binary, bytes, error));
        EXPECT_EQ(error, c.error);
    }
    // Cooking without a game's factories published works the same.
    TearDown();
    std::vector<u8> bytes;
    std::string error;
    // Names a component class and an event class while neither factory is published, so the cook
    // has to find both without the fixture's help.
    EXPECT_TRUE(QANTools::cookTemplate("class Actor_Template\ncomponent VirtualLinkComponent_Template\nevent EventTrigger\n", QANTools::TemplateForm::Binary, bytes, error))
        << error;
    // Null must be put back like any other earlier value: the cook may not leave a factory of its
    // own published.
    EXPECT_EQ(ActorComponent_Template::getTemplatesFactory(), nullptr);
    EXPECT_EQ(EventBroadcaster::getPublishedEventsFactory(), nullptr);
}

} // namespace
