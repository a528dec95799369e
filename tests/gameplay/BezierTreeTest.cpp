/*
 * Checks Bezier trees from cooked bytes to running actors: branch geometry, tweens, sub-branches,
 * add-on components, linked targets, growth and effects, along with the standalone curve component
 * and the text cooker. Helpers write template and instance records, and addTree reads both and
 * joins them in an actor, whose branch the tests then inspect before and after Update. A branch
 * recomputes its nodes and curve when it is dirty, so many tests plant a wrong position to see
 * whether it is overwritten. The metronome singleton is absent during each fixture test, which
 * holds tweens at phase 0. LinkManager and the particle pool are created and released by the tests
 * that need them.
 */
#include "TweenTestSupport.h"

#include "DataCook.h"
#include "GameplayTestSupport.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "core/Log.h"
#include "core/math/Mathf32.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/events/EngineEvents.h"
#include "engine/factory/EngineBaseObjectFactory.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/Scene.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Components/Common/LinkComponent.h"
#include "engine/actors/components/FxBankComponent.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/display/particle/ParticuleGenerator.h"
#include "gameplay/Components/Misc/BezierBranchFxComponent.h"
#include "gameplay/Components/Misc/FXControllerComponent.h"
#include "gameplay/Components/Misc/BezierCurveComponent.h"
#include "gameplay/Components/Misc/BezierSubBranch.h"
#include "gameplay/Components/Misc/BezierTreeComponent.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

using namespace QAN;
using QANTest::CookedBytes;

namespace
{

// Class ids as they stand in the records: the first names the add-on in a branch's instance data,
// the second its template in the tree's template. Reading picks the class to create by this
// number, so an id that is not registered makes the whole record fail.
constexpr u32 kFxComponent = 0x00251BACu;
constexpr u32 kFxTemplate = 0xD2C2C0CBu;

// A node in the xy plane with the handle (1, 0), and no stream start, so that it can be nested in
// a branch record. The unit handle explains the control points expected below: one unit after a
// node and one unit before the next.
CookedBytes bezierNode(f32 x, f32 y, f32 scale = 1.0f, const char* set = nullptr)
{
    return QANTest::bezierNode(x, y, 0.0f, 1.0f, 0.0f, scale, set, 0.0f);
}

// A branch's instance record: nodes, sub-branches, components by class (the
// FX add-on has no fields), auto-start flag.
CookedBytes branchRecord(const std::vector<CookedBytes>& nodes, const std::vector<CookedBytes>& subs = {},
                         const std::vector<u32>& components = {}, u32 autoStart = 1)
{
    CookedBytes b;
    // Each list is its count followed by its items, and the reader relies on this exact order. A
    // branch with no nodes, subs or components is therefore three zeros and the flag.
    b.u32be(u32(nodes.size()));
    for (const CookedBytes& n : nodes)
        b.append(n);
    b.u32be(u32(subs.size()));
    for (const CookedBytes& s : subs)
        b.append(s);
    b.u32be(u32(components.size()));
    // A class id alone is enough here only because the add-on has no fields; a component with
    // fields would need them written right after its id.
    for (u32 crc : components)
        b.u32be(crc);
    return b.u32be(autoStart);
}

// The distance runs along the parent and the offset sideways from it. A complete branch record
// follows, which may hold sub-branches of its own.
CookedBytes subBranch(f32 distance, f32 offset, const CookedBytes& branch)
{
    CookedBytes b;
    return b.f32be(distance).f32be(offset).append(branch);
}

// The defaults make a valid tree template with no add-ons, no tween sets and no cursor input, so a
// test sets just the fields it is about.
struct TreeRecord
{
    u32 samples = 10;
    f32 width = 1.0f;
    u32 link = LinkMode_FirstLinkOrTag;
    std::vector<u32> components;
    std::vector<CookedBytes> sets;
    StringID cursorInput;
    // The FX add-on's start, loop, stop and default effects.
    std::vector<StringID> fxNames = {StringID("start"), StringID(), StringID(), StringID()};

    CookedBytes cook() const
    {
        CookedBytes b;
        // The order of these writes is the template's reading order; moving one shifts every later
        // field.
        b.u32be(samples).f32be(width).u32be(link).u32be(u32(components.size()));
        for (u32 crc : components)
        {
            b.u32be(crc);
            // The four effect names follow every class id, whatever the class, so the components
            // list can hold only the FX add-on's template or an id that is meant to be refused.
            for (const StringID& name : fxNames)
                b.u32be(name.getId());
        }
        b.u32be(u32(sets.size()));
        for (const CookedBytes& s : sets)
            b.append(s);
        return b.u32be(cursorInput.getId());
    }
};

// Rises 4 units and comes back, one second each way. At phase 0 it adds nothing, so a swaying node
// is then found at its authored place.
CookedBytes swaySet()
{
    return QANTest::set("sway", {QANTest::line(0, 4, 0, 1).cook(), QANTest::line(0, -4, 0, 1).cook()});
}

// Keeps the events a branch hands its add-ons.
class RecordingBranchComponent : public BezierBranchComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(RecordingBranchComponent, BezierBranchComponent)

public:
    // Keeps the class id and not the pointer, because the events broadcast by the tests live on
    // the stack and are gone when the list is checked.
    void onEvent(Event* event) override { m_events.push_back(event->GetObjectClassCRC()); }
    std::vector<u32> m_events;
};

// Keeps the float inputs an actor is given.
class FloatInputProbe : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        // Other event classes give null here and are ignored. Name and value are copied, as the
        // event may not outlive the call.
        if (const auto* input = DynamicCast<EventSetFloatInput>(event))
            m_values.push_back({input->m_inputName, input->m_inputValue});
    }
    String8 getListenerName() const override { return String8("probe"); }
    std::vector<std::pair<StringID, f32>> m_values;
};

// Gives each test an actor world without a metronome and a way to build trees in it. The metronome
// pointer is borrowed: it is saved, replaced by null and put back, never deleted here.
class BezierTreeTest : public QANTest::GameplayActorFixture
{
protected:
    void SetUp() override
    {
        GameplayActorFixture::SetUp();
        // Tweens then play at phase 0, whatever the music.
        m_metronome = Singletons::get()->m_MetronomeManager;
        Singletons::setMetronomeManager(nullptr);
    }
    void TearDown() override
    {
        // The base fixture is torn down while the metronome is still absent; the saved pointer
        // goes back last, so later tests find the singleton as it was.
        GameplayActorFixture::TearDown();
        Singletons::setMetronomeManager(m_metronome);
    }

