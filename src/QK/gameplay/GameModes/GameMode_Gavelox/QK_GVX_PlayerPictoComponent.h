#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_PlayerPictoData.h"
#include "core/boundingvolume/AABB.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

class Actor;
class QK_GVX_DancerCardComponent;
class QK_GVX_DancerCardScoreComponent;
class QK_GVX_WorldMapComponent;
class QK_UIPage;
class QK_UIWidgetGroup;
class QK_UIWidgetGroupMenu;
struct QK_PlayerInfo;

struct PlayerPictoPoolItem
{
    Actor* m_actor = nullptr;
    int m_used = 0;
};

// The dancers of a world-map page: the pictos to show, a pool of picto
// actors laid out under the page that are lent to them, their places over
// the club's map, the world ranking after a session and the picto the
// player has selected. The screens rebuild the list for the map they show.
class QK_GVX_PlayerPictoComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GVX_PlayerPictoComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    // The appear delay step of the ranking, seconds.
    static constexpr f64 s_appearStep = 0.1;
    // The score that gives the stars line its five stars.
    static constexpr f32 s_starsScoreScale = 13333.0f;

    QK_GVX_PlayerPictoComponent() = default;
    ~QK_GVX_PlayerPictoComponent() override;
    QK_GVX_PlayerPictoComponent(const QK_GVX_PlayerPictoComponent&) = delete;
    QK_GVX_PlayerPictoComponent& operator=(const QK_GVX_PlayerPictoComponent&) = delete;

    bool needsUpdate() const override { return true; }
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad() override;
    void onStartDestroy() override;
    void onBecomeActive() override;
    void onBecomeInactive() override;

    void UpdatePlayerPictoList(QK_GVX_WorldMapType type);
    // Closes both cards, then lets every picto go.
    void HidePlayerPictos();

    const QK_GVX_PlayerPicto* getCurrentPlayerPicto() const { return m_currentPlayerPicto; }
    void setCurrentPlayerPicto(const QK_GVX_PlayerPicto* picto);
    // Applied on the next update; a request for none only when none waits.
    void setNextCurrentPlayerPicto(const QK_GVX_PlayerPicto* picto);
    bool hasNextPlayerPictoRequest() const { return m_hasNextPlayerPicto; }
    void setLocalPlayerPictoAsCurrent();

    // The neighbour one step along the list on that side of `from` (direction
    // 0 looks right), when it is ready to interact; none without a map.
    const QK_GVX_PlayerPicto* getNextPlayerPicto(const QK_GVX_PlayerPicto* from, f32 direction) const;
    const QK_GVX_PlayerPicto* getNearestPlayerPicto(f32 x) const;
    s32 findPlayerPictoIndex(const QK_GVX_PlayerPicto* picto) const;
    const QK_GVX_PlayerPicto* getPlayerPictoFromActor(const Actor* actor) const;
    bool getBounds(f32& minX, f32& maxX) const;
    // The big card for the current picto (not on the world ranking), or
    // closed; the score card for it on the world ranking, or closed.
    void displayDancerCard(int show, int immediate);
    void displayDancerCardScore(int show);
    bool isDancerCardDisplayed() const;
    bool isCursorOverDancerCard(unsigned int player) const;

    // Where a place on Earth lies on the club's map.
    static void GetQKposFromWorldPos(f32 longitude, f32 latitude, Vec3d& out);
    // Stars of a score on the stars line: 0 to 5.
    static u32 getNumStars(f32 ratio);

    // The world ranking: the local picto (or none), the top players, the
    // made-up players when asked, sorted, trimmed to the slots, placed in
    // them and set to appear from the last to the first after `now`.
    void enterWorldRanking(QK_GVX_PlayerPicto* local, const vector<QK_PlayerInfo>* topPlayers, f64 now);
    // One place per listed picto, for the map kinds that follow the map.
    void updatePositions();
    void updateNavigationAnim(f32 dt);
    bool isReadyToInteract(const QK_GVX_PlayerPicto& picto) const;
    bool isReady(const QK_GVX_PlayerPicto& picto) const;

    const QK_GVX_PlayerPictoData* getData() const;
    QK_GVX_WorldMapType getWorldMapType() const { return m_worldMapType; }
    const vector<QK_GVX_PlayerPicto*>& getPlayerPictoList() const { return m_PlayerPictoList; }
    // Tests and tools: a list entry made and owned by the component.
    QK_GVX_PlayerPicto* addPlayerPicto();
    void setWorldMapComponent(QK_GVX_WorldMapComponent* map) { m_WorldMapComponent = map; }
    void setWorldMapType(QK_GVX_WorldMapType type) { m_worldMapType = type; }
    void addPoolActor(Actor* actor);

    void SpawnPlayerPictoActors();
    void DespawnPlayerPictoActor(QK_GVX_PlayerPicto& picto);
    void DespawnPlayerPictoActors();

    QK_GVX_WorldMapType m_worldMapType = QK_GVX_WorldMap_Classic;
    QK_UIPage* m_ParentPageComponent = nullptr;
    QK_UIWidgetGroup* m_WorldMapWidget = nullptr;
    QK_GVX_WorldMapComponent* m_WorldMapComponent = nullptr;
    QK_GVX_DancerCardComponent* m_dancerCardComponent = nullptr;
    QK_GVX_DancerCardScoreComponent* m_dancerCardScoreComponent = nullptr;
    QK_UIWidgetGroupMenu* m_wdgPlayerStars = nullptr;
    QK_UIWidgetGroup* m_recapWinner = nullptr;
    AABB m_aabb;
    vector<QK_GVX_PlayerPicto*> m_PlayerPictoList;
    vector<PlayerPictoPoolItem> m_PlayerPictoPool;
    QK_GVX_PlayerPicto* m_currentPlayerPicto = nullptr;
    // The pending selection: a flag, not a forged pointer value.
    const QK_GVX_PlayerPicto* m_nextPlayerPicto = nullptr;
    bool m_hasNextPlayerPicto = false;
    f32 m_nextYouhouTimer = 0.0f;
    // The local picto made current on a map that lists nobody; owned here.
    QK_GVX_PlayerPicto* m_unlistedLocal = nullptr;

private:
    void checkComponents();
    QK_GVX_PlayerPicto* makeLocalPicto() const;
    void fillWithFakePlayers(QK_GVX_PlayerPicto& local, u32 slots);
    void trimRanking(const QK_GVX_PlayerPicto* local, u32 slots);
    void assignSlots(const vector<QK_GVX_RecapPoint>& slots);
    void buildEditorPreview();
};

class QK_GVX_PlayerPictoComponent_Template : public ActorComponent_Template, public QK_GVX_PlayerPictoData
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GVX_PlayerPictoComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_GVX_PlayerPictoComponent::GetClassCRCStatic(); }
};

} // namespace QAN
