// The bone animation component and its tree-driven form on real actors over
// the demo character's cooked files (skeleton, patch bank, idle and wave
// tracks, the locomotion tree), loaded through the resource manager as the
// game loads them.

#include "engine/animation/AnimDemoFixture.h"
#include "ViewStateTestSupport.h"

#include "BlendTreeCook.h"
#include "core/Log.h"
#include "core/strings/String8.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Bind.h"
#include "engine/actors/GhostRecorderInfo.h"
#include "engine/actors/components/ShadowObj.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/actors/components/animatedcomponent.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/animation/AnimMeshScene.h"
#include "engine/animation/AnimSkeleton.h"
#include "engine/animation/AnimTrack.h"
#include "engine/animation/SubAnim_Template.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/events/EngineEvents.h"
#include "gameplay/Events/GameplayEvents.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace QAN;

// Counts the animation changes an actor announces.
class AnimChangedListener : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        if (const auto* changed = DynamicCast<EventAnimChanged>(event))
            m_left.push_back(changed->m_animFriendly);
    }
    String8 getListenerName() const override { return String8("anim changes"); }
    std::vector<StringID> m_left;
};

class AnimLightComponentTest : public QANTest::ViewStateFixture
{
protected:
    void SetUp() override
    {
        ViewStateFixture::SetUp();
        ASSERT_TRUE(m_demo.start());
        registerAnimTreeNodeTemplates(m_nodeTemplates);
        registerAnimTreeNodeInstances(m_nodeInstances);
        AnimTree_Template::setNodeFactory(&m_nodeTemplates);
        AnimTree::setNodeInstanceFactory(&m_nodeInstances);
    }
    void TearDown() override
    {
        m_scene.m_PickableList.clear();
        m_loaded.m_actors.clear();
        // Templates give back what their loading took (their resources).
        for (auto& t : m_loaded.m_templates)
            t->onTemplateDelete(0);
        m_loaded.clear();
        m_demo.stop();
        AnimTree::setNodeInstanceFactory(nullptr);
        AnimTree_Template::setNodeFactory(nullptr);
        ViewStateFixture::TearDown();
    }
    // The demo character's set: idle then wave, looping or not.
    static void fillSet(AnimLightComponent_Template& t, bool loop = true)
    {
        SubAnimSet_Template& set = t.m_subAnimSet;
        set.m_animResourcePackage.m_skeleton = Path("world/demo/character.skl");
        TextureBankPath bank;
        bank.m_id = StringID("character.pbk");
        bank.m_patchBank = Path("world/demo/character.pbk");
        set.m_animResourcePackage.m_textureBank.push_back(bank);
        for (const char* name : {"idle", "wave"})
        {
            const std::string path = std::string("world/demo/") + name + ".anm";
            AnimPathAABB listed;
            listed.m_name = StringID(name);
            listed.m_path = Path(path.c_str());
            set.m_animResourcePackage.m_animPathAABB.push_back(listed);
            SubAnim_Template entry;
            entry.m_friendlyName = StringID(name);
            entry.m_animPath = Path(path.c_str());
            entry.m_loop = loop ? 1 : 0;
            set.m_subAnimList.push_back(entry);
        }
    }
    // A new template of the demo character (the actor template takes it).
    template <typename T>
    static T* characterTemplate()
    {
        auto* t = new (MemoryId::mId_Serialization) T();
        fillSet(*t);
        return t;
    }
    // A loaded actor whose template holds `component`, resources ready.
    template <typename C>
    C* load(AnimLightComponent_Template* component, const Vec3d& pos = Vec3d(0.0f, 0.0f, 0.0f))
    {
        auto t = std::make_unique<Actor_Template>();
        t->m_components.push_back(component);
        t->onTemplateLoaded(0);
        QANTest::ActorPtr actor = QANTest::newActor("character");
        actor->setScene(&m_scene);
        actor->setLocalInitialPos(pos);
        m_scene.m_PickableList.push_back(actor.get());
        actor->onCreate();
        actor->setOverrideTemplate(t.get(), 0);
        actor->onLoaded(HotReloadType_None);
        actor->onFinalizeLoad(0);
        m_demo.loadResources(*actor);
        C* c = actor->GetComponent<C>();
        m_loaded.m_templates.push_back(std::move(t));
        m_loaded.m_actors.push_back(std::move(actor));
        EXPECT_TRUE(c && c->isLoaded());
        return c;
    }
    static u32 playing(const AnimLightComponent& c)
    {
        return c.m_animFrameInfo.empty() ? 0xFFFFFFFFu : c.m_animFrameInfo[0].m_subAnimIdx;
    }

