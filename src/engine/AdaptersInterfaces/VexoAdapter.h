#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/AdaptersInterfaces/IVexoAdapterComponent.h"
#include "engine/vexo/VexoErrorHandler.h"
#include "engine/vexo/VexoMemoryAllocator.h"
#include "engine/vexo/VexoThreadPool.h"
#include "engine/vexo/VexoWorkTracker.h"

namespace vexo
{
class Facade;
}

namespace QAN
{

class IVexoOutputTarget;
class Vec2d;
class VexoConsumer;
class VexoConsumerManager;
class VexoOutputTargetManager;

// The engine's front of the video library: gives it memory, threads and an
// error handler, owns the output-target and consumer managers, updates the
// video components registered with it and drives the library every frame.
class VexoAdapter : public TemplateSingleton<VexoAdapter>
{
public:
    static constexpr u32 COMPONENT_RESERVE = 12;
    // Alias of the picture laid over video channels as their cutout layer.
    static constexpr const char* CUTOUT_MASK_ALIAS = "cutoutmask";

    VexoAdapter();
    ~VexoAdapter() override;

    // Makes the instance (nothing when one exists) and starts the library.
    static VexoAdapter* create();
    // Shuts the library down; the caller then deletes the adapter.
    void destroy();
    // Components first, then the library's step, then the consumers.
    void update(f32 dt);
    void render();
    // Returns once every removed clip's decoder thread has ended.
    void flush();

    vexo::Facade* getVexo() const;

    void registerConsumer(StringID channel, VexoConsumer* consumer);
    void unregisterConsumer(StringID channel, VexoConsumer* consumer);
    void activateConsumer(StringID channel, VexoConsumer* consumer);
    void deactivateConsumer(StringID channel, VexoConsumer* consumer);

    void registerOutputTarget(IVexoOutputTarget* target);
    void unregisterOutputTarget(IVexoOutputTarget* target);
    void activateOutputTarget(IVexoOutputTarget* target);
    void deactivateOutputTarget(IVexoOutputTarget* target);
    void setOuptTargetAlpha(StringID channel, f32 alpha);
    void setOuputTargetOffsetAndScale(const StringID& channel, const Vec2d& offset, f32 scale, f32 renderQuadRatio);

    // Null is ignored; no duplicate check (a component listed twice updates
    // twice).
    void registerComponent(IVexoAdapterComponent* component);
    // The last entry takes the place of the removed one.
    void unregisterComponent(IVexoAdapterComponent* component);

    const vector<IVexoAdapterComponent*>& getComponents() const { return m_components; }
    VexoOutputTargetManager* getOutputTargetManager() const { return m_outputTargetManager; }
    VexoConsumerManager* getConsumerManager() const { return m_consumerManager; }

private:
    VexoMemoryAllocator m_allocator;
    VexoErrorHandler m_errorHandler;
    VexoThreadPool m_threadPool;
    VexoOutputTargetManager* m_outputTargetManager = nullptr;
    VexoConsumerManager* m_consumerManager = nullptr;
    vector<IVexoAdapterComponent*> m_components;
    // Counts decoder commands for fixed-step hand-over points.
    VexoWorkTracker m_workTracker;
    // This adapter made the library's facade and must shut it down.
    bool m_ownsFacade = false;
};

} // namespace QAN