    // An actor whose tree has the template `tree` and the instance data
    // `branch`, read and loaded as a scene loads them.
    BezierTreeComponent* addTree(const char* name, const TreeRecord& tree, const CookedBytes& branch,
                                 std::vector<ActorComponent_Template*> more = {})
    {
        auto* t = new (MemoryId::mId_Serialization) BezierTreeComponent_Template();
        EXPECT_TRUE(QANTest::readCooked(*t, QANTest::stream().append(tree.cook()).bytes));
        // The template has to be loaded before the actor is built, because the branch takes its
        // sets, width and add-on list from it.
        t->onTemplateLoaded(0);
        auto* c = new (MemoryId::mId_Serialization) BezierTreeComponent();
        EXPECT_TRUE(QANTest::readCooked(*c, QANTest::stream().append(branch).bytes));
        // The tree goes in front of the extra templates, so it comes first in the actor's list
        // whatever a test adds.
        more.insert(more.begin(), t);
        return addActor(name, more, {c})->GetComponent<BezierTreeComponent>();
    }

    MetronomeManager* m_metronome = nullptr;
};

// Compares to a thousandth of a unit and prints the corner found, since a failed IsEqual alone
// would not show the numbers.
void expectBox(const AABB& box, Vec2d min, Vec2d max)
{
    EXPECT_TRUE(box.getMin().IsEqual(min, 1e-3f)) << box.getMin().m_x << "," << box.getMin().m_y;
    EXPECT_TRUE(box.getMax().IsEqual(max, 1e-3f)) << box.getMax().m_x << "," << box.getMax().m_y;
}

} // namespace

// The padding is half the width times the largest scale on the curve. With width 2, a single node
// of scale 2 gets 2 on each side. In the last case the scale is 3: the second edge's first handle
// reaches x = 11, which gives 14, and the end node at y = 10 gives 13.
TEST_F(BezierTreeTest, EdgesLengthsAndBoxes)
{
    struct Case
    {
        std::vector<CookedBytes> nodes;
        u32 edges;
        f32 length;
        Vec2d min, max;
    };
    // A 2-wide vine: half a unit of padding per unit of scale.
    const Case cases[] = {
        {{bezierNode(0, 0, 2)}, 0, 0.0f, Vec2d(-2, -2), Vec2d(2, 2)},
        {{bezierNode(0, 0, 0.5f), bezierNode(10, 0)}, 1, 10.0f, Vec2d(-1, -1), Vec2d(11, 1)},
        // Positions hang from the previous node's; the second edge bends
        // (10.234 long, measured finely), and its handles stretch the box.
        {{bezierNode(0, 0), bezierNode(10, 0), bezierNode(0, 10, 3)}, 2, 20.234f, Vec2d(-3, -3), Vec2d(14, 13)},
    };
    TreeRecord tree;
    tree.width = 2.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.edges);
        BezierTreeComponent* t = addTree("tree", tree, branchRecord(c.nodes));
        const BezierBranch& b = t->getBranch();
        EXPECT_TRUE(b.isLoaded());
        EXPECT_EQ(b.m_curve.getEdgeCount(), c.edges);
        // A single node counts as loaded and has a box, but without an edge there is no curve to
        // follow.
        EXPECT_EQ(b.hasCurve(), c.edges != 0);
        // Ten chords per edge fall a little short of the arc.
        EXPECT_NEAR(b.m_currentLength, c.length, 0.1f);
        EXPECT_LE(b.m_currentLength, c.length + 1e-3f);
        // Equal here because nothing has shortened the branch; they part once the length cursor
        // drops below 1.
        EXPECT_EQ(b.getTotalInitialLength(), b.m_currentLength);
        expectBox(b.getAABB(), c.min, c.max);
        expectBox(b.getInitialAABB(), c.min, c.max);
        t->Update(1.0f / 60.0f);
        // Update passes the branch's box on to the actor. The probe sits a hundredth inside the
        // corner, so rounding on the border can't decide the result.
        EXPECT_TRUE(t->GetActor()->getAABB().contains(c.max - Vec2d(0.01f, 0.01f)));
    }
}

TEST_F(BezierTreeTest, TweensWaitForTheirTrigger)
{
    struct Case
    {
        const char* set;
        u32 autoStart;
        bool tweening, started, alwaysDirty;
        size_t eventsSeen; // by an add-on, once the branch listens
    };
    // A branch with no usable tween counts as started even when auto-start is off, since it has
    // nothing to wait for. With a sway, the flag decides: auto-start makes the branch always dirty
    // at once, while a waiting one is neither started nor always dirty until a trigger comes.
    const Case cases[] = {
        {nullptr, 0, false, true, false, 0},
        {"missing", 0, false, true, false, 0},
        {"sway", 1, true, true, true, 0},
        {"sway", 0, true, false, false, 2},
    };
    TreeRecord tree;
    tree.sets = {swaySet()};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.set ? c.set : "none") + (c.autoStart ? " auto" : " waits"));
        BezierTreeComponent* t =
                addTree("tree", tree, branchRecord({bezierNode(0, 0), bezierNode(10, 0, 1, c.set)}, {}, {}, c.autoStart));
        BezierBranch& b = t->getBranch();
        EXPECT_EQ(b.hasTweening(), c.tweening);
        EXPECT_EQ(b.isTweeningStarted(), c.started);
        EXPECT_EQ(b.isAlwaysDirty(), c.alwaysDirty);
        // Added after loading, so it records only the two triggers sent below. Only the waiting
        // branch listens and passes events on, which is why the other rows expect none.
        auto* spy = new (MemoryId::mId_System) RecordingBranchComponent();
        b.m_components.push_back(spy);

        // A trigger that deactivates must not start the tween, yet it still reaches the add-ons:
        // the waiting case counts two events, this one and the next.
        EventTrigger off;
        off.m_activated = 0;
        t->GetActor()->broadcastEvent(&off);
        EXPECT_EQ(b.isTweeningStarted(), c.started);
        EventTrigger on;
        on.m_activated = 1;
        t->GetActor()->broadcastEvent(&on);
        EXPECT_TRUE(b.isTweeningStarted());
        EXPECT_EQ(b.isAlwaysDirty(), c.tweening);
        EXPECT_EQ(spy->m_events.size(), c.eventsSeen);
        for (u32 crc : spy->m_events)
            EXPECT_EQ(crc, EventTrigger::GetClassCRCStatic());

        // Started, the tweening node is placed by its set on every update
        // (at the start of its sway while no music plays).
        b.m_nodes[1].m_pos = Vec3d(99, 99, 99);
        t->Update(1.0f / 60.0f);
        // Without a tween the branch is not dirty, so the planted 99s stay and the comparison is
        // false; with one the node is back at (10, 0, 0).
        EXPECT_EQ(b.m_nodes[1].m_pos.IsEqual(Vec3d(10, 0, 0), 1e-3f), c.tweening);
    }

    // A destroyed tree stops listening.
    BezierTreeComponent* t = addTree("gone", tree, branchRecord({bezierNode(0, 0, 1, "sway")}, {}, {}, 0));
    // Clearing has to unregister the branch from the actor's events, or the trigger below would
    // still start the sway.
    t->onActorClearComponents();
    EventTrigger on;
    on.m_activated = 1;
    t->GetActor()->broadcastEvent(&on);
    EXPECT_FALSE(t->getBranch().isTweeningStarted());
}