    QANTest::DemoResources m_demo;
    ResourceManager& m_manager = m_demo.m_manager;
    ObjectFactory m_nodeTemplates{"AnimTreeNode"};
    ObjectFactory m_nodeInstances{"AnimTreeNodeInstance"};
};

constexpr u32 kIdle = 0, kWave = 1;

TEST_F(AnimLightComponentTest, RequestsFramesAndFirstAnimation)
{
    auto* t = characterTemplate<AnimLightComponent_Template>();
    t->m_disableVisiblePrediction = 1;
    AnimLightComponent* c = load<AnimLightComponent>(t);
    ASSERT_TRUE(c);
    // No default animation anywhere: the set's first plays.
    EXPECT_EQ(playing(*c), kIdle);
    EXPECT_EQ(c->m_rootIndex, 0u);

    // Three requests before an update: only the last plays, and the
    // animation counts as unfinished until that update applied it.
    c->setAnim(StringID("wave"), 0);
    c->setAnim(StringID("idle"), 0);
    c->setAnim(StringID("wave"), 0);
    EXPECT_FALSE(c->isAnimToPlayFinished());
    c->Update(1.0f / 60.0f);
    EXPECT_EQ(playing(*c), kWave);
    EXPECT_EQ(c->getNumPlayingSubAnims(), 1u);

    // Whole frames unless smooth: 30.48 rounds down, 30.54 up.
    const struct
    {
        f32 time;
        int smooth;
        f32 frame;
    } rows[] = {{0.508f, 0, 30.0f}, {0.509f, 0, 31.0f}, {0.508f, 1, 0.508f * 60.0f}, {0.0f, 0, 0.0f}};
    for (const auto& r : rows)
    {
        t->m_smoothAnim = r.smooth;
        c->m_currentFrameSubAnims[0].m_subAnimFrameInfo.m_currentTime = r.time;
        c->commitSubAnimsToPlay();
        EXPECT_FLOAT_EQ(c->m_animFrameInfo[0].m_fFrame, r.frame) << r.time << " smooth " << r.smooth;
    }
    t->m_smoothAnim = 0;

    // A tape's per-update request: the frame it names, held.
    c->resetSubAnimsToPlay();
    EXPECT_EQ(c->addSubAnimToPlay(StringID("idle"), 1.0f, 1), 0);
    EXPECT_EQ(c->addSubAnimToPlay(StringID("run"), 1.0f, 1), -1) << "an unknown name adds nothing";
    c->setPlayRate(0.0f);
    c->setCurFrame(12.0f, nullptr);
    c->commitSubAnimsToPlay();
    c->Update(1.0f / 60.0f);
    ASSERT_EQ(c->m_animFrameInfo.size(), 1u);
    EXPECT_EQ(playing(*c), kIdle);
    EXPECT_FLOAT_EQ(c->m_animFrameInfo[0].m_fFrame, 12.0f);
}

// The shadow's width multiplier follows the requested move's.
TEST_F(AnimLightComponentTest, ShadowTakesTheMovesWidth)
{
    auto* t = characterTemplate<AnimLightComponent_Template>();
    t->m_useShadow = 1;
    t->m_subAnimSet.m_subAnimList[kWave].m_shadowMul = 1.5f;
    t->m_subAnimSet.m_subAnimList[kIdle].m_shadowMul = 0.75f;
    AnimLightComponent* c = load<AnimLightComponent>(t);
    ASSERT_TRUE(c && c->getShadowObj());
    for (const auto& [name, expected] : {std::pair{"wave", 1.5f}, std::pair{"idle", 0.75f}})
    {
        c->setAnim(StringID(name), 0);
        c->Update(1.0f / 60.0f);
        EXPECT_EQ(c->getShadowObj()->m_shadowMul, expected) << name;
    }
}

