// The controller picture's labels on the demo character (its skeleton and
// idle pose loaded through the resource manager): each label on its bone a
// unit in front, bound to the picture, with the action's text and layout;
// labels only while the item is active; the template's cooked records.

#include "DataCook.h"
#include "DemoActorFixture.h"
#include "app/CookedActorTemplate.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/resources/TemplateDatabase.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Bind.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/animation/AnimBoneDyn.h"
#include "engine/animation/SubAnim_Template.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Components/UI/UIControllerComponent.h"
#include "gameplay/Components/UI/UIControllerComponent_Template.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Components/UI/UITextBox_Template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;
using Action = UIControllerComponent_Template::ControllerTextObject;

// Fills the look of one label and leaves m_locId at its default, which is not a valid id; a test
// that wants real text sets the id afterwards. The bone name is not checked here, so an unknown
// bone is noticed only when the label is to be placed.
Action action(const char* bone, const Color& color, FONT_ALIGNMENT h, FONT_ALIGNMENT v, TEXT_AREA_ANCHOR anchor)
{
    Action a;
    a.m_boneName = StringID(bone);
    a.m_color = color;
    a.m_hAlign = h;
    a.m_vAlign = v;
    a.m_anchor = anchor;
    return a;
}

class UIControllerTest : public QANTest::DemoActorFixture
{
protected:
    // The picture: the demo character at (100, 200, 3), posed, with the
    // controller component of `actions`.
    UIControllerComponent& picture(const std::vector<Action>& actions)
    {
        auto* anim = new (MemoryId::mId_Serialization) AnimLightComponent_Template();
        listDemoTracks(anim->m_subAnimSet, {"idle"});
        anim->m_defaultAnimation = StringID("idle");
        auto* controller = new (MemoryId::mId_Serialization) UIControllerComponent_Template();
        for (const Action& a : actions)
            controller->m_ButtonActions.push_back(a);
        controller->m_textboxPath = Path("world/ui/controller_label.tpl");
        Actor* actor = load({anim, controller});
        actor->setPos(Vec3d(100.0f, 200.0f, 3.0f));
        actor->setScale(Vec2d(1.0f, 1.0f));
        AnimLightComponent* c = actor->GetComponent<AnimLightComponent>();
        // One update runs before a test looks at a bone. The loaded state is checked here because
        // the bone lookups further on need the skeleton, so a resource that fails to load is
        // reported at its source and not as a wrong label position.
        c->Update(1.0f / 60.0f);
        EXPECT_TRUE(c->isLoaded());
        return *actor->GetComponent<UIControllerComponent>();
    }
    // The item and its labels all get the name "actor" from here, so the tests tell them apart by
    // pointer or reference and not by name.
    Actor* load(std::vector<ActorComponent_Template*> components) { return DemoActorFixture::load("actor", components); }
    // What the pool would hand: a loaded text actor.
    Actor* label() { return load({new (MemoryId::mId_Serialization) UITextBox_Template()}); }

};