TEST_F(BezierTreeTest, SubBranchesSproutSidewaysAndMirror)
{
    // The parent runs along x from a node of scale 0.5: 2 units of offset
    // are 1 unit of the parent's width, on its left.
    const CookedBytes sub = subBranch(0.0f, 2.0f, branchRecord({bezierNode(0, 0), bezierNode(5, 0)}));
    struct Case
    {
        int flipped;
        Vec3d start, end;
    };
    // The start is at y = 2 * 1 * 0.5 = 1 in both cases. A flip mirrors x only, so the sub-branch
    // runs to -5 and stays above the parent instead of changing sides. The joint box adds 0.5 of
    // padding: x goes from -0.5 to 10.5, or -10.5 to 0.5 when flipped, and y from -0.5 to 1 + 0.5.
    for (const Case& c : {Case{0, Vec3d(0, 1, 0), Vec3d(5, 1, 0)}, Case{1, Vec3d(0, 1, 0), Vec3d(-5, 1, 0)}})
    {
        SCOPED_TRACE(c.flipped);
        BezierTreeComponent* t =
                addTree("tree", TreeRecord{}, branchRecord({bezierNode(0, 0, 0.5f), bezierNode(10, 0)}, {sub}));
        // Flipped after loading, so Update has to place the sub-branch again along with its
        // parent.
        t->GetActor()->setIsFlipped(c.flipped);
        t->Update(1.0f / 60.0f);
        const BezierBranch& b = t->getBranch();
        ASSERT_EQ(b.m_subBranches.size(), 1u);
        const BezierBranch& s = b.m_subBranches[0]->m_branch;
        EXPECT_TRUE(s.isLoaded());
        EXPECT_FALSE(s.isMainBranch());
        // Sub-branches use the very same template object as the main branch, so width, sets and
        // add-on list are shared through the whole tree.
        EXPECT_EQ(s.m_template, b.m_template);
        EXPECT_TRUE(s.m_nodes[0].m_pos.IsEqual(c.start, 1e-4f));
        EXPECT_TRUE(s.m_nodes[1].m_pos.IsEqual(c.end, 1e-4f));
        EXPECT_TRUE(s.m_curve.getEdgeAt(0).m_bezier.m_p3.IsEqual(c.end, 1e-4f));
        // The tree's box covers the sub-branch too.
        expectBox(b.getInitialAABB(), Vec2d(c.flipped ? -10.5f : -0.5f, -0.5f), Vec2d(c.flipped ? 0.5f : 10.5f, 1.5f));
    }
}

// The template's list decides alone. An add-on found only in the instance data is dropped, one
// found only in the template is created, and one found in both appears once.
TEST_F(BezierTreeTest, ComponentsFollowTheTemplateList)
{
    struct Case
    {
        bool inInstance, inTemplate;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}, Case{true, true}, Case{false, false}})
    {
        SCOPED_TRACE(std::to_string(c.inInstance) + std::to_string(c.inTemplate));
        TreeRecord tree;
        if (c.inTemplate)
            tree.components = {kFxTemplate};
        std::vector<u32> instance;
        if (c.inInstance)
            instance = {kFxComponent};
        const CookedBytes sub = subBranch(5.0f, 0.0f, branchRecord({bezierNode(0, 0)}, {}, instance));
        BezierTreeComponent* t = addTree("tree", tree, branchRecord({bezierNode(0, 0), bezierNode(10, 0)}, {sub}, instance));
        // The same rule holds on the main branch and one level down.
        for (const BezierBranch* b : {&t->getBranch(), &t->getBranch().m_subBranches[0]->m_branch})
        {
            ASSERT_EQ(b->m_components.size(), c.inTemplate ? 1u : 0u);
            auto* fx = b->getComponent<BezierBranchFxComponent>();
            EXPECT_EQ(fx != nullptr, c.inTemplate);
            if (!fx)
                continue;
            // Each add-on belongs to its own branch, not to the main one: the sub-branch has a
            // single node, so its add-on reports length 0 while the main one reports 10.
            EXPECT_EQ(fx->m_branch, b);
            EXPECT_EQ(fx->m_template, b->m_template->m_branchComponents[0]);
            EXPECT_EQ(fx->getOwnerActor(), t->GetActor());
            EXPECT_NEAR(fx->getTotalInitialLength(), b->getTotalInitialLength(), 1e-6f);
        }
    }
}

