// The feedback table: the fallback order of its lookups, the buses, the
// index built at start-up, its cooked form (field order, damaged files) and
// the two descriptor pools.

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/actors/managers/FeedbackFXManager.h"
#include "engine/resources/TemplateDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Shorthand for the literals in this file. Tests compare whole identifiers, so a name written in a
// table and the same name in an expectation must match exactly.
StringID id(const char* text)
{
    return StringID(text);
}

// Builds the engine's own vector type, which the manager's lookups take, and not std::vector. The
// order of the names is kept and matters: the tag-list lookups treat the last position as the
// generic tag and try later specific positions before earlier ones.
vector<StringID> tags(std::initializer_list<const char*> names)
{
    vector<StringID> out;
    for (const char* name : names)
        out.push_back(StringID(name));
    return out;
}

// A control under (actor, target, action), named "actor/target" so a lookup
// shows which entry it found.
FXControl& addControl(FeedbackFXManager_Template& t, const char* actor, const char* target, const char* action = "hit")
{
    // The subscripts create each missing level, so one call is enough to make a new actor, target
    // or action. Calling it again with the same three names returns the same entry and resets its
    // name.
    FXControl& control = t.m_actors[id(actor)].m_targets[id(target)].m_actions[id(action)];
    control.m_name = StringID((std::string(actor) + "/" + target).c_str());
    return control;
}

// The table stores the raw pointer that is returned here, so a test can go on filling in the
// descriptor after adding it. Two calls with one name append two entries, which the duplicate
// tests rely on.
SoundDescriptor_Template* addSound(FeedbackFXManager_Template& t, const char* name, const char* file)
{
    auto* descriptor = new (MemoryId::mId_Serialization) SoundDescriptor_Template();
    descriptor->m_name = id(name);
    // Only the list of source files is filled. A test that needs m_files must copy it across
    // itself before it asks the manager for paths.
    descriptor->m_filesOld.push_back(Path(file));
    t.m_soundDescriptorTemplates.push_back(descriptor);
    return descriptor;
}

FxDescriptor_Template* addFx(FeedbackFXManager_Template& t, const char* name)
{
    auto* descriptor = new (MemoryId::mId_Serialization) FxDescriptor_Template();
    descriptor->m_name = id(name);
    t.m_FxDescriptorTemplates.push_back(descriptor);
    return descriptor;
}

