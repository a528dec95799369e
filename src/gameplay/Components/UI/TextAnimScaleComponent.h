#pragma once

#include "core/boundingvolume/AABB.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/object/ObjectPath.h"
#include "core/object/ObjectRef.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"
#include "engine/actors/components/IUpdateAnimInputCriteria.h"

namespace QAN
{

class AnimLightComponent;
class AnimatedComponent;
class FontTextArea;
class RenderBoxComponent;
class TextAnimScaleComponent_Template;

// Fits a background to the texts it contains: whenever one of the watched
// text actors lays its text out again, the union of their boxes (in the
// actor's frame) grows by margins and a minimum size, the actor's render
// box (or light animation) is resized and moved to it, the repositioned
// actors keep their place relative to the growing box, and the actor stays
// hidden until the texts have finished laying out. A UI component on the
// actor may veto the resize while it hides, and waits for readiness before
// it shows.
class TextAnimScaleComponent : public ActorComponent, public IUpdateAnimInputCriteria
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TextAnimScaleComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    enum ScaleType : u32
    {
        ScaleType_None = 0,
        ScaleType_Horizontale = 1,
        ScaleType_Verticale = 2,
        ScaleType_All = 3,
    };

    TextAnimScaleComponent();
    ~TextAnimScaleComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    bool needsUpdate() const override { return true; }
    bool needsDraw() const override { return false; }
    bool needsDraw2D() const override { return false; }
    bool keepAlive() const override { return false; }
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad() override;
    void onBecomeActive() override;
    void onBecomeInactive() override { onBecomeActive(); }
    virtual void onPropertyChanged();
    // Hands the wanted cursor to the animated background's tree inputs.
    void updateAnimInput() override;

    void setIsReady(bool isReady);
    bool isReady() const { return m_isReady != 0; }
    // True when a text laid out since the last resize and none is still
    // laying out. Both out-parameters are only ever set here.
    bool getNeedUpdate(int& needUpdate, int& isTextUpdating) const;
    AABB computeWantedAABB() const;
    void applyWantedAABB(const AABB& wantedAABB);
    void fillContainersDefault();

    const TextAnimScaleComponent_Template* getScaleTemplate() const;

    ScaleType m_scaleType = ScaleType_All;
    bbool m_isActive = 1;
    Vec2d m_minimumSize = Vec2d(0.0f, 0.0f);
    f32 m_margingTop = 0.0f;
    f32 m_margingLeft = 0.0f;
    f32 m_margingRight = 0.0f;
    f32 m_margingBottom = 0.0f;
    Vec2d m_wantedCursor = Vec2d(0.0f, 0.0f);
    AnimLightComponent* m_animLightComponent = nullptr;
    AnimatedComponent* m_animatedComponent = nullptr;
    RenderBoxComponent* m_renderBoxComponent = nullptr;
    f32 m_updateDate = 0.0f;
    bbool m_isLocked = 0;
    bbool m_needUpdate = 0;
    bbool m_forceUpdate = 0;
    bbool m_isReady = 1;
    bbool m_autoFillContained = 0;
    vector<ObjectRef> m_containedActors;
    vector<ObjectPath> m_containedObjectPaths;
    bbool m_autoFillRepositioned = 0;
    vector<ObjectRef> m_repositionActors;
    vector<ObjectPath> m_repositionedObjectPaths;
    Vec2d m_wantedSize = Vec2d(1.0f, 1.0f);
    Vec2d m_wantedOffset = Vec2d(0.0f, 0.0f);
    AABB m_aabb;

private:
    // The text area of a contained actor: its UI text box's, else its text
    // box's; null for neither.
    static const FontTextArea* textAreaOf(ObjectRef ref);
};

} // namespace QAN
