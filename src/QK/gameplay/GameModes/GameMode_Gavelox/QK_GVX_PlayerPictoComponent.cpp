/*
 * Builds the list of pictos for the map or the world ranking, lends each an actor from the parent
 * page's pool, and tracks which picto is selected. onFinalizeLoad() gathers the child widgets and
 * the pool; UpdatePlayerPictoList() then releases the former list, makes the new one and gives out
 * actors. Update() applies a queued selection, places the pictos and starts their widgets as the
 * actors finish loading. The list owns its pictos, while the cards, the widgets and the selection
 * only point at them, so those pointers are dropped before a picto is deleted.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_PlayerPictoComponent.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_DancerCardComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_DancerCardScoreComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_WorldMapComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/Network/GVX/QK_Playlist_Data.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_PlayerPicto.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/math/Seeder.h"
#include "core/math/transform.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/picking/Pickable.h"
#include "online/tracking/QK_TrackingManager.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GVX_PlayerPictoComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_GVX_PlayerPictoComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_GVX_PlayerPictoComponent_Template)

void QK_GVX_PlayerPictoComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    serializePictoData(serializer, flags);
}

ActorComponent* QK_GVX_PlayerPictoComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_GVX_PlayerPictoComponent();
}

namespace
{

// The appear delays set by enterWorldRanking() and the wake-ups in updateNavigationAnim() both
// count on this clock. Without a system adapter it stands at zero.
f64 systemSeconds()
{
    SystemAdapter* system = SystemAdapter::getptr();
    return system ? system->getTime() : 0.0;
}

// Ignores case; a null name matches nothing, not even another null.
bool sameName(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// A child's tag: its menu widget's tag when it has one, else its name.
bool hasTag(Actor* actor, const char* tag)
{
    if (const QK_UIWidgetGroupMenu* menu = actor->GetComponent<QK_UIWidgetGroupMenu>())
        if (menu->m_tag == StringID(tag))
            return true;
    // Also reached when the widget's tag differs, so a match on either the tag or the name is
    // enough.
    return sameName(actor->getUserFriendly().cStr(), tag);
}

// Copies only what the ranking row knows. The local mark, the state and the scale stay as they
// are, so it can also refresh the local picto. The online score becomes the level, and the
// previous one becomes the level shown until the card moves on to the new one.
void fillFromPlayerInfo(QK_GVX_PlayerPicto& picto, const QK_PlayerInfo& info)
{
    picto.m_accountName = String8();
    picto.m_playerName = info.m_name;
    picto.m_playerCountry = info.m_countryID;
    picto.m_playerScore = info.m_score;
    picto.m_playerRank = info.m_rank;
    picto.m_playerGlobalRank = info.m_onlineScore;
    picto.m_playerGlobalRankDisplayed = info.m_prevOnlineScore;
    picto.m_visuelIndex = info.m_avatarID;
}

} // namespace

QK_GVX_PlayerPictoComponent::~QK_GVX_PlayerPictoComponent() { DespawnPlayerPictoActors(); }

// Null when the template is missing or of another type; the methods that read the data then fall
// back on a default-built set.
const QK_GVX_PlayerPictoData* QK_GVX_PlayerPictoComponent::getData() const
{
    return dynamic_cast<const QK_GVX_PlayerPictoComponent_Template*>(getTemplate());
}

void QK_GVX_PlayerPictoComponent::GetQKposFromWorldPos(f32 longitude, f32 latitude, Vec3d& out)
{
    // A linear map from degrees to scene units with a fixed shift: longitude 0, latitude 0 lands
    // on (-8.2, -4.5), and longitude 180, latitude 90 on (50.8, 29.5).
    out = Vec3d(longitude / 180.0f * 59.0f - 8.2f, latitude / 90.0f * 34.0f - 4.5f, 0.0f);
}

u32 QK_GVX_PlayerPictoComponent::getNumStars(f32 ratio)
{
    // Highest first, so the first one met decides: 0.5 fails the first two, passes 0.44999 at
    // index 2 and gives 3 stars. Each sits just under a round value, so a ratio that rounding
    // leaves slightly below 0.75 still earns five.
    static const f32 s_thresholds[] = {0.74999f, 0.59999f, 0.44999f, 0.29999f, 0.14999f};
    for (u32 i = 0; i < 5; ++i)
        if (ratio >= s_thresholds[i])
            return 5 - i;
    return 0;
}

// ---------------------------------------------------------------- life cycle

void QK_GVX_PlayerPictoComponent::onActorLoaded(HotReloadType /*hotReload*/)
{
    m_currentPlayerPicto = nullptr;
    m_nextPlayerPicto = nullptr;
    m_hasNextPlayerPicto = false;
}