// Each case builds a small table, asks for "hit" and identifies the winner by the "actor/target"
// name that addControl gave it. The order seen is: specific actor with specific target, specific
// actor with generic target, generic actor with specific target, then both generic. "Generic"
// means the last tag of a list, whatever its name is.
TEST(FeedbackFXManager, LookupFallbackOrder)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> controls;
        // An initializer_list is only a view. Its elements live as long as the cases array because
        // that array is initialised in place with braces; copying a Case somewhere longer-lived
        // would copy the view and not the names.
        std::initializer_list<const char*> actorTags;
        std::initializer_list<const char*> targetTags;
        const char* expected; // null: no control
    };
    const Case cases[] = {
        {"specific actor with generic target beats generic actor with specific target",
         {{"Hero", "AnyMaterial"}, {"AnyActor", "Grass"}},
         {"Hero", "AnyActor"},
         {"Grass", "AnyMaterial"},
         "Hero/AnyMaterial"},
        {"later specific actor tag first", {{"A", "T"}, {"B", "T"}}, {"A", "B", "AnyActor"}, {"T", "AnyMaterial"}, "B/T"},
        {"later specific target tag first (outer loop)",
         {{"A", "T1"}, {"B", "T2"}},
         {"A", "B", "AnyActor"},
         {"T1", "T2", "AnyMaterial"},
         "B/T2"},
        {"specific with specific beats everything",
         {{"A", "T"}, {"A", "AnyMaterial"}, {"AnyActor", "T"}, {"AnyActor", "AnyMaterial"}},
         {"A", "AnyActor"},
         {"T", "AnyMaterial"},
         "A/T"},
        {"both generic last", {{"AnyActor", "AnyMaterial"}}, {"A", "AnyActor"}, {"T", "AnyMaterial"}, "AnyActor/AnyMaterial"},
        {"one actor tag: generic actor with specific target first",
         {{"AnyActor", "T"}, {"AnyActor", "AnyMaterial"}},
         {"AnyActor"},
         {"T", "AnyMaterial"},
         "AnyActor/T"},
        {"one actor tag is the generic one: it pairs with the specific target",
         {{"A", "T"}, {"A", "AnyMaterial"}},
         {"A"},
         {"T", "AnyMaterial"},
         "A/T"},
        {"one target tag: the specific actors with it first, later positions first",
         {{"AnyActor", "T"}, {"B", "T"}},
         {"A", "B", "AnyActor"},
         {"T"},
         "B/T"},
        {"one target tag: specific actor with it first",
         {{"A", "AnyMaterial"}, {"AnyActor", "AnyMaterial"}},
         {"A", "AnyActor"},
         {"AnyMaterial"},
         "A/AnyMaterial"},
        {"one tag each: only the pair of both", {{"A", "T"}}, {"A"}, {"T"}, "A/T"},
        {"empty actor list", {{"AnyActor", "AnyMaterial"}}, {}, {"AnyMaterial"}, nullptr},
        {"empty target list", {{"AnyActor", "AnyMaterial"}}, {"AnyActor"}, {}, nullptr},
        {"the default names are not consulted",
         {{"DefaultActor", "DefaultMaterial"}},
         {"A", "AnyActor"},
         {"T", "AnyMaterial"},
         nullptr},
    };
    for (const Case& c : cases)
    {
        // A fresh table and manager for each case keep controls from leaking into the next one.
        // The table is declared first, so it is destroyed after the manager that refers to it.
        FeedbackFXManager_Template t;
        for (const auto& [actor, target] : c.controls)
            addControl(t, actor, target);
        // Another action everywhere: it must never be returned for "hit".
        addControl(t, "AnyActor", "AnyMaterial", "step").m_name = id("step");
        FeedbackFXManager manager;
        manager.setTemplate(&t);
        const FXControl* found = manager.getFeedback(tags(c.actorTags), id("hit"), tags(c.targetTags));
        if (!c.expected)
        {
            EXPECT_EQ(found, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.what;
        EXPECT_EQ(found->m_name, id(c.expected)) << c.what;
        // The fallback widens the actor and the target but not the action: the tags that just
        // found a control must find nothing for an action that no control has.
        EXPECT_EQ(manager.getFeedback(tags(c.actorTags), id("absent"), tags(c.targetTags)), nullptr) << c.what;
    }
}

// Covers what setTemplate derives from the table: the action lists per actor and per target, the
// effect flags, the owner table and the sound descriptors by name.
TEST(FeedbackFXManager, IndexesActionsOwnersAndFlags)
{
    FeedbackFXManager_Template t;
    // An action of A under X and of Y under B: listed for A and for Y, and
    // the quick filter lets (A, Y) through although it has no control.
    addControl(t, "A", "X", "jump");
    addControl(t, "B", "Y", "jump");
    FXControl& invalidSounds = addControl(t, "A", "X", "quiet");
    // Two invalid names make the sound list non-empty without giving it anything to play. The
    // control must still end up with flags 0, so the flag depends on a valid entry and not on the
    // size of the list.
    invalidSounds.m_sounds.push_back(StringID());
    invalidSounds.m_sounds.push_back(StringID());
    FXControl& full = addControl(t, "A", "X", "full");
    full.m_sounds.push_back(StringID());
    full.m_sounds.push_back(id("s"));
    full.m_particles.push_back(id("p"));
    full.m_music = id("m");
    full.m_busMix = id("b");
    // This bit is a leftover that must disappear: the expected value for "full" is 0x1 + 0x4 + 0x8
    // + 0x10 = 0x1D, without 0x2.
    full.m_fxFlags = 0x2; // rebuilt from scratch
    full.m_owner = id("A");
    FXControl& musicOnly = addControl(t, "B", "Y", "music");
    musicOnly.m_music = id("m");
    // The owner differs from the actor the control is filed under, so the owner table has to
    // follow m_owner and not the map key.
    musicOnly.m_owner = id("A");
    addSound(t, "dup", "first.wav");
    addSound(t, "dup", "second.wav");
    addSound(t, "other", "other.wav");
    FeedbackFXManager manager;
    // The table is complete before this call because the manager looks controls up in its own
    // copies; a control added to t afterwards would not be in them. Descriptors are different: the
    // manager hands out the pointers held by t, so t has to stay alive.
    manager.setTemplate(&t);

    const vector<StringID>* forA = manager.getActionsPerActor(id("A"));
    const vector<StringID>* forY = manager.getActionsPerTarget(id("Y"));
    ASSERT_NE(forA, nullptr);
    ASSERT_NE(forY, nullptr);
    EXPECT_GE(forA->find(id("jump")), 0);
    EXPECT_GE(forY->find(id("jump")), 0);
    // The filter checks the action lists of the actor and of the target separately, so true means
    // only that a control may exist. The exact lookup below it is what decides.
    EXPECT_TRUE(manager.hasFeedbackImpl(id("A"), id("jump"), id("Y")));
    EXPECT_EQ(manager.getFeedbackImpl(id("A"), id("jump"), id("Y")), nullptr);
    // An invalid actor and a target unknown to the table both make the filter answer false.
    EXPECT_FALSE(manager.hasFeedbackImpl(StringID(), id("jump"), id("Y")));
    EXPECT_FALSE(manager.hasFeedbackImpl(id("A"), id("jump"), id("Z")));

    struct FlagCase
    {
        const char* actor;
        const char* target;
        const char* action;
        u32 flags;
    };
    const FlagCase flagCases[] = {
        {"A", "X", "quiet", 0u},
        {"A", "X", "full", 0x1u | 0x4u | 0x8u | 0x10u},
        {"B", "Y", "music", 0x8u},
        {"A", "X", "jump", 0u},
    };
    for (const FlagCase& c : flagCases)
    {
        const FXControl* control = manager.getFeedbackImpl(id(c.actor), id(c.action), id(c.target));
        ASSERT_NE(control, nullptr) << c.action;
        EXPECT_EQ(control->m_fxFlags, c.flags) << c.action;
    }

    // Owners: both controls of owner A, pointing into the manager's own copy.
    const vector<FXControl*>* owned = manager.getOwnedControls(id("A"));
    ASSERT_NE(owned, nullptr);
    ASSERT_EQ(owned->size(), 2u);
    const FXControl* ownedFull = manager.getFeedbackImpl(id("A"), id("full"), id("X"));
    const FXControl* ownedMusic = manager.getFeedbackImpl(id("B"), id("music"), id("Y"));
    // The order inside one owner's list is not part of the contract, so both orders are accepted.
    EXPECT_TRUE(((*owned)[0] == ownedFull && (*owned)[1] == ownedMusic) ||
                ((*owned)[0] == ownedMusic && (*owned)[1] == ownedFull));
    EXPECT_NE(ownedFull, &t.m_actors[id("A")].m_targets[id("X")].m_actions[id("full")]);
    // Adding a control that is already listed must not list it twice, and a control without an
    // owner must not be listed at all. The count therefore stays at 2 after both calls.
    manager.addFXControlInOwnerTable((*owned)[0]);
    manager.addFXControlInOwnerTable(manager.getFeedbackImpl(id("A"), id("jump"), id("X"))); // no owner
    EXPECT_EQ(manager.getOwnedControls(id("A"))->size(), 2u);

    // The later of two sound descriptors of one name wins.
    const SoundDescriptor_Template* dup = manager.getSDTemplate(id("dup"));
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup, t.m_soundDescriptorTemplates[1]);
    EXPECT_EQ(manager.getSDTemplate(id("none")), nullptr);
}

