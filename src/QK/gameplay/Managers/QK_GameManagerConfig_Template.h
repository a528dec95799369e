#pragma once

#include "QK/gameplay/Managers/MenuAssets/MenuAssetType.h"
#include "QK/gameplay/Managers/UI/ECoverType.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "gameplay/Managers/GameManagerConfig_Template.h"

namespace QAN
{

// How move ratings are bent by bonuses and penalties, and the thresholds the
// gesture adapter scores with.
struct ScoringParams
{
    static constexpr u32 DIRECTION_TENDENCY_COUNT = 10;
    // Entries of m_penaltyByNegativePartsDirectionTendency meaning "no penalty".
    static constexpr s32 NO_PENALTY = 999;

    s32 m_useBonusMalus = 1;
    f32 m_noMovePenaltyEnergyAmountCeil = 0.2f;
    f32 m_charityEnergyFactorFloor = 0.75f;
    f32 m_perfectMalusEnergyFactorCeil = 0.25f;
    f32 m_defaultDistanceLowThreshold = 0.8f;
    f32 m_defaultDistanceHighThreshold = 3.0f;
    f32 m_autoCorrelationDetectionThreshold = 0.6f;
    f32 m_partsDirectionNotSureTolerance = 0.05f;
    // Percentages by negative direction tendency (-1 first): a positive entry
    // caps the rating, a negative one is added to it.
    s32 m_penaltyByNegativePartsDirectionTendency[DIRECTION_TENDENCY_COUNT] = {
        NO_PENALTY, NO_PENALTY, NO_PENALTY, NO_PENALTY, NO_PENALTY,
        NO_PENALTY, NO_PENALTY, NO_PENALTY, NO_PENALTY, NO_PENALTY};
    f32 m_onFireDefault = 1.5f;
    f32 m_onFireX360 = 1.5f;
    f32 m_onFireDurango = 1.5f;

    // Score multiplier of a player on fire.
    f32 onFire() const { return m_onFireDefault; }

    // Only the first four penalties are cooked; the others repeat the fourth.
    QAN_DECLARE_SERIALIZE()
};

// Levels and least shares of the horoscope tests.
struct HoroscopeParams
{
    f32 m_lvl_LowEnergy = 0.1f;
    f32 m_lvl_HighEnergy = 2.0f;
    f32 m_lvl_GoodScore = 0.1f;
    f32 m_lvl_BadScore = 0.9f;
    f32 m_thd_TwinRatio = 0.2f;
    f32 m_thd_GoodScoreRatio = 0.2f;
    f32 m_thd_BadDirectionRatio = 0.2f;
    f32 m_thd_BadScoreRatio = 0.2f;
    f32 m_thd_LowEnergyRatio = 0.2f;
    f32 m_thd_HighEnergyRatio = 0.2f;
    f32 m_thd_EnergyPartsRatio = 0.2f;
    f32 m_thd_ScorePartsRatio = 0.2f;
    f32 m_thd_ShakeRatio = 0.2f;
    f32 m_thd_GoodDirectionRatio = 0.2f;

    QAN_DECLARE_SERIALIZE()
};

// Reward-currency bonus bounds.
struct MojoParams
{
    s32 m_MojoBonusMinAmount = 0;
    s32 m_MojoBonusMaxAmount = 0;
    s32 m_MojoValueFromWhereMojoBonusIsMinimal = 0;
    s32 m_MojoBonusRandomNegativeAdjustment = 0;

    QAN_DECLARE_SERIALIZE()
};

// Score boosts by the number of camera players (index = players).
struct KinectScoringParams
{
    static constexpr u32 BOOST_COUNT = 6;
    f32 m_multiPlayerScoreBoosts[BOOST_COUNT] = {0.0f, 0.2f, 0.4f, 0.8f, 1.0f, 1.1f};

    QAN_DECLARE_SERIALIZE()
};

// The game's cooked configuration behind "gameconfig": what the generic layer
// reads, then the game's paths, named assets, tuning and lists. The cooked
// order is not the declaration order (see SerializeImpl).
class QK_GameManagerConfig_Template : public GameManagerConfig_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameManagerConfig_Template, GameManagerConfig_Template)

