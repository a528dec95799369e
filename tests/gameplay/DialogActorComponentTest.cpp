// A speaker and its balloon: the text revealed by code points into the
// balloon's text box with the end one update after the last character, the
// balloon's snap bone chosen by where its target lies from the speaker (on
// the demo character's skeleton, loaded through the resource manager), a
// balloon that refuses the text, a break, and the cooked data.

#include "DemoActorFixture.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/animatedcomponent.h"
#include "engine/animation/AnimBoneDyn.h"
#include "gameplay/Components/Dialog/BalloonComponent.h"
#include "gameplay/Components/Dialog/BalloonComponent_Template.h"
#include "gameplay/Components/Dialog/DialogActorComponent.h"
#include "gameplay/Components/Dialog/DialogActorComponent_Template.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Components/UI/UITextBox_Template.h"
#include "gameplay/Events/GameplayEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// The demo character's skeleton (bones root, body, head, armL, armR) with
// the given inputs declared; no tree.
AnimatedComponent_Template* skeletonWithInputs(std::initializer_list<std::pair<u32, InputType>> inputs)
{
    auto* t = new (MemoryId::mId_Serialization) AnimatedComponent_Template();
    QANTest::DemoActorFixture::listDemoTracks(t->m_subAnimSet, {"idle"});
    t->m_defaultAnimation = StringID("idle");
    for (const auto& [id, type] : inputs)
    {
        InputDesc input;
        input.m_id = StringID(id);
        input.m_type = type;
        t->m_inputList.push_back(input);
    }
    return t;
}

u32 inputU32(const AnimatedComponent& anim, u32 id)
{
    const Input* input = anim.getInput(StringID(id));
    return input ? input->u32Value : 0xDEADu;
}

f32 inputF32(const AnimatedComponent& anim, u32 id)
{
    const Input* input = anim.getInput(StringID(id));
    return input ? input->f32Value : -1.0f;
}

class DialogActorTest : public QANTest::DemoActorFixture
{
protected:
    // A speaker at the origin with an enabled dialog (no pool path: the test
    // hands the balloon as the pool would) and a mood input.
    DialogActorComponent& speaker(int is3D)
    {
        auto* dialog = new (MemoryId::mId_GameplayTemplate) DialogActorComponent();
        dialog->m_enableDialog = 1;
        dialog->m_is3D = is3D;
        Actor* actor = load("speaker",
                            {skeletonWithInputs({{DialogActorComponent::MoodInputId, InputType_U32},
                                                 {DialogActorComponent::SpeedInputId, InputType_F32}}),
                             new (MemoryId::mId_Serialization) DialogActorComponent_Template()},
                            {dialog});
        actor->setPos(Vec3d(0.0f, 0.0f, 0.0f));
        return *actor->GetComponent<DialogActorComponent>();
    }
    // A balloon with a text box (or not), outside any scene until the
    // speaker registers it.
    Actor* balloon(DialogActorComponent& dialog, bool withText, bool withBones = false)
    {
        std::vector<ActorComponent_Template*> parts = {new (MemoryId::mId_Serialization) BalloonComponent_Template()};
        if (withText)
            parts.push_back(new (MemoryId::mId_Serialization) UITextBox_Template());
        if (withBones)
            parts.push_back(skeletonWithInputs({{DialogActorComponent::BalloonSideInputId, InputType_U32},
                                                {DialogActorComponent::BalloonInputId, InputType_F32}}));
        Actor* b = load("balloon", parts, {}, false);
        dialog.m_balloonRef = ActorRef(b->getRef());
        return b;
    }
    static void instruct(DialogActorComponent& dialog, Actor& from, const char* text, Vec2d offset = Vec2d(0, 0))
    {
        EventInstructionDialog instruction;
        instruction.setSender(from.getRef());
        instruction.setText(String8(text));
        instruction.setMood(4);
        instruction.setOffset(offset);
        dialog.GetActor()->onEvent(&instruction);
    }
    static u32 finishes(const QANTest::RecordingListener& r)
    {
        u32 n = 0;
        for (u32 crc : r.m_classes)
            n += crc == EventInstructionDialogIsFinish::GetClassCRCStatic();
        return n;
    }

};