TEST_F(BezierTreeTest, LinkedChildrenBecomeNodeTargets)
{
    LinkManager::create();
    Actor* first = addActor("first");
    first->setPos(Vec3d(50, 50, 0));
    Actor* second = addActor("second");
    second->setPos(Vec3d(60, -5, 0));
    second->setAngle(0.0f);
    struct Child
    {
        const char* path;
        const char* node;
        const char* angle;
    };
    struct Case
    {
        u32 mode;
        std::vector<Child> children;
        Actor* follows[3];
    };
    // A child whose node tag fits takes that node, and an untagged child beside it is ignored. A
    // tag past the last node, 5 of 3, gives no follower and also rules out the fallback. With no
    // tags, the first link drives the last node, index 2, but only in FirstLinkOrTag mode. A path
    // that finds no actor changes nothing, and LinkMode_None ignores even a good tag.
    const Case cases[] = {
        {LinkMode_FirstLinkOrTag, {{"first", nullptr, nullptr}, {"second", "0", nullptr}}, {second, nullptr, nullptr}},
        {LinkMode_FirstLinkOrTag, {{"first", nullptr, nullptr}, {"second", "5", nullptr}}, {nullptr, nullptr, nullptr}},
        {LinkMode_FirstLinkOrTag, {{"first", nullptr, nullptr}}, {nullptr, nullptr, first}},
        {LinkMode_FirstLinkOrTag, {{"nobody", nullptr, nullptr}}, {nullptr, nullptr, nullptr}},
        {LinkMode_TagOnly, {{"first", nullptr, nullptr}}, {nullptr, nullptr, nullptr}},
        {LinkMode_TagOnly, {{"second", "1", "90"}}, {nullptr, second, nullptr}},
        {LinkMode_None, {{"second", "0", nullptr}}, {nullptr, nullptr, nullptr}},
    };
    for (const Case& c : cases)
    {
        // The index in the table; it works because c is a reference into the array and not a copy.
        SCOPED_TRACE(&c - cases);
        TreeRecord tree;
        tree.link = c.mode;
        BezierTreeComponent* t = addTree("tree", tree, branchRecord({bezierNode(0, 0), bezierNode(10, 0), bezierNode(10, 0)}),
                                         {new (MemoryId::mId_Serialization) LinkComponent_Template()});
        auto* link = t->GetActor()->GetComponent<LinkComponent>();
        ASSERT_NE(link, nullptr);
        for (const Child& child : c.children)
        {
            // The children are entered by hand before onSceneActive, which is the call that turns
            // them into node targets; entries added later would miss it.
            ChildEntry& e = link->m_children.emplace_back();
            e.m_childPath = ObjectPath(String8(child.path));
            if (child.node)
                e.m_tagValueList.push_back(TagValue{StringID("node"), String8(child.node)});
            if (child.angle)
                e.m_tagValueList.push_back(TagValue{StringID("angleOffset"), String8(child.angle)});
        }
        t->onSceneActive();
        BezierBranch& b = t->getBranch();
        bool anyFollower = false;
        for (u32 i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            Actor* target = c.follows[i];
            anyFollower = anyFollower || target;
            EXPECT_EQ(b.m_nodes[i].m_mode, target ? BezierNode::Mode_Target : BezierNode::Mode_Default);
            // A follower sits exactly on its target, and the other nodes keep their authored 0, 10
            // and 20, so one target does not drag the rest of the chain along.
            EXPECT_EQ(b.m_nodes[i].m_pos, target ? target->getPos() : Vec3d(10.0f * f32(i), 0, 0));
        }
        // A target may move in any frame without telling the branch, so a branch with a follower
        // has to be recomputed every time.
        EXPECT_EQ(b.isAlwaysDirty(), anyFollower);
        // The 90 degree offset turns the follower's handle up.
        if (c.children[0].angle)
        {
            // The tag is text in degrees, whereas setTarget takes radians. The target looks along
            // x at angle 0, so a quarter turn of the unit handle gives (0, 1, 0).
            EXPECT_TRUE(b.m_nodes[1].m_tangent.IsEqual(Vec3d(0, 1, 0), 1e-5f));
        }
        // A moving target moves the curve.
        second->setPos(Vec3d(60, -6, 0));
        t->Update(1.0f / 60.0f);
        if (c.follows[0] == second)
        {
            EXPECT_EQ(b.m_curve.getEdgeAt(0).m_bezier.m_p0, Vec3d(60, -6, 0));
        }
        // The two target actors serve all cases, so the move is undone before the next one.
        second->setPos(Vec3d(60, -5, 0));
    }
    LinkManager::destroy();
}

TEST_F(BezierTreeTest, CursorInputAndGrownPart)
{
    LinkManager::create();
    Actor* kid = addActor("kid");
    FloatInputProbe treeProbe, kidProbe;
    // The probes are local objects that the actors keep as listeners, so both have to be
    // unregistered before the test returns.
    kid->registerEvent(EventSetFloatInput::GetClassCRCStatic(), &kidProbe);
    TreeRecord tree;
    tree.cursorInput = StringID("grow");
    const CookedBytes sub = subBranch(5.0f, 0.0f, branchRecord({bezierNode(0, 0), bezierNode(1, 0)}));
    BezierTreeComponent* t =
            addTree("tree", tree, branchRecord({bezierNode(0, 0), bezierNode(10, 0, 2), bezierNode(10, 0, 4)}, {sub}),
                    {new (MemoryId::mId_Serialization) LinkComponent_Template()});
    Actor* actor = t->GetActor();
    actor->registerEvent(EventSetFloatInput::GetClassCRCStatic(), &treeProbe);
    t->GetActor()->GetComponent<LinkComponent>()->m_children.emplace_back().m_childPath = ObjectPath(String8("kid"));
    BezierBranch& b = t->getBranch();
    EXPECT_EQ(b.m_lengthCursorInput, StringID("grow"));
    // Only the main branch carries the input name; otherwise each sub-branch would send its own
    // cursor under the same name.
    EXPECT_FALSE(b.m_subBranches[0]->m_branch.m_lengthCursorInput.isValid());

    // Becoming active sends the cursor at once, still 1 here, which is the first value expected.
    // The second value is the change to 0.25, and the second update adds nothing because the
    // cursor has not moved since. The linked child hears the same values as the tree's own actor.
    t->onBecomeActive();
    b.m_lengthCursor = 0.25f;
    t->Update(1.0f / 60.0f); // unchanged frame: the cursor alone is sent
    t->Update(1.0f / 60.0f);
    const std::vector<std::pair<StringID, f32>> expected = {{StringID("grow"), 1.0f}, {StringID("grow"), 0.25f}};
    EXPECT_EQ(treeProbe.m_values, expected);
    EXPECT_EQ(kidProbe.m_values, expected);
    EXPECT_EQ(b.getPrevLengthCursor(), 0.25f);

    // A quarter of 20 units has grown: the box keeps to the first edge, and
    // the tip has the last node's scale.
    t->getBranch().setTransform(Transform3d(Vec3d(1, 0, 0), 0.0f));
    t->getBranch().update(0.0f);
    // The scales slide along with the tip. With 5 of 20 units grown, the root takes the scale
    // found at 20 - 5 = 15 on the full curve, halfway between 2 at 10 and 4 at 20, which is 3.
    EXPECT_NEAR(b.m_currentLength, 5.0f, 1e-2f);
    EXPECT_NEAR(b.getScale(b.m_currentLength), 4.0f, 1e-4f);
    EXPECT_NEAR(b.getScale(0.0f), 3.0f, 1e-2f);
    // The padding also uses the covered part only: the first edge ends at x = 11 and its larger
    // scale is 2, which gives 12. The full box ends at 21 with scale 4, which gives 23.
    EXPECT_NEAR(b.getAABB().getMax().m_x, 11.0f + 0.5f * 2.0f, 1e-3f);
    EXPECT_NEAR(b.getInitialAABB().getMax().m_x, 21.0f + 0.5f * 4.0f, 1e-3f);
    actor->unregisterEvent(EventSetFloatInput::GetClassCRCStatic(), &treeProbe);
    kid->unregisterEvent(EventSetFloatInput::GetClassCRCStatic(), &kidProbe);
    LinkManager::destroy();
}