TEST_F(AnimLightComponentTest, BlendLastsItsFramesWhateverTheRate)
{
    auto* t = characterTemplate<AnimLightComponent_Template>();
    t->m_defaultBlendFrames = 30;
    AnimLightComponent* c = load<AnimLightComponent>(t);
    ASSERT_TRUE(c);
    AnimInfo& info = c->getAnimMeshScene()->m_AnimInfo;
    for (const int rate : {30, 60})
    {
        c->setAnim(StringID(rate == 30 ? "wave" : "idle"), AnimLightComponent::DefaultBlend);
        c->Update(0.0f);
        EXPECT_FLOAT_EQ(c->m_currentBlendFrames, 30.0f) << rate;
        int updates = 0;
        while (info.m_prevPercent > 0.0f && updates < 1000)
        {
            c->Update(1.0f / f32(rate));
            ++updates;
        }
        // 30 frames are half a second whatever the update rate (within one
        // update of the rounding of the step).
        EXPECT_GE(updates, rate / 2) << rate;
        EXPECT_LE(updates, rate / 2 + 1) << rate;
        EXPECT_EQ(c->m_currentBlendFrames, 0.0f);
    }
    // No blend drops the one that runs.
    c->setAnim(StringID("wave"), 30);
    c->Update(0.0f);
    EXPECT_GT(info.m_prevPercent, 0.0f);
    c->setAnim(StringID("idle"), 0);
    c->Update(0.0f);
    EXPECT_LE(info.m_prevPercent, 0.0f);
    EXPECT_EQ(c->m_currentBlendFrames, 0.0f);
    // Turning round ends a running blend at once.
    c->setAnim(StringID("wave"), 30);
    c->Update(0.0f);
    c->GetActor()->setIsFlipped(1);
    c->Update(1.0f / 60.0f);
    EXPECT_LE(info.m_prevPercent, 0.0f);
}

TEST_F(AnimLightComponentTest, ColourFadeEndsOnTheEventsColour)
{
    auto* t = characterTemplate<AnimLightComponent_Template>();
    t->m_defaultColor = Color(1.0f, 0.5f, 0.5f, 0.5f);
    AnimLightComponent* c = load<AnimLightComponent>(t);
    ASSERT_TRUE(c);
    EventShow show(1.0f, 1.0f);
    show.m_overrideColor = 1;
    show.m_newColor = Color(1.0f, 1.0f, 0.0f, 0.25f);
    c->GetActor()->onEvent(&show);
    c->Update(0.5f);
    EXPECT_NEAR(c->m_currentColor.m_r, 0.75f, 1e-5f) << "half way";
    EXPECT_NEAR(c->m_currentColor.m_g, 0.25f, 1e-5f);
    c->Update(0.49f);
    EXPECT_EQ(c->m_currentColor.m_r, 1.0f) << "past 0.98 the target shows";
    EXPECT_EQ(c->m_currentColor.m_b, 0.25f);
    c->Update(0.5f);
    EXPECT_EQ(c->m_colorSrc.m_r, 1.0f) << "the fade is over";
    EventReset reset;
    c->GetActor()->onEvent(&reset);
    EXPECT_EQ(c->m_currentColor.m_r, 0.5f);
    EXPECT_EQ(c->m_colorDst.m_b, 0.5f);
}