void QK_GVX_PlayerPictoComponent::onFinalizeLoad()
{
    m_dancerCardComponent = nullptr;
    m_dancerCardScoreComponent = nullptr;
    m_WorldMapWidget = nullptr;
    // Looked up again by checkComponents() during Update(), from the widget found below.
    m_WorldMapComponent = nullptr;
    m_recapWinner = nullptr;
    Actor* actor = GetActor();
    if (!actor)
        return;
    // Only direct children are searched. A child whose tag fits but which lacks the component
    // leaves the pointer null, so a later child can still fill it.
    for (const ObjectRef& ref : actor->getChildrenBindHandler().getChildren())
    {
        Actor* child = DynamicCast<Actor>(ref.getObject());
        if (!child)
            continue;
        if (!m_dancerCardComponent && hasTag(child, "dancercard"))
            m_dancerCardComponent = child->GetComponent<QK_GVX_DancerCardComponent>();
        if (!m_dancerCardScoreComponent && hasTag(child, "DancerCardScore"))
            m_dancerCardScoreComponent = child->GetComponent<QK_GVX_DancerCardScoreComponent>();
        if (!m_recapWinner && hasTag(child, "recap_winner"))
            if ((m_recapWinner = child->GetComponent<QK_UIWidgetGroup>()))
                m_recapWinner->playUITapeLabel(String8("INIT"), false);
        if (!m_WorldMapWidget && hasTag(child, "WorldMap"))
            m_WorldMapWidget = child->GetComponent<QK_UIWidgetGroup>();
        if (!m_wdgPlayerStars && hasTag(child, "wdgPlayerStars"))
            m_wdgPlayerStars = child->GetComponent<QK_UIWidgetGroupMenu>();
    }
    // The page above, whose bound actors hold the pool of picto actors.
    m_ParentPageComponent = nullptr;
    Actor* pageActor = actor;
    // Starts at this actor itself and climbs. The limit of 64 steps ends the search even if the
    // parent chain loops back on itself.
    for (u32 depth = 0; pageActor && depth < 64; ++depth)
    {
        if ((m_ParentPageComponent = pageActor->GetComponent<QK_UIPage>()))
            break;
        pageActor = pageActor->getParent().getActor();
    }
    // Emptied before the page test, so that without a page no actors of an earlier load stay in
    // the pool.
    m_PlayerPictoPool.clear();
    if (!m_ParentPageComponent)
        return;
    // The break above left pageActor on the actor that holds the page, so these are the page's own
    // children.
    for (const ObjectRef& ref : pageActor->getChildrenBindHandler().getChildren())
        if (Actor* child = DynamicCast<Actor>(ref.getObject()))
            addPoolActor(child);
}

// Takes in only actors with a picto widget and parks them disabled and out of view until
// SpawnPlayerPictoActors() lends them out.
void QK_GVX_PlayerPictoComponent::addPoolActor(Actor* actor)
{
    QK_UIWidgetGroupMenu_PlayerPicto* widget = actor ? actor->GetComponent<QK_UIWidgetGroupMenu_PlayerPicto>() : nullptr;
    if (!widget)
        return;
    m_PlayerPictoPool.push_back(PlayerPictoPoolItem{actor, 0});
    // The qualified name runs the base class version, even if the picto widget has its own
    // setEnable().
    widget->QK_UIWidgetGroupMenu::setEnable(false);
    widget->setAbsolutePosition(Vec2d(QK_UIWidgetGroup::QK_UI_farAway.m_x, QK_UIWidgetGroup::QK_UI_farAway.m_y),
                                false);
}

void QK_GVX_PlayerPictoComponent::onStartDestroy() { DespawnPlayerPictoActors(); }

// The cards are hidden first because they point at pictos that the last call deletes.
void QK_GVX_PlayerPictoComponent::HidePlayerPictos()
{
    if (m_dancerCardComponent)
        m_dancerCardComponent->hideDancerCard(1);
    if (m_dancerCardScoreComponent)
        m_dancerCardScoreComponent->hideDancerCard();
    DespawnPlayerPictoActors();
}

void QK_GVX_PlayerPictoComponent::onBecomeActive()
{
    if (m_wdgPlayerStars)
        m_wdgPlayerStars->playUITapeLabel(String8("INIT"), false);
}

void QK_GVX_PlayerPictoComponent::onBecomeInactive()
{
    HidePlayerPictos();
    if (m_recapWinner)
        m_recapWinner->playUITapeLabel(String8("HIDE"), false);
}

// ---------------------------------------------------------------- pool

QK_GVX_PlayerPicto* QK_GVX_PlayerPictoComponent::addPlayerPicto()
{
    // The list owns the new picto; it is deleted by DespawnPlayerPictoActors() or, in the ranking,
    // by trimRanking().
    QK_GVX_PlayerPicto* picto = new QK_GVX_PlayerPicto();
    m_PlayerPictoList.push_back(picto);
    return picto;
}

// Gives each picto without an actor the first free one of the pool, in list order. When the pool
// runs out the remaining pictos keep an empty reference: with 10 actors and 12 pictos the last two
// never become ready and are not shown.
void QK_GVX_PlayerPictoComponent::SpawnPlayerPictoActors()
{
    for (QK_GVX_PlayerPicto* picto : m_PlayerPictoList)
    {
        if (picto->m_actRef.isValid())
            continue;
        for (PlayerPictoPoolItem& item : m_PlayerPictoPool)
            if (!item.m_used && item.m_actor)
            {
                item.m_used = 1;
                picto->m_actRef = ActorRef(item.m_actor->getRef());
                break;
            }
    }
}

