#pragma once

#include "core/Color.h"
#include "core/strings/LocalisationId.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// A box showing one localised text line. What tapes and pages reach for now:
// the line shown, its colour and its opacity; laying out and drawing the
// text belong to the text box's own subsystem.
class UITextBox : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UITextBox, ActorComponent)

public:
    void setAlpha(f32 alpha) { m_alpha = alpha; }
    f32 getAlpha() const { return m_alpha; }
    const Color& getColor() const { return m_color; }
    void setColor(const Color& color) { m_color = color; }
    const LocalisationId& getLoc() const { return m_locId; }
    // Shows the localised line of that id.
    void setLoc(const LocalisationId& id) { m_locId = id; }

    f32 m_alpha = 1.0f;
    Color m_color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    LocalisationId m_locId;
};

} // namespace QAN