TEST_F(AnimLightComponentTest, BoneQueriesAndVisibility)
{
    auto* t = characterTemplate<AnimLightComponent_Template>();
    t->m_disableVisiblePrediction = 1;
    t->m_frontZOffset = 0.25f;
    t->m_backZOffset = -0.5f;
    AnimLightComponent* c = load<AnimLightComponent>(t, Vec3d(3.0f, 1.0f, 2.0f));
    ASSERT_TRUE(c);
    c->Update(1.0f / 60.0f);

    EventQueryPosition unknown;
    unknown.setBoneId(StringID("tail"));
    c->GetActor()->onEvent(&unknown);
    // The component leaves it alone; the actor then answers with its own
    // place.
    EXPECT_EQ(unknown.m_set, 1);
    EXPECT_EQ(unknown.m_pos.m_x, 3.0f);
    EXPECT_EQ(unknown.m_pos.m_z, 2.0f);
    EXPECT_LT(c->getBoneIndex(StringID("tail")), 0);

    const s32 arm = c->getBoneIndex(StringID("armR"));
    ASSERT_GE(arm, 0);
    const AnimBoneDyn* bone = c->getBone(u32(arm));
    ASSERT_TRUE(bone);
    Vec3d start, end;
    ASSERT_TRUE(c->getBonePos(u32(arm), start, 0));
    ASSERT_TRUE(c->getBonePos(u32(arm), end, 1));
    EXPECT_FLOAT_EQ(end.m_x - start.m_x, bone->m_XAxe.m_x) << "the end adds the bone's axis";
    EXPECT_FLOAT_EQ(end.m_y - start.m_y, bone->m_XAxe.m_y);
    EXPECT_FLOAT_EQ(start.m_z, 2.0f + (bone->m_Zorder < 0.0f ? -0.5f : 0.25f));
    EXPECT_NEAR(start.m_x, 3.0f, 2.0f) << "bones are placed at the actor";
    EventQueryPosition query;
    query.setBoneId(StringID("armR"));
    c->GetActor()->onEvent(&query);
    EXPECT_EQ(query.m_set, 1);
    EXPECT_EQ(query.m_pos.m_x, start.m_x);
    EXPECT_EQ(query.m_pos.m_z, start.m_z);

    // No track box: the visual box is the unit square about the actor.
    EXPECT_EQ(c->m_visualAABB, AABB(Vec2d(-0.5f, -0.5f), Vec2d(0.5f, 0.5f)));

    // Nearly transparent: predicted invisible, nothing drawn, bones still
    // evaluated (prediction is off in this template).
    c->m_alpha = 0.000005f;
    c->computeVisiblePrediction();
    EXPECT_EQ(c->m_isVisiblePrediction, 0u);
    c->batchPrimitives(viewList());
    EXPECT_EQ(node(0)->m_renderZlist.getNumberEntry(), 0u);
    // A 2D template is always predicted visible.
    c->m_alpha = 1.0f;
    t->m_draw2D = 1;
    c->computeVisiblePrediction();
    EXPECT_EQ(c->m_isVisiblePrediction, 1u);
}

// The placed animation box: the template scale times the actor's, mirrored
// in x for a flipped actor; a 2D actor's box is 64 times larger and mirrored
// in y (screen rows run down).
TEST_F(AnimLightComponentTest, AnimationBoxFollowsFlipAndTwoD)
{
    auto* t = characterTemplate<AnimLightComponent_Template>();
    t->m_scale = Vec2d(2.0f, 3.0f);
    AnimLightComponent* c = load<AnimLightComponent>(t, Vec3d(3.0f, 1.0f, 0.0f));
    ASSERT_TRUE(c);
    c->Update(1.0f / 60.0f);
    ASSERT_EQ(playing(*c), kIdle);
    const SubAnim* idle = c->getSubAnimSet().getSubAnim(StringID("idle"));
    ASSERT_TRUE(idle && idle->m_template->getTrack());
    // An off-centre track box, so every mirror shows.
    const_cast<AnimTrack*>(idle->m_template->getTrack())->m_bounding = AABB(Vec2d(0.25f, -0.5f), Vec2d(1.0f, 2.0f));
    struct Case
    {
        int flipped, is2D;
        AABB expected;
    };
    const Case cases[] = {
        {0, 0, AABB(Vec2d(3.5f, -0.5f), Vec2d(5.0f, 7.0f))},
        {1, 0, AABB(Vec2d(1.0f, -0.5f), Vec2d(2.5f, 7.0f))},
        {0, 1, AABB(Vec2d(35.0f, -383.0f), Vec2d(131.0f, 97.0f))},
        {1, 1, AABB(Vec2d(-125.0f, -383.0f), Vec2d(-29.0f, 97.0f))},
    };
    Actor* actor = c->GetActor();
    for (const Case& row : cases)
    {
        actor->setIsFlipped(row.flipped);
        actor->setIs2D(row.is2D);
        // A 2D actor's place and scale are kept at the reference screen size
        // and read at the current one: every term of the box scales by it.
        const f32 k = row.is2D ? actor->getScale().m_x : 1.0f;
        ASSERT_NEAR(actor->getPos().m_x, 3.0f * k, 1e-5f);
        const AABB box = c->getAnimsAABB();
        const f32 got[] = {box.m_Min.m_x, box.m_Min.m_y, box.m_Max.m_x, box.m_Max.m_y};
        const f32 want[] = {row.expected.m_Min.m_x * k, row.expected.m_Min.m_y * k, row.expected.m_Max.m_x * k,
                            row.expected.m_Max.m_y * k};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-3f) << "flipped " << row.flipped << " 2D " << row.is2D << " corner value " << i;
    }
    actor->setIsFlipped(0);
    actor->setIs2D(0);
}