// Returns the actor to the pool and detaches the widget, but leaves the picto itself to the
// caller, who still has to delete it.
void QK_GVX_PlayerPictoComponent::DespawnPlayerPictoActor(QK_GVX_PlayerPicto& picto)
{
    Actor* actor = picto.m_actRef.getActor();
    for (PlayerPictoPoolItem& item : m_PlayerPictoPool)
        if (actor && item.m_actor == actor)
            item.m_used = 0;
    if (QK_UIWidgetGroupMenu_PlayerPicto* widget = picto.m_WidgetGroupCmpnt)
    {
        // Under the two recap types and Pause the widget stays where it is and is only disabled;
        // otherwise it is also moved out of view.
        if (m_worldMapType != QK_GVX_WorldMap_RecapSession && m_worldMapType != QK_GVX_WorldMap_RecapWorld &&
            m_worldMapType != QK_GVX_WorldMap_Pause)
            widget->setAbsolutePosition(
                    Vec2d(QK_UIWidgetGroup::QK_UI_farAway.m_x, QK_UIWidgetGroup::QK_UI_farAway.m_y), false);
        // The widget gets a null picto while the old one still exists, since
        // DespawnPlayerPictoActors() deletes it right afterwards.
        widget->setPlayerPicto(nullptr, m_worldMapType, nullptr);
        widget->setEnable(false);
        picto.m_WidgetGroupCmpnt = nullptr;
    }
    picto.m_isActReady = 0;
    picto.m_actRef = ActorRef();
}

void QK_GVX_PlayerPictoComponent::DespawnPlayerPictoActors()
{
    // Has to come first: it reads the selected picto's widget to take the highlight off, and that
    // picto is about to be deleted, whether from the list or as m_unlistedLocal. It also drops a
    // queued selection.
    setCurrentPlayerPicto(nullptr);
    for (QK_GVX_PlayerPicto* picto : m_PlayerPictoList)
    {
        DespawnPlayerPictoActor(*picto);
        delete picto;
    }
    m_PlayerPictoList.clear();
    delete m_unlistedLocal;
    m_unlistedLocal = nullptr;
}

// ---------------------------------------------------------------- list

QK_GVX_PlayerPicto* QK_GVX_PlayerPictoComponent::makeLocalPicto() const
{
    // The caller owns the result. Without player info only the three marks are set, and name,
    // avatar and country keep their defaults.
    QK_GVX_PlayerPicto* local = new QK_GVX_PlayerPicto();
    local->m_isFake = 0;
    local->m_isFriend = 0;
    local->m_isLocal = 1;
    const QK_Playlist* playlist = QK_Playlist::getptr();
    if (const QK_PlayerInfo* info = playlist ? playlist->getCurrentPlayerInfo() : nullptr)
    {
        local->m_playerName = info->m_name;
        local->m_visuelIndex = info->m_avatarID;
        local->m_playerCountry = info->m_countryID;
    }
    return local;
}

// Replaces the whole list for the given map type. Every picto pointer obtained earlier is invalid
// afterwards, so callers must fetch theirs again.
void QK_GVX_PlayerPictoComponent::UpdatePlayerPictoList(QK_GVX_WorldMapType type)
{
    // The cards let go of the pictos about to be released.
    HidePlayerPictos();
    QK_GVX_PlayerPicto* local = makeLocalPicto();
    // Set only after the release above, because DespawnPlayerPictoActor() decides by the former
    // type whether the widgets are moved away.
    m_worldMapType = type;
    bool listed = false;
    if (type == QK_GVX_WorldMap_RecapWorld)
    {
        const QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
        // Someone joining a party has no place in this ranking, so it is built with no local picto
        // and nothing is selected.
        if (module && module->isJoiningParty())
        {
            delete local;
            local = nullptr;
        }
        const QK_Playlist* playlist = QK_Playlist::getptr();
        enterWorldRanking(local, playlist ? playlist->getTopPlayers() : nullptr, systemSeconds());
        // enterWorldRanking() puts a local picto on the list and trimRanking() spares it, so the
        // pointer still holds and the list now owns it.
        listed = local != nullptr;
    }
    // The pictos have no widget yet, so no highlight is set here; updateNavigationAnim() turns on
    // the halo once the selected picto's widget is ready.
    setCurrentPlayerPicto(local);
    SpawnPlayerPictoActors();
    if (m_ParentPageComponent)
        m_ParentPageComponent->forceRefreshNavigationGrid();
    // Outside the ranking the local picto is current without being listed:
    // it is not shown, and goes with the next release.
    if (local && !listed)
        m_unlistedLocal = local;
}

// ---------------------------------------------------------------- ranking