TEST_F(UIControllerTest, LabelsSitOnTheirBonesInFrontOfThePictureWithTheirActionsLooks)
{
    // The texts of the localisation service's default table.
    struct Language
    {
        // The service is hooked in for the life of this local object. The destructor body runs
        // before m_manager is destroyed, so the singleton does not point at a dead manager, even
        // when a failed ASSERT leaves the test early.
        Language() { Singletons::get()->m_LocalisationManager = &m_manager; }
        ~Language() { Singletons::get()->m_LocalisationManager = nullptr; }
        LocalisationManager m_manager;
    } language;
    const LocalisationId play(7u);
    const String8 playText = language.m_manager.getText(play, nullptr);
    // Guards the text comparison below: with an empty text for id 7, a label that had received no
    // text at all would pass it.
    ASSERT_GT(playText.getLen(), 0u);
    // The components stand in the order alpha, red, green, blue, so this is opaque red: m_r is 1
    // and m_g is 0 in the checks below.
    const Color red(1.0f, 1.0f, 0.0f, 0.0f);
    Action onHeadAction = action("head", red, FONT_ALIGN_RIGHT, FONT_ALIGN_MIDDLE, AREA_ANCHOR_MIDDLE_RIGHT);
    onHeadAction.m_locId = play;
    UIControllerComponent& controller = picture(
            {onHeadAction, action("tail", red, FONT_ALIGN_LEFT, FONT_ALIGN_TOP, AREA_ANCHOR_TOP_LEFT),
             action("root", Color::white(), FONT_ALIGN_LEFT, FONT_ALIGN_TOP, AREA_ANCHOR_TOP_LEFT)});
    Actor* item = controller.GetActor();
    controller.onBecomeActive();
    EXPECT_TRUE(controller.m_textSpawner.isRegistered());
    ASSERT_EQ(controller.m_spawns.size(), 3u);
    // Without a pool the requests give nothing yet; the test hands the
    // labels as the pool would.
    Actor* onHead = label();
    Actor* onTail = label();
    Actor* onRoot = label();
    onTail->setPos(Vec3d(5.0f, 6.0f, 7.0f));
    // The spawns stand in the order of the actions, so index 0 is the head label, 1 the tail label
    // and 2 the root label. Swapping them would check the wrong text and look on each actor.
    controller.m_spawns[0].m_actRef = ActorRef(onHead->getRef());
    controller.m_spawns[1].m_actRef = ActorRef(onTail->getRef());
    controller.m_spawns[2].m_actRef = ActorRef(onRoot->getRef());

    AnimLightComponent* anim = item->GetComponent<AnimLightComponent>();
    const s32 head = anim->getBoneIndex(StringID("head"));
    ASSERT_GE(head, 0);
    // The skeleton must really lack this bone; otherwise the label expected to stay put further
    // down would be placed and the missing-bone case would go untested.
    ASSERT_EQ(anim->getBoneIndex(StringID("tail")), -1);
    // Still loading: not placed.
    controller.UpdateButtonTextPos();
    EXPECT_EQ(onHead->getParentBind(), nullptr);
    for (auto& spawn : controller.m_spawns)
        spawn.m_isLoading = 0;
    // The bone is moved by hand so that the expected position does not depend on the idle pose. No
    // animation update may run between this line and the placing, as it could write the pose over
    // it.
    anim->getBone(u32(head))->m_Pos = Vec2d(1.0f, 0.5f);
    controller.UpdateButtonTextPos();

    // Worked through: the picture stands at (100, 200, 3) with scale 1 and the bone at (1, 0.5).
    // The label ends at x 100 + 64 = 164 and y 200 - 32 = 168, so one bone unit counts 64 and y is
    // reversed; the depth is 3 + 1 = 4.
    EXPECT_FLOAT_EQ(onHead->get2DPos().m_x, 164.0f);
    EXPECT_FLOAT_EQ(onHead->get2DPos().m_y, 168.0f);
    EXPECT_FLOAT_EQ(onHead->getDepth(), 4.0f);
    ASSERT_NE(onHead->getParentBind(), nullptr);
    EXPECT_EQ(onHead->getParent().getActor(), item);
    const UITextBox* text = onHead->GetComponent<UITextBox>();
    ASSERT_NE(text, nullptr);
    // The action's text, not the words for a missing one (written after
    // it, they show only without a valid id).
    EXPECT_STREQ(text->m_textArea.getText().cStr(), playText.cStr());
    const UITextBox* rootText = onRoot->GetComponent<UITextBox>();
    ASSERT_NE(rootText, nullptr);
    EXPECT_STREQ(rootText->m_textArea.getText().cStr(), "Action LocID Missing");
    EXPECT_FLOAT_EQ(text->getColor().m_r, red.m_r);
    EXPECT_FLOAT_EQ(text->getColor().m_g, red.m_g);
    EXPECT_EQ(text->m_textArea.m_anchor, AREA_ANCHOR_MIDDLE_RIGHT);
    EXPECT_EQ(text->m_textArea.m_hAlignment, FONT_ALIGN_RIGHT);
    EXPECT_EQ(text->m_textArea.m_vAlignment, FONT_ALIGN_MIDDLE);
    EXPECT_FLOAT_EQ(text->m_textArea.m_shadowOffset.m_x, 8.0f);
    // A missing bone leaves its label where it was.
    EXPECT_FLOAT_EQ(onTail->getPos().m_x, 5.0f);
    // No bind either: a label without its bone must not follow the picture when that moves.
    EXPECT_EQ(onTail->getParentBind(), nullptr);

    // Inactive: the labels go and the pool is left.
    controller.onBecomeInactive();
    EXPECT_TRUE(onHead->isDestructionRequested());
    EXPECT_TRUE(onTail->isDestructionRequested());
    EXPECT_TRUE(onRoot->isDestructionRequested());
    EXPECT_TRUE(controller.m_spawns.empty());
    EXPECT_FALSE(controller.m_textSpawner.isRegistered());
    // Active again: new requests, one per action.
    controller.onBecomeActive();
    ASSERT_EQ(controller.m_spawns.size(), 3u);
    // A fresh spawn has no actor yet and counts as loading, so the labels destroyed above are not
    // picked up again and the placing skips the entry until its flag is cleared.
    EXPECT_FALSE(controller.m_spawns[0].m_actRef.isValid());
    EXPECT_EQ(controller.m_spawns[0].m_isLoading, 1);
    controller.onBecomeInactive();
}

