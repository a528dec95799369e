#pragma once

// A frieze for build tests: given its configuration and points, with the
// build context the pipeline starts from, so single build steps can run.

#include "engine/display/Frieze/Frieze.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <vector>

namespace QANSceneTest
{

class PointsFrieze : public QAN::Frise
{
public:
    explicit PointsFrieze(const QAN::FriseConfig* config) { m_templatePickable = config; }

    // The points (closed by the first again when looping) and a fresh build
    // context.
    void setPoints(const std::vector<QAN::Vec2d>& points, bool loop)
    {
        for (const QAN::Vec2d& p : points)
            m_pointsList.addPoint(p, -1);
        if (loop)
            m_pointsList.addPoint(points[0], -1);
        m_pointsList.setLoop(loop ? 1 : 0);
        m_pointsList.checkLoop();
        m_pointsList.executeRecomputeData();
        begin();
    }
    void begin()
    {
        initDatas(getConfig(), int(getConfig()->m_textureConfigs.size()), 0);
        checkDataConsistency(getConfig());
    }
};

} // namespace QANSceneTest
