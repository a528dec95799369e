/*
 * Runs the world recap's tuning through a serializer in one fixed sequence, the same for reading
 * and writing. No value is range-checked here, so whoever uses the fields gets them as cooked.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_RecapWorldData.h"

#include "core/serializer/CSerializerObject.h"
#include "core/serializer/SerializerMacros.h"

namespace QAN
{

void QK_GVX_RecapWorldData::serializeRecapWorld(CSerializerObject* serializer, u32 flags)
{
    // From here to the curve every field is an f32, so two swapped calls would still read without
    // a size mismatch and quietly put each value in the other's field.
    QAN_SERIALIZE_MEMBER(m_step_PictoAppear);
    QAN_SERIALIZE_MEMBER(m_step_JaugeAppear);
    QAN_SERIALIZE_MEMBER(m_step_StarsAppearLocal);
    QAN_SERIALIZE_MEMBER(m_step_StarsAppearOthers);
    QAN_SERIALIZE_MEMBER(m_step_StarsPauseLocal);
    QAN_SERIALIZE_MEMBER(m_step_StarsPauseOthers);
    QAN_SERIALIZE_MEMBER(m_step_JaugeAnim);
    QAN_SERIALIZE_MEMBER(m_startAnimOffset);
    QAN_SERIALIZE_MEMBER(m_startAnimOffsetLocal);
    QAN_SERIALIZE_MEMBER(m_startAnimOffsetLocalCrown);
    QAN_SERIALIZE_MEMBER(m_startAnimOffsetCrown);
    QAN_SERIALIZE_MEMBER(m_starMoveDelayMin);
    QAN_SERIALIZE_MEMBER(m_starMoveDelayMax);
    QAN_SERIALIZE_MEMBER(m_starLocalScaleFactor);
    QAN_SERIALIZE_MEMBER(m_starScaleFactor);
    QAN_SERIALIZE_MEMBER(m_starsSpeedFactor);
    QAN_SERIALIZE_MEMBER(m_starsDestOffsetLeft);
    QAN_SERIALIZE_MEMBER(m_starsDestOffsetRight);
    QAN_SERIALIZE_MEMBER(m_starsDestOffsetY);
    QAN_SERIALIZE_OBJECT(m_stars2JaugeTranslationCurve);
    QAN_SERIALIZE_MEMBER(m_pictoStarActorPath);
}

} // namespace QAN