TEST_F(UIControllerTest, WithoutActionsNothingIsSpawnedOrPlaced)
{
    UIControllerComponent& controller = picture({});
    // With an empty action list, activating and updating must both cope with having no spawn to
    // work on.
    controller.onBecomeActive();
    EXPECT_TRUE(controller.m_spawns.empty());
    controller.Update(1.0f / 60.0f);
    EXPECT_TRUE(controller.m_spawns.empty());
    controller.onBecomeInactive();
}

TEST(UIControllerComponentTemplate, ActionsAreCookedAlignmentsBeforeTheAnchorAndRefusedOutOfRange)
{
    EXPECT_EQ(UIControllerComponent::GetClassCRCStatic(), 0x0022ACE5u);
    EXPECT_EQ(UIControllerComponent_Template::GetClassCRCStatic(), 0x70E57FB8u);
    // Writes one action and hands back a copy of its bytes, as the archive is gone on return. The
    // plain integers are cast to the enums so that values outside them can be written too; it is
    // the reading side that has to refuse them.
    const auto cooked = [](s32 h, s32 v, s32 anchor) {
        ArchiveMemory out(false);
        CSerializerObjectBinary writer;
        writer.Init(&out, 0);
        Action a = action("head", Color::white(), FONT_ALIGNMENT(h), FONT_ALIGNMENT(v), TEXT_AREA_ANCHOR(anchor));
        a.m_locId = LocalisationId(77);
        a.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
        return std::vector<u8>(out.getData(), out.getData() + out.getSize());
    };
    // The accepted ranges show at their edges: the horizontal alignment passes at -1 and 2 and
    // fails at 3, the vertical one passes at -1 and fails at 3, and the anchor passes at -1 and 8
    // and fails at -2 and 9.
    const struct
    {
        s32 h, v, anchor;
        bool ok;
    } cases[] = {{2, 0, 8, true}, {-1, -1, -1, true}, {3, 0, 0, false}, {0, 3, 0, false}, {0, 0, 9, false},
                 {0, 0, -2, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.h << " " << c.v << " " << c.anchor);
        const std::vector<u8> bytes = cooked(c.h, c.v, c.anchor);
        // The last three words: h, v, then the anchor.
        ASSERT_GE(bytes.size(), 12u);
        // Words are stored high byte first, so the low byte of a word is its last. The anchor
        // fills the final four bytes and its low byte is the very last; h starts 12 bytes before
        // the end, which puts its low byte 9 before the end.
        EXPECT_EQ(bytes[bytes.size() - 1], u8(c.anchor & 0xFF));
        EXPECT_EQ(bytes[bytes.size() - 9], u8(c.h & 0xFF));
        LogSilencer quiet;
        ArchiveMemory in(bytes.data(), u32(bytes.size()));
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        Action read;
        read.Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
        EXPECT_EQ(!reader.hasError(), c.ok);
        if (c.ok)
        {
            EXPECT_EQ(read.m_boneName, StringID("head"));
            EXPECT_EQ(read.m_locId, LocalisationId(77));
            EXPECT_EQ(read.m_anchor, TEXT_AREA_ANCHOR(c.anchor));
            EXPECT_EQ(read.m_hAlign, FONT_ALIGNMENT(c.h));
        }
    }
}

