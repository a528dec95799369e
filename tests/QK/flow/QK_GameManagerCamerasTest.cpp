// The game manager's camera switches between the default cameras and the
// online dance floor's, on camera actors like those of its cameras world.

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "engine/actors/components/Camera/BaseCameraComponent.h"
#include "engine/camera/CameraTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;

class GameManagerCameras : public QANTest::CameraFixture
{
protected:
    FixedCameraComponent* addCamera(const char* name, const Vec3d& pos)
    {
        auto* t = new (MemoryId::mId_Serialization) FixedCameraComponent_Template();
        Actor* actor = addActor(name, {t}, pos);
        actor->onFinalizeLoad(0);
        m_cameras.push_back(actor);
        return actor->GetComponent<FixedCameraComponent>();
    }

    vector<Actor*> m_cameras;
};

TEST_F(GameManagerCameras, TheOnlineOrTheDefaultCamerasTakeOver)
{
    FixedCameraComponent* main = addCamera("Camera_QK", Vec3d(5.0f, 1.0f, 0.0f));
    FixedCameraComponent* remote = addCamera("Camera_QK_Remote", Vec3d(1.0f, 0.0f, 0.0f));
    FixedCameraComponent* gvx = addCamera("Camera_QK_GVX", Vec3d(2.0f, 0.0f, 0.0f));
    FixedCameraComponent* gvxRemote = addCamera("Camera_QK_GVX_Remote", Vec3d(3.0f, 0.0f, 0.0f));
    // An actor without a camera is left alone.
    m_cameras.push_back(addActor("Camera_QK_GVX_Prop"));
    m_cameras.push_back(nullptr);

    // The online cameras take over, each in turn: the last one leads.
    QK_GameManager::switchCameras(m_cameras, true);
    EXPECT_TRUE(m_manager->isMainCameraController(gvxRemote));
    m_manager->removeMainCameraController(gvxRemote, 1.0f);
    EXPECT_TRUE(m_manager->isMainCameraController(gvx)) << "both online cameras were made main";
    m_manager->setMainCameraController(gvxRemote, 1.0f);

    // Back to the default ones, at their first placement again.
    main->GetActor()->setPos(Vec3d(9.0f, 9.0f, 0.0f));
    QK_GameManager::switchCameras(m_cameras, false);
    EXPECT_TRUE(m_manager->isMainCameraController(remote));
    EXPECT_EQ(main->GetActor()->getPos(), Vec3d(5.0f, 1.0f, 0.0f));
    m_manager->removeMainCameraController(remote, 1.0f);
    EXPECT_TRUE(m_manager->isMainCameraController(main));
    m_manager->removeMainCameraController(main, 1.0f);
    EXPECT_FALSE(m_manager->isMainCameraController(gvx)) << "the online cameras gave the lead back";
    EXPECT_FALSE(m_manager->isMainCameraController(gvxRemote));
}

} // namespace
