/*
 * Plays the recap in which the session's stars leave the players' pictos and fill a gauge towards
 * the next unlocked song. Each frame refreshes a local copy of the pictos, then runs a timed
 * sequence: pictos, gauge, local stars, other stars, and finally the flight into the gauge. The
 * current step and the time it began drive both stars and gauge, while the last recorded tape
 * label tells which animation has already been started. Star actors come from a pool filled on
 * entry, as they load asynchronously, and destroyed after leaving. Mojo is granted once along the
 * way, and a full gauge ends in the unlock message.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_RecapWorld.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_PlayerPictoComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "QK/gameplay/components/UI/QK_UIPage_GVX_RecapWorld.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_PlayerPicto.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_RacelinePlayer.h"
#include "core/Log.h"
#include "core/boundingvolume/AABB.h"
#include "core/math/Seeder.h"
#include "core/strings/LocalisationId.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldManager.h"
#include "engine/scene/WorldUpdate.h"
#include "engine/tapes/components/TapeCase_Component.h"

#include <algorithm>
#include <cmath>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_RecapWorld, mId_GameplayMisc)

namespace
{

// Gives tuning() something to refer to when the page has no recap component. The object is static,
// so the returned reference stays valid.
const QK_GVX_RecapWorldData& recapWorldDefaults()
{
    static const QK_GVX_RecapWorldData s_defaults;
    return s_defaults;
}

// The page's child whose menu widget carries that tag.
ActorRef recapWorldTaggedChild(const Actor* page, const StringID& tag)
{
    if (page)
        for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
        {
            Actor* child = ActorRef(ref).getActor();
            const QK_UIWidgetGroupMenu* menu = child ? child->GetComponent<QK_UIWidgetGroupMenu>() : nullptr;
            // The first match in child order wins. A missing page or tag gives an empty reference,
            // which callers can pass to widgetOf or getActor and test.
            if (menu && menu->m_tag == tag)
                return ActorRef(child->getRef());
        }
    return ActorRef();
}

f32 recapWorldLerp(f32 a, f32 b, f32 t) { return a + (b - a) * t; }

// Where hidden stars and messages wait, out of view.
Vec2d recapWorldFarAway() { return Vec2d(QK_UIWidgetGroup::QK_UI_farAway.m_x, QK_UIWidgetGroup::QK_UI_farAway.m_y); }

} // namespace

const QK_GVX_RecapWorldData& QK_GS_GVX_RecapWorld::tuning() const
{
    // The page component is itself the tuning data, so the values can change with the page.
    // Callers must not keep the reference beyond the page's life.
    return m_pageRecapWorld ? static_cast<const QK_GVX_RecapWorldData&>(*m_pageRecapWorld) : recapWorldDefaults();
}

f32 QK_GS_GVX_RecapWorld::stepTiming(const QK_GVX_RecapWorldData& t, GVX_RecapWorld_Steps step)
{
    switch (step)
    {
    case GVX_RecapWorld_Steps_PictoAppear: return t.m_step_PictoAppear;
    case GVX_RecapWorld_Steps_JaugeAppear: return t.m_step_JaugeAppear;
    case GVX_RecapWorld_Steps_StarsAppearLocal: return t.m_step_StarsAppearLocal;
    case GVX_RecapWorld_Steps_StarsPauseLocal: return t.m_step_StarsPauseLocal;
    case GVX_RecapWorld_Steps_StarsAppearOthers: return t.m_step_StarsAppearOthers;
    case GVX_RecapWorld_Steps_StarsPauseOthers: return t.m_step_StarsPauseOthers;
    case GVX_RecapWorld_Steps_JaugeAnim: return t.m_step_JaugeAnim;
    // A step without a tuned duration counts as zero seconds long.
    default: return 0.0f;
    }
}

f32 QK_GS_GVX_RecapWorld::startAnimOffsetY(const QK_GVX_RecapWorldData& t, const RecapPicto& picto)
{
    // The offset is negated, so a positive tuning value lowers y. With an offset of 80, a star
    // starting at y 500 ends its rise at 420. Both the rise and the start of the flight use this
    // value, so the star does not jump between them.
    if (picto.m_isLocal)
        return picto.m_isBestInSession ? -t.m_startAnimOffsetLocalCrown : -t.m_startAnimOffsetLocal;
    return picto.m_isBestInSession ? -t.m_startAnimOffsetCrown : -t.m_startAnimOffset;
}

bool QK_GS_GVX_RecapWorld::sendsStar(f32 playerScore)
{
    // The score is turned into a ratio of SCORE_MAX before the stars are counted, so the threshold
    // for a first star stays in getNumStars.
    return getNumStars(f32(f64(playerScore) / SCORE_MAX)) >= 1;
}

f32 QK_GS_GVX_RecapWorld::easedProgress(const QK_GVX_RecapWorldData& t, f32 progress)
{
    f32 eased = progress;
    // Progress above 1 skips the curve and comes back unchanged, which lets flyStars see that the
    // flight time has run out. A curve without points leaves the motion linear.
    if (progress <= 1.0f && t.m_stars2JaugeTranslationCurve.GetNumPoints() > 0)
        t.m_stars2JaugeTranslationCurve.GetInterpolatedAtTimeX(progress, eased);
    return eased;
}

f32 QK_GS_GVX_RecapWorld::jaugeStartRatio() const
{
    // The division is made only when there is a next level; otherwise the gauge counts as full.
    // With 30 stars now, 45 after the session and 60 needed, the gauge goes from 0.5 here to 0.75
    // in jaugeEndRatio.
    return hasNextLevel() ? f32(m_NbStarsCurrent / m_NbStarsToNextLevel) : 1.0f;
}

f32 QK_GS_GVX_RecapWorld::jaugeEndRatio() const
{
    // Capped at 1, since the session may bring more stars than the level needs: 70 of 60 still
    // gives a full gauge.
    return hasNextLevel() ? f32(std::min(1.0, m_NbStarsNew / m_NbStarsToNextLevel)) : 1.0f;
}

// ---------------------------------------------------------------- widgets

void QK_GS_GVX_RecapWorld::playOnJauge(const char* label) const
{
    if (QK_UIWidgetGroup* jauge = widgetOf(m_worldJaugeCom))
        jauge->playUITapeLabel(String8(label), false);
}

void QK_GS_GVX_RecapWorld::setJaugeLabel(const char* label, bool play)
{
    // The recorded label is the gauge's state, which updateJauge compares to start each animation
    // once. Passing play as false changes the state without playing a tape; playOnJauge does the
    // reverse, and plays without changing the state.
    m_worldJaugeCom_AnimLabel = String8(label);
    if (play)
        playOnJauge(label);
}

void QK_GS_GVX_RecapWorld::setStarLabel(StarInfo& star, const char* label)
{
    star.m_AnimLabel = String8(label);
    if (QK_UIWidgetGroup* widget = widgetOf(star.m_actorStarRef))
        widget->playUITapeLabel(star.m_AnimLabel, false);
}

void QK_GS_GVX_RecapWorld::placeStar(StarInfo& star, const Vec2d& pos)
{
    // The position is stored even when the star has no widget, so a star without an actor goes
    // through the same motion.
    star.m_position = pos;
    if (QK_UIWidgetGroup* widget = widgetOf(star.m_actorStarRef))
        widget->setAbsolutePosition(pos, false);
}

void QK_GS_GVX_RecapWorld::updateJaugePlace()
{
    const Actor* jauge = m_worldJaugeCom.getActor();
    if (!jauge)
        return;
    // Read again on each updateJauge call, so the stars aim at where the gauge is now. Without a
    // "mainbounding" element both corners become zero; without a gauge actor the previous values
    // stay.
    m_jaugePos = jauge->get2DPos();
    const QK_UIWidgetGroup* widget = jauge->GetComponent<QK_UIWidgetGroup>();
    const Actor* box = widget ? widget->getElementByFlag(String8("mainbounding")) : nullptr;
    m_jaugeBoxMin = box ? box->getAABB().getMin() : Vec2d(0.0f, 0.0f);
    m_jaugeBoxMax = box ? box->getAABB().getMax() : Vec2d(0.0f, 0.0f);
}

// The session's pictos come from the picto layer tagged "playerpictos", and
// only while the module may show the top players.
void QK_GS_GVX_RecapWorld::findPictos()
{
    const QK_Playlist* playlist = QK_Playlist::getptr();
    // A component that has been found ends the search, so the list is built once per entry. Until
    // then gss_process calls this again each frame, because the playlist may not yet allow the top
    // players.
    if (m_playerPictoComponent || !QK_GameModule_Gameplay_GVX::getRunning() || !playlist ||
        !playlist->canGetTopPlayers())
        return;
    Actor* page = getRelatedPage();
    Actor* layer = recapWorldTaggedChild(page, StringID("playerpictos")).getActor();
    // The widget tag is tried first, and a search of the page's children by that same name is the
    // fallback.
    if (!layer)
        layer = findPageChild(page, "playerpictos");
    QK_GVX_PlayerPictoComponent* pictos = layer ? layer->GetComponent<QK_GVX_PlayerPictoComponent>() : nullptr;
    if (!pictos)
        return;
    m_playerPictoComponent = pictos;
    pictos->UpdatePlayerPictoList(QK_GVX_WorldMap_RecapWorld);
    m_pictosFound = 1;
    refreshPictos();
    QAN_LOG_INFO("GVX: world recap ranks %u pictos", m_pictos.size());
}

void QK_GS_GVX_RecapWorld::refreshPictos()
{
    if (!m_playerPictoComponent)
        return;
    const vector<QK_GVX_PlayerPicto*>& list = m_playerPictoComponent->getPlayerPictoList();
    // The copy grows but never shrinks here, because each StarInfo holds an index into it. If the
    // source list drops from 8 to 6, entries 6 and 7 stay in place, marked as having no widget and
    // not ready.
    if (m_pictos.size() < list.size())
        m_pictos.resize(list.size());
    for (u32 i = 0; i < m_pictos.size(); ++i)
    {
        RecapPicto& picto = m_pictos[i];
        if (i >= list.size())
        {
            picto.m_readyToInteract = 0;
            picto.m_hasWidget = 0;
            continue;
        }
        const QK_GVX_PlayerPicto& source = *list[i];
        const QK_UIWidgetGroupMenu_PlayerPicto* widget = source.m_WidgetGroupCmpnt;
        picto.m_isLocal = source.m_isLocal;
        picto.m_isBestInSession = source.m_isBestInSession;
        picto.m_playerRank = source.m_playerRank;
        picto.m_playerScore = f32(source.m_playerScore);
        picto.m_hasWidget = widget && source.m_isActReady ? 1 : 0;
        // Without a widget the last known position is kept, so a star already under way still has
        // a starting point.
        if (widget)
            picto.m_position = widget->getAbsolutePosition();
        picto.m_readyToInteract = m_playerPictoComponent->isReadyToInteract(source) ? 1 : 0;
    }
}

void QK_GS_GVX_RecapWorld::hidePictos()
{
    if (!m_playerPictoComponent)
        return;
    // The current player's widget is disabled before the component hides its pictos. The refresh
    // afterwards brings the local copy in line with the hidden state.
    const QK_GVX_PlayerPicto* current = m_playerPictoComponent->getCurrentPlayerPicto();
    if (current && current->m_WidgetGroupCmpnt)
        current->m_WidgetGroupCmpnt->setEnable(false);
    m_playerPictoComponent->HidePlayerPictos();
    refreshPictos();
}

// ---------------------------------------------------------------- stars

bool QK_GS_GVX_RecapWorld::updateStarsSpawn(Seeder& seeder)
{
    const QK_GVX_RecapWorldData& t = tuning();
    // The list is built on the first call and then only polled until its actors are ready. Local
    // stars leave without delay, while the others get a random one so that they do not fly as a
    // single block. If nobody earned a star the list stays empty, the loop below finds nothing to
    // wait for, and the sequence goes on.
    if (m_stars.empty())
        for (u32 i = 0; i < m_pictos.size(); ++i)
        {
            // One star per picto that earned any, however many it earned.
            if (!m_pictos[i].m_hasWidget || !sendsStar(m_pictos[i].m_playerScore))
                continue;
            StarInfo& star = m_stars.emplace_back();
            star.m_picto = i;
            star.m_moveDelay = m_pictos[i].m_isLocal ? 0.0f : seeder.GetFloat(t.m_starMoveDelayMin, t.m_starMoveDelayMax);
        }
    bool all = true;
    for (StarInfo& star : m_stars)
    {
        // A ready star must not pass through here again: the scale below multiplies the actor's
        // current scale, so a second pass would apply the factor twice.
        if (star.m_isReady)
            continue;
        spawnStar(star);
        // Without a star actor to draw (no page, no star path, a failed
        // spawn) the star is followed all the same.
        const Actor* actor = star.m_actorStarRef.getActor();
        if (actor)
        {
            const QK_UIWidgetGroup* widget = actor->GetComponent<QK_UIWidgetGroup>();
            if (!actor->isPhysicalReady() || (widget && !widget->areElementsReady()))
            {
                // One star still loading keeps the whole set from counting as spawned, but the
                // loop goes on so that the others can be prepared meanwhile.
                all = false;
                continue;
            }
            const f32 scale = m_pictos[star.m_picto].m_isLocal ? t.m_starLocalScaleFactor : t.m_starScaleFactor;
            const_cast<Actor*>(actor)->setScale(actor->getScale() * scale);
        }
        star.m_isReady = 1;
        setStarLabel(star, "INIT");
        placeStar(star, recapWorldFarAway());
        star.m_animTime = 0.0;
    }
    m_starsSpawned = all ? 1 : 0;
    return all;
}

ActorRef QK_GS_GVX_RecapWorld::spawnPoolActor() const
{
    Actor* page = m_starsPage.getActor();
    WorldManager* worlds = WorldManager::getptr();
    const Path& path = tuning().m_pictoStarActorPath;
    const Scene* scene = page ? page->getScene() : nullptr;
    // Needs m_starsPage and the tuning to be set first, as the scene, the resources and the actor
    // path come from them. If one is missing, the empty reference tells the caller to do without.
    if (!scene || !worlds || path.isEmpty())
        return ActorRef();
    SpawnActorInfo info;
    info.m_luaPath = path;
    info.m_sceneRef = scene->getRef();
    info.m_resourceContainer = &page->getResourceContainer();
    if (const WorldUpdateElement* element = page->getWorldUpdateElement())
        info.m_worldUpdateLayer = element->getUpdateLayer();
    info.m_async = true;
    info.m_init = true;
    // In front of the map and the pictos.
    info.m_pos = Vec3d(recapWorldFarAway().m_x, recapWorldFarAway().m_y, 15.0f);
    Actor* actor = worlds->spawnActor(info);
    return actor ? ActorRef(actor->getRef()) : ActorRef();
}

void QK_GS_GVX_RecapWorld::fillStarsPool()
{
    // Clears what an earlier entry may have left, so that pools do not add up.
    destroyStarsPool();
    // Spawned at once so that they have loaded by the time the stars rise.
    for (u32 i = 0; i < STARS_POOL_SIZE; ++i)
    {
        const ActorRef actor = spawnPoolActor();
        // Each spawn uses the same page and path, so the first failure ends the filling. The pool
        // then simply holds fewer actors, and spawnStar can still ask for another.
        if (!actor.getActor())
            break;
        m_starsPool.push_back(actor);
    }
    m_starsPoolCount = 0;
}

void QK_GS_GVX_RecapWorld::spawnStar(StarInfo& star)
{
    // updateStarsSpawn calls this each frame while the actor loads; without this test each call
    // would take another actor from the pool.
    if (star.m_actorStarRef.isValid())
        return;
    // A session with more starred pictos than the pool holds gets more.
    if (m_starsPoolCount >= m_starsPool.size())
    {
        const ActorRef more = spawnPoolActor();
        if (!more.getActor())
            return;
        m_starsPool.push_back(more);
    }
    // Actors are handed out in order and not returned one by one. The pool keeps its own reference
    // too, so destroyStarsPool also reaches those in use.
    star.m_actorStarRef = m_starsPool[m_starsPoolCount++];
}

void QK_GS_GVX_RecapWorld::updateStarsPool()
{
    for (const ActorRef& ref : m_starsPool)
    {
        Actor* actor = ref.getActor();
        // Skips actors that are gone, ready or still loading. For the rest, loading is requested
        // on one frame and its completion is checked on a later one, which is why gss_process has
        // to call this every frame.
        if (!actor || actor->isPhysicalReady() || actor->isAsyncLoading())
            continue;
        if (actor->isRequestedLoading())
            actor->updatePhysicalReady();
        else
            actor->loadResources();
    }
}

void QK_GS_GVX_RecapWorld::destroyStarsPool()
{
    for (const ActorRef& ref : m_starsPool)
        if (Actor* actor = ref.getActor())
        {
            // Detached from its parent before destruction is requested. Calling this on an empty
            // pool does nothing, so both the filling and the leaving can use it.
            actor->unbindFromParent();
            actor->requestDestruction();
        }
    m_starsPool.clear();
    m_starsPoolCount = 0;
}

void QK_GS_GVX_RecapWorld::startStep(GVX_RecapWorld_Steps step, f64 now)
{
    m_recapWorld_Steps = step;
    // The new step starts at the current frame's time, so any overshoot of the previous step is
    // not carried over.
    m_stepTime = now;
}

void QK_GS_GVX_RecapWorld::updateStars(f64 now)
{
    const QK_GVX_RecapWorldData& t = tuning();
    const f64 elapsed = now - m_stepTime;
    const f64 duration = stepTiming(t, m_recapWorld_Steps);
    switch (m_recapWorld_Steps)
    {
    case GVX_RecapWorld_Steps_StarsAppearLocal:
    case GVX_RecapWorld_Steps_StarsAppearOthers:
    {
        // The step is held until updateStarsSpawn reports the set ready, so that no star appears
        // without its actor prepared.
        if (!m_starsSpawned)
            return;
        const int local = m_recapWorld_Steps == GVX_RecapWorld_Steps_StarsAppearLocal ? 1 : 0;
        for (StarInfo& star : m_stars)
        {
            const RecapPicto& picto = m_pictos[star.m_picto];
            // Each of the two steps moves its own group. A ratio of zero or less marks a star that
            // has finished and must not be shown again.
            if ((picto.m_isLocal != 0) != (local != 0) || star.m_starRatio <= 0.0f)
                continue;
            if (star.m_AnimLabel != String8("SHOW"))
            {
                setStarLabel(star, "SHOW");
                star.m_animTime = now;
            }
            if (elapsed < duration)
            {
                const f32 k = std::clamp(f32(elapsed / duration), 0.0f, 1.0f);
                placeStar(star, Vec2d(picto.m_position.m_x,
                                      recapWorldLerp(picto.m_position.m_y, picto.m_position.m_y + startAnimOffsetY(t, picto), k)));
            }
        }
        // Adding 1 relies on the enumerators standing in playing order: local rise, local pause,
        // the others' rise, their pause, then the gauge. At most one step is passed per call.
        if (elapsed >= duration)
            startStep(GVX_RecapWorld_Steps(m_recapWorld_Steps + 1), now);
        return;
    }
    case GVX_RecapWorld_Steps_StarsPauseLocal:
    case GVX_RecapWorld_Steps_StarsPauseOthers:
        if (elapsed >= duration)
            startStep(GVX_RecapWorld_Steps(m_recapWorld_Steps + 1), now);
        return;
    case GVX_RecapWorld_Steps_JaugeAnim:
        flyStars(now);
        return;
    default:
        return;
    }
}

void QK_GS_GVX_RecapWorld::flyStars(f64 now)
{
    const QK_GVX_RecapWorldData& t = tuning();
    // Minimum above maximum is the state set on entry and means the span has not been measured.
    // Once a ready picto has set it the span stays fixed, so the landing points do not shift as
    // stars finish. With no ready picto the flight waits for a later frame.
    if (m_starMinX > m_starMaxX)
        for (const StarInfo& star : m_stars)
        {
            const RecapPicto& picto = m_pictos[star.m_picto];
            if (star.m_starRatio <= 0.0f || !picto.m_readyToInteract)
                continue;
            m_starMinX = std::min(m_starMinX, picto.m_position.m_x);
            m_starMaxX = std::max(m_starMaxX, picto.m_position.m_x);
        }
    if (m_starMinX > m_starMaxX)
        return;
    const f32 width = m_starMaxX - m_starMinX;
    const f64 elapsed = now - m_stepTime;
    const f64 flight = f64(t.m_starsSpeedFactor) * f64(t.m_step_JaugeAnim);
    for (StarInfo& star : m_stars)
    {
        const RecapPicto& picto = m_pictos[star.m_picto];
        if (star.m_starRatio <= 0.0f || elapsed < f64(star.m_moveDelay) || !picto.m_readyToInteract)
            continue;
        // Leaving "SHOW" marks the take-off. The time is reset here so that a star with a delay
        // also starts its flight from progress 0.
        if (star.m_AnimLabel == String8("SHOW"))
        {
            setStarLabel(star, "IDLE");
            star.m_animTime = now;
        }
        // With a speed factor of 0.5 and a gauge step of 2 seconds, a flight lasts 1 second; at
        // ratio 1 a star is at 0.25 after a quarter of a second, before easing. A flight time of
        // zero lands it at once and avoids the division.
        f32 p = flight > 0.0 ? f32((now - star.m_animTime) / flight / f64(star.m_starRatio)) : 1.0f;
        if (p <= 1.0f)
        {
            p = easedProgress(t, p);
            Vec2d dest = m_jaugePos;
            // Spreads the landing points across the gauge in the order of the pictos. With pictos
            // from x 100 to 500, the one at 200 lands a quarter of the way between the two offset
            // edges. A single column has no width to divide by, so it aims at the gauge's own x.
            if (width != 0.0f)
                dest.m_x = recapWorldLerp(m_jaugeBoxMin.m_x + t.m_starsDestOffsetLeft, m_jaugeBoxMax.m_x + t.m_starsDestOffsetRight,
                                (picto.m_position.m_x - m_starMinX) / width);
            dest.m_y += t.m_starsDestOffsetY;
            const Vec2d start(picto.m_position.m_x, picto.m_position.m_y + startAnimOffsetY(t, picto));
            const f32 k = std::min(1.0f, p);
            placeStar(star, Vec2d(start.m_x + (dest.m_x - start.m_x) * k, start.m_y + (dest.m_y - start.m_y) * k));
        }
        if (p >= STAR_HIDE_PROGRESS)
        {
            setStarLabel(star, "HIDE");
            // A negative ratio records that the star has landed, and the tests for zero or less
            // then leave it alone. It also keeps this block from running twice for one star.
            star.m_starRatio = -star.m_starRatio;
            if (m_worldJaugeCom_AnimLabel == String8("ANIM_JAUGE"))
            {
                // The first star in makes the gauge pack; its sparkle plays
                // where the star lands.
                setJaugeLabel("PACKING_STARS", false);
                setStarLabel(star, "PACKING_STARS");
            }
        }
    }
}

// ---------------------------------------------------------------- gauge

void QK_GS_GVX_RecapWorld::updateJauge(f64 now)
{
    const QK_GVX_RecapWorldData& t = tuning();
    const f32 start = jaugeStartRatio();
    const f32 end = jaugeEndRatio();
    updateJaugePlace();
    // Runs on the first update after entry, since the label moves on to "ANIM_JAUGE" here. The
    // tape is set to the old star count before it plays, so the gauge appears at its level from
    // before the session.
    if (m_worldJaugeCom_AnimLabel == String8("INIT"))
    {
        if (QK_UIWidgetGroup* jauge = widgetOf(m_worldJaugeCom))
            if (TapeCase_Component* tapes = jauge->getTapeCase())
                tapes->setCustomProgressionRatioByFilename(start, "anim_jauge.tape");
        playOnJauge(hasNextLevel() ? "ENTER" : "ENTER_CADENAS_OPEN");
        setJaugeLabel("ANIM_JAUGE", true);
        if (m_pageRecapWorld)
        {
            m_pageRecapWorld->playAnimOnWidgets(String8("HIDE_TITLE"));
            m_pageRecapWorld->playPageAnim(String8("ENTER_GAUGE"), QK_UIPage::Transition_Max, false);
        }
    }
    if (m_recapWorld_Steps == GVX_RecapWorld_Steps_JaugeAppear)
    {
        if (now - m_stepTime < f64(t.m_step_JaugeAppear))
            return;
        // updateStars runs right after this in the same call, with an elapsed time of zero for the
        // new step.
        startStep(GVX_RecapWorld_Steps_StarsAppearLocal, now);
    }
    updateStars(now);
    // Without a gauge the stars fly, but nothing fills and nothing unlocks.
    if (m_recapWorld_Steps < GVX_RecapWorld_Steps_JaugeAnim || !m_NbStarsNewOk || !m_worldJaugeCom.getActor())
        return;
    // The fill follows the time since the step began, not the stars' landings, so star counts that
    // arrive late make it join partway. A step of zero length counts as finished and is not
    // divided by.
    const f32 k = t.m_step_JaugeAnim > 0.0f ? std::clamp(f32((now - m_stepTime) / f64(t.m_step_JaugeAnim)), 0.0f, 1.0f)
                                            : 1.0f;
    const f32 ratio = recapWorldLerp(start, end, k);
    // From 0.5 to 0.75, halfway through the step gives 0.625 and keeps packing; at the end 0.75
    // meets the second test and unpacks. From 0.5 to 1 the end meets this test and unlocks.
    // Without a next level the ratio is 1 throughout, so nothing is played.
    if (ratio >= 1.0f)
    {
        if (hasNextLevel() && m_worldJaugeCom_AnimLabel != String8("WIN"))
        {
            setJaugeLabel("WIN", true);
            showUnlock();
        }
    }
    else if (ratio >= end)
    {
        if (m_worldJaugeCom_AnimLabel != String8("UNPACKING"))
        {
            setJaugeLabel("UNPACKING", true);
            if (QK_UIWidgetGroup* jauge = widgetOf(m_worldJaugeCom))
                jauge->stopUITapeLabel(String8("SOUND_PACKING"));
        }
    }
    else
    {
        if (QK_UIWidgetGroup* jauge = widgetOf(m_worldJaugeCom))
            if (TapeCase_Component* tapes = jauge->getTapeCase())
                tapes->setCustomProgressionRatioByFilename(ratio, "anim_jauge.tape");
        if (m_worldJaugeCom_AnimLabel != String8("PACKING"))
        {
            setJaugeLabel("PACKING", true);
            // Played without being recorded: the state has to stay "PACKING", or the next frame
            // would start these tapes again.
            playOnJauge("ANIM_JAUGE");
            playOnJauge("SOUND_PACKING");
        }
    }
}

void QK_GS_GVX_RecapWorld::showUnlock()
{
    ++m_unlockShown;
    if (QK_UIWidgetGroup* message = widgetOf(m_messageUnlock))
    {
        // The song's expanded presentation comes with the vote cover's data;
        // without it the cover alone is shown.
        message->playUITapeLabel(String8("UNLOCK_SONG_ONLYCOVER"), false);
        // Brings the message back from out of view to the place saved by gss_beforeEnter.
        message->setAbsolutePosition(m_messageUnlockSavedPos, false);
    }
    for (StarInfo& star : m_stars)
    {
        // Retires every star, including those still in flight, so that flyStars does not bring one
        // back over the message.
        star.m_starRatio = -1.0f;
        placeStar(star, recapWorldFarAway());
    }
    hidePictos();
    if (m_pageRecapWorld)
        m_pageRecapWorld->playPageAnim(String8("EXIT_ARROW"), QK_UIPage::Transition_Max, false);
    // Tells gss_beforeLeave that the exit animation has already been played.
    m_exitAnimPlayed = 1;
    if (QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning())
        module->requestSave();
    QAN_LOG_INFO("GVX: world recap shows the unlocked song");
}

// ---------------------------------------------------------------- mojo

bool QK_GS_GVX_RecapWorld::updateMojo(f32 dt)
{
    // As in a latch, the frame that carries the timer past one second does the work and returns
    // true; later calls stop here. The count starts only after the picto step, because
    // processFrame returns before this call until then.
    if (m_mojoDisplayTimer >= 1.0f)
        return false;
    m_mojoDisplayTimer += dt;
    if (m_mojoDisplayTimer < 1.0f)
        return false;
    m_mojoSongScore = 0;
    f32 firstRatio = 0.0f;
    if (QK_GameManager* game = QK_GameManager::getptr())
        for (const QK_Player& player : game->getPlayerVector())
        {
            if (player.m_playerId == PLAYER_0)
                firstRatio = player.m_songScore;
            if (player.m_state == QK_Player::PLAYER_INGAME)
                m_mojoSongScore += QK_MojoManager::getMojoGainFromSongScoreRatio(player.m_songScore);
        }
    const QK_Playlist* playlist = QK_Playlist::getptr();
    // Judged on PLAYER_0's score alone, whatever that player's state. The ratio is scaled back to
    // points first, and a score exactly at the minimum does not qualify.
    m_mojoHappyHour = playlist && playlist->isInHappyHour() && f64(firstRatio) * SCORE_MAX > HAPPY_HOUR_MIN_POINTS;
    m_mojoTop3 = 0;
    for (const RecapPicto& picto : m_pictos)
        m_mojoTop3 = m_mojoTop3 || (picto.m_isLocal && picto.m_playerRank < 4);
    if (QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning())
    {
        if (m_mojoSongScore != 0)
            module->AddMojo(eMojoGainType_SongPlayerScore, m_mojoSongScore);
        if (m_mojoHappyHour)
            module->AddMojo(eMojoGainType_HappyHour, ~u32(0));
        if (m_mojoTop3)
            module->AddMojo(eMojoGainType_GVX_Top3, ~u32(0));
    }
    return true;
}

// ---------------------------------------------------------------- hooks

EGSState_ReturnValue QK_GS_GVX_RecapWorld::gss_beforeEnter(f32)
{
    m_exitAnimPlayed = 0;
    m_pictos.clear();
    m_pictosFound = 0;
    m_playerPictoComponent = nullptr;
    m_recapWorld_Steps = GVX_RecapWorld_Steps_PictoAppear;
    // Puts the minimum above the maximum, the unmeasured state that flyStars looks for.
    m_starMinX = 3.40282e+38f;
    m_starMaxX = -3.40282e+38f;
    m_unlockShown = 0;
    Actor* page = getRelatedPage();
    m_pageRecapWorld = page ? page->GetComponent<QK_UIPage_GVX_RecapWorld>() : nullptr;
    m_starsPage = page ? ActorRef(page->getRef()) : ActorRef();
    QK_GameModuleEvent_GVX_EnableWorldMapScroll scroll(1);
    QK_GameModulesManager::broadcastToModules(scroll);
    if (page)
    {
        const QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
        if (module && module->isJoiningParty())
            if (QK_Playlist* playlist = QK_Playlist::getptr())
                playlist->resetLocalPlayerRank();
        findPictos();
        m_worldJaugeCom = recapWorldTaggedChild(page, StringID("worldgauge"));
        m_messageUnlock = recapWorldTaggedChild(page, StringID("MessageUnlock"));
        if (QK_UIWidgetGroup* message = widgetOf(m_messageUnlock))
        {
            message->playUITapeLabel(String8("HIDE"), false);
            // Saved before the message is moved away, and only while the stored value is still
            // zero. A later entry would otherwise save the out-of-view position and the message
            // would never be seen.
            if (m_messageUnlockSavedPos.m_x == 0.0f && m_messageUnlockSavedPos.m_y == 0.0f)
                m_messageUnlockSavedPos = message->getAbsolutePosition();
            message->setAbsolutePosition(recapWorldFarAway(), false);
        }
    }
    const QK_Playlist* playlist = QK_Playlist::getptr();
    m_NbStarsNewOk = 0;
    m_NbStarsToNextLevel = playlist ? f64(playlist->getNbStarsToNextLevel()) : 0.0;
    // Until the unlock data is there, the new count equals the current one, so both ratios agree
    // and m_NbStarsNewOk holds back the fill.
    m_NbStarsCurrent = m_NbStarsNew = playlist ? f64(playlist->getNbStarsCurrent()) : 0.0;
    if (playlist && playlist->hasUnlockData())
    {
        m_NbStarsNew = f64(playlist->getNbStarsNew());
        m_NbStarsNewOk = 1;
    }
    setJaugeLabel("INIT", true);
    if (QK_UIWidgetGroup* jauge = widgetOf(m_worldJaugeCom))
    {
        jauge->clearLabel(String8("text_unlockSong"));
        if (!hasNextLevel() && playlist && playlist->hasVantorInfo())
            jauge->updateLocalisedLabel(String8("text_unlockSong"), LocalisationId(9619),
                                        String8("GVX_NUMBERSTARS_TOTAL"), int(m_NbStarsCurrent));
        // With 60 needed and 45 reached, 15 are missing. A session that goes past the level would
        // give a negative number, which becomes 0 and leaves the label empty.
        const int missing = std::max(0, int(m_NbStarsToNextLevel - m_NbStarsNew));
        if (hasNextLevel() && missing >= 1)
            jauge->updateLocalisedLabel(String8("text_unlockSong"), LocalisationId(8707),
                                        String8("GVX_NUMBERSTARS_NEWSONG"), missing);
    }
    m_mojoDisplayTimer = 0.0f;
    // Has to come after m_starsPage and m_pageRecapWorld are set, as the spawns read both.
    fillStarsPool();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_RecapWorld::gss_processInit()
{
    // The first step is timed from here, so the time spent entering does not shorten it.
    m_stepTime = QK_Playlist::getLocalTime();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_RecapWorld::gss_process(f32 dt)
{
    const f64 now = QK_Playlist::getLocalTime();
    updateStarsPool();
    const QK_Playlist* playlist = QK_Playlist::getptr();
    // The unlock data may arrive after the page has opened, so it is looked for each frame until
    // found and then kept.
    if (!m_NbStarsNewOk && playlist && playlist->hasUnlockData())
    {
        m_NbStarsNew = f64(playlist->getNbStarsNew());
        m_NbStarsNewOk = 1;
    }
    if (!m_pictosFound)
        findPictos();
    // Comes before processFrame so that stars and ranks are worked out from this frame's positions
    // and scores.
    refreshPictos();
    if (m_pictosFound)
        processFrame(now, dt, Seeder::getSharedSeeder());
    return EGSState_ReturnRunning;
}

void QK_GS_GVX_RecapWorld::processFrame(f64 now, f32 dt, Seeder& seeder)
{
    if (m_recapWorld_Steps == GVX_RecapWorld_Steps_PictoAppear)
    {
        // With no picto the recap stays here until the interlude moves on.
        if (now - m_stepTime < f64(tuning().m_step_PictoAppear) || m_pictos.empty())
            return;
        m_stars.reserve(m_pictos.size());
        startStep(GVX_RecapWorld_Steps_JaugeAppear, now);
    }
    if (updateMojo(dt))
        QAN_LOG_INFO("GVX: world recap mojo %u%s%s", m_mojoSongScore, m_mojoHappyHour ? " + happy hour" : "",
                     m_mojoTop3 ? " + top 3" : "");
    // Tested before updateJauge, which is what moves to the local stars' step; spawning therefore
    // begins one frame after that change.
    if (!m_starsSpawned && m_recapWorld_Steps >= GVX_RecapWorld_Steps_StarsAppearLocal)
        updateStarsSpawn(seeder);
    updateJauge(now);
}

EGSState_ReturnValue QK_GS_GVX_RecapWorld::gss_processTerminate()
{
    // The same test as for the entry chooses the label, so the open-padlock variant leaves with
    // its own exit.
    playOnJauge(hasNextLevel() ? "EXIT" : "EXIT_CADENAS_OPEN");
    for (StarInfo& star : m_stars)
        placeStar(star, recapWorldFarAway());
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_RecapWorld::gss_beforeLeave(f32)
{
    // Skipped when showUnlock has already played it. The flag is then cleared for the next visit.
    if (!m_exitAnimPlayed && m_pageRecapWorld)
        m_pageRecapWorld->playPageAnim(String8("EXIT_ARROW"), QK_UIPage::Transition_Max, false);
    m_exitAnimPlayed = 0;
    // Leaving may interrupt the fill, in which case updateJauge has not stopped this sound.
    if (QK_UIWidgetGroup* jauge = widgetOf(m_worldJaugeCom))
        jauge->stopUITapeLabel(String8("SOUND_PACKING"));
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_RecapWorld::gss_afterLeave(f32)
{
    destroyStarsPool();
    m_starsPage = ActorRef();
    // An empty list and a cleared flag are what make updateStarsSpawn build new stars on the next
    // entry; gss_beforeEnter does not reset them.
    m_stars.clear();
    m_starsSpawned = 0;
    // Must come before the component pointer is cleared, since hidePictos does nothing without it,
    // and before m_pictos is cleared, since its refresh would fill the list again.
    hidePictos();
    m_playerPictoComponent = nullptr;
    m_pictos.clear();
    m_pictosFound = 0;
    QK_GameModuleEvent_GVX_EnableWorldMapScroll scroll(0);
    QK_GameModulesManager::broadcastToModules(scroll);
    return EGSState_ReturnSuccess;
}

} // namespace QAN
