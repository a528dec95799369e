/*
 * Carries the game's configuration between its cooked form and memory, then answers lookups by
 * name, version or index. The class takes its parent's part first, then its own fields, with the
 * nested parameter structs serialized by their own SerializeImpl. The same calls serve writing and
 * reading, so their order is the data layout: moving, adding or dropping one means cooking the
 * data again. The lookups read the maps and lists filled this way and answer a missing entry with
 * an empty value or 0, not an error.
 */
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

#include <cstdio>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(ScoringParams)

void ScoringParams::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_useBonusMalus);
    QAN_SERIALIZE_MEMBER(m_noMovePenaltyEnergyAmountCeil);
    QAN_SERIALIZE_MEMBER(m_charityEnergyFactorFloor);
    QAN_SERIALIZE_MEMBER(m_perfectMalusEnergyFactorCeil);
    QAN_SERIALIZE_MEMBER(m_defaultDistanceLowThreshold);
    QAN_SERIALIZE_MEMBER(m_defaultDistanceHighThreshold);
    QAN_SERIALIZE_MEMBER(m_autoCorrelationDetectionThreshold);
    QAN_SERIALIZE_MEMBER(m_partsDirectionNotSureTolerance);
    // Four penalties are in the data, ten in memory. With -10, -20, -30, -40 cooked, entries 4 to
    // 9 become -40, so a tendency of -7 (entry 6) costs the same as -4 (entry 3). Changing this
    // count changes the layout.
    constexpr u32 cooked = 4;
    for (u32 i = 0; i < cooked; ++i)
        QAN_SERIALIZE_MEMBER(m_penaltyByNegativePartsDirectionTendency[i]);
    // Written or read, the tendencies past the fourth share its penalty.
    for (u32 i = cooked; i < DIRECTION_TENDENCY_COUNT; ++i)
        m_penaltyByNegativePartsDirectionTendency[i] = m_penaltyByNegativePartsDirectionTendency[cooked - 1];
    QAN_SERIALIZE_MEMBER(m_onFireDefault);
    QAN_SERIALIZE_MEMBER(m_onFireX360);
    QAN_SERIALIZE_MEMBER(m_onFireDurango);
}

QAN_IMPLEMENT_SERIALIZE(HoroscopeParams)

void HoroscopeParams::SerializeImpl(CSerializerObject* serializer, u32)
{
    // The four levels come before the ten ratios. All are f32, so two swapped lines would exchange
    // their values with no difference in size to show it.
    QAN_SERIALIZE_MEMBER(m_lvl_LowEnergy);
    QAN_SERIALIZE_MEMBER(m_lvl_HighEnergy);
    QAN_SERIALIZE_MEMBER(m_lvl_GoodScore);
    QAN_SERIALIZE_MEMBER(m_lvl_BadScore);
    QAN_SERIALIZE_MEMBER(m_thd_TwinRatio);
    QAN_SERIALIZE_MEMBER(m_thd_GoodScoreRatio);
    QAN_SERIALIZE_MEMBER(m_thd_BadDirectionRatio);
    QAN_SERIALIZE_MEMBER(m_thd_BadScoreRatio);
    QAN_SERIALIZE_MEMBER(m_thd_LowEnergyRatio);
    QAN_SERIALIZE_MEMBER(m_thd_HighEnergyRatio);
    QAN_SERIALIZE_MEMBER(m_thd_EnergyPartsRatio);
    QAN_SERIALIZE_MEMBER(m_thd_ScorePartsRatio);
    QAN_SERIALIZE_MEMBER(m_thd_ShakeRatio);
    QAN_SERIALIZE_MEMBER(m_thd_GoodDirectionRatio);
}

QAN_IMPLEMENT_SERIALIZE(MojoParams)

void MojoParams::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_MojoBonusMinAmount);
    QAN_SERIALIZE_MEMBER(m_MojoBonusMaxAmount);
    QAN_SERIALIZE_MEMBER(m_MojoValueFromWhereMojoBonusIsMinimal);
    QAN_SERIALIZE_MEMBER(m_MojoBonusRandomNegativeAdjustment);
}

QAN_IMPLEMENT_SERIALIZE(KinectScoringParams)

void KinectScoringParams::SerializeImpl(CSerializerObject* serializer, u32)
{
    // The loop variable is a reference so that a read lands in the array; a copy would leave the
    // defaults in place. No count is serialized, so BOOST_COUNT is part of the layout.
    for (f32& boost : m_multiPlayerScoreBoosts)
        QAN_SERIALIZE_MEMBER(boost);
}

QAN_IMPLEMENT_SERIALIZE(QK_GameManagerConfig_Template::MenuAssetsCacheParams)

void QK_GameManagerConfig_Template::MenuAssetsCacheParams::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_assetsType);
    QAN_SERIALIZE_MEMBER(m_maxAssets);
    QAN_SERIALIZE_MEMBER(m_assetPathFormats);
    QAN_SERIALIZE_MEMBER(m_defaultAssets);
}

