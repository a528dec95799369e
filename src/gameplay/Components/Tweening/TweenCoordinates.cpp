/*
 * Builds a step's frame from position and trajectory angle alone, without scale.
 */
#include "gameplay/Components/Tweening/TweenCoordinates.h"

namespace QAN
{

Transform3d TweenCoordinates::getTransform() const
{
    return Transform3d(m_pos, m_trajectoryAngle);
}

} // namespace QAN
