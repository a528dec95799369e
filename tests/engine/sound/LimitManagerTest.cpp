// Instance limits: category and per-owner limiters over instance doubles
// that record how they were stopped.

#include "engine/sound/LimitManager.h"

#include "engine/sound/SoundDescriptor.h"
#include "engine/sound/SoundInstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using namespace QAN;

// An instance with a level the limiter reads and a record of its stop.
struct FakeInstance : BaseInstance
{
    explicit FakeInstance(f32 level = 0.0f) : m_level(level) {}
    // Only notes the fade and does not leave the limiters, so when a victim is gone from its
    // limiter it was the manager that removed it.
    void stop(f32 fade) override { m_stopFade = fade; }
    // The level that StopLowestVolume compares; lower means quieter, as in -40 against -3.
    f32 getLimiterVolume() const override { return m_level; }

    f32 m_level;
    // -1 means that stop() has not been called.
    f32 m_stopFade = -1.0f;
};

// Builds one category definition; `max` is the number of instances it may hold at once.
LimiterDef def(const char* name, u32 max, LimiterMode mode)
{
    LimiterDef d;
    d.m_name = StringID(name);
    d.m_maxInstances = max;
    d.m_mode = mode;
    return d;
}

class LimitManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        vector<LimiterDef> defs;
        // The order of these entries fixes the category indices 0 to 3 that the tests check.
        defs.push_back(def("oldest", 2, LimiterMode_StopOldest));
        defs.push_back(def("quiet", 3, LimiterMode_StopLowestVolume));
        defs.push_back(def("shared", 1, LimiterMode_OnlyOnePlaying));
        defs.push_back(def("reject", 1, LimiterMode_RejectNew));
        m_limits.init(defs);
    }
    // A descriptor template limited by category `category` (or none).
    SoundDescriptor_Template& tpl(const char* category)
    {
        // Held through a pointer so that the returned reference stays valid when a later call
        // grows the vector.
        m_templates.push_back(std::make_unique<SoundDescriptor_Template>());
        SoundDescriptor_Template& t = *m_templates.back();
        // All templates start with the same name. Per-owner limiters are looked up by owner and
        // name, so a test that needs a second limiter for one owner has to rename its template.
        t.m_name = StringID("step");
        // -1 stands for no category, the same value an unknown name gives.
        t.m_categoryIndex = category ? m_limits.getIndexFromCategory(StringID(category)) : -1;
        return t;
    }
    // The fixture owns the instance, so the raw pointer stays good until the test ends.
    FakeInstance* make(f32 level = 0.0f)
    {
        m_instances.push_back(std::make_unique<FakeInstance>(level));
        return m_instances.back().get();
    }
    // The live list of a category, oldest first. The name must be a configured one, because -1
    // would turn into a huge index here.
    const vector<BaseInstance*>& held(const char* category)
    {
        return m_limits.getCategoryLimiters()[u32(m_limits.getIndexFromCategory(StringID(category)))]->m_instances;
    }

    // Declared first and so destroyed last: instances and templates go while the limiters still
    // exist.
    LimitManager m_limits;
    std::vector<std::unique_ptr<SoundDescriptor_Template>> m_templates;
    std::vector<std::unique_ptr<FakeInstance>> m_instances;
};

TEST_F(LimitManagerTest, CategoriesKeepTheirConfiguredOrder)
{
    EXPECT_EQ(m_limits.getIndexFromCategory(StringID("oldest")), 0);
    EXPECT_EQ(m_limits.getIndexFromCategory(StringID("reject")), 3);
    EXPECT_EQ(m_limits.getIndexFromCategory(StringID("none")), -1);
    // The default is the largest u32, so a definition without a maximum does not limit in
    // practice.
    EXPECT_EQ(LimiterDef().m_maxInstances, 0xFFFFFFFFu);
}