// The tag-list lookup goes from the last specific tag back to the first and leaves out the final
// position. With A, B, AnyActor it tries B first and returns busB; with A alone the only tag is
// also the last one, so nothing is found even though A has a bus.
TEST(FeedbackFXManager, BusesSkipTheGenericTag)
{
    FeedbackFXManager_Template t;
    const std::pair<const char*, const char*> busList[] = {{"AnyActor", "generic"}, {"A", "busA"}, {"B", "early"},
                                                           {"B", "busB"}};
    for (const auto& [actor, bus] : busList)
    {
        buses& entry = t.m_busList.emplace_back();
        entry.m_actorType = id(actor);
        entry.m_bus = id(bus);
    }
    FeedbackFXManager manager;
    manager.setTemplate(&t);
    struct Case
    {
        std::initializer_list<const char*> actorTags;
        const char* expected;
    };
    const Case cases[] = {
        {{"C", "AnyActor"}, nullptr},
        {{"A", "AnyActor"}, "busA"},
        {{"A", "B", "AnyActor"}, "busB"}, // later position first; later list entry wins
        {{"B", "A", "AnyActor"}, "busA"},
        {{"A"}, nullptr},
        {{}, nullptr},
    };
    for (const Case& c : cases)
    {
        const StringID& bus = manager.getCustomCategory(tags(c.actorTags));
        EXPECT_EQ(bus, c.expected ? id(c.expected) : StringID::Invalid) << c.actorTags.size();
    }
    // The single-name overload does find the generic entry. It is therefore indexed like the
    // others, and leaving it out is the work of the tag-list overload.
    EXPECT_EQ(manager.getCustomCategory(id("AnyActor")), id("generic"));
}