// A component that marks its actor as a widget group, as the game's UI
// widget groups do.
class WidgetGroupMark : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(WidgetGroupMark, ActorComponent, ::QAN::classCRC("QK_UIWidgetGroup"))
};

// A 2D character bound under a widget group draws at the group's depth plus
// a hundredth of its own, then its rank; a negative depth draws at 0.
TEST_F(AnimLightComponentTest, TwoDDepthUnderAWidgetGroup)
{
    auto* t = characterTemplate<AnimLightComponent_Template>();
    t->m_draw2D = 1;
    AnimLightComponent* c = load<AnimLightComponent>(t);
    ASSERT_TRUE(c);
    Actor* actor = c->GetActor();
    actor->setIs2D(1);
    c->Update(1.0f / 60.0f);
    ASSERT_FALSE(c->m_currentFrameSubAnims.empty());
    ASSERT_EQ(c->m_isVisiblePrediction, 1u);

    QANTest::ActorPtr group = QANTest::newActor("group");
    group->AddComponent(new (MemoryId::mId_Serialization) WidgetGroupMark(), 0);
    struct Case
    {
        bool bound;
        f32 groupDepth, depth;
        u32 rank;
        f32 expected;
    };
    const Case cases[] = {
        {false, 0.0f, 3.0f, 0, 3.0f},   {false, 0.0f, 3.0f, 2, 5.0f},  {true, 2.0f, 50.0f, 0, 2.5f},
        {true, 2.0f, 50.0f, 1, 3.5f},   {true, -3.0f, 50.0f, 0, 0.0f}, {false, 0.0f, -4.0f, 1, 0.0f},
    };
    for (const Case& row : cases)
    {
        if (row.bound)
        {
            Bind* bind = new (MemoryId::mId_Gameplay) Bind();
            bind->m_parent.m_objRef = group->getRef();
            actor->setParentBind(bind, 0);
            ASSERT_EQ(actor->getParent().getActor(), group.get());
        }
        group->setDepth(row.groupDepth);
        actor->setDepth(row.depth);
        c->m_rank2D = row.rank;
        c->batchPrimitives2D(viewList());
        const u32 layer = GFX_ZlistManager::layerFromDepth(row.expected);
        ASSERT_EQ(node(0)->m_render2D[layer].getNumberEntry(), 1u) << row.expected;
        EXPECT_FLOAT_EQ(node(0)->m_render2D[layer].getNodeAt(0).m_depth, row.expected)
            << "group " << row.groupDepth << " depth " << row.depth << " rank " << row.rank;
        node(0)->m_render2D[layer].reset();
        actor->setParentBind(nullptr, 0);
    }
    c->m_rank2D = 0;
}