// The category holds two, so registering c pushes out a, the oldest. The new instance is accepted
// and joins at the end.
TEST_F(LimitManagerTest, StopOldestStopsTheFirstWithAShortFade)
{
    const SoundDescriptor_Template& t = tpl("oldest");
    FakeInstance* a = make();
    FakeInstance* b = make();
    FakeInstance* c = make();
    // No owner is given, so the category is what limits these instances.
    ASSERT_TRUE(m_limits.registerInstance(a, ObjectRef::InvalidRef, &t));
    ASSERT_TRUE(m_limits.registerInstance(b, ObjectRef::InvalidRef, &t));
    ASSERT_TRUE(m_limits.registerInstance(c, ObjectRef::InvalidRef, &t));
    // The victim fades out over 0.2 instead of being cut off.
    EXPECT_EQ(a->m_stopFade, 0.2f);
    EXPECT_EQ(a->m_categoryLimiter, nullptr) << "the victim left its limiters";
    EXPECT_EQ(b->m_stopFade, -1.0f);
    ASSERT_EQ(held("oldest").size(), 2u);
    EXPECT_EQ(held("oldest")[0], b);
    EXPECT_EQ(held("oldest")[1], c);
    EXPECT_EQ(c->m_categoryLimiter, m_limits.getCategoryLimiters()[0]);
}

// Levels are -3, -40 and -40 in a category of three. The fourth instance forces a choice between
// the two at -40, and the one registered first loses.
TEST_F(LimitManagerTest, StopLowestVolumeTakesTheQuietestAndTheOlderOnATie)
{
    const SoundDescriptor_Template& t = tpl("quiet");
    // The middle one is still fading in: its level is what counts.
    FakeInstance* loud = make(-3.0f);
    FakeInstance* fading = make(-40.0f);
    FakeInstance* quiet = make(-40.0f);
    for (FakeInstance* i : {loud, fading, quiet})
        ASSERT_TRUE(m_limits.registerInstance(i, ObjectRef::InvalidRef, &t));
    FakeInstance* fourth = make(-1.0f);
    ASSERT_TRUE(m_limits.registerInstance(fourth, ObjectRef::InvalidRef, &t));
    EXPECT_EQ(fading->m_stopFade, 0.2f);
    EXPECT_EQ(quiet->m_stopFade, -1.0f);
    ASSERT_EQ(held("quiet").size(), 3u);
    // The remaining instances keep their order after one is taken from the middle.
    EXPECT_EQ(held("quiet")[0], loud);
    EXPECT_EQ(held("quiet")[1], quiet);
    EXPECT_EQ(held("quiet")[2], fourth);
}

// Without a category the template's own maximum applies, counted separately for each owner: the
// first owner's second instance is refused while the second owner still gets one.
TEST_F(LimitManagerTest, PerOwnerRejectNewLetsAnotherOwnerPlayAndGoesWhenEmpty)
{
    SoundDescriptor_Template& t = tpl(nullptr);
    t.m_maxInstances = 1;
    t.m_limitMode = LimiterMode_RejectNew;
    const ObjectRef first(1u);
    const ObjectRef second(2u);
    FakeInstance* a = make();
    FakeInstance* b = make();
    FakeInstance* c = make();
    ASSERT_TRUE(m_limits.registerInstance(a, first, &t));
    EXPECT_FALSE(m_limits.registerInstance(b, first, &t));
    // A refused instance is not attached to the limiter, and the one already playing is left
    // alone.
    EXPECT_EQ(b->m_limiter, nullptr);
    EXPECT_EQ(a->m_stopFade, -1.0f);
    EXPECT_TRUE(m_limits.registerInstance(c, second, &t));
    EXPECT_EQ(m_limits.getInstanceLimiters().size(), 2u);
    ASSERT_NE(m_limits.findLimiter(first, t.m_name), nullptr);
    EXPECT_EQ(m_limits.findLimiter(first, StringID("other")), nullptr);

    // Released instances leave; the next update prunes only the empty limiter.
    a->unregisterFromLimiters();
    m_limits.update();
    EXPECT_EQ(m_limits.findLimiter(first, t.m_name), nullptr);
    EXPECT_NE(m_limits.findLimiter(second, t.m_name), nullptr);
    EXPECT_TRUE(m_limits.registerInstance(b, first, &t)) << "a new limiter, with room";

    // A full category refuses even when the owner's limiter has room, and
    // touches nothing.
    SoundDescriptor_Template& both = tpl("reject");
    // A new name gives the first owner a fresh limiter, apart from the "step" one that b has just
    // filled.
    both.m_name = StringID("land");
    // Five per owner leaves plenty of room, so the refusal of e can only come from the category's
    // maximum of one.
    both.m_maxInstances = 5;
    FakeInstance* d = make();
    FakeInstance* e = make();
    ASSERT_TRUE(m_limits.registerInstance(d, first, &both));
    EXPECT_FALSE(m_limits.registerInstance(e, first, &both));
    EXPECT_EQ(held("reject").size(), 1u);
}

