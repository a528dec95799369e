#pragma once

#include "core/math/vec2d.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

class BalloonComponent_Template;
class RenderBoxComponent;
class TextAnimScaleComponent;
class TextBoxComponent;
class UITextBox;

// The speech balloon's own side: it shows the text a speaker sends in its UI
// text box (as plain text, so a reveal cut inside markup never shows half a
// tag) and says it took it. A text scale animation on the balloon fits its
// box to the text on its own, as it watches its text areas.
class BalloonComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BalloonComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    BalloonComponent() = default;
    ~BalloonComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    bool needsUpdate() const override { return false; }
    void onActorLoaded(HotReloadType hotReload) override;
    void onEvent(Event* event) override;

    // Shows or hides the text box, unless the template keeps it as it is.
    void setEnable(int enable);

    const BalloonComponent_Template* getBalloonTemplate() const;

    TextBoxComponent* m_textBoxComponent3D = nullptr;
    UITextBox* m_textBoxComponent = nullptr;
    RenderBoxComponent* m_renderBoxComponent = nullptr;
    TextAnimScaleComponent* m_textAnimScaleComponent = nullptr;
    bbool m_hasInstruction = 0;
    // The instruction's text was announced (prepared) but none of it is
    // shown yet.
    bbool m_firstPartInstruction = 0;
    Vec2d m_textAreaSize = Vec2d(0.0f, 0.0f);
};

} // namespace QAN