// The walks collect resources through the owner table for each tag except the last. The three
// controls let the test tell apart an unknown sound name, one effect shared by two controls, and a
// generic control that must not be visited.
TEST(FeedbackFXManager, ResourceWalksVisitTheSpecificTagsOwnControls)
{
    FeedbackFXManager_Template t;
    addSound(t, "grass", "snd/grass.wav");
    addSound(t, "stone", "snd/stone.wav");
    addSound(t, "any", "snd/any.wav");
    addFx(t, "dust");
    addFx(t, "spark");
    FXControl& hero = addControl(t, "Hero", "Grass");
    hero.m_owner = id("Hero");
    hero.m_sounds.push_back(id("grass"));
    // No descriptor has this name. The walks must pass over it without adding a null entry, which
    // is why two sounds and two paths are expected below.
    hero.m_sounds.push_back(id("missing"));
    hero.m_particles.push_back(id("dust"));
    FXControl& heroStone = addControl(t, "Hero", "Stone");
    heroStone.m_owner = id("Hero");
    heroStone.m_sounds.push_back(id("stone"));
    heroStone.m_particles.push_back(id("dust"));
    FXControl& generic = addControl(t, "AnyActor", "AnyMaterial");
    generic.m_owner = id("AnyActor");
    generic.m_sounds.push_back(id("any"));
    generic.m_particles.push_back(id("spark"));
    // The database would prepare them: m_files comes from the file lists.
    for (SoundDescriptor_Template* sd : t.m_soundDescriptorTemplates)
        sd->m_files = sd->m_filesOld;
    FeedbackFXManager manager;
    manager.setTemplate(&t);

    vector<const SoundDescriptor_Template*> sounds;
    manager.getAdditionnalSoundDescriptors(tags({"Hero", "AnyActor"}), sounds);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0]->m_name, id("grass"));
    EXPECT_EQ(sounds[1]->m_name, id("stone"));
    sounds.clear();
    manager.getAdditionnalSoundDescriptors(tags({"AnyActor"}), sounds);
    manager.getAdditionnalSoundDescriptors(tags({"Other", "AnyActor"}), sounds);
    EXPECT_TRUE(sounds.empty()) << "the last tag owns nothing here";

    vector<const GFX_MATERIAL*> materials;
    vector<Path> paths;
    manager.acquireExtraResources(tags({"Hero", "AnyActor"}), materials, paths);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], Path("snd/grass.wav"));
    EXPECT_EQ(paths[1], Path("snd/stone.wav"));
    // Both Hero controls name "dust", and it is reported and counted once per control, not once
    // per distinct effect. That gives two materials and a count of 2.
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0], &t.m_FxDescriptorTemplates[0]->m_material);
    EXPECT_EQ(manager.getFXTemplateRefCount(id("dust")), 2u);
    EXPECT_EQ(manager.getFXTemplateRefCount(id("spark")), 0u);

    vector<const FxDescriptor_Template*> fx;
    manager.acquireAdditionnalFXDescriptors(tags({"Hero", "AnyActor"}), fx);
    EXPECT_EQ(fx.size(), 2u);
    // The second walk takes two more references on the same effect, 2 + 2 = 4. Each acquire walk
    // needs its matching release with the same tags, and the two releases below give back two
    // references each to reach 0.
    EXPECT_EQ(manager.getFXTemplateRefCount(id("dust")), 4u);
    manager.releaseAdditionnalFXDescriptors(tags({"Hero", "AnyActor"}));
    manager.releaseExtraResources(tags({"Hero", "AnyActor"}));
    EXPECT_EQ(manager.getFXTemplateRefCount(id("dust")), 0u);
}