// Marker events are placed and sent to the actor; a polyline event whose
// polyline the frame does not reference is skipped, the others still go.
TEST_F(AnimLightComponentTest, UnreferencedPolylineEventsAreSkipped)
{
    AnimLightComponent* c = load<AnimLightComponent>(characterTemplate<AnimLightComponent_Template>());
    ASSERT_TRUE(c);
    c->Update(1.0f / 60.0f);
    ASSERT_FALSE(c->m_currentFrameSubAnims.empty());
    ASSERT_TRUE(c->getCurrentPolyline(StringID("reach"), 0)) << "the idle frame references its polyline";
    ASSERT_FALSE(c->getCurrentPolyline(StringID("elbow"), 0));

    class Heard : public IEventListener
    {
    public:
        void onEvent(Event* event) override
        {
            if (auto* marker = DynamicCast<AnimMarkerEvent>(event))
                m_heard.push_back(marker);
        }
        String8 getListenerName() const override { return String8("markers"); }
        std::vector<AnimMarkerEvent*> m_heard;
    } heard;
    Actor* actor = c->GetActor();
    actor->registerEvent(AnimMarkerEvent::GetClassCRCStatic(), &heard);

    // Heap copies beside the frame's own markers: the component owns and
    // frees its frame events.
    AnimPolylineEvent polyline;
    polyline.m_polylineID = StringID("reach");
    auto* reach = static_cast<AnimPolylineEvent*>(polyline.clone());
    polyline.m_polylineID = StringID("elbow");
    auto* elbow = static_cast<AnimPolylineEvent*>(polyline.clone());
    AnimMarkerEvent* marker = AnimMarkerEvent().clone();
    ASSERT_TRUE(reach && elbow && marker);
    c->m_frameEvents.push_back(reach);
    c->m_frameEvents.push_back(elbow);
    c->m_frameEvents.push_back(marker);
    c->updateEvents();
    actor->unregisterEvent(AnimMarkerEvent::GetClassCRCStatic(), &heard);

    auto heardOf = [&](const AnimMarkerEvent* e) { return std::count(heard.m_heard.begin(), heard.m_heard.end(), e); };
    EXPECT_EQ(heardOf(reach), 1);
    EXPECT_EQ(heardOf(elbow), 0) << "a polyline the frame does not reference";
    EXPECT_EQ(heardOf(marker), 1);
    EXPECT_NE(reach->m_points, nullptr) << "the sent polyline event carries the polyline's points";
    EXPECT_EQ(elbow->m_points, nullptr);
    EXPECT_EQ(marker->getSender(), actor->getRef());
}

// The default data's locomotion tree: Idle until "walk" is on, then Walk
// (the wave), reached by a transition of 6 frames.
const char* const kLocomotion = R"(tree AnimTree_Template
node BlendTreeNodeChooseBranch_Template Locomotion
  node AnimTreeNodePlayAnim_Template Idle anim=idle when=walk<0.5
  node AnimTreeNodePlayAnim_Template Walk anim=wave when=walk>=0.5
node AnimTreeNodePlayAnim_Template Still anim=idle
transition from=Idle to=Walk frames=6
)";

TEST_F(AnimLightComponentTest, TreeDrivesTheRequests)
{
    auto* t = characterTemplate<AnimatedComponent_Template>();
    EXPECT_EQ(t->m_useBase, 1) << "the tree template measures from the base";
    t->m_useBase = 0;
    InputDesc walk;
    walk.m_id = StringID("walk");
    walk.m_type = InputType_F32;
    t->m_inputList.push_back(walk);
    std::string error;
    ASSERT_TRUE(QANTools::parseAnimTree(kLocomotion, t->m_animTree, error)) << error;
    AnimatedComponent* c = load<AnimatedComponent>(t);
    ASSERT_TRUE(c && c->getAnimTree());
    AnimChangedListener changes;
    c->GetActor()->registerEvent(EventAnimChanged::GetClassCRCStatic(), &changes);

    // Two requests before an update: the second node plays.
    c->setAnim(StringID("Locomotion"), 0);
    c->setAnim(StringID("Still"), 0);
    EXPECT_FALSE(c->isAnimToPlayFinished()) << "a node is pending";
    c->Update(1.0f / 60.0f);
    EXPECT_EQ(playing(*c), kIdle);
    EXPECT_FALSE(c->m_action.isValid());

    c->setAnim(StringID("Locomotion"), 0);
    c->Update(1.0f / 60.0f);
    EXPECT_EQ(playing(*c), kIdle);
    // An undeclared input changes nothing; a declared one is read by the
    // next update, whose transition starts a 6-frame pose blend.
    EventSetFloatInput run;
    run.m_inputName = StringID("run");
    run.m_inputValue = 1.0f;
    c->GetActor()->onEvent(&run);
    EXPECT_EQ(c->getInput(StringID("run")), nullptr);
    c->Update(1.0f / 60.0f);
    EXPECT_EQ(playing(*c), kIdle);
    changes.m_left.clear();
    EventSetFloatInput go;
    go.m_inputName = StringID("walk");
    go.m_inputValue = 1.0f;
    c->GetActor()->onEvent(&go);
    EXPECT_EQ(c->getInput(StringID("walk"))->f32Value, 1.0f);
    c->Update(1.0f / 60.0f);
    EXPECT_EQ(c->m_currentBlendFrames, 6.0f);
    ASSERT_FALSE(c->m_animFrameInfo.empty());
    EXPECT_EQ(c->m_animFrameInfo.back().m_subAnimIdx, kWave);
    // Idle leaves the result once the fade is over: one change, for idle.
    for (int i = 0; i < 30; ++i)
        c->Update(1.0f / 60.0f);
    EXPECT_EQ(playing(*c), kWave);
    ASSERT_EQ(changes.m_left.size(), 1u);
    EXPECT_EQ(changes.m_left[0], StringID("idle"));
    c->GetActor()->unregisterEvent(EventAnimChanged::GetClassCRCStatic(), &changes);
}