TEST_F(BezierTreeTest, StillTreeStaysCleanAndFlipMirrorsIt)
{
    BezierTreeComponent* t = addTree("tree", TreeRecord{}, branchRecord({bezierNode(0, 0), bezierNode(10, 0)}));
    Actor* actor = t->GetActor();
    BezierBranch& b = t->getBranch();
    // Loading leaves nothing pending, so a branch without tween or target starts out not dirty.
    EXPECT_FALSE(b.isDirty());
    EXPECT_FALSE(b.isAlwaysDirty());
    // Nodes and curve are recomputed only when the branch is dirty.
    b.m_nodes[1].m_pos = Vec3d(99, 99, 99);
    for (int frame = 0; frame < 3; ++frame)
        t->Update(1.0f / 60.0f);
    EXPECT_EQ(b.m_nodes[1].m_pos, Vec3d(99, 99, 99));
    EXPECT_EQ(b.m_curve.getEdgeAt(0).m_bezier.m_p3, Vec3d(10, 0, 0));

    actor->setPos(Vec3d(5, 2, 0));
    actor->setIsFlipped(1);
    // Called directly so that the dirty flag can be seen before Update clears it.
    t->getBranch().setTransform(t->getTransform());
    EXPECT_TRUE(b.isDirty());
    t->Update(1.0f / 60.0f);
    EXPECT_FALSE(b.isDirty());
    // Mirrored about the actor at x = 5, the end goes to 5 - 10 = -5 and the first handle to 5 - 1
    // = 4, both lifted to y = 2. The padding of 0.5 carries the box to -5.5 and 2.5, just past the
    // point checked last.
    EXPECT_EQ(b.m_curve.getEdgeAt(0).m_bezier.m_p3, Vec3d(-5, 2, 0));
    EXPECT_EQ(b.m_curve.getEdgeAt(0).m_bezier.m_p1, Vec3d(4, 2, 0));
    EXPECT_TRUE(actor->getAABB().contains(Vec2d(-5.4f, 2.4f)));
}

TEST_F(BezierTreeTest, CurveComponentMeasuresAndPlacesItsPoints)
{
    struct Point
    {
        // The tangents are places in the same space as pos, not offsets from it: the point at x =
        // 10 has its handles at 9 and 11.
        Vec3d pos, tanA, tanB;
    };
    struct Case
    {
        std::vector<Point> points;
        u32 edges;
        f32 length;
    };
    // No point and a single point both give no edge and length 0. Two points with handles on the
    // line between them give one straight edge of 10.
    const Case cases[] = {
        {{}, 0, 0.0f},
        {{{Vec3d(2, 1, 0), Vec3d(1, 1, 0), Vec3d(3, 1, 0)}}, 0, 0.0f},
        {{{Vec3d(0, 0, 0), Vec3d(-1, 0, 0), Vec3d(1, 0, 0)}, {Vec3d(10, 0, 0), Vec3d(9, 0, 0), Vec3d(11, 0, 0)}}, 1, 10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.points.size());
        CookedBytes record = QANTest::stream();
        record.u32be(u32(c.points.size()));
        for (const Point& p : c.points)
            for (const Vec3d& v : {p.pos, p.tanA, p.tanB})
                record.f32be(v.m_x).f32be(v.m_y).f32be(v.m_z);
        auto* component = new (MemoryId::mId_Serialization) BezierCurveComponent();
        ASSERT_TRUE(QANTest::readCooked(*component, record.bytes));
        Actor* actor = addActor("curve", {new (MemoryId::mId_Serialization) BezierCurveComponent_Template()}, {component});
        // The actor has to keep the component that was read; a fresh one made from the template
        // would have no points.
        ASSERT_EQ(actor->GetComponent<BezierCurveComponent>(), component);
        EXPECT_EQ(component->m_bezierCurve.getPointCount(), c.points.size());
        EXPECT_EQ(component->m_bezierCurve.getEdgeCount(), c.edges);
        EXPECT_NEAR(component->m_distCurveTotal, c.length, 1e-2f);

        // Flipped at angle 0, the points mirror about the initial position.
        actor->setLocalInitialPos(Vec3d(3, 4, 0));
        actor->setPos(Vec3d(-20, 0, 0));
        actor->setIsFlipped(1);
        // The second argument says whether the initial position is added. With it, (2, 1, 7)
        // becomes (3 - 2, 4 + 1, 7); without it only the mirroring is left. The actor's current
        // place at x = -20 enters neither result.
        EXPECT_EQ(component->actorTransform(Vec3d(2, 1, 7), 1), Vec3d(1, 5, 7));
        EXPECT_EQ(component->actorTransform(Vec3d(2, 1, 7), 0), Vec3d(-2, 1, 7));
        // The box is first shrunk to the actor's place. Update has to widen it over the handles
        // while keeping that place, which is all there is to keep when the curve has no points.
        actor->setAABB(AABB(actor->getPos()));
        component->Update(1.0f / 60.0f);
        const AABB& box = actor->getAABB();
        EXPECT_TRUE(box.contains(Vec2d(-20, 0)));
        for (const Point& p : c.points)
            EXPECT_TRUE(box.contains(Vec2d(3 - p.tanB.m_x, 4 + p.tanB.m_y)));
    }
}