void QK_GVX_PlayerPictoComponent::enterWorldRanking(QK_GVX_PlayerPicto* local, const vector<QK_PlayerInfo>* topPlayers,
                                                    f64 now)
{
    // Fills the list in a fixed order: the local player, the top players, then made-up ones.
    // Sorting, trimming and slot assignment follow, each relying on the step before: trimming
    // needs rank order, and slots go by the final indices.
    static const QK_GVX_PlayerPictoData s_defaults;
    const QK_GVX_PlayerPictoData& data = getData() ? *getData() : s_defaults;
    QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
    const QK_Playlist* playlist = QK_Playlist::getptr();
    if (local)
    {
        local->m_actScale = data.m_pictoScaleDefaultWorld * data.m_pictoScaleFactorLocalWorld;
        // AutoRecap makes updateNavigationAnim() open the score card by itself once, after which
        // the state becomes Recap.
        local->m_currentState = QK_GVX_PlayerPicto_AutoRecap;
        if (const QK_PlayerInfo* info = playlist ? playlist->getCurrentPlayerInfo() : nullptr)
        {
            local->m_playerScore = info->m_score;
            local->m_playerRank = info->m_rank;
            local->m_playerGlobalRank = info->m_onlineScore;
            local->m_playerGlobalRankDisplayed = info->m_prevOnlineScore;
        }
        // Signed, so a drop in level comes out negative: from 14 to 16 gives 2, from 15 to 12
        // gives -3. A save is asked for only on a real gain.
        const s32 gain = s32(local->m_playerGlobalRank) - s32(local->m_playerGlobalRankDisplayed);
        if (module)
        {
            module->updatePartyStatsLevelUp(u32(gain));
            if (gain > 0)
                module->setDataToSave();
        }
        if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
            tracking->processGVXWorldRecap(gain);
        m_PlayerPictoList.push_back(local);
    }

    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    const bool floorRunning = modules && modules->getCurrentGameModule() == EGameModule_GP_Gavelox;
    // Without a running module the top players are taken as they come; with one, Gavelox must be
    // the current game module and canGetTopPlayer() must agree.
    if (topPlayers && (!module || (floorRunning && module->canGetTopPlayer())))
        for (const QK_PlayerInfo& info : *topPlayers)
        {
            QK_GVX_PlayerPicto* picto = nullptr;
            // The local player may also be among the top players. When rank, name, avatar and
            // country all agree, the row refreshes the local picto instead of adding a second one.
            if (local && local->m_playerRank == info.m_rank && local->m_playerName == info.m_name &&
                local->m_visuelIndex == info.m_avatarID && local->m_playerCountry == info.m_countryID)
                picto = local;
            else
            {
                picto = new QK_GVX_PlayerPicto();
                picto->m_currentState = QK_GVX_PlayerPicto_Recap;
            }
            fillFromPlayerInfo(*picto, info);
            picto->m_actScale = data.m_pictoScaleDefaultWorld;
            // The larger or smaller scale of the factor goes to ranks 0 and 1 only; rank 2 already
            // keeps the default.
            if (info.m_rank <= 1)
                picto->m_actScale *= data.m_pictoScaleFactorTop3;
            if (picto != local)
            {
                m_PlayerPictoList.push_back(picto);
                if (module)
                    module->updatePartyStatsCountriesMet(u32(info.m_countryID));
            }
        }

    const vector<QK_GVX_RecapPoint>& slots = data.m_recapWorldPointList;
    // Made-up players need the local picto to rank around; a player joining
    // a party has none, and then the ranking stays as it is.
    if (data.m_fillWithFakeAvatars && local)
        fillWithFakePlayers(*local, slots.size());

    // Stable, so equal ranks keep the order in which they were added: the local player comes ahead
    // of a top player, and both ahead of a made-up one.
    std::stable_sort(m_PlayerPictoList.begin(), m_PlayerPictoList.end(),
                     [](const QK_GVX_PlayerPicto* a, const QK_GVX_PlayerPicto* b) {
                         return a->m_playerRank < b->m_playerRank;
                     });
    trimRanking(local, slots.size());
    assignSlots(slots);
    const u32 n = m_PlayerPictoList.size();
    // Later places come first and the top one last. With 3 pictos the delays are 6, 5 and 4 steps
    // from now for indices 0, 1 and 2.
    for (u32 i = 0; i < n; ++i)
        m_PlayerPictoList[i]->m_animationDelay = now + s_appearStep * f64(n - i) + s_appearStep * f64(n);
}

void QK_GVX_PlayerPictoComponent::fillWithFakePlayers(QK_GVX_PlayerPicto& local, u32 slots)
{
    static const QK_GVX_PlayerPictoData s_defaults;
    const QK_GVX_PlayerPictoData& data = getData() ? *getData() : s_defaults;
    // Rank 0 means no rank yet; the made-up ranks below need one to spread around, so one is
    // drawn.
    if (local.m_playerRank == 0)
        local.m_playerRank = Seeder::GetUnseededU32(4, 5000);
    while (m_PlayerPictoList.size() < slots)
    {
        // The local picto is already listed, so this is at least 1. Listed alone, it is followed
        // by made-up players ranked 1, 2 and 3, and then by others near its own rank.
        const u32 index = m_PlayerPictoList.size();
        QK_GVX_PlayerPicto* fake = new QK_GVX_PlayerPicto();
        fake->m_sessionId = s32(0x80000000u);
        fake->m_actScale = data.m_pictoScaleDefaultWorld;
        fake->m_currentState = QK_GVX_PlayerPicto_Recap;
        fake->m_visuelIndex = Seeder::GetUnseededU32(0, 10);
        // The highest level the score card still writes as a number.
        fake->m_playerGlobalRank = 999;
        if (index <= 3)
            fake->m_playerRank = index;
        else
        {
            // Kept within 500 ranks of the local player, but never under 4. Rank 700 gives 200 to
            // 1200, while rank 300 gives 4 to 800; the test also keeps the unsigned subtraction
            // from wrapping.
            const u32 low = local.m_playerRank > 504 ? local.m_playerRank - 500 : 4;
            fake->m_playerRank = Seeder::GetUnseededU32(low, local.m_playerRank + 500);
        }
        m_PlayerPictoList.push_back(fake);
    }
}