// The play count starts at 1 with the registration and acquireFirstInstance() raises it to 2, so
// two stops are needed to bring it to 0.
TEST_F(LimitManagerTest, OnlyOnePlayingSharesOneInstanceUntilTheLastStop)
{
    const SoundDescriptor_Template& t = tpl("shared");
    FakeInstance* first = make();
    FakeInstance* second = make();
    ASSERT_TRUE(m_limits.registerInstance(first, ObjectRef::InvalidRef, &t));
    // The second play is refused and shares the first instance instead.
    ASSERT_FALSE(m_limits.registerInstance(second, ObjectRef::InvalidRef, &t));
    EXPECT_EQ(m_limits.acquireFirstInstance(&t), first);
    EXPECT_EQ(m_limits.decreasePlayCount(first), 1u) << "the first stop leaves it playing";
    EXPECT_EQ(m_limits.decreasePlayCount(first), 0u) << "the second stops it";
    // A further stop stays at 0 instead of wrapping around to a huge unsigned value.
    EXPECT_EQ(m_limits.decreasePlayCount(first), 0u);

    // Nothing to share: an empty category, or one without the mode.
    first->unregisterFromLimiters();
    EXPECT_EQ(m_limits.acquireFirstInstance(&t), nullptr);
    EXPECT_EQ(m_limits.acquireFirstInstance(&tpl(nullptr)), nullptr);
    FakeInstance* plain = make();
    ASSERT_TRUE(m_limits.registerInstance(plain, ObjectRef::InvalidRef, &tpl("oldest")));
    // Without the sharing mode nothing is counted, so the first stop already reports 0.
    EXPECT_EQ(m_limits.decreasePlayCount(plain), 0u);
}

TEST_F(LimitManagerTest, ATemplateWithoutItsIndexIsLimitedByItsCategorysName)
{
    // A template prepared before the sound manager was up knows its category
    // only by name; it must be limited and shared like any other.
    SoundDescriptor_Template& rejected = tpl(nullptr);
    // The index stays at -1 and just the name is set, so the manager has to find the category from
    // the name.
    rejected.m_limitCategory = StringID("reject");
    FakeInstance* a = make();
    FakeInstance* b = make();
    ASSERT_TRUE(m_limits.registerInstance(a, ObjectRef::InvalidRef, &rejected));
    // Index 3 is "reject", the fourth definition in SetUp().
    EXPECT_EQ(a->m_categoryLimiter, m_limits.getCategoryLimiters()[3]);
    EXPECT_FALSE(m_limits.registerInstance(b, ObjectRef::InvalidRef, &rejected));

    SoundDescriptor_Template& shared = tpl(nullptr);
    shared.m_limitCategory = StringID("shared");
    FakeInstance* first = make();
    ASSERT_TRUE(m_limits.registerInstance(first, ObjectRef::InvalidRef, &shared));
    // Sharing has to resolve the name as well, not just registration.
    EXPECT_EQ(m_limits.acquireFirstInstance(&shared), first);

    // An unknown name limits nothing.
    SoundDescriptor_Template& unknown = tpl(nullptr);
    unknown.m_limitCategory = StringID("nowhere");
    FakeInstance* free = make();
    EXPECT_TRUE(m_limits.registerInstance(free, ObjectRef::InvalidRef, &unknown));
    // Accepted without being attached to a category, so there is nothing to share either.
    EXPECT_EQ(free->m_categoryLimiter, nullptr);
    EXPECT_EQ(m_limits.acquireFirstInstance(&unknown), nullptr);
}

} // namespace