public:
    // One menu-picture cache.
    struct MenuAssetsCacheParams
    {
        MenuAssetType m_assetsType = MenuAssetType_Max;
        u32 m_maxAssets = 0;
        map<StringID, String8> m_assetPathFormats;
        map<StringID, Path> m_defaultAssets;

        QAN_DECLARE_SERIALIZE()
    };

    // The actor file of one kind of cover widget.
    struct CoverInstanceParams
    {
        ECoverType m_coverType = CVF_COVERTYPE_NONE;
        Path m_coverActorPath;

        QAN_DECLARE_SERIALIZE()
    };

    QK_GameManagerConfig_Template() = default;
    ~QK_GameManagerConfig_Template() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;

    // ---- getters; an absent name or index gives the empty value
    const Path& getSongDbScene(int editor) const { return editor ? m_editorSongDbScene : m_songDbScene; }
    const Path& getCameraAct(const char* name) const { return pathOf(m_cameras, name); }
    const Path& getCursorAct(const char* name) const { return pathOf(m_cursors, name); }
    const Path& getUiScene(const char* name) const { return pathOf(m_UIScenes, name); }
    const Path& getGenericStage(const char* name) const { return pathOf(m_genericStages, name); }
    const Path& getHowtoAssetPath(const char* name) const { return pathOf(m_howtoAssets, name); }
    // The root path of a product version, keyed by the version in decimal.
    const String8& getQKPath(int qkVersion) const;
    const String8& getDBPath(u32 index) const;
    int getMojoPrice(const char* name) const;
    f32 getAttractWaitingTime() const { return m_attractWaitingTime; }
    f32 getSweatCaloriesPerSecond() const { return m_sweatCaloriesPerSecond; }
    f32 getSweatMetValue() const { return m_sweatMetValue; }
    f32 getOtherMetValue() const { return m_otherMetValue; }
    f32 getSweatMagicMult() const { return m_sweatMagicMult; }
    f32 getSweatMagicAdd() const { return m_sweatMagicAdd; }
    u32 getHappyToSeeYouAgainPopupFrequency() const { return m_happyToSeeYouAgainPopupFrequency; }
    f32 getAvatarMinAnimHudDuration() const { return m_avatarMinAnimHudDuration; }

    int m_qkVersion = -1;
    map<StringID, String8> m_qkPathes;
    vector<String8> m_dbPathes;
    f32 m_attractWaitingTime = 180.0f;
    f32 m_sweatCaloriesPerSecond = 0.0f;
    f32 m_sweatMetValue = 0.0f;
    f32 m_otherMetValue = 0.0f;
    f32 m_sweatMagicMult = 0.0f;
    f32 m_sweatMagicAdd = 0.0f;
    Path m_songDbScene;
    Path m_editorSongDbScene;
    Path m_avatarDbScene;
    String8 m_avatarsFolder;
    map<StringID, Path> m_cameras;
    map<StringID, Path> m_cursors;
    map<StringID, Path> m_UIScenes;
    map<StringID, Path> m_genericStages;
    map<StringID, Path> m_howtoAssets;
    ScoringParams m_scoringParams;
    HoroscopeParams m_horoscopeParams;
    MojoParams m_mojoParams;
    KinectScoringParams m_kinectScoringParams;
    vector<MenuAssetsCacheParams> m_menuAssetsParams;
    vector<CoverInstanceParams> m_coverInstanceParams;
    vector<u32> m_sweatPrograms;
    map<StringID, u32> m_monthlyMashUpDates;
    map<StringID, u32> m_monthlyMashUpAvatars;
    map<StringID, int> m_mojoPrices;
    // Not cooked: the credits list is built by the game.
    vector<u32> m_creditsLocList;
    Path m_creditsTextboxPath;
    u32 m_happyToSeeYouAgainPopupFrequency = 30;
    f32 m_avatarMinAnimHudDuration = 0.5f;
    vector<String8> m_b2bMaps;

private:
    static const Path& pathOf(const map<StringID, Path>& paths, const char* name);
};

} // namespace QAN