void QK_GVX_PlayerPictoComponent::trimRanking(const QK_GVX_PlayerPicto* local, u32 slots)
{
    // Tested before subtracting, as the sizes are unsigned. On an empty list i wraps below, but
    // the excess is then 0 and ends the loop before any access.
    u32 excess = m_PlayerPictoList.size() > slots ? m_PlayerPictoList.size() - slots : 0;
    // From the last towards index 1, sparing the local player and the one
    // ranked just below: the list may stay longer than the slots.
    for (u32 i = m_PlayerPictoList.size() - 1; excess > 0 && i >= 1; --i)
    {
        const bool isLocal = m_PlayerPictoList[i] == local;
        const bool justBelowLocal = local && m_PlayerPictoList[i - 1] == local;
        if (isLocal || justBelowLocal)
            continue;
        // No actor has to go back to the pool, because SpawnPlayerPictoActors() runs only after
        // the ranking is complete. Going backwards, the removal leaves the indices still to visit
        // unchanged. With 10 slots and 12 pictos, the local one last, indices 10 and 9 go and the
        // local picto ends at 9.
        delete m_PlayerPictoList[i];
        m_PlayerPictoList.removeAt(i);
        --excess;
    }
}

// Each picto takes the slot of its own index, except that the local one is steered to a slot of
// LocalRankType, or to slot 0 when ranked first. The others close the gap this leaves. slotOf
// collects the result first, because placing the local picto can change the slot of one already
// handled.
void QK_GVX_PlayerPictoComponent::assignSlots(const vector<QK_GVX_RecapPoint>& slots)
{
    const u32 n = m_PlayerPictoList.size();
    vector<u32> slotOf;
    slotOf.resize(n);
    s32 localIndex = -1;
    for (u32 i = 0; i < n; ++i)
    {
        QK_GVX_PlayerPicto& picto = *m_PlayerPictoList[i];
        u32 slot = i;
        if (picto.m_isLocal)
        {
            localIndex = s32(i);
            if (picto.m_playerRank == 1)
                slot = 0;
            else
            {
                u32 found = QK_GVX_PlayerPicto::NoRecapPoint;
                // Looks ahead first. With the local picto at index 3 and such a slot at 5, it
                // takes 5, and the pictos at 4 and 5 move back to 3 and 4.
                for (u32 j = i; j < slots.size(); ++j)
                    if (slots[j].m_rankType == QK_GVX_RecapPoint::LocalRankType)
                    {
                        found = j;
                        break;
                    }
                if (found != QK_GVX_PlayerPicto::NoRecapPoint && found != i)
                    slot = found;
                else
                    for (u32 k = std::min<u32>(i, slots.size()); k-- > 1;)
                        if (slots[k].m_rankType == QK_GVX_RecapPoint::LocalRankType)
                        {
                            // The picto holding that slot takes this one.
                            slotOf[k] = i;
                            slot = k;
                            break;
                        }
            }
        }
        else if (localIndex >= 0 && slotOf[u32(localIndex)] >= i)
            slot = i - 1;
        // Until the local picto has been met, and again past the slot it took, a picto keeps its
        // own index.
        slotOf[i] = slot;
    }
    for (u32 i = 0; i < n; ++i)
    {
        QK_GVX_PlayerPicto& picto = *m_PlayerPictoList[i];
        picto.m_recapMapPointId = slotOf[i];
        // The list may be longer than the slots; a picto beyond them keeps the position it had.
        if (slotOf[i] < slots.size())
            picto.m_position = slots[slotOf[i]].m_position;
    }
}

// ---------------------------------------------------------------- selection

void QK_GVX_PlayerPictoComponent::setCurrentPlayerPicto(const QK_GVX_PlayerPicto* picto)
{
    // Any direct selection cancels a queued one, even when the picto is already the current one.
    // The flag is needed beside the pointer because a queued null is a valid request to select
    // nothing.
    m_hasNextPlayerPicto = false;
    m_nextPlayerPicto = nullptr;
    if (picto == m_currentPlayerPicto)
        return;
    if (m_currentPlayerPicto && m_currentPlayerPicto->m_WidgetGroupCmpnt)
        m_currentPlayerPicto->m_WidgetGroupCmpnt->setKeepHighlighten(0);
    m_currentPlayerPicto = const_cast<QK_GVX_PlayerPicto*>(picto);
    // A picto whose actor is still loading has no widget to highlight yet.
    if (m_currentPlayerPicto && m_currentPlayerPicto->m_WidgetGroupCmpnt)
        m_currentPlayerPicto->m_WidgetGroupCmpnt->setKeepHighlighten(1);
}

