// The avatar container on a stand-in avatar (a loaded actor with a bone
// animation component and no animation), the anchors of widget elements
// and the component that registers them with the avatar manager.

#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_AvatarManager.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "QK/gameplay/components/Avatar/QK_AvatarComponent.h"
#include "QK/gameplay/components/Avatar/QK_AvatarContainer.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescComponent.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescTemplate.h"
#include "QK/results/RecapTestSupport.h"
#include "core/file/Path.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/display/View.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldUpdate.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace
{

using namespace QAN;

// Drives avatar containers by hand on actors the fixture builds: a container is given an avatar
// and an anchor, and explicit Update steps move its timer. An anchor works out its place in its
// own Update, so the placement tests run that before they read the anchor or hand it to a
// container. The avatar manager exists from SetUp to TearDown, and the component test finds its
// registered anchors there, while the other tests deal with anchors or containers directly.
constexpr f32 kEps = 1e-5f;

// Compares each axis on its own, so a failure shows which axis is off, and `what` names the step.
// The tolerance is absolute: near 100 two neighbouring floats are about 7.6e-6 apart, so a result
// may be off by one such step. From 128 up they are further apart than the tolerance, and the
// values must be equal.
void expectPos(const Vec3d& got, const Vec3d& want, const char* what)
{
    EXPECT_NEAR(got.m_x, want.m_x, kEps) << what;
    EXPECT_NEAR(got.m_y, want.m_y, kEps) << what;
    EXPECT_NEAR(got.m_z, want.m_z, kEps) << what;
}

class AvatarAnchorTest : public QKTest::RecapWidgetFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the scene gets its active world, before a test adds
        // the first actor. The manager is created last and destroyed first.
        RecapWidgetFixture::SetUp();
        m_world.m_bActive = 1;
        m_scene.m_world = &m_world;
        QK_AvatarManager::create();
    }
    void TearDown() override
    {
        QK_AvatarManager::destroy();
        // The scene's list is emptied before the loaded actors are released, so it keeps no entry
        // for an actor that is gone.
        m_scene.m_PickableList.clear();
        m_loaded.clear();
        RecapWidgetFixture::TearDown();
    }
    // What a spawned avatar is once loaded: an actor of the scene with a bone
    // animation component.
    Actor* avatar()
    {
        Actor* actor = QANTest::addLoadedActor(m_loaded, m_scene, "avatar",
                                               {new (MemoryId::mId_Serialization) AnimLightComponent_Template()},
                                               Vec3d(0.0f, 0.0f, 0.0f), Vec2d(1.0f, 1.0f));
        // Loading is run by hand: the resources first, then the readiness check that depends on
        // them. The expectations below record a failure but do not leave the function, so the
        // caller gets the actor either way.
        actor->loadResources();
        actor->updatePhysicalReady();
        EXPECT_TRUE(actor->isPhysicalReady());
        EXPECT_FALSE(actor->isAsyncLoading());
        return actor;
    }
    // An anchor on an actor of its own at `pos`.
    QK_AvatarAnchor& anchor(const Vec3d& pos, QAN::Actor* parent = nullptr)
    {
        auto* anchor = new (MemoryId::mId_Gameplay) QK_AvatarAnchor();
        Actor& actor = addActor("anchor", anchor, parent);
        // The position belongs to the actor and not to the component, so it can only be set once
        // the two are joined.
        actor.setPos(pos);
        return *anchor;
    }

    // Declared before the scene, which points to it: members are destroyed in reverse order, so
    // the world outlives the scene.
    World m_world;
    Scene m_scene;
    QANTest::LoadedActors m_loaded;
};

