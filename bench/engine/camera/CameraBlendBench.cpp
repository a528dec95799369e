// One end-of-update step of the camera manager: every controller asked for
// its camera, the weights moved, the cameras blended and a shake added. It
// runs once per frame and must allocate nothing.

#include "engine/actors/components/Camera/CameraControllerManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

using namespace QAN;

class BenchController : public ICameraController
{
public:
    explicit BenchController(f32 x) : m_x(x) {}
    void getCameraData(CameraData& data) const override { data.m_pos = Vec3d(m_x, 1.0f, 10.0f); }
    bool isForcedActive() const override { return true; }
    f32 m_x;
};

class BenchManager : public CameraControllerManager
{
public:
    void setShakeConfig(const CameraShakeConfig_Template* config) { m_shakeConfig = config; }
    ~BenchManager() override { m_shakeConfig = nullptr; }
};

void BM_CameraEndOfUpdate(benchmark::State& state)
{
    auto* manager = CameraControllerManager::create<BenchManager>(1);
    CameraShakeConfig_Template catalogue;
    CameraShake shake;
    shake.m_name = StringID("bench");
    shake.m_duration = 1.0e9f;
    shake.setup();
    catalogue.m_shakes.push_back(shake);
    manager->setShakeConfig(&catalogue);
    std::vector<BenchController> controllers;
    controllers.reserve(size_t(state.range(0)));
    for (int i = 0; i < state.range(0); ++i)
    {
        controllers.emplace_back(f32(i));
        manager->registerCameraController(&controllers.back());
    }
    manager->setMainCameraController(&controllers.front(), 0.05f);
    manager->addShake(StringID("bench"));
    u32 flip = 0;
    for (auto _ : state)
    {
        // A new main now and then keeps the weights moving.
        if ((++flip & 63) == 0)
            manager->setMainCameraController(&controllers[flip % controllers.size()], 0.05f);
        CameraControllerManager::onEndUpdateProcess(1, 1.0f / 60.0f);
        benchmark::DoNotOptimize(manager->getCameraData());
    }
    CameraControllerManager::destroy();
}
BENCHMARK(BM_CameraEndOfUpdate)->Arg(2)->Arg(10);

} // namespace