void QK_GVX_PlayerPictoComponent::setNextCurrentPlayerPicto(const QK_GVX_PlayerPicto* picto)
{
    // A null does not displace a request already queued, while a picto replaces whatever is
    // waiting. Queuing a picto and then null before the next Update() therefore still selects the
    // picto.
    if (!picto && m_hasNextPlayerPicto)
        return;
    m_nextPlayerPicto = picto;
    m_hasNextPlayerPicto = true;
}

void QK_GVX_PlayerPictoComponent::setLocalPlayerPictoAsCurrent()
{
    const QK_GVX_PlayerPicto* local = nullptr;
    for (const QK_GVX_PlayerPicto* picto : m_PlayerPictoList)
        if (picto->m_isLocal)
            local = picto;
    // Without a local picto on the list the present selection stays.
    if (local)
        setCurrentPlayerPicto(local);
}

void QK_GVX_PlayerPictoComponent::displayDancerCard(int show, int immediate)
{
    // The world ranking uses the score card instead, through displayDancerCardScore(); the two
    // tests are opposites, so a given map type drives one card only.
    if (m_worldMapType == QK_GVX_WorldMap_RecapWorld || !m_dancerCardComponent)
        return;
    if (show && m_currentPlayerPicto && m_currentPlayerPicto->m_currentState != QK_GVX_PlayerPicto_FreeSlot)
        m_dancerCardComponent->displayDancerCard(m_currentPlayerPicto, m_worldMapType);
    else
        m_dancerCardComponent->hideDancerCard(immediate);
}

void QK_GVX_PlayerPictoComponent::displayDancerCardScore(int show)
{
    if (m_worldMapType != QK_GVX_WorldMap_RecapWorld || !m_dancerCardScoreComponent)
        return;
    // Passes itself as owner, so that the card can clear the selection when it leaves by itself. A
    // free slot has no dancer to show and hides the card.
    if (show && m_currentPlayerPicto && m_currentPlayerPicto->m_currentState != QK_GVX_PlayerPicto_FreeSlot)
        m_dancerCardScoreComponent->displayDancerCard(m_currentPlayerPicto, this);
    else
        m_dancerCardScoreComponent->hideDancerCard();
}

bool QK_GVX_PlayerPictoComponent::isDancerCardDisplayed() const
{
    return m_dancerCardComponent && m_dancerCardComponent->isDisplayed();
}

bool QK_GVX_PlayerPictoComponent::isCursorOverDancerCard(unsigned int player) const
{
    return m_dancerCardComponent && m_dancerCardComponent->hasCursorOver(player);
}

bool QK_GVX_PlayerPictoComponent::isReadyToInteract(const QK_GVX_PlayerPicto& picto) const
{
    // m_isActReady is set by updateNavigationAnim() after the actor has loaded. A widget still
    // waiting for its turn to appear cannot be chosen.
    return picto.m_isActReady && picto.m_WidgetGroupCmpnt && !picto.m_WidgetGroupCmpnt->isWaiting();
}

bool QK_GVX_PlayerPictoComponent::isReady(const QK_GVX_PlayerPicto& picto) const
{
    return picto.m_isActReady && picto.m_WidgetGroupCmpnt && picto.m_WidgetGroupCmpnt->isReady();
}

s32 QK_GVX_PlayerPictoComponent::findPlayerPictoIndex(const QK_GVX_PlayerPicto* picto) const
{
    for (u32 i = 0; i < m_PlayerPictoList.size(); ++i)
        if (m_PlayerPictoList[i] == picto)
            return s32(i);
    return -1;
}

const QK_GVX_PlayerPicto* QK_GVX_PlayerPictoComponent::getPlayerPictoFromActor(const Actor* actor) const
{
    if (!actor)
        return nullptr;
    for (const QK_GVX_PlayerPicto* picto : m_PlayerPictoList)
        if (picto->m_actRef.isValid() && picto->m_actRef.getActor() == actor)
            return picto;
    return nullptr;
}

const QK_GVX_PlayerPicto* QK_GVX_PlayerPictoComponent::getNextPlayerPicto(const QK_GVX_PlayerPicto* from,
                                                                          f32 direction) const
{
    // Steps along the list rather than across the screen. A null or unlisted picto gives index -1
    // and ends here.
    const s32 index = findPlayerPictoIndex(from);
    if (!m_WorldMapComponent || index < 0)
        return nullptr;
    const s32 next = direction >= 0.0f ? index + 1 : index - 1;
    if (next < 0 || next >= s32(m_PlayerPictoList.size()))
        return nullptr;
    const QK_GVX_PlayerPicto* candidate = m_PlayerPictoList[u32(next)];
    // Does not look past a neighbour that is not ready, so the step is simply refused.
    if (!isReadyToInteract(*candidate))
        return nullptr;
    // The neighbour must also lie on the side asked for. With direction -1 from x 5, a previous
    // picto at x 7 is refused and one at x 3 is accepted; equal x and a direction of 0 both count
    // as right.
    const bool right = candidate->m_position.m_x - from->m_position.m_x >= 0.0f;
    return right == (direction >= 0.0f) ? candidate : nullptr;
}