// Looks ids up in an empty database first, then with avatars 3 and 25 registered.
TEST_F(AvatarAnchorTest, TheShownAvatarIsItsDescriptorsElseAvatar25ElseNone)
{
    QK_AvatarDatabase::create();
    QK_AvatarDatabase& db = *QK_AvatarDatabase::s_instance;
    // 7 is also the m_QKVersion of the templates and the second part of the ids `three` and
    // `nine`, so these agree on everything but the avatar number.
    db.init(Path::EmptyPath, 7);
    // A deque's emplace_back leaves references to earlier elements valid. That matters because
    // each descriptor is given its template's address and the database the descriptor's; a growing
    // vector would move them.
    std::deque<QK_AvatarDescTemplate> templates;
    std::deque<QK_AvatarDescComponent> descriptors;
    const auto add = [&](int avatar, const char* path) {
        QK_AvatarDescTemplate& t = templates.emplace_back();
        t.m_QKVersion = 7;
        t.m_avatarID = avatar;
        t.m_status = StatusUnlocked;
        t.m_actorPath = Path(path);
        descriptors.emplace_back().setTemplate(&t);
        // A failed ASSERT_EQ returns from the lambda alone and not from the test, which goes on to
        // the lookups.
        ASSERT_EQ(db.registerAvatarDesc(&descriptors.back()), 1);
    };
    const u64 three = QK_AvatarDatabase::makeAvatarUniqueID(3, 7);
    const u64 nine = QK_AvatarDatabase::makeAvatarUniqueID(9, 7);

    // Without avatar 25 an unknown id shows nothing, yet it is the one
    // asked for: the same id asked again changes nothing.
    Path path;
    EXPECT_FALSE(QK_AvatarContainer::actorPathOf(nine, path));
    {
        QK_AvatarContainer container;
        container.spawnAvatar(nine, ObjectRef(), 0);
        EXPECT_EQ(container.getCurrentAvatarId(), nine);
        EXPECT_EQ(container.getAvatar(), nullptr);
        // The spawn above passed 0 as its last argument and these calls pass 1, so a flag still at
        // 0 shows that neither the repeated id nor NO_AVATAR was acted on.
        for (u64 same : {nine, QK_AvatarContainer::NO_AVATAR})
        {
            container.spawnAvatar(same, ObjectRef(), 1);
            EXPECT_EQ(container.getCurrentAvatarId(), nine);
            EXPECT_EQ(container.m_showOnSpawn, 0);
        }
    }

    add(3, "world/avatars/three.tpl");
    add(25, "world/avatars/stand_in.tpl");
    // Avatar 3 of version 7 has a descriptor of its own. Avatar 9 has none and falls back to 25.
    // Avatar 3 of version 6 falls back too: the number alone is no match, the version has to agree
    // as well.
    const struct
    {
        u64 id;
        const char* path;
    } cases[] = {{three, "world/avatars/three.tpl"}, {nine, "world/avatars/stand_in.tpl"},
                 {QK_AvatarDatabase::makeAvatarUniqueID(3, 6), "world/avatars/stand_in.tpl"}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(QK_AvatarContainer::actorPathOf(c.id, path)) << c.path;
        EXPECT_EQ(std::string(path.toString8().cStr()), c.path);
    }
    // The descriptors go while the database they were registered with still exists. The templates
    // they point to live until the end of the scope.
    descriptors.clear();
    QK_AvatarDatabase::destroy();
}

// init maps the owner's channel to one controller by player: PLAYER_1 gives
// SoundChannel_Controller2, and so on up to PLAYER_3. PLAYER_4 and PLAYER_NONE have no controller
// channel and get SoundChannel_None.
TEST_F(AvatarAnchorTest, TheOwnersRemoteTakesTheAvatarsSounds)
{
    const struct
    {
        QK_PlayerId player;
        SoundChannel channel;
    } cases[] = {{PLAYER_0, SoundChannel_Controller1}, {PLAYER_1, SoundChannel_Controller2},
                 {PLAYER_2, SoundChannel_Controller3}, {PLAYER_3, SoundChannel_Controller4},
                 {PLAYER_4, SoundChannel_None},        {PLAYER_NONE, SoundChannel_None}};
    for (const auto& c : cases)
    {
        // A fresh container for each player, so that the two None cases cannot pass or fail on a
        // channel left by the case before.
        QK_AvatarContainer container;
        container.init(QK_AvatarContainer::NO_AVATAR, ObjectRef(), c.player);
        EXPECT_EQ(container.m_dictionary.get(SoundChannel_OwnerController), c.channel) << c.player;
    }
}