QAN_IMPLEMENT_SERIALIZE(QK_GameManagerConfig_Template::CoverInstanceParams)

void QK_GameManagerConfig_Template::CoverInstanceParams::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_coverType);
    QAN_SERIALIZE_MEMBER(m_coverActorPath);
}

QAN_IMPLEMENT_SERIALIZE(QK_GameManagerConfig_Template)

void QK_GameManagerConfig_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GameManagerConfig_Template);
    // Cooked straight after the parent's part, although it is declared next to the other parameter
    // structs, which come much later here.
    QAN_SERIALIZE_OBJECT(m_horoscopeParams);
    QAN_SERIALIZE_MEMBER(m_qkVersion);
    QAN_SERIALIZE_MEMBER(m_attractWaitingTime);
    QAN_SERIALIZE_MEMBER(m_sweatCaloriesPerSecond);
    QAN_SERIALIZE_MEMBER(m_sweatMetValue);
    QAN_SERIALIZE_MEMBER(m_otherMetValue);
    QAN_SERIALIZE_MEMBER(m_sweatMagicMult);
    QAN_SERIALIZE_MEMBER(m_sweatMagicAdd);
    QAN_SERIALIZE_MEMBER(m_qkPathes);
    QAN_SERIALIZE_CONTAINER(m_dbPathes);
    // The scenes are cooked in an order of their own, not the declaration's.
    QAN_SERIALIZE_MEMBER(m_songDbScene);
    QAN_SERIALIZE_MEMBER(m_avatarDbScene);
    QAN_SERIALIZE_MEMBER(m_avatarsFolder);
    QAN_SERIALIZE_MEMBER(m_editorSongDbScene);
    QAN_SERIALIZE_MEMBER(m_cameras);
    QAN_SERIALIZE_MEMBER(m_cursors);
    QAN_SERIALIZE_MEMBER(m_UIScenes);
    QAN_SERIALIZE_MEMBER(m_genericStages);
    QAN_SERIALIZE_MEMBER(m_howtoAssets);
    QAN_SERIALIZE_OBJECT(m_scoringParams);
    QAN_SERIALIZE_OBJECT(m_mojoParams);
    QAN_SERIALIZE_OBJECT(m_kinectScoringParams);
    QAN_SERIALIZE_CONTAINER(m_menuAssetsParams);
    QAN_SERIALIZE_CONTAINER(m_coverInstanceParams);
    QAN_SERIALIZE_CONTAINER(m_sweatPrograms);
    QAN_SERIALIZE_MEMBER(m_monthlyMashUpDates);
    QAN_SERIALIZE_MEMBER(m_monthlyMashUpAvatars);
    QAN_SERIALIZE_MEMBER(m_mojoPrices);
    QAN_SERIALIZE_MEMBER(m_happyToSeeYouAgainPopupFrequency);
    QAN_SERIALIZE_MEMBER(m_creditsTextboxPath);
    QAN_SERIALIZE_MEMBER(m_avatarMinAnimHudDuration);
    QAN_SERIALIZE_CONTAINER(m_b2bMaps);
}

IRTTIObject* QK_GameManagerConfig_Template::CreateNewObject() const
{
    // The new object starts from the declared defaults; nothing of this instance is copied into
    // it.
    return new (MemoryId::mId_GameplayTemplate) QK_GameManagerConfig_Template();
}

// Shared by the camera, cursor, UI scene, stage and how-to getters. The result refers to the map's
// own entry or to the shared empty path, so a caller must not hold it past the life of that entry.
const Path& QK_GameManagerConfig_Template::pathOf(const map<StringID, Path>& paths, const char* name)
{
    const auto found = paths.find(StringID(name));
    return found != paths.end() ? found->second : Path::EmptyPath;
}

const String8& QK_GameManagerConfig_Template::getQKPath(int qkVersion) const
{
    // Sixteen characters hold any 32-bit int: the longest, -2147483648, takes 11 plus the
    // terminator. Version 2016 is looked up as the StringID of "2016", so the map's keys must be
    // plain decimal, without padding.
    char key[16];
    std::snprintf(key, sizeof(key), "%d", qkVersion);
    const auto found = m_qkPathes.find(StringID(key));
    return found != m_qkPathes.end() ? found->second : String8::emptyString;
}

const String8& QK_GameManagerConfig_Template::getDBPath(u32 index) const
{
    // The index is unsigned, so one test covers both ends: with three paths, 2 gives the last one,
    // while 3 or a converted -1 gives the empty string.
    return index < m_dbPathes.size() ? m_dbPathes[index] : String8::emptyString;
}

int QK_GameManagerConfig_Template::getMojoPrice(const char* name) const
{
    const auto found = m_mojoPrices.find(StringID(name));
    // An unknown name costs 0, which a caller cannot tell from an item priced at 0.
    return found != m_mojoPrices.end() ? found->second : 0;
}

} // namespace QAN