TEST_F(BezierTreeTest, BadDataIsRefused)
{
    LogSilencer quiet;
    // Template records.
    TreeRecord good;
    good.components = {kFxTemplate};
    good.sets = {swaySet()};
    struct TemplateCase
    {
        const char* what;
        CookedBytes bytes;
        bool reads;
    };
    // Each variant starts from the good record and changes one field, so a refusal can be put down
    // to that field.
    TreeRecord manySamples = good;
    manySamples.samples = 0x7FFFFFFF;
    TreeRecord badLink = good;
    badLink.link = 3;
    TreeRecord unknownClass = good;
    unknownClass.components = {0x12345678u};
    CookedBytes hostileCount = QANTest::stream();
    // Valid samples, width and link mode, then a count with nothing behind it. The reader has to
    // refuse the count without first making room for that many entries.
    hostileCount.u32be(10).f32be(1).u32be(1).u32be(0xFFFFFFFFu);
    const TemplateCase templates[] = {
        {"good", QANTest::stream().append(good.cook()), true},
        {"sample count", QANTest::stream().append(manySamples.cook()), false},
        {"link mode", QANTest::stream().append(badLink.cook()), false},
        {"unknown template class", QANTest::stream().append(unknownClass.cook()), false},
        {"template count", hostileCount, false},
    };
    for (const TemplateCase& c : templates)
    {
        SCOPED_TRACE(c.what);
        BezierTreeComponent_Template t;
        EXPECT_EQ(QANTest::readCooked(t, c.bytes.bytes), c.reads);
    }
    // Taken by position, so the good record has to stay first in the table.
    const CookedBytes goodTemplate = templates[0].bytes;
    for (size_t cut = 4; cut < goodTemplate.bytes.size(); ++cut)
    {
        BezierTreeComponent_Template t;
        EXPECT_FALSE(QANTest::readCooked(t, std::vector<u8>(goodTemplate.bytes.begin(), goodTemplate.bytes.begin() + cut)))
                << cut;
    }

    // Instance records.
    auto nested = [](u32 depth) {
        // Built from the inside out: a leaf branch is wrapped depth times, so depth 0 is a branch
        // without subs and each step adds one level.
        CookedBytes b = branchRecord({bezierNode(0, 0)});
        for (u32 i = 0; i < depth; ++i)
            b = branchRecord({bezierNode(0, 0)}, {subBranch(0, 1, b)});
        return b;
    };
    CookedBytes hostileNodes;
    hostileNodes.u32be(0xFFFFFFFFu);
    CookedBytes hostileSubs;
    // The fields before the count are valid, one node here, so that reading gets as far as the
    // sub-branch count. The component case goes one list further, past zero sub-branches.
    hostileSubs.u32be(1).append(bezierNode(0, 0)).u32be(0x7FFFFFFFu);
    CookedBytes hostileComponents;
    hostileComponents.u32be(1).append(bezierNode(0, 0)).u32be(0).u32be(0x10000000u);
    struct BranchCase
    {
        const char* what;
        CookedBytes bytes;
        bool reads;
    };
    // An empty branch is valid data, unlike a count that the bytes can't fill. The nesting limit
    // is tried on both sides: exactly at the limit reads, one more level does not.
    const BranchCase branches[] = {
        {"no nodes", branchRecord({}), true},
        {"node count", hostileNodes, false},
        {"sub-branch count", hostileSubs, false},
        {"component count", hostileComponents, false},
        {"unknown component class", branchRecord({bezierNode(0, 0)}, {}, {0x12345678u}), false},
        {"nested to the limit", nested(BezierBranch::MaxSubBranchDepth), true},
        {"nested beyond the limit", nested(BezierBranch::MaxSubBranchDepth + 1), false},
    };
    for (const BranchCase& c : branches)
    {
        SCOPED_TRACE(c.what);
        auto* component = new (MemoryId::mId_Serialization) BezierTreeComponent();
        const bool read = QANTest::readCooked(*component, QANTest::stream().append(c.bytes).bytes);
        EXPECT_EQ(read, c.reads);
        if (!read)
        {
            // A component that failed to read never reaches an actor, so it is deleted here, with
            // the call that goes with its memory category.
            deleteCategory(component);
            continue;
        }
        auto* t = new (MemoryId::mId_Serialization) BezierTreeComponent_Template();
        ASSERT_TRUE(QANTest::readCooked(*t, goodTemplate.bytes));
        Actor* actor = addActor("tree", {t}, {component});
        const BezierBranch& b = component->getBranch();
        EXPECT_EQ(b.isLoaded(), !b.m_nodes.empty());
        // Takes what was read through the usual calls, which the empty branch and the deepest one
        // have to survive as well.
        component->onSceneActive();
        component->onBecomeActive();
        actor->setPos(Vec3d(1, 1, 0));
        component->Update(1.0f / 60.0f);
        // An empty branch offers no curve; its box is the actor's place.
        if (!b.isLoaded())
        {
            EXPECT_FALSE(b.hasCurve());
            EXPECT_EQ(b.m_currentLength, 0.0f);
            expectBox(b.getAABB(), Vec2d(1, 1), Vec2d(1, 1));
        }
    }
}