// One container goes through a whole stay, and each step starts from the state the previous one
// left, so their order matters.
TEST_F(AvatarAnchorTest, AnAvatarStandsOnItsAnchorShownOnceForASecondThenHides)
{
    const f32 f = Pickable::referenceToCurrentResolutionFactor();
    const Vec3d& hide = QK_AvatarManager::s_avatarHidePos;
    // Only x and y are lengths on the screen and follow the resolution; the depth z keeps its
    // value.
    const Vec3d scaledHide(hide.m_x * f, hide.m_y * f, hide.m_z);

    QK_AvatarContainer container;
    container.init(QK_AvatarContainer::NO_AVATAR, ObjectRef(), PLAYER_1);
    expectPos(container.m_passivePos, scaledHide, "rest before spawning");
    Actor* actor = avatar();
    // The container is handed a loaded actor and the show-on-spawn state directly in place of a
    // spawnAvatar call, so no avatar has to come from a database.
    container.m_avatarRef = ActorRef(actor->getRef());
    container.m_showOnSpawn = 1;
    container.m_timeToShowAfterSpawn = QK_AvatarContainer::SHOW_AFTER_SPAWN_SECONDS;

    // Not prepared yet: an emote is refused.
    container.launch(AvatarAnimation_Smile, 1);
    EXPECT_FALSE(container.isLaunched());

    QK_AvatarAnchor& place = anchor(Vec3d(100.0f, 50.0f, 2.0f));
    // The view mask, alpha, scale and angle set below all differ from what leaving the anchor
    // gives back, so both the taking over and the giving back can be seen.
    place.setIsPermanent(0);
    place.setViewMask(View::MASKID_REMOTE);
    place.m_alpha = 0.4f;
    place.m_primitiveParam.m_colorFactor = Color(1.0f, 0.5f, 0.25f, 1.0f);
    place.GetActor()->setScale(Vec2d(2.0f, 3.0f));
    place.GetActor()->setAngle(0.5f);
    // Run before the registration, so that the anchor's current place is worked out when the
    // container first uses it.
    place.Update(0.0f);
    container.registerAnchor(&place);

    // A step of 0 s prepares the animation and places the avatar without using up any of the show
    // time.
    container.Update(0.0f);
    ASSERT_EQ(container.m_isAnimLoaded, 1);
    auto* anim = actor->GetComponent<AnimLightComponent>();
    EXPECT_EQ(anim->m_soundDictionary, &container.m_dictionary);
    expectPos(actor->getPos(), Vec3d(100.0f, 50.0f, 2.0f), "shown on the anchor after spawning");
    EXPECT_FLOAT_EQ(actor->getScale().m_x, 2.0f);
    EXPECT_FLOAT_EQ(actor->getScale().m_y, 3.0f);
    EXPECT_FLOAT_EQ(actor->getAngle(), 0.5f);
    EXPECT_FLOAT_EQ(anim->m_alpha, 0.4f);
    // Compared with the anchor's stored colour and not with 0.5 and 0.25, so any rounding in the
    // colour's storage is the same on both sides.
    EXPECT_FLOAT_EQ(anim->m_currentColor.m_g, place.m_primitiveParam.m_colorFactor.m_g);
    EXPECT_FLOAT_EQ(anim->m_currentColor.m_b, place.m_primitiveParam.m_colorFactor.m_b);
    // An actor may have no update element, and then there is no view mask to compare.
    if (actor->getWorldUpdateElement())
    {
        EXPECT_EQ(actor->getWorldUpdateElement()->m_viewMask, u32(View::MASKID_REMOTE));
    }

    // The time adds up over the frames: 0.6 s is still inside the show time, and 0.6 + 0.5 = 1.1 s
    // is past it.
    container.Update(0.6f);
    expectPos(actor->getPos(), Vec3d(100.0f, 50.0f, 2.0f), "still shown at 0.6 s");
    container.Update(0.5f);
    // The unscaled hiding place: what the timer's end asks for.
    expectPos(actor->getPos(), hide, "hidden after a second");
    EXPECT_EQ(container.m_showOnSpawn, 0);

    // An emote of a non-permanent anchor stands the avatar on it; the idle
    // one plays nothing yet counts as launched; stopping rests it again.
    for (EAvatarAnimation emote : {AvatarAnimation_Idle, AvatarAnimation_Love})
    {
        // The same kind of call was refused above; now the animation is prepared and an anchor is
        // registered.
        container.launch(emote, 1);
        EXPECT_TRUE(container.isLaunched()) << emote;
        expectPos(actor->getPos(), Vec3d(100.0f, 50.0f, 2.0f), "launched");
        container.Update(1.0f / 60.0f);
        EXPECT_TRUE(container.isLaunched()) << "nothing has played out";
        container.stopAnim();
        EXPECT_FALSE(container.isLaunched());
        expectPos(actor->getPos(), hide, "back at rest");
    }

    // Leaving the anchor gives back the resolution's size, no turn, full
    // alpha and every view.
    container.unregisterAnchor();
    EXPECT_EQ(container.getAnchor(), nullptr);
    // The size at rest is the resolution factor and not 1, just as the hiding place is scaled by
    // it.
    EXPECT_FLOAT_EQ(actor->getScale().m_x, f);
    EXPECT_FLOAT_EQ(actor->getAngle(), 0.0f);
    EXPECT_FLOAT_EQ(anim->m_alpha, 1.0f);
    expectPos(container.m_launchPos, scaledHide, "launch place hidden");
    if (actor->getWorldUpdateElement())
    {
        EXPECT_EQ(actor->getWorldUpdateElement()->m_viewMask, u32(View::MASKID_ALL));
    }

    // Unspawning asks the avatar to go and forgets it.
    container.unspawnAvatar();
    // Destruction is requested and not yet carried out, so the actor can still be asked about it
    // here.
    EXPECT_TRUE(actor->isDestructionRequested());
    EXPECT_EQ(container.getCurrentAvatarId(), QK_AvatarContainer::NO_AVATAR);
    EXPECT_EQ(container.m_isAnimLoaded, 0);
}