// Without hurrying, one more code point each update; the end is announced
// to the instruction's sender one update after the last character, and the
// mood is on only while characters come.
TEST_F(DialogActorTest, RevealsOneCodePointAnUpdateAndAnnouncesTheEndOneUpdateLater)
{
    const struct
    {
        const char* text;
        std::vector<std::string> shown;
    } cases[] = {
            {"Zur\xC3\xBC"
             "ck",
             {"Z", "Zu", "Zur", "Zur\xC3\xBC", "Zur\xC3\xBC"
                                             "c",
              "Zur\xC3\xBC"
              "ck"}},
            // A broken sequence is one character; the byte after it is kept.
            {"a\xC3"
             "b",
             {"a", "a\xC3", "a\xC3"
                            "b"}},
    };
    int run = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        const std::string from = "sender" + std::to_string(run++);
        DialogActorComponent& dialog = speaker(1);
        Actor* b = balloon(dialog, true);
        Actor* sender = addActor(from.c_str());
        const UITextBox* text = b->GetComponent<UITextBox>();
        const AnimatedComponent* anim = dialog.GetActor()->GetComponent<AnimatedComponent>();
        ASSERT_NE(anim, nullptr);

        // The instruction comes before the balloon is ready: it waits.
        instruct(dialog, *sender, c.text);
        EXPECT_EQ(dialog.m_state, DialogActorComponent::None);
        EXPECT_EQ(dialog.m_mustChangeState, 1);
        EXPECT_EQ(dialog.m_isBalloonTalking, 1) << "the balloon took the announcement";
        dialog.Update(0.1f);
        EXPECT_EQ(b->getScene(), &m_scene) << "the first update registers the balloon";
        EXPECT_EQ(dialog.m_state, DialogActorComponent::None) << "an incomplete update applies no state";
        dialog.Update(0.1f);
        EXPECT_EQ(dialog.m_balloonIsReady, 1);
        EXPECT_EQ(dialog.m_state, DialogActorComponent::Talking);
        EXPECT_EQ(dialog.m_isBalloonTalking, 1) << "the text is offered again and taken";
        EXPECT_STREQ(text->getText().cStr(), "") << "the whole text is announced, not shown";
        EXPECT_EQ(inputU32(*anim, DialogActorComponent::MoodInputId), 4u);

        for (size_t i = 0; i < c.shown.size(); ++i)
        {
            dialog.Update(0.1f);
            EXPECT_EQ(std::string(text->getText().cStr()), c.shown[i]) << "update " << i;
            EXPECT_EQ(finishes(recorder(from.c_str())), 0u);
        }
        EXPECT_EQ(inputU32(*anim, DialogActorComponent::MoodInputId), 0u) << "quiet after the last character";
        dialog.Update(0.1f);
        EXPECT_EQ(finishes(recorder(from.c_str())), 1u);
        EXPECT_EQ(dialog.m_state, DialogActorComponent::None);
        EXPECT_TRUE(dialog.m_curTextTotal.isEmpty());
        EXPECT_STREQ(text->getText().cStr(), "") << "the balloon heard the end too";
        dialog.Update(0.1f);
        EXPECT_EQ(finishes(recorder(from.c_str())), 1u);
        EXPECT_EQ(b->isEnabled(), 0) << "an empty balloon is put away";
    }
}