// Ghost recording through the actor: its place, then the tree character's
// declared inputs, last node, facing, scale and time in the move. Without
// inputs the record holds no array; a plain record gets the place only.
TEST_F(AnimLightComponentTest, GhostRecordsTheTreeCharacter)
{
    auto* t = characterTemplate<AnimatedComponent_Template>();
    t->m_useBase = 0;
    t->m_scale = Vec2d(2.0f, 2.0f);
    std::string error;
    ASSERT_TRUE(QANTools::parseAnimTree(kLocomotion, t->m_animTree, error)) << error;
    AnimatedComponent* bare = load<AnimatedComponent>(t, Vec3d(1.0f, 2.0f, 3.0f));
    ASSERT_TRUE(bare);
    bare->setAnim(StringID("Still"), 0);
    for (int i = 0; i < 10; ++i)
        bare->Update(1.0f / 60.0f);
    GhostRecorderAnimInfo record;
    bare->GetActor()->onRecordGhost(&record);
    EXPECT_EQ(record.m_inputInfosCount, 0u);
    EXPECT_EQ(record.m_inputInfos, nullptr);
    EXPECT_EQ(record.m_pos, Vec3d(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(record.m_mainAnimId, StringID("Still"));
    EXPECT_FLOAT_EQ(record.m_AnimTime, bare->getCurTime(0));
    EXPECT_GT(record.m_AnimTime, 0.0f);
    EXPECT_EQ(record.m_Scale, Vec2d(2.0f, 2.0f));

    auto* withInputs = characterTemplate<AnimatedComponent_Template>();
    withInputs->m_useBase = 0;
    for (const auto& [name, type] : {std::pair{"walk", InputType_F32}, std::pair{"steps", InputType_U32}})
    {
        InputDesc desc;
        desc.m_id = StringID(name);
        desc.m_type = type;
        withInputs->m_inputList.push_back(desc);
    }
    ASSERT_TRUE(QANTools::parseAnimTree(kLocomotion, withInputs->m_animTree, error)) << error;
    AnimatedComponent* c = load<AnimatedComponent>(withInputs);
    ASSERT_TRUE(c);
    c->setInput(StringID("walk"), 0.25f);
    c->setInput(StringID("steps"), 7u);
    c->Update(1.0f / 60.0f);
    // A record of another kind is left to its owner.
    GhostRecorderInfoBase plain;
    c->onRecordGhost(&plain);
    EXPECT_EQ(plain.getType(), GhostRecorderInfoBase::TypeBase);
    c->onRecordGhost(&record);
    ASSERT_EQ(record.m_inputInfosCount, 2u);
    ASSERT_NE(record.m_inputInfos, nullptr);
    EXPECT_EQ(record.m_inputInfos[0].m_id, StringID("walk"));
    EXPECT_EQ(record.m_inputInfos[0].m_type, InputType_F32);
    EXPECT_EQ(record.m_inputInfos[0].f32Value, 0.25f);
    EXPECT_EQ(record.m_inputInfos[1].m_id, StringID("steps"));
    EXPECT_EQ(record.m_inputInfos[1].m_type, InputType_U32);
    EXPECT_EQ(record.m_inputInfos[1].u32Value, 7u);
    EXPECT_EQ(record.m_inputInfos[1].m_updated, 0);
    EXPECT_EQ(record.m_mainAnimId, StringID("Locomotion")) << "the first node, asked for at load";
}

// The input callback runs each update with a frame time, not when suspended.
class CountingInputs : public IUpdateAnimInputCriteria
{
public:
    void updateAnimInput() override { ++m_calls; }
    int m_calls = 0;
};

TEST_F(AnimLightComponentTest, InputCallbackRunsOnTimedUpdates)
{
    auto* t = characterTemplate<AnimatedComponent_Template>();
    std::string error;
    ASSERT_TRUE(QANTools::parseAnimTree(kLocomotion, t->m_animTree, error)) << error;
    AnimatedComponent* c = load<AnimatedComponent>(t);
    ASSERT_TRUE(c);
    CountingInputs inputs;
    c->setUpdateAnimInput(&inputs);
    c->Update(1.0f / 60.0f);
    c->Update(0.0f);
    c->setDisableInputUpdate(1);
    c->Update(1.0f / 60.0f);
    EXPECT_EQ(inputs.m_calls, 1);
    c->setUpdateAnimInput(nullptr);
}

template <typename T>
std::vector<u8> written(T& object, u32 flags)
{
    ArchiveMemory archive(false);
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    object.Serialize(&writer, flags);
    EXPECT_FALSE(writer.hasError());
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

template <typename T>
bool readsWhole(T& object, const std::vector<u8>& bytes, u32 size, u32 flags)
{
    ArchiveMemory archive(bytes.data(), size);
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    object.Serialize(&reader, flags);
    return !reader.hasError() && archive.getBytesLeft() == 0;
}

TEST_F(AnimLightComponentTest, CookedRecordsRefuseCutsHostileCountsAndUnknownNodes)
{
    LogSilencer quiet;
    // The tree template with its set, inputs and tree, cut at every byte.
    AnimatedComponent_Template t;
    fillSet(t);
    t.m_inputList.resize(1);
    t.m_inputList[0].m_id = StringID("walk");
    t.m_inputList[0].m_type = InputType_F32;
    std::string error;
    ASSERT_TRUE(QANTools::parseAnimTree(kLocomotion, t.m_animTree, error)) << error;
    const std::vector<u8> bytes = written(t, CSerializerObject::Flags_Template);
    {
        AnimatedComponent_Template back;
        ASSERT_TRUE(readsWhole(back, bytes, u32(bytes.size()), CSerializerObject::Flags_Template));
        EXPECT_EQ(back.m_inputList.size(), 1u);
        EXPECT_EQ(back.m_subAnimSet.m_subAnimList.size(), 2u);
        EXPECT_EQ(back.m_animTree.m_nodesList.size(), 2u);
        EXPECT_EQ(written(back, CSerializerObject::Flags_Template), bytes) << "read back byte for byte";
    }
    for (u32 cut = 0; cut < bytes.size(); ++cut)
    {
        AnimatedComponent_Template back;
        EXPECT_FALSE(readsWhole(back, bytes, cut, CSerializerObject::Flags_Template)) << "cut at " << cut;
    }
    // A tree naming a node class nobody registered.
    {
        ObjectFactory none("AnimTreeNode");
        AnimTree_Template::setNodeFactory(&none);
        AnimatedComponent_Template back;
        EXPECT_FALSE(readsWhole(back, bytes, u32(bytes.size()), CSerializerObject::Flags_Template));
        AnimTree_Template::setNodeFactory(&m_nodeTemplates);
    }

    // The checkpoint record: two saved requests, then a count far beyond
    // the bytes.
    AnimLightComponent saved;
    saved.m_currentFrameSubAnims.resize(2);
    saved.m_currentFrameSubAnims[1].m_weight = 0.25f;
    std::vector<u8> checkpoint = written(saved, 4);
    {
        AnimLightComponent back;
        ASSERT_TRUE(readsWhole(back, checkpoint, u32(checkpoint.size()), 4));
        ASSERT_EQ(back.m_currentFrameSubAnims.size(), 2u);
        EXPECT_EQ(back.m_currentFrameSubAnims[1].m_weight, 0.25f);
    }
    const u8 countAfterFrames[] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2};
    auto at = std::search(checkpoint.begin(), checkpoint.end(), std::begin(countAfterFrames), std::end(countAfterFrames));
    ASSERT_NE(at, checkpoint.end());
    at[4] = 0x7F;
    AnimLightComponent hostile;
    EXPECT_FALSE(readsWhole(hostile, checkpoint, u32(checkpoint.size()), 4));
    EXPECT_LE(hostile.m_currentFrameSubAnims.size(), 2u);
}

} // namespace