// Follows one effect's count through 1, 2, 1, 0, then one release too many, and checks that the
// surplus leaves it at 0. A name without a descriptor yields null when it is acquired.
TEST(FeedbackFXManager, EffectTemplatesAreCountedAndAnExtraReleaseIsIgnored)
{
    FeedbackFXManager_Template t;
    addFx(t, "dust");
    addFx(t, "dust"); // the later one is indexed
    FeedbackFXManager manager;
    manager.setTemplate(&t);
    EXPECT_EQ(manager.getFXTemplate(id("dust")), t.m_FxDescriptorTemplates[1]);
    EXPECT_EQ(manager.acquireFXTemplate(id("absent")), nullptr);
    EXPECT_EQ(manager.acquireFXTemplate(id("dust")), t.m_FxDescriptorTemplates[1]);
    manager.acquireFXTemplate(id("dust"));
    manager.releaseFXTemplate(id("dust"));
    EXPECT_EQ(manager.getFXTemplateRefCount(id("dust")), 1u) << "still held: its material stays loaded";
    manager.releaseFXTemplate(id("dust"));
    manager.releaseFXTemplate(id("dust"));
    EXPECT_EQ(manager.getFXTemplateRefCount(id("dust")), 0u) << "an extra release does not wrap the count";
    // Acquiring again shows that the surplus release left no debt behind: the count goes from 0 to
    // 1. Had it wrapped below zero, this acquire would have brought it back to 0.
    manager.acquireFXTemplate(id("dust"));
    EXPECT_EQ(manager.getFXTemplateRefCount(id("dust")), 1u);
    manager.releaseFXTemplate(id("dust"));
    // Peeking does not count.
    manager.getFXTemplate(id("dust"));
    EXPECT_EQ(manager.getFXTemplateRefCount(id("dust")), 0u);
}

// A separate suite name is needed because googletest does not allow TEST and TEST_F to share one
// suite, and the tests above use plain TEST.
class FeedbackFXPools : public QANTest::ActorFixture
{
};