// The balloon's snap bone lands on the target point (speaker + offset):
// the bone and the side input follow the sector the target lies in, a
// diagonal counting as above; an instruction's own offset wins over the
// cooked one unless it is (0, 0).
TEST_F(DialogActorTest, TheSnapBoneFacingTheSpeakerSitsOnTheTarget)
{
    const Vec2d root(0.0f, 0.0f), bottom(0.0f, -1.0f), left(-2.0f, 0.0f), right(2.0f, 0.0f), top(0.0f, 1.0f);
    const struct
    {
        Vec2d cooked, instructed;
        Vec2d snap;
        u32 side;
    } cases[] = {
            {Vec2d(1, 1), Vec2d(0, 0), bottom, 3},
            {Vec2d(0, 2), Vec2d(0, 0), bottom, 3},
            {Vec2d(3, 0), Vec2d(0, 0), left, 2},
            {Vec2d(-3, 0), Vec2d(0, 0), right, 1},
            {Vec2d(0, -2), Vec2d(0, 0), top, 0},
            {Vec2d(0, 2), Vec2d(0, -2), top, 0},
    };
    int run = 0;
    for (const auto& c : cases)
    {
        const std::string from = "sender" + std::to_string(run++);
        SCOPED_TRACE(testing::Message() << c.cooked.m_x << "," << c.cooked.m_y << " / " << c.instructed.m_x << ","
                                        << c.instructed.m_y);
        DialogActorComponent& dialog = speaker(1);
        dialog.m_offset = c.cooked;
        Actor* b = balloon(dialog, true, true);
        AnimatedComponent* anim = b->GetComponent<AnimatedComponent>();
        ASSERT_NE(anim, nullptr);
        dialog.Update(0.1f);
        dialog.Update(0.1f);
        ASSERT_EQ(dialog.m_balloonIsReady, 1);
        // The demo skeleton's bones stand in for the balloon's snap bones.
        const char* names[] = {"root", "body", "head", "armL", "armR"};
        const Vec2d places[] = {root, bottom, left, right, top};
        u32* indices[] = {&dialog.m_indexBoneRoot, &dialog.m_indexBoneSnapBottom, &dialog.m_indexBoneSnapLeft,
                          &dialog.m_indexBoneSnapRight, &dialog.m_indexBoneSnapTop};
        for (int i = 0; i < 5; ++i)
        {
            const s32 bone = anim->getBoneIndex(StringID(names[i]));
            ASSERT_GE(bone, 0) << names[i];
            *indices[i] = u32(bone);
            anim->getBone(u32(bone))->m_Pos = places[i];
        }
        if (c.instructed.m_x != 0.0f || c.instructed.m_y != 0.0f)
            instruct(dialog, *addActor(from.c_str()), "hi", c.instructed);
        dialog.Update(0.1f);
        const Vec2d target = (c.instructed.m_x != 0.0f || c.instructed.m_y != 0.0f) ? c.instructed : c.cooked;
        EXPECT_FLOAT_EQ(b->getPos().m_x, target.m_x + root.m_x - c.snap.m_x);
        EXPECT_FLOAT_EQ(b->getPos().m_y, target.m_y + root.m_y - c.snap.m_y);
        EXPECT_EQ(inputU32(*anim, DialogActorComponent::BalloonSideInputId), c.side);
        EXPECT_FLOAT_EQ(inputF32(*anim, DialogActorComponent::BalloonInputId), 0.5f);
    }
}

// A balloon without a text box never takes the text: the reveal waits. A
// break stops the speaker for good and the readiness query says so.
TEST_F(DialogActorTest, ARefusedTextWaitsAndABreakStopsForGood)
{
    DialogActorComponent& dialog = speaker(1);
    balloon(dialog, false);
    Actor* sender = addActor("sender");
    EventQueryReadyForDialog ready;
    dialog.GetActor()->onEvent(&ready);
    EXPECT_EQ(ready.m_isReady, 1);

    instruct(dialog, *sender, "no");
    for (int i = 0; i < 6; ++i)
        dialog.Update(0.1f);
    EXPECT_EQ(dialog.m_state, DialogActorComponent::Talking);
    EXPECT_EQ(dialog.m_isBalloonTalking, 0);
    EXPECT_EQ(dialog.m_curLenText, 1u);
    EXPECT_EQ(finishes(recorder("sender")), 0u);

    // Hurried: the speed input on, the next character due at once.
    EventAccelDialog accel;
    accel.m_isAccel = 1;
    accel.m_wordTime = 0.5f;
    dialog.m_time = 3.0f;
    dialog.GetActor()->onEvent(&accel);
    EXPECT_EQ(dialog.m_time, 0.0f);
    EXPECT_EQ(dialog.m_wordTime, 0.5f);
    EXPECT_FLOAT_EQ(inputF32(*dialog.GetActor()->GetComponent<AnimatedComponent>(), DialogActorComponent::SpeedInputId),
                    1.0f);

    EventBreakDialog brk;
    brk.setSender(dialog.GetActor()->getRef());
    dialog.GetActor()->onEvent(&brk);
    EXPECT_EQ(dialog.m_dialogIsBreak, 1);
    const std::vector<u32>& heard = recorder("sender").m_classes;
    EXPECT_NE(std::find(heard.begin(), heard.end(), EventBreakDialog::GetClassCRCStatic()), heard.end())
            << "a break of the speaker's own reaches the instruction's sender";
    ready.m_isReady = 1;
    dialog.GetActor()->onEvent(&ready);
    EXPECT_EQ(ready.m_isReady, 0);
    const u32 before = dialog.m_curLenText;
    dialog.Update(0.1f);
    EXPECT_EQ(dialog.m_curLenText, before);

    // Going inactive ends the instruction and tells its sender.
    dialog.onBecomeInactive();
    EXPECT_EQ(finishes(recorder("sender")), 1u);
    EXPECT_EQ(dialog.m_state, DialogActorComponent::None);
}