// The data cooker writes a picture's label actor and its actions as the game
// reads them; a bad action is refused.
TEST(UIControllerComponentTemplate, TheCookerWritesTheLabelActorAndTheActions)
{
    // The reader creates components through this factory, so the class has to be registered before
    // the cooked actor is read back.
    ObjectFactory templates("ControllerTemplates");
    templates.RegisterObject<UIControllerComponent_Template>();
    std::string error;
    Actor_Template* actor = QANTest::cookAndReadActor(
            "class Actor_Template\ncomponent UIControllerComponent_Template is2D=1 textbox=world/demo/label.tpl\n"
            "action bone=head loc=77 color=1,1,0.8,0.2 halign=1 valign=2 anchor=6\naction bone=root\n",
            QANTools::TemplateForm::LoadInPlace, templates, error);
    ASSERT_NE(actor, nullptr) << error;
    ASSERT_EQ(actor->m_components.size(), 1u);
    const auto* t = DynamicCast<UIControllerComponent_Template>(actor->m_components[0]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_textboxPath, Path("world/demo/label.tpl"));
    ASSERT_EQ(t->m_ButtonActions.size(), 2u);
    const Action& head = t->m_ButtonActions[0];
    EXPECT_EQ(head.m_boneName, StringID("head"));
    EXPECT_EQ(head.m_locId, LocalisationId(77));
    // The four numbers of the color option go to the constructor order unchanged, alpha first: 1,
    // 1, 0.8, 0.2.
    EXPECT_EQ(head.m_color, Color(1.0f, 1.0f, 0.8f, 0.2f));
    EXPECT_EQ(head.m_hAlign, FONT_ALIGN_CENTER);
    EXPECT_EQ(head.m_vAlign, FONT_ALIGN_BOTTOM);
    EXPECT_EQ(head.m_anchor, AREA_ANCHOR_BOTTOM_CENTER);
    // Unset options keep the engine's defaults.
    const Action& root = t->m_ButtonActions[1];
    EXPECT_EQ(root.m_boneName, StringID("root"));
    EXPECT_FALSE(root.m_locId.isValid());
    EXPECT_EQ(root.m_anchor, AREA_ANCHOR_NONE);
    EXPECT_EQ(root.m_hAlign, FONT_ALIGN_NONE);
    TemplateDatabase::destroyTemplate(actor);

    const std::string picture = "class Actor_Template\ncomponent UIControllerComponent_Template is2D=1\n";
    // One fault for each text: no bone, three values just outside their ranges, a negative text
    // id, two color components instead of four, an unknown option, an empty label path, and an
    // action under a component that takes none. The faulty text is printed when the cooker lets it
    // through.
    for (const std::string& bad : {picture + "action loc=3\n", picture + "action bone=head halign=3\n",
                                  picture + "action bone=head valign=-2\n", picture + "action bone=head anchor=9\n",
                                  picture + "action bone=head loc=-1\n", picture + "action bone=head color=1,1\n",
                                  picture + "action bone=head size=3\n",
                                  std::string("class Actor_Template\ncomponent UIControllerComponent_Template textbox=\n"),
                                  std::string("class Actor_Template\ncomponent TapeCase_Template\naction bone=head\n")})
    {
        std::vector<u8> bytes;
        EXPECT_FALSE(QANTools::cookTemplate(bad, QANTools::TemplateForm::LoadInPlace, bytes, error)) << bad;
    }
}

} // namespace
