#pragma once

// A main view with a camera, one camera manager of id 1, and actors in a
// scene of an active world; plus a controller that asks for a fixed camera.

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/actors/components/Camera/CameraControllerManager.h"
#include "engine/display/Camera.h"
#include "engine/display/View.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace QANTest
{

// The manager with its catalogue settable, as init would load it.
class TestCameraManager : public QAN::CameraControllerManager
{
public:
    void setShakeConfig(const QAN::CameraShakeConfig_Template* config) { m_shakeConfig = config; }
    ~TestCameraManager() override { m_shakeConfig = nullptr; }
};

// Asks for one position (and, with m_full, every field); counts updates.
class PointController : public QAN::ICameraController
{
public:
    explicit PointController(const QAN::Vec3d& pos, bool forced = true) : m_pos(pos), m_forced(forced) {}
    void getCameraData(QAN::CameraData& data) const override
    {
        data.m_pos = m_pos;
        if (m_full)
            data = m_full->withPos(m_pos);
    }
    bool isForcedActive() const override { return m_forced; }
    void updateController(f32) override { ++m_updates; }
    void onCameraTeleported(const QAN::CameraData&) override { ++m_teleports; }

    struct Full
    {
        QAN::CameraData m_data;
        QAN::CameraData withPos(const QAN::Vec3d& p) const
        {
            QAN::CameraData d = m_data;
            d.m_pos = p;
            return d;
        }
    };

    QAN::Vec3d m_pos;
    bool m_forced;
    const Full* m_full = nullptr;
    int m_updates = 0;
    int m_teleports = 0;
};

class CameraFixture : public ActorFixture
{
protected:
    void SetUp() override
    {
        ActorFixture::SetUp();
        m_world.m_bActive = 1;
        m_scene.m_world = &m_world;
        m_view = QAN::View::createView("main", 0, 1);
        m_view->createCamera();
        m_manager = QAN::CameraControllerManager::create<TestCameraManager>(1);
        m_manager->m_screenRatio = 16.0f / 9.0f;
    }
    void TearDown() override
    {
        // Actors first: their components leave the managers as they go.
        m_scene.m_PickableList.clear();
        m_loaded.clear();
        QAN::CameraControllerManager::destroy();
        QAN::View::deleteView(m_view);
        ActorFixture::TearDown();
    }

    QAN::Camera* camera() const { return m_view->getCamera(); }

    // A loaded actor of the scene at `pos` whose template lists `components`.
    QAN::Actor* addActor(const char* name, std::vector<QAN::ActorComponent_Template*> components = {},
                         const QAN::Vec3d& pos = QAN::Vec3d(0.0f, 0.0f, 0.0f), bool startPaused = false,
                         const QAN::Vec2d& scale = QAN::Vec2d(1.0f, 1.0f))
    {
        return addLoadedActor(m_loaded, m_scene, name, components, pos, scale, startPaused);
    }

    QAN::World m_world;
    QAN::Scene m_scene;
    QAN::View* m_view = nullptr;
    TestCameraManager* m_manager = nullptr;
    LoadedActors m_loaded;
    std::vector<ActorPtr>& m_actors = m_loaded.m_actors;
};

} // namespace QANTest