TEST_F(BezierTreeTest, CookerWritesTreesAndCurves)
{
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(QANTools::cookTemplate("class Actor_Template\n"
                                       "component BezierTreeComponent_Template samples=6 width=2.5 link=tagOnly "
                                       "cursorInput=grow\n"
                                       "fx loop=sparkles stop=puff\n"
                                       "set sway iterations=2\n"
                                       "line 0,3,0 0.5\n"
                                       "wait 0.25\n",
                                       QANTools::TemplateForm::Binary, bytes, error))
            << error;
    // The factories are local, and the engine holds a bare pointer to them while reading. That
    // pointer is reset to null right after the read, before anything can return early and leave it
    // dangling.
    ObjectFactory templates("testComponentTemplates");
    templates.RegisterObject<BezierTreeComponent_Template>();
    ActorComponent_Template::setTemplatesFactory(&templates);
    auto* actorTemplate = static_cast<Actor_Template*>(TemplateDatabase::readTemplateBinary(
            bytes.data(), u32(bytes.size()), TemplateDatabase::classInfoOf<Actor_Template>()));
    ActorComponent_Template::setTemplatesFactory(nullptr);
    ASSERT_NE(actorTemplate, nullptr);
    actorTemplate->onTemplateLoaded(0);
    ASSERT_EQ(actorTemplate->getComponents().size(), 1u);
    const auto* tree = dynamic_cast<const BezierTreeComponent_Template*>(actorTemplate->getComponents()[0]);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->m_tree.m_sampleCount, 6u);
    EXPECT_EQ(tree->m_tree.m_widthForAABB, 2.5f);
    EXPECT_EQ(tree->m_tree.m_linkMainBranch, LinkMode_TagOnly);
    EXPECT_EQ(tree->m_tree.m_lengthCursorInput, StringID("grow"));
    ASSERT_EQ(tree->m_tree.m_branchComponents.size(), 1u);
    const auto* fx = dynamic_cast<const BezierBranchFxComponent_Template*>(tree->m_tree.m_branchComponents[0]);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->m_fxLoop, StringID("sparkles"));
    EXPECT_EQ(fx->m_fxStop, StringID("puff"));
    // An effect that the fx statement leaves out becomes an invalid name, not an empty effect.
    EXPECT_FALSE(fx->m_fxStart.isValid());
    ASSERT_EQ(tree->m_tree.m_tweenInterpreter.m_instructionSets.size(), 1u);
    const TweenInstructionSet_Template& set = tree->m_tree.m_tweenInterpreter.m_instructionSets[0];
    EXPECT_EQ(set.m_name, StringID("sway"));
    EXPECT_EQ(set.m_iterationCount, 2u);
    // The duration is that of one pass, 0.5 + 0.25; the two iterations do not double it.
    EXPECT_NEAR(set.getDuration(), 0.75f, 1e-6f);
    // Undoes onTemplateLoaded before the template is destroyed.
    actorTemplate->onTemplateDelete(0);
    TemplateDatabase::destroyTemplate(actorTemplate);

    // Statements apply to the latest actor, tree or sub. After sub, the nodes go to the sub-branch
    // until end closes it, so the last node line is the main branch's third. A node position may
    // omit z, which is then 0.
    ASSERT_TRUE(QANTools::cookScene("actor vine world/vine.tpl pos=1,2\n"
                                    "tree autoStart=0\n"
                                    "node 0,0 scale=0.5\n"
                                    "node 4,0,1 tangent=0,2 tween=sway,0.25\n"
                                    "fx\n"
                                    "sub 2 -1\n"
                                    "node 0,0\n"
                                    "end\n"
                                    "node 4,0\n"
                                    "link tip node=2 angleOffset=90\n"
                                    "actor rail world/rail.tpl\n"
                                    "curve\n"
                                    "point 0,0,0 -1,0,0 1,0,0\n"
                                    "point 10,0,0 9,0,0 11,0,0\n",
                                    bytes, error))
            << error;
    ObjectFactory components("testComponents");
    components.RegisterObject<BezierTreeComponent>();
    components.RegisterObject<BezierCurveComponent>();
    components.RegisterObject<LinkComponent>();
    ActorComponent::setComponentsFactory(&components);
    // Placed actors are read by class through the engine's base factory.
    BaseObjectFactory* bases = Scene::getObjectFactory() ? nullptr : createBaseObjectFactory();
    Scene scene;
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    scene.Serialize(&reader, CSerializerObject::Flags_Template);
    ActorComponent::setComponentsFactory(nullptr);
    // Holds a factory only if the scene had none before, so one that already existed is never
    // destroyed here.
    destroyBaseObjectFactory(bases);
    ASSERT_FALSE(reader.hasError());
    ASSERT_EQ(scene.m_ActorsList.size(), 2u);
    const auto* vine = static_cast<Actor*>(scene.m_ActorsList[0]);
    // Two components, the tree and the link, in the order written. The fx statement adds to the
    // branch's own list, not to the actor's.
    ASSERT_EQ(vine->getComponents().size(), 2u);
    const auto* link = DynamicCast<LinkComponent>(vine->getComponents()[1]);
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(link->m_children.size(), 1u);
    u32 node = 0;
    // The tag is stored as text and converted on request to the type of the variable passed in.
    EXPECT_TRUE(link->m_children[0].getTagValue(StringID("node"), node));
    EXPECT_EQ(node, 2u);
    const auto* treeInstance = DynamicCast<BezierTreeComponent>(vine->getComponents()[0]);
    ASSERT_NE(treeInstance, nullptr);
    const BezierBranch& main = treeInstance->getBranch();
    EXPECT_EQ(main.m_autoStartTweening, 0);
    ASSERT_EQ(main.m_nodes.size(), 3u);
    EXPECT_EQ(main.m_nodes[0].m_initialScale, 0.5f);
    EXPECT_EQ(main.m_nodes[1].m_initialPos, Vec3d(4, 0, 1));
    EXPECT_EQ(main.m_nodes[1].m_initialTangent, Vec2d(0, 2));
    ASSERT_NE(main.m_nodes[1].m_tween, nullptr);
    EXPECT_EQ(main.m_nodes[1].m_tween->m_set, StringID("sway"));
    EXPECT_EQ(main.m_nodes[1].m_tween->m_offset, 0.25f);
    EXPECT_EQ(main.m_nodes[2].m_initialPos, Vec3d(4, 0, 0));
    ASSERT_EQ(main.m_components.size(), 1u);
    EXPECT_NE(main.getComponent<BezierBranchFxComponent>(), nullptr);
    ASSERT_EQ(main.m_subBranches.size(), 1u);
    EXPECT_EQ(main.m_subBranches[0]->m_distance, 2.0f);
    EXPECT_EQ(main.m_subBranches[0]->m_offset, -1.0f);
    EXPECT_EQ(main.m_subBranches[0]->m_branch.m_nodes.size(), 1u);
    const auto* rail = static_cast<Actor*>(scene.m_ActorsList[1]);
    ASSERT_EQ(rail->getComponents().size(), 1u);
    const auto* curve = DynamicCast<BezierCurveComponent>(rail->getComponents()[0]);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->m_bezierCurve.getPointCount(), 2u);
    EXPECT_EQ(curve->m_bezierCurve.getPointAt(1).m_tanB, Vec3d(11, 0, 0));

    // Statements out of place or malformed are refused with their line.
    const char* const bad[] = {
        "node 0,0\n",
        "actor a t.tpl\nnode 0,0\n",
        "actor a t.tpl\ntree\nend\n",
        "actor a t.tpl\ntree\nnode 0,0 tween=\n",
        "actor a t.tpl\ntree\nsub 1\n",
        "actor a t.tpl\ncurve\npoint 0,0,0 1,1\n",
        "actor a t.tpl\ntree\ntree\n",
        "link a\n",
        "actor a t.tpl\nlink b =1\n",
    };
    // The cases are a node outside an actor or a tree, an end without a sub, a tween without a
    // name, a sub without an offset, a point with values missing, a second tree, a link outside an
    // actor and a tag without a name.
    for (const char* source : bad)
    {
        SCOPED_TRACE(source);
        EXPECT_FALSE(QANTools::cookScene(source, bytes, error));
        EXPECT_NE(error.find("line "), std::string::npos) << error;
    }
    // Here the sample count is too high, the link mode unknown, a tween line stands outside a set,
    // a wait lasts no time and an effect slot does not exist.
    for (const char* source : {"component BezierTreeComponent_Template samples=5000\n",
                               "component BezierTreeComponent_Template link=sideways\n",
                               "component BezierTreeComponent_Template\nline 1,0,0 1\n",
                               "component BezierTreeComponent_Template\nset s\nwait 0\n",
                               "component BezierTreeComponent_Template\nfx glow=x\n"})
    {
        SCOPED_TRACE(source);
        EXPECT_FALSE(QANTools::cookTemplate(std::string("class Actor_Template\n") + source, QANTools::TemplateForm::Binary,
                                            bytes, error));
    }
}

