#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_RecapWorldData.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class QK_GVX_PlayerPictoComponent;
class QK_UIPage_GVX_RecapWorld;
struct Seeder;

// The world recap after a song: the session's players stand as pictos on
// the world map, a star rises above every picto whose player earned stars,
// the stars fly into the world's star gauge, and the gauge fills from the
// stars the world had before the song to those it has now; when it is full
// the world has unlocked a song, which the unlock message shows. The local
// players' end-of-song mojo is granted a second after the pictos appeared.
// Durations and distances are the world recap page's tuning.
class QK_GS_GVX_RecapWorld : public QK_GS_GVX_SingleGSS
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_RecapWorld, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    enum GVX_RecapWorld_Steps : u32
    {
        GVX_RecapWorld_Steps_PictoAppear = 0,
        GVX_RecapWorld_Steps_JaugeAppear = 1,
        GVX_RecapWorld_Steps_StarsAppearLocal = 2,
        GVX_RecapWorld_Steps_StarsPauseLocal = 3,
        GVX_RecapWorld_Steps_StarsAppearOthers = 4,
        GVX_RecapWorld_Steps_StarsPauseOthers = 5,
        GVX_RecapWorld_Steps_JaugeAnim = 6,
        GVX_RecapWorld_Steps_End = 7,
    };

    // A song score that gives stars is out of this many points.
    static constexpr f64 SCORE_MAX = 13333.0;
    // A star is hidden this far through its flight, before it lands.
    static constexpr f32 STAR_HIDE_PROGRESS = 0.96f;
    static constexpr u32 STARS_POOL_SIZE = 25;
    // The happy hour's bonus goes to a first player above this many points.
    static constexpr f64 HAPPY_HOUR_MIN_POINTS = 50.0;

    // What the recap needs of one picto of the session, refreshed each frame
    // from the picto layer (its position moves with the map).
    struct RecapPicto
    {
        int m_isLocal = 0;
        int m_isBestInSession = 0;
        u32 m_playerRank = 0xFFFFFFFFu;
        f32 m_playerScore = 0.0f;
        Vec2d m_position = Vec2d(0.0f, 0.0f);
        int m_readyToInteract = 1;
        // It has a widget and an actor to send a star from.
        int m_hasWidget = 1;
    };

    // One star: it rises from its picto, flies into the gauge and is done
    // once its ratio is not above 0.
    struct StarInfo
    {
        ActorRef m_actorStarRef;
        u32 m_picto = 0; // index in m_pictos
        f32 m_starRatio = 1.0f;
        f32 m_moveDelay = 0.0f;
        f64 m_animTime = 0.0;
        String8 m_AnimLabel;
        int m_isReady = 0;
        Vec2d m_position = Vec2d(0.0f, 0.0f);
    };

    QK_GS_GVX_RecapWorld() : QK_GS_GVX_SingleGSS("GVX_RecapWorld", 1) {}
    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_RecapWorld"); }
    EGSState_ReturnValue gss_beforeEnter(f32 dt) override;
    EGSState_ReturnValue gss_processInit() override;
    EGSState_ReturnValue gss_process(f32 dt) override;
    EGSState_ReturnValue gss_processTerminate() override;
    EGSState_ReturnValue gss_beforeLeave(f32 dt) override;
    EGSState_ReturnValue gss_afterLeave(f32 dt) override;

    // The tuning in use: the page's, or the defaults without a page.
    const QK_GVX_RecapWorldData& tuning() const;
    static f32 stepTiming(const QK_GVX_RecapWorldData& tuning, GVX_RecapWorld_Steps step);
    // How far above its picto a star rises (negative: up the screen).
    static f32 startAnimOffsetY(const QK_GVX_RecapWorldData& tuning, const RecapPicto& picto);
    // Whether a player with that song score sends a star.
    static bool sendsStar(f32 playerScore);
    // A flight's progress, eased by the page's curve while at most 1.
    static f32 easedProgress(const QK_GVX_RecapWorldData& tuning, f32 progress);

    // One frame once the pictos are known, at `now` (seconds of the console
    // clock): the steps, the mojo, the stars and the gauge.
    void processFrame(f64 now, f32 dt, Seeder& seeder);
    // From the gauge's appearance on: the gauge's labels and fill, and the
    // stars' steps. Without a gauge widget only the stars run.
    void updateJauge(f64 now);
    // One entry per picto that sends a star (local ones leave at once, the
    // others after a random delay from `seeder`); true once all are ready.
    bool updateStarsSpawn(Seeder& seeder);
    // The stars' rise, pauses and flight.
    void updateStars(f64 now);
    // The star actors: the pool filled on entry (STARS_POOL_SIZE actors of
    // the page's star path, loading in the background), an entry given the
    // next pooled actor (one more spawned when all are in use), the pool
    // kept loading each frame and destroyed on leave.
    void fillStarsPool();
    void spawnStar(StarInfo& star);
    void updateStarsPool();
    void destroyStarsPool();
    void showUnlock();
    // Counts the mojo timer up; on the frame it reaches a second, the local
    // players' end-of-song mojo. True on that frame.
    bool updateMojo(f32 dt);

    // The gauge's fill at the start and end of its animation.
    f32 jaugeStartRatio() const;
    f32 jaugeEndRatio() const;
    bool hasNextLevel() const { return m_NbStarsToNextLevel != 0.0; }

    // The session's pictos as the recap sees them this frame, from the
    // picto layer; entries of pictos the layer has let go of stay (stars
    // refer to them by index) but are no longer ready.
    void refreshPictos();

    QK_UIPage_GVX_RecapWorld* m_pageRecapWorld = nullptr;
    QK_GVX_PlayerPictoComponent* m_playerPictoComponent = nullptr;
    ActorRef m_worldJaugeCom;
    String8 m_worldJaugeCom_AnimLabel;
    f64 m_NbStarsToNextLevel = 0.0;
    f64 m_NbStarsCurrent = 0.0;
    f64 m_NbStarsNew = 0.0;
    int m_NbStarsNewOk = 0;
    int m_exitAnimPlayed = 0;
    vector<StarInfo> m_stars;
    vector<ActorRef> m_starsPool;
    // Pooled actors given to entries.
    u32 m_starsPoolCount = 0;
    // The page the pool's actors are spawned into (their scene, resources
    // and update layer).
    ActorRef m_starsPage;
    f32 m_starMinX = 3.40282e+38f;
    f32 m_starMaxX = -3.40282e+38f;
    int m_starsSpawned = 0;
    ActorRef m_messageUnlock;
    GVX_RecapWorld_Steps m_recapWorld_Steps = GVX_RecapWorld_Steps_PictoAppear;
    f64 m_stepTime = 0.0;
    f32 m_mojoDisplayTimer = 0.0f;
    Vec2d m_messageUnlockSavedPos = Vec2d(0.0f, 0.0f);

    // The session's pictos; `m_pictosFound` once the picto layer answered.
    vector<RecapPicto> m_pictos;
    int m_pictosFound = 0;
    // Where the stars land: the gauge's position and its main bounding box
    // (a zero box without one), refreshed from the gauge each frame.
    Vec2d m_jaugePos = Vec2d(0.0f, 0.0f);
    Vec2d m_jaugeBoxMin = Vec2d(0.0f, 0.0f);
    Vec2d m_jaugeBoxMax = Vec2d(0.0f, 0.0f);
    // Times the unlock was shown on this entry (never more than once).
    u32 m_unlockShown = 0;
    // The mojo of the last grant, for the log and the checks.
    u32 m_mojoSongScore = 0;
    int m_mojoHappyHour = 0;
    int m_mojoTop3 = 0;

private:
    void setJaugeLabel(const char* label, bool play);
    void playOnJauge(const char* label) const;
    void setStarLabel(StarInfo& star, const char* label);
    void placeStar(StarInfo& star, const Vec2d& pos);
    void findPictos();
    void hidePictos();
    void updateJaugePlace();
    void startStep(GVX_RecapWorld_Steps step, f64 now);
    // One star actor spawned into the page, far away; none without a page,
    // a star path or a world.
    ActorRef spawnPoolActor() const;
    // The flight step's work on one frame.
    void flyStars(f64 now);
};

} // namespace QAN
