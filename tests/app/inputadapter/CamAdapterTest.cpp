/*
 * Counts how often the camera adapter calls its start and stop hooks while users register and
 * unregister, so the test checks that just the first arrival and the last departure reach the
 * camera.
 */
#include "engine/AdaptersInterfaces/CamAdapter.h"

#include <gtest/gtest.h>

namespace
{

class CountingCamera : public QAN::CamAdapter
{
public:
    int m_starts = 0;
    int m_stops = 0;

protected:
    void startCamera() override { ++m_starts; }
    void stopCamera() override { ++m_stops; }
};

TEST(CamAdapter, FirstUserStartsLastUserStops)
{
    CountingCamera camera;
    camera.registerAsCameraUser(nullptr);
    camera.registerAsCameraUser(nullptr);
    camera.unregisterAsCameraUser(nullptr);
    EXPECT_EQ(camera.m_starts, 1);
    EXPECT_EQ(camera.m_stops, 0); // one user left: still running
    camera.unregisterAsCameraUser(nullptr);
    camera.unregisterAsCameraUser(nullptr); // unbalanced: ignored
    EXPECT_EQ(camera.m_stops, 1);
    EXPECT_EQ(camera.getNumClients(), 0u);
    // The ignored extra unregister must not leave the count below zero, or this user would not
    // count as the first.
    camera.registerAsCameraUser(nullptr);
    EXPECT_EQ(camera.m_starts, 2);
}

} // namespace