TEST_F(BezierTreeTest, BranchFxFollowsTheGrowthOnTheMainBranchOnly)
{
    // The pool has to exist before any effect is started, and it outlives the actors: they are
    // cleared first at the end, because their effects use its generators.
    QAN_ParticleGenerator::initPool();
    // The sound component, when there is one, declares these inputs.
    struct Case
    {
        const char* what;
        bool withDefault;
        std::vector<const char*> soundInputs;
        bool withSound;
    };
    int n = 0;
    for (const Case& c : {Case{"with a default effect", true, {}, false},
                          Case{"with an invalid default", false, {}, false},
                          Case{"a sound component without speed", true, {"pitch"}, true},
                          Case{"a sound component with speed", false, {"pitch", "speed"}, true}})
    {
        SCOPED_TRACE(c.what);
        auto* bank = new (MemoryId::mId_Serialization) FxBankComponent_Template();
        auto* d = new (MemoryId::mId_Serialization) FxDescriptor_Template();
        d->m_name = StringID("p");
        d->m_gen.m_params.setNumberPhase(1);
        bank->m_FxList.push_back(d);
        InputDesc speed;
        speed.m_id = StringID("speed");
        speed.m_type = InputType_F32;
        bank->m_inputList.push_back(speed);
        auto* fxTemplate = new (MemoryId::mId_Serialization) FXControllerComponent_Template();
        // All four effects play the same one-phase particle, so each start adds one controller
        // instance and one generator, which keeps the counts below simple.
        for (const char* name : {"start", "loop", "stop", "grown"})
        {
            FXControl& control = fxTemplate->m_fxControlList.emplace_back();
            control.m_name = StringID(name);
            control.m_particles.push_back(StringID("p"));
        }
        // Run once the control list is filled, since the index is built from it and from the bank.
        fxTemplate->buildIndex(bank);
        std::vector<ActorComponent_Template*> components = {bank, fxTemplate};
        if (c.withSound)
        {
            auto* sound = new (MemoryId::mId_Serialization) SoundComponent_Template();
            for (const char* name : c.soundInputs)
            {
                InputDesc input;
                input.m_id = StringID(name);
                input.m_type = InputType_F32;
                sound->m_inputList.push_back(input);
            }
            components.push_back(sound);
        }
        TreeRecord tree;
        tree.components = {kFxTemplate};
        tree.fxNames = {StringID("start"), StringID("loop"), StringID("stop"),
                        c.withDefault ? StringID("grown") : StringID()};
        const CookedBytes sub = subBranch(5.0f, 0.0f, branchRecord({bezierNode(0, 0), bezierNode(1, 0)}));
        // The counter gives each case's actor a name of its own, as all of them live until the end
        // of the test.
        BezierTreeComponent* t = addTree(("tree" + std::to_string(n++)).c_str(), tree,
                                         branchRecord({bezierNode(0, 0), bezierNode(10, 0)}, {sub}), components);
        BezierBranch& b = t->getBranch();
        auto* fx = b.getComponent<BezierBranchFxComponent>();
        auto* subFx = b.m_subBranches[0]->m_branch.getComponent<BezierBranchFxComponent>();
        ASSERT_NE(fx, nullptr);
        ASSERT_NE(subFx, nullptr);
        // This is where the add-on finds the actor's controller, bank and sound component, so the
        // links checked next do not exist before it.
        t->onFinalizeLoad();
        FXControllerComponent* controller = t->GetActor()->GetComponent<FXControllerComponent>();
        FxBankComponent* fxBank = t->GetActor()->GetComponent<FxBankComponent>();
        EXPECT_EQ(fx->m_fxController, controller);
        EXPECT_EQ(fxBank->m_fxInputUpdate, fx) << "the bank reads its speed from the add-on";
        SoundComponent* sound = t->GetActor()->GetComponent<SoundComponent>();
        ASSERT_EQ(sound != nullptr, c.withSound);
        // Only the case that declares both pitch and speed has two inputs, and speed is the
        // second, hence index 1.
        const bool speedInput = c.soundInputs.size() == 2;
        // The sound component hears the speed only when it declares it.
        EXPECT_EQ(fx->m_speedInputIndex, speedInput ? 1u : 0xFFFFFFFFu);
        if (sound)
        {
            EXPECT_EQ(sound->m_soundInputUpdate, speedInput ? static_cast<IUpdateSoundInputCriteria*>(fx) : nullptr);
        }
        // With no controller, the sub-branch's add-on stays idle; the main branch alone drives the
        // effects.
        EXPECT_EQ(subFx->m_fxController, nullptr);

        // A still cursor: not moving; a grown vine plays its default effect.
        b.m_lengthCursor = b.m_prevLengthCursor = 1.0f;
        // With the cursor at 1 and unchanged, only the default effect may run, and only if its
        // name is valid: one instance or none.
        fx->update(0.5f);
        EXPECT_FALSE(fx->m_isMoving);
        EXPECT_EQ(fx->m_fxDefaultHandle != FXControllerComponent::INVALID_HANDLE, c.withDefault);
        const u32 before = controller->getInstanceCount();
        EXPECT_EQ(before, c.withDefault ? 1u : 0u);

        // The first changed cursor asks for the loop, then the start.
        b.m_prevLengthCursor = 0.5f;
        fx->update(0.5f);
        EXPECT_TRUE(fx->m_isMoving);
        ASSERT_EQ(controller->getInstanceCount(), before + 2);
        EXPECT_EQ(controller->getInstanceAt(before).m_control->m_name, StringID("loop"));
        EXPECT_EQ(controller->getInstanceAt(before + 1).m_control->m_name, StringID("start"));
        EXPECT_EQ(fx->m_fxLoopHandle, controller->getInstanceAt(before).m_handle);
        // The speed is the length grown over the time passed: 0.5 of 10 units in 0.5 seconds is 10
        // units per second.
        EXPECT_NEAR(fx->m_speedInputValue, 0.5f * b.getTotalInitialLength() / 0.5f, 1e-4f);
        fx->updateFxInput();
        EXPECT_FLOAT_EQ(fxBank->m_inputList[0].f32Value, fx->m_speedInputValue);
        if (sound)
        {
            fx->updateSoundInput();
            ASSERT_EQ(sound->getInputs().size(), c.soundInputs.size());
            EXPECT_EQ(sound->getInputs()[0].f32Value, 0.0f) << "another input is left alone";
            if (speedInput)
            {
                EXPECT_FLOAT_EQ(sound->getInputs()[1].f32Value, fx->m_speedInputValue);
            }
        }
        // Every generator of the controller's effects follows the main branch.
        vector<QAN_ParticleGenerator*> generators;
        controller->getParticleGeneratorsFromHandle(fx->m_fxLoopHandle, generators);
        ASSERT_EQ(generators.size(), 1u);
        // The generator stores the base class pointer, so the branch is converted before the
        // comparison.
        EXPECT_EQ(generators[0]->m_BezierBranchCore, static_cast<const BezierBranchCore*>(&b));

        // Mended: a paused frame has speed 0, not 0/0.
        fx->update(0.0f);
        EXPECT_EQ(fx->m_speedInputValue, 0.0f);

        // The cursor stops: the loop is stopped and the stop effect asked for.
        b.m_prevLengthCursor = b.m_lengthCursor;
        // Saved now, because the update clears the add-on's handle, and the stopped loop can then
        // be found only through this copy.
        const u32 loop = fx->m_fxLoopHandle;
        fx->update(0.5f);
        EXPECT_FALSE(fx->m_isMoving);
        EXPECT_EQ(fx->m_fxLoopHandle, FXControllerComponent::INVALID_HANDLE);
        EXPECT_EQ(controller->getInstanceAt(controller->getInstanceCount() - 1).m_control->m_name, StringID("stop"));
        const u32 loopIndex = controller->getHandleIndex(loop);
        const FxBankComponent::FxInstance* loopFx =
                fxBank->getInstance(controller->getInstanceAt(loopIndex).m_particleInstances[0]);
        // The loop is told to stop but still has its instance, so it can run out while the stop
        // effect plays.
        EXPECT_EQ(loopFx->m_state, FxBankComponent::InstanceState_Stopping);

        // On the sub-branch nothing happens and the speed stays 0.
        b.m_subBranches[0]->m_branch.m_prevLengthCursor = 0.0f;
        // A change of the cursor that would start the loop on the main branch has no effect here.
        subFx->update(0.5f);
        EXPECT_FALSE(subFx->m_isMoving);
        EXPECT_EQ(subFx->m_speedInputValue, 0.0f);
        t->onStartDestroy();
        // The bank holds a plain pointer to the add-on, so it has to be cleared before the add-on
        // goes away.
        EXPECT_EQ(fxBank->m_fxInputUpdate, nullptr);
    }
    m_actors.clear();
    QAN_ParticleGenerator::freePool();
}