// Under a group the anchor's depth becomes the group's plus a hundredth of its own: 3 + 0.5 / 100
// = 3.005. Without a group it stays 0.5. In both cases x and y are left alone.
TEST_F(AvatarAnchorTest, AnAnchorSortsInsideTheNearestWidgetGroup)
{
    auto* group = addGroup<QK_UIWidgetGroup>("group");
    group->GetActor()->setPos(Vec3d(0.0f, 0.0f, 3.0f));
    // An actor without a component between group and anchor: the search has to go on past the
    // direct parent.
    Actor& middle = addActor("middle", nullptr, group->GetActor());
    QK_AvatarAnchor& under = anchor(Vec3d(10.0f, 20.0f, 0.5f), &middle);
    QK_AvatarAnchor& alone = anchor(Vec3d(10.0f, 20.0f, 0.5f));
    under.Update(0.0f);
    alone.Update(0.0f);
    expectPos(under.getCurrentPos(), Vec3d(10.0f, 20.0f, 3.005f), "two levels under a group");
    expectPos(alone.getCurrentPos(), Vec3d(10.0f, 20.0f, 0.5f), "without a group");
}

// The component looks for its anchor in Update and tries again on later updates until the elements
// are ready and an "Avatar" element is there.
TEST_F(AvatarAnchorTest, TheComponentRegistersTheAvatarElementsAnchorUntilInactive)
{
    QK_AvatarManager& avatars = *QK_AvatarManager::getptr();
    auto* group = addGroup<QK_UIWidgetGroup>("panel");
    auto* component = new (MemoryId::mId_Gameplay) QK_AvatarComponent();
    component->m_playerId = PLAYER_2;
    component->m_isPermanent = 0;
    component->m_maskId = View::MASKID_MAIN;
    group->GetActor()->AddComponent(component, 0);

    // Elements not ready, then ready without an avatar element: it waits.
    group->m_allElementsReady = false;
    component->Update(0.0f);
    group->m_allElementsReady = true;
    component->Update(0.0f);
    EXPECT_EQ(component->m_isInitialised, 0);
    EXPECT_EQ(avatars.getAnchorCount(PLAYER_2), 0u);

    Actor& element = addElement(*group, "Avatar");
    auto* place = new (MemoryId::mId_Gameplay) QK_AvatarAnchor();
    element.AddComponent(place, 0);
    component->Update(0.0f);
    EXPECT_EQ(component->m_isInitialised, 1);
    EXPECT_EQ(component->m_anchor, place);
    // Permanence and view mask are the component's values, handed on to the anchor when it is
    // registered.
    EXPECT_EQ(place->isPermanent(), 0);
    EXPECT_EQ(place->getViewMask(), u32(View::MASKID_MAIN));
    EXPECT_EQ(avatars.getAnchorCount(PLAYER_2), 1u);

    component->onBecomeInactive();
    EXPECT_EQ(component->m_isInitialised, 0);
    EXPECT_EQ(avatars.getAnchorCount(PLAYER_2), 0u);
    // Back again: the known anchor is registered once more.
    component->Update(0.0f);
    EXPECT_EQ(component->m_isInitialised, 1);
    EXPECT_EQ(avatars.getAnchorCount(PLAYER_2), 1u);
    // Takes the anchor out of the manager while both still exist; TearDown destroys the manager
    // first and the actors after it.
    component->onBecomeInactive();
}

} // namespace