TEST_F(FeedbackFXPools, LendTheLowestFreeSlotAndGiveBackByActor)
{
    FeedbackFXManager_Template t;
    const FxDescriptor_Template* fxTpl = addFx(t, "dust");
    SoundDescriptor_Template* sdTpl = addSound(t, "hit", "hit.wav");
    FeedbackFXManager manager;
    manager.setTemplate(&t);
    QANTest::ActorPtr first = QANTest::newActor("first");
    QANTest::ActorPtr second = QANTest::newActor("second");

    EXPECT_EQ(manager.getNewFxDescriptor(nullptr, fxTpl), nullptr);
    EXPECT_EQ(manager.getNewFxDescriptor(first.get(), nullptr), nullptr);
    std::vector<FxDescriptor*> lent;
    for (u32 i = 0; i < FeedbackFXManager::POOL_SIZE; ++i)
    {
        // Even slots go to the first actor and odd slots to the second, 64 each. Slot 5, released
        // on its own below, therefore belongs to the second.
        FxDescriptor* d = manager.getNewFxDescriptor(i % 2 ? second.get() : first.get(), fxTpl);
        ASSERT_NE(d, nullptr) << i;
        EXPECT_EQ(d->m_template, fxTpl);
        lent.push_back(d);
    }
    EXPECT_EQ(manager.getNewFxDescriptor(first.get(), fxTpl), nullptr) << "the 129th";
    // One descriptor of the second actor, then all of the first.
    manager.releaseFxDescriptors(second.get(), lent[5]);
    EXPECT_EQ(manager.getLentFxDescriptorCount(), 127u);
    manager.releaseFxDescriptors(first.get(), lent[5]); // not the first's: nothing
    EXPECT_EQ(manager.getLentFxDescriptorCount(), 127u);
    // A null descriptor means every descriptor lent to that actor. The first actor gives back its
    // 64, so 127 - 64 = 63 remain, all held by the second.
    manager.releaseFxDescriptors(first.get(), nullptr);
    EXPECT_EQ(manager.getLentFxDescriptorCount(), 63u);
    EXPECT_EQ(lent[0]->m_template, nullptr);
    // Slot 0 was the first actor's and is now the lowest free one, so the next request gets the
    // same address again. A pointer kept after its release may thus come to describe another
    // actor's effect.
    EXPECT_EQ(manager.getNewFxDescriptor(second.get(), fxTpl), lent[0]) << "lowest free slot";

    EXPECT_EQ(manager.getNewSoundDescriptor(nullptr, sdTpl, nullptr), nullptr);
    // The sound pool has its own slots: all of them can be lent here although the effect pool
    // still has 64 out.
    for (u32 i = 0; i < FeedbackFXManager::POOL_SIZE; ++i)
        ASSERT_NE(manager.getNewSoundDescriptor(first.get(), sdTpl, nullptr), nullptr) << i;
    EXPECT_EQ(manager.getNewSoundDescriptor(second.get(), sdTpl, nullptr), nullptr);
    manager.releaseSoundDescriptors(first.get(), nullptr);
    EXPECT_EQ(manager.getLentSoundDescriptorCount(), 0u);
    SoundDescriptor* d = manager.getNewSoundDescriptor(second.get(), sdTpl, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getTemplate(), sdTpl);
    manager.releaseSoundDescriptors(second.get(), d);
    // The pool keeps the object after its release, so it can still be read here. A cleared
    // template is what marks the slot as given back.
    EXPECT_EQ(d->getTemplate(), nullptr);
}

// ---------------------------------------------------------------- cooked form

void putU32(std::vector<u8>& out, u32 v)
{
    // Most significant byte first, the order the cooked form uses: 0x1F becomes 00 00 00 1F.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(u8(v >> shift));
}

// Uses EXPECT_TRUE because googletest's fatal assertions can only be used in functions that return
// void. If writing fails, the test is marked as failed but carries on with whatever bytes were
// produced.
std::vector<u8> cook(FeedbackFXManager_Template& t, bool loadInPlace)
{
    vector<u8> bytes;
    EXPECT_TRUE(TemplateDatabase::writeTemplate(t, loadInPlace, bytes));
    return std::vector<u8>(bytes.begin(), bytes.end());
}

// Templates made by the database readers go back through the database and not through plain
// delete. unique_ptr does not call the deleter for a null pointer, so a refused file needs no
// special handling.
struct TemplateDeleter
{
    void operator()(TemplateObj* t) const { TemplateDatabase::destroyTemplate(t); }
};
using TemplatePtr = std::unique_ptr<FeedbackFXManager_Template, TemplateDeleter>;

// A refused file comes back as a null pointer. The cast keeps it null, so callers can compare the
// result with nullptr directly.
TemplatePtr readBinary(const std::vector<u8>& bytes)
{
    return TemplatePtr(static_cast<FeedbackFXManager_Template*>(TemplateDatabase::readTemplateBinary(
            bytes.data(), u32(bytes.size()), TemplateDatabase::classInfoOf<FeedbackFXManager_Template>())));
}

