/*
 * Moves the picto settings and their ranking slots through a serializer, with one sequence of
 * calls serving both reading and writing. That sequence is the data layout, so adding, removing or
 * moving a call means cooking the data again. Values are checked only on reading, once the fields
 * are filled in, and a bad one is reported through rejectValue.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_PlayerPictoData.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_GVX_RecapPoint)

void QK_GVX_RecapPoint::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_position);
    // The type is unsigned, so the single comparison below bounds it: 2 passes, 3 is rejected.
    QAN_SERIALIZE_MEMBER(m_rankType);
    if (serializer->isReading() && m_rankType > 2)
        serializer->rejectValue("ranking slot type outside 0..2");
}

void QK_GVX_PlayerPictoData::serializePictoData(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_pictoPlayerActorPath);
    QAN_SERIALIZE_MEMBER(m_pictoStarActorPath);
    QAN_SERIALIZE_MEMBER(m_minTimeToYouhou);
    QAN_SERIALIZE_MEMBER(m_maxTimeToYouhou);
    QAN_SERIALIZE_MEMBER(m_dancerCardDisplaySpeed);
    QAN_SERIALIZE_MEMBER(m_editorPlayerPictoMode);
    // The world list goes before the session list, the reverse of their declaration. Both hold the
    // same element type, so swapping the calls would exchange the two layouts.
    QAN_SERIALIZE_CONTAINER(m_recapWorldPointList);
    QAN_SERIALIZE_CONTAINER(m_recapSessionPointList);
    QAN_SERIALIZE_MEMBER(m_pictoScaleDefaultClassic);
    QAN_SERIALIZE_MEMBER(m_pictoScaleDefaultFriends);
    QAN_SERIALIZE_MEMBER(m_pictoScaleDefaultSession);
    QAN_SERIALIZE_MEMBER(m_pictoScaleDefaultWorld);
    QAN_SERIALIZE_MEMBER(m_pictoScaleDefaultPause);
    QAN_SERIALIZE_MEMBER(m_pictoScaleFactorLocalWorld);
    QAN_SERIALIZE_MEMBER(m_pictoScaleFactorLocalSession);
    QAN_SERIALIZE_MEMBER(m_pictoScaleFactorHighlight);
    QAN_SERIALIZE_MEMBER(m_pictoScaleFactorTop3);
    QAN_SERIALIZE_MEMBER(m_pictoScaleFactorBestSession);
    QAN_SERIALIZE_MEMBER(m_sessionMaxPoolSize);
    QAN_SERIALIZE_MEMBER(m_sessionNormalRequestTime);
    QAN_SERIALIZE_MEMBER(m_sessionLongRequestTime);
    QAN_SERIALIZE_MEMBER(m_sessionFriendRequestTime);
    QAN_SERIALIZE_MEMBER(m_worldMapPlayerPictoRandomDelay);
    QAN_SERIALIZE_MEMBER(m_worldMapPlayerPictoStep);
    QAN_SERIALIZE_MEMBER(m_worldMapPlayerPictoRangeWidth);
    QAN_SERIALIZE_MEMBER(m_worldMapPlayerPictoRangeHeight);
    QAN_SERIALIZE_MEMBER(m_worldMapPlayerPictoRangeHeight_WithText);
    QAN_SERIALIZE_MEMBER(m_worldMapPlayerPictoRadius);
    QAN_SERIALIZE_MEMBER(m_worldMapCenterRange);
    QAN_SERIALIZE_MEMBER(m_fillWithFakeAvatars);
    QAN_SERIALIZE_MEMBER(m_playerPictoHorizontalOffsetInPause);
    QAN_SERIALIZE_MEMBER(m_playerPictoVerticalOffsetInPause);
    QAN_SERIALIZE_MEMBER(m_playerPictoHorizontalOffsetInFriendsPage);
    QAN_SERIALIZE_MEMBER(m_playerPictoVerticalOffsetInFriendsPage);
    QAN_SERIALIZE_MEMBER(m_editorPlayerPictoCountInPause);
    if (!serializer->isReading())
        return;
    // Only the first failing check is reported. Map kinds 5 and 6 are refused, while a list of
    // exactly 1024 slots passes. The negated comparison also refuses a NaN timer, which a plain
    // min > max test would let through; equal times are accepted.
    if (u32(m_editorPlayerPictoMode) > u32(QK_GVX_WorldMap_Pause))
        serializer->rejectValue("picto preview map kind outside 0..4");
    else if (m_recapWorldPointList.size() > s_maxRecapPoints || m_recapSessionPointList.size() > s_maxRecapPoints)
        serializer->rejectValue("more ranking slots than a ranking holds");
    else if (!(m_minTimeToYouhou <= m_maxTimeToYouhou))
        serializer->rejectValue("picto timer's shortest interval above its longest");
}

} // namespace QAN
