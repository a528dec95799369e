#pragma once

#include "core/Color.h"
#include "core/math/vec3d.h"
#include "gameplay/Components/UI/UIItem.h"

namespace QAN
{

class AnimLightComponent;
class RenderBoxComponent;
class UIItemBasic_Template;
class UITextBox;

// The ordinary visible item. Selected, its text box takes the selection
// style, its animation the selected animation and colour, and its scale
// pulses; locked, its text fades to 0.3; pressed, it drops onto its render
// box's shadow.
class UIItemBasic : public UIItem
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIItemBasic, UIItem)
    QAN_DECLARE_CREATION()

public:
    UIItemBasic();
    ~UIItemBasic() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad() override;
    bool onSelected(int selected) override;
    bool onLocked(int locked) override;
    bool onDown(int down) override;

    void setAnim(StringID anim);
    // Scale between the base and the top of the pulse, |sin(pi/2 * cursor)|.
    void setBlinkCursor(f32 cursor);

    const UIItemBasic_Template* getItemTemplate() const;
    UITextBox* getTextBox() const;

    AnimLightComponent* m_animComponent = nullptr;
    RenderBoxComponent* m_boxComponent = nullptr;
    u32 m_selectTextStyle = 1;
    f32 m_blinkCursor = 0.0f;
    f32 m_shadowCursor = 1.0f;
    Vec3d m_shadowOffset = Vec3d(0.0f, 0.0f, 0.0f);

protected:
    // The animation's colour factor, when there is an animation.
    void setColorFactor(const Color& color);
};

} // namespace QAN