// One control, one bus, no descriptors: the cooked fields after the class
// word, in the cooked order (descriptors, then the table, then the buses;
// a control's owner last).
FeedbackFXManager_Template& smallTable(FeedbackFXManager_Template& t)
{
    FXControl& c = addControl(t, "Hero", "Grass");
    // Replaces the "Hero/Grass" name set by addControl, since smallTableFields expects "hit" as
    // the control's first word.
    c.m_name = id("hit");
    c.m_fxPlayOnce = 1;
    c.m_fxBoneName = id("hand");
    c.m_fxUseBoneOrientation = BOOL_cond;
    c.m_sounds.push_back(id("s1"));
    c.m_particles.push_back(id("p1"));
    c.m_particles.push_back(id("p2"));
    c.m_wantedSoundChannel = SoundChannel_TV;
    c.m_music = id("music");
    c.m_busMix = id("mix");
    c.m_owner = id("Hero");
    c.m_fxFlags = 0x1F;     // not cooked
    c.m_fxBoneIndex = 7;    // not cooked
    buses& bus = t.m_busList.emplace_back();
    bus.m_actorType = id("Hero");
    bus.m_bus = id("sfx");
    return t;
}

// Written by hand, separately from the writer, so that a change of field order shows up as a
// difference. Eight words (32 bytes) come before the control, the control takes 18 words (72
// bytes) and the bus list 3 words (12 bytes), 116 bytes in all. The offsets in
// DamagedFilesAreRefused are counted from this layout and must change with it.
std::vector<u8> smallTableFields()
{
    std::vector<u8> f;
    putU32(f, 0); // sound descriptors
    putU32(f, 0); // effect descriptors
    putU32(f, 1);
    putU32(f, id("Hero").getId());
    putU32(f, 1);
    putU32(f, id("Grass").getId());
    putU32(f, 1);
    putU32(f, id("hit").getId());
    for (u32 v : {id("hit").getId(), 0u, 1u, 1u, 1u, 0u, 1u, id("hand").getId(), 2u, 1u, id("s1").getId(), 2u,
                  id("p1").getId(), id("p2").getId(), 3u, id("music").getId(), id("mix").getId(), id("Hero").getId()})
        putU32(f, v);
    putU32(f, 1);
    putU32(f, id("Hero").getId());
    putU32(f, id("sfx").getId());
    return f;
}

TEST(FeedbackFXManagerTemplate, CookedInItsOwnOrder)
{
    FeedbackFXManager_Template t;
    const std::vector<u8> bytes = cook(smallTable(t), false);
    const std::vector<u8> fields = smallTableFields();
    // Has to stop the test when it fails: the comparison below steps back from the end by the
    // length of the fields and would start before the buffer if the output were shorter.
    ASSERT_GE(bytes.size(), fields.size());
    // Only the tail is compared, so whatever precedes the fields is not fixed by this test.
    EXPECT_TRUE(std::equal(fields.begin(), fields.end(), bytes.end() - std::ptrdiff_t(fields.size())));

    for (bool lip : {false, true})
    {
        // Declared before read and manager, so the bytes outlive the template read from them, and
        // the template outlives the manager using it.
        const std::vector<u8> cooked = cook(t, lip);
        TemplatePtr read(static_cast<FeedbackFXManager_Template*>(
                lip ? TemplateDatabase::readTemplateLoadInPlace(cooked.data(), u32(cooked.size()),
                                                                TemplateDatabase::classInfoOf<FeedbackFXManager_Template>())
                    : TemplateDatabase::readTemplateBinary(cooked.data(), u32(cooked.size()),
                                                           TemplateDatabase::classInfoOf<FeedbackFXManager_Template>())));
        ASSERT_NE(read, nullptr) << lip;
        FeedbackFXManager manager;
        manager.setTemplate(read.get());
        const FXControl* c = manager.getFeedback(tags({"Hero", "AnyActor"}), id("hit"), tags({"Grass", "AnyMaterial"}));
        ASSERT_NE(c, nullptr) << lip;
        // smallTable put 0x1F in the flags, but 0x1D is expected: the value is worked out again
        // from the control's contents once the table is read. The bone index likewise must not
        // come back as the 7 that was set.
        EXPECT_EQ(c->m_fxFlags, 0x1u | 0x4u | 0x8u | 0x10u) << lip;
        EXPECT_EQ(c->m_fxBoneIndex, 0xFFFFFFFFu) << lip;
        EXPECT_EQ(c->m_fxUseBoneOrientation, BOOL_cond) << lip;
        EXPECT_EQ(c->m_wantedSoundChannel, SoundChannel_TV) << lip;
        EXPECT_EQ(c->m_particles.size(), 2u) << lip;
        EXPECT_EQ(manager.getCustomCategory(tags({"Hero", "AnyActor"})), id("sfx")) << lip;
    }
}