const QK_GVX_PlayerPicto* QK_GVX_PlayerPictoComponent::getNearestPlayerPicto(f32 x) const
{
    if (!m_WorldMapComponent)
        return nullptr;
    const QK_GVX_PlayerPicto* best = nullptr;
    f32 bestDistance = 0.0f;
    for (const QK_GVX_PlayerPicto* picto : m_PlayerPictoList)
    {
        if (!isReadyToInteract(*picto))
            continue;
        const f32 distance = std::fabs(picto->m_position.m_x - x);
        // Strictly nearer, so of two pictos at the same distance the one listed first wins.
        if (!best || distance < bestDistance)
        {
            best = picto;
            bestDistance = distance;
        }
    }
    return best;
}

// Expects the list to run from left to right, since only its first and last pictos are read. On an
// empty list it returns false and leaves both outputs untouched.
bool QK_GVX_PlayerPictoComponent::getBounds(f32& minX, f32& maxX) const
{
    if (m_PlayerPictoList.empty())
        return false;
    minX = m_PlayerPictoList[0]->m_position.m_x;
    maxX = m_PlayerPictoList[m_PlayerPictoList.size() - 1]->m_position.m_x;
    return true;
}

// ---------------------------------------------------------------- frame

void QK_GVX_PlayerPictoComponent::checkComponents()
{
    // Tried again at each update until the map widget has its component; the methods that need the
    // map return null or skip that part until then.
    if (!m_WorldMapComponent)
        m_WorldMapComponent = QK_GVX_WorldMapComponent::findFor(m_WorldMapWidget);
}

void QK_GVX_PlayerPictoComponent::updatePositions()
{
    // The recap types are not moved by the map, so neither scale, highlight nor bounds are touched
    // for them.
    if (m_worldMapType == QK_GVX_WorldMap_RecapSession || m_worldMapType == QK_GVX_WorldMap_RecapWorld)
        return;
    static const QK_GVX_PlayerPictoData s_defaults;
    const QK_GVX_PlayerPictoData& data = getData() ? *getData() : s_defaults;
    Transform3d transform;
    if (m_WorldMapComponent && m_WorldMapComponent->GetActor())
    {
        const Actor* mapActor = m_WorldMapComponent->GetActor();
        transform = Transform3d(mapActor->getPos(), mapActor->getAngle(), mapActor->getScale(),
                                mapActor->getIsFlipped() != 0);
    }
    else
        transform = Transform3d(Vec3d(0.0f, 0.0f, 0.0f), 0.0f);
    const f32 factor = Pickable::currentResolutionToReferenceFactor();
    for (QK_GVX_PlayerPicto* picto : m_PlayerPictoList)
    {
        Actor* actor = picto->m_actRef.getActor();
        if (!isReadyToInteract(*picto) || !actor)
            continue;
        Vec3d p = picto->m_position;
        Vec3d scale(1.0f, 1.0f, 1.0f);
        if (m_WorldMapComponent)
        {
            // Classic converts the map coordinates to the scene and passes the scale along; the
            // other types only get the map's offset, at scale 1.
            if (m_worldMapType == QK_GVX_WorldMap_Classic)
                m_WorldMapComponent->mapCoordToSceneCoord(p, scale, picto->m_position);
            else
                m_WorldMapComponent->applyOffsetToCoord(p, picto->m_position);
            if (QK_UIWidgetGroupMenu_PlayerPicto* widget = picto->m_WidgetGroupCmpnt)
            {
                // Measured before the map actor's own transform is applied. The picto's mark makes
                // MOUSE_OVER play once on entering the band and MOUSE_OUT once on leaving it,
                // instead of at every update.
                const bool inBand = std::fabs(p.m_x) < data.m_worldMapCenterRange;
                if (inBand && !picto->m_isWorldMapScrollHighlight && !m_currentPlayerPicto)
                {
                    widget->playUITapeLabel(String8("MOUSE_OVER"), false);
                    picto->m_isWorldMapScrollHighlight = 1;
                }
                else if (!inBand && picto->m_isWorldMapScrollHighlight)
                {
                    // The selected picto keeps its highlight when it scrolls out of the band; only
                    // its mark is cleared.
                    if (picto != m_currentPlayerPicto)
                        widget->playUITapeLabel(String8("MOUSE_OUT"), false);
                    picto->m_isWorldMapScrollHighlight = 0;
                }
                const Vec3d placed = transform.transformPos(p);
                widget->setAbsolutePosition(Vec2d(placed.m_x, placed.m_y), false);
            }
        }
        // Undoes the resolution factor: a scale of 0.5 at factor 2 becomes 0.25. A factor of zero
        // leaves the scale undivided.
        const f32 k = factor != 0.0f ? picto->m_actScale / factor : picto->m_actScale;
        actor->setScale(Vec2d(scale.m_x * k, scale.m_y * k));
        m_aabb.grow(p);
    }
}

