#pragma once

#include "engine/actors/ActorComponent.h"

namespace QAN
{

class TextBoxComponent;
class TextCounterComponent_Template;

// A number counting up at a steady rate into the actor's text box, always
// written with the same count of digits (leading zeros, wrapping past the
// largest). With fixed digits the text area gives every digit the advance
// of '0', so the number does not jitter sideways as it changes. The count
// runs on the frame time it is updated with, so two runs of the same frames
// show the same numbers.
class TextCounterComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TextCounterComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    TextCounterComponent() = default;
    ~TextCounterComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    bool needsUpdate() const override { return true; }
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;

    const TextCounterComponent_Template* getCounterTemplate() const;
    // The value shown after `seconds` of counting, already wrapped.
    u32 valueAt(f64 seconds) const;
    // `value` with the template's digit count.
    static void formatDigits(u32 value, u32 digits, char* out, u32 outSize);

    f64 m_seconds = 0.0;
    u32 m_shown = 0xFFFFFFFFu;
    TextBoxComponent* m_textBox = nullptr;

private:
    void show(u32 value);
};

// Cooked in this order: digits shown (1 to 9), counts per second (finite,
// not negative), the first value, whether digits share one advance.
class TextCounterComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TextCounterComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 MaxDigits = 9;

    TextCounterComponent_Template() = default;
    ~TextCounterComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return TextCounterComponent::GetClassCRCStatic(); }

    u32 m_digits = 4;
    f32 m_countsPerSecond = 1.0f;
    u32 m_startValue = 0;
    bbool m_fixedDigits = 1;
};

} // namespace QAN