// Three kinds of damage must each give null and not a partly filled table: a file cut short, a
// count larger than the data can hold, and an enumeration value that is not declared.
TEST(FeedbackFXManagerTemplate, DamagedFilesAreRefused)
{
    FeedbackFXManager_Template t;
    // The added sound descriptor makes the cuts below pass through a descriptor as well as the
    // maps and the bus list.
    addSound(smallTable(t), "s1", "snd/s1.wav");
    const std::vector<u8> good = cook(t, false);
    // The undamaged bytes have to load first, or the refusals below would prove nothing.
    ASSERT_NE(readBinary(good), nullptr);
    LogSilencer quiet;
    // Cut at every length: inside the descriptors, each map level, a
    // control and the bus list.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(readBinary(std::vector<u8>(good.begin(), good.begin() + std::ptrdiff_t(n))), nullptr) << n;

    // Counts beyond the bytes left, at each nesting level.
    FeedbackFXManager_Template plain;
    std::vector<u8> small = cook(smallTable(plain), false);
    // Where the fields start, after whatever the writer puts in front. This table has no
    // descriptors, so the offsets below are constant; one descriptor would shift everything behind
    // it.
    const size_t base = small.size() - smallTableFields().size();
    struct Count
    {
        const char* what;
        size_t offset; // in the fields
    };
    // The control starts at byte 32. Its sound count is word 9 (32 + 36 = 68) and its particle
    // count is word 11 (32 + 44 = 76), because one sound name lies between them. The bus count is
    // 12 bytes from the end: the count itself and one pair of names.
    const Count counts[] = {{"sound descriptors", 0},  {"effect descriptors", 4}, {"actors", 8},
                            {"targets", 16},           {"actions", 24},           {"sounds", 32 + 4 * 9},
                            {"particles", 32 + 4 * 11}, {"buses", small.size() - base - 12}};
    for (const Count& c : counts)
        for (u32 value : {0xFFFFFFFFu, 0x10000000u, 1000u})
        {
            std::vector<u8> bad = small;
            for (int i = 0; i < 4; ++i)
                bad[base + c.offset + size_t(i)] = u8(value >> (24 - 8 * i));
            EXPECT_EQ(readBinary(bad), nullptr) << c.what << " " << value;
        }

    // Undeclared enumeration values are refused with their file.
    struct Enum
    {
        const char* what;
        size_t offset;
        u32 value;
    };
    // Words 8 and 14 of the control, bytes 64 and 88 of the fields. Only the value is wrong while
    // every length still fits, so the refusal has to come from a range check.
    const Enum enums[] = {{"bone orientation", 32 + 4 * 8, 3u}, {"sound channel", 32 + 4 * 14, 10u}};
    for (const Enum& e : enums)
    {
        std::vector<u8> odd = small;
        for (int i = 0; i < 4; ++i)
            odd[base + e.offset + size_t(i)] = u8(e.value >> (24 - 8 * i));
        EXPECT_EQ(readBinary(odd), nullptr) << e.what;
    }
}

// With no table the lookups answer null or the invalid name and do not fail, and lending a
// descriptor still works because the pools do not depend on the table.
TEST(FeedbackFXManager, WithoutATableNothingIsFoundAndThePoolsWork)
{
    FeedbackFXManager manager;
    manager.init(); // no alias manager: no table
    EXPECT_TRUE(manager.isInitialised());
    EXPECT_EQ(manager.getTemplate(), nullptr);
    EXPECT_EQ(manager.getFeedback(tags({"A", "AnyActor"}), id("hit"), tags({"AnyMaterial"})), nullptr);
    EXPECT_EQ(manager.getCustomCategory(tags({"A", "AnyActor"})), StringID::Invalid);
    EXPECT_EQ(manager.getSDTemplate(id("x")), nullptr);
    FxDescriptor_Template fx;
    int owner = 0;
    EXPECT_NE(manager.getNewFxDescriptor(reinterpret_cast<const Actor*>(&owner), &fx), nullptr);
}

} // namespace