std::vector<u8> cookedInstance(int enable, Vec2d offset, int is3D, f32 width, Vec2d correction)
{
    DialogActorComponent c;
    c.m_enableDialog = enable;
    c.m_offset = offset;
    c.m_is3D = is3D;
    c.m_widthTextAreaMax = width;
    c.m_offSetCorrectionPx = correction;
    ArchiveMemory out(false);
    CSerializerObjectBinary writer;
    writer.Init(&out, 0);
    c.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
    return std::vector<u8>(out.getData(), out.getData() + out.getSize());
}

TEST(DialogActorComponentData, CookedInOrderAndACutRecordIsRefused)
{
    EXPECT_EQ(DialogActorComponent::GetClassCRCStatic(), 0x19FA44DDu);
    EXPECT_EQ(DialogActorComponent_Template::GetClassCRCStatic(), 0xFC758052u);
    const std::vector<u8> bytes = cookedInstance(1, Vec2d(2.0f, 3.0f), 1, 7.0f, Vec2d(8.0f, 9.0f));
    // After the stream's root count: enabled, offset, 3D, width, correction
    // (4 + 8 + 4 + 4 + 8 bytes), big-endian.
    ASSERT_EQ(bytes.size(), 4u + 28u);
    const std::vector<u8> fields = {0, 0, 0, 1, 0x40, 0, 0, 0, 0x40, 0x40, 0, 0, 0, 0, 0, 1, 0x40, 0xE0, 0, 0};
    EXPECT_EQ(std::vector<u8>(bytes.begin() + 4, bytes.begin() + 24), fields);

    for (size_t cut : {size_t(0), size_t(7), size_t(24), size_t(31), bytes.size()})
    {
        SCOPED_TRACE(cut);
        LogSilencer quiet;
        ArchiveMemory in(bytes.data(), u32(cut));
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        DialogActorComponent read;
        read.Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
        EXPECT_EQ(reader.hasError(), cut != bytes.size());
        if (cut == bytes.size())
        {
            EXPECT_EQ(read.m_enableDialog, 1);
            EXPECT_FLOAT_EQ(read.m_offset.m_y, 3.0f);
            EXPECT_EQ(read.m_is3D, 1);
            EXPECT_FLOAT_EQ(read.m_widthTextAreaMax, 7.0f);
            EXPECT_FLOAT_EQ(read.m_offSetCorrectionPx.m_x, 8.0f);
        }
    }
    // Defaults of a component cooked with nothing.
    DialogActorComponent fresh;
    EXPECT_FLOAT_EQ(fresh.m_offset.m_y, 1.4f);
    EXPECT_FLOAT_EQ(fresh.m_widthTextAreaMax, 5.0f);
    EXPECT_EQ(fresh.m_actorSnapBoneIndex, 0xFFFFFFFFu);
}

} // namespace