// Does three things at each update: makes a random picto wave now and then, carries loading pictos
// through to ready and wakes the waiting ones, and opens the score card once the ranking stands.
void QK_GVX_PlayerPictoComponent::updateNavigationAnim(f32 dt)
{
    static const QK_GVX_PlayerPictoData s_defaults;
    const QK_GVX_PlayerPictoData& data = getData() ? *getData() : s_defaults;
    m_nextYouhouTimer -= dt;
    if (m_nextYouhouTimer <= 0.0f)
    {
        m_nextYouhouTimer = Seeder::getSharedSeeder().GetFloat(data.m_minTimeToYouhou, data.m_maxTimeToYouhou);
        // The drawn picto waves: its widget plays its highlight once, when
        // it is on show and not the selected one.
        if (!m_PlayerPictoList.empty())
        {
            const u32 pick = Seeder::GetUnseededU32(0, m_PlayerPictoList.size() - 1);
            QK_GVX_PlayerPicto* picto = m_PlayerPictoList[pick];
            // If the drawn picto is selected or not ready, nobody waves until the timer runs out
            // again.
            if (picto != m_currentPlayerPicto && isReady(*picto))
                picto->m_WidgetGroupCmpnt->playUITapeLabel(String8("YOUHOU"), false);
        }
    }
    const f64 now = systemSeconds();
    for (QK_GVX_PlayerPicto* picto : m_PlayerPictoList)
    {
        if (picto->m_isActReady)
        {
            QK_UIWidgetGroupMenu_PlayerPicto* widget = picto->m_WidgetGroupCmpnt;
            // tryWakeUp() has to stand before the tests for the stars and the local player: behind
            // them it would be skipped for the other pictos, which would then stay waiting.
            if (widget && widget->isWaiting() && widget->tryWakeUp(now) && m_wdgPlayerStars && picto->m_isLocal)
            {
                // The star row moves under the local picto but keeps its own height.
                const Vec2d at(widget->getAbsolutePosition().m_x, m_wdgPlayerStars->getAbsolutePosition().m_y);
                m_wdgPlayerStars->setAbsolutePosition(at, false);
                // Half of s_starsScoreScale gives a ratio of 0.5, three stars and the label
                // Starline_Star_3. With no star the row is neither enabled nor played.
                const u32 stars = getNumStars(f32(picto->m_playerScore) / s_starsScoreScale);
                if (stars)
                {
                    m_wdgPlayerStars->setEnable(true);
                    String8 label;
                    label.setTextFormat("Starline_Star_%u", stars);
                    m_wdgPlayerStars->playUITapeLabel(label, false);
                }
            }
            continue;
        }
        Actor* actor = picto->m_actRef.getActor();
        // Actors load in the background; a picto that is not there yet is simply tried again at
        // the next update.
        if (!actor || actor->isAsyncLoading() || !actor->isPhysicalReady())
            continue;
        if (!picto->m_WidgetGroupCmpnt)
            picto->m_WidgetGroupCmpnt = actor->GetComponent<QK_UIWidgetGroupMenu_PlayerPicto>();
        if (picto->m_WidgetGroupCmpnt && picto->m_WidgetGroupCmpnt->areElementsReady())
        {
            // From here on the picto takes the branch above, so the widget receives its picto only
            // once.
            picto->m_isActReady = 1;
            picto->m_WidgetGroupCmpnt->setPlayerPicto(picto, m_worldMapType, this);
            // The picto was selected before its widget was known, so the halo is made up for here.
            if (picto == m_currentPlayerPicto)
                picto->m_WidgetGroupCmpnt->enablePlayerHalo(1);
        }
    }
    // The first picto has the longest appear delay, so waiting for it lets the rest of the ranking
    // come up before the card opens.
    if (m_currentPlayerPicto && m_currentPlayerPicto->m_currentState == QK_GVX_PlayerPicto_AutoRecap &&
        !m_PlayerPictoList.empty() && isReady(*m_PlayerPictoList[0]))
    {
        if (m_dancerCardScoreComponent)
            m_dancerCardScoreComponent->autoDisplayDancerCard(m_currentPlayerPicto, this);
        // Leaves AutoRecap even without a score card, so that this runs only once for each
        // ranking.
        m_currentPlayerPicto->m_currentState = QK_GVX_PlayerPicto_Recap;
    }
}

void QK_GVX_PlayerPictoComponent::Update(f32 dt)
{
    checkComponents();
    if (m_worldMapType == QK_GVX_WorldMap_Disable)
        return;
    // Handled before the empty-list test, so a queued request to select nothing is not left
    // waiting when there are no pictos.
    if (m_hasNextPlayerPicto)
    {
        // The pointer is passed by value, so the call can clear the queue without losing the picto
        // it is given.
        setCurrentPlayerPicto(m_nextPlayerPicto);
        displayDancerCardScore(m_currentPlayerPicto ? 1 : 0);
    }
    if (m_PlayerPictoList.empty())
        return;
    updatePositions();
    updateNavigationAnim(dt);
    if (Actor* actor = GetActor(); actor && m_aabb.isValid())
        actor->growAABB(m_aabb);
}

} // namespace QAN
