#pragma once

#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/container/vector.h"

namespace QAN
{

class Actor;

// The carousel page base. This form keeps the buttons under a pointer that
// the home buttons consult; pools, anchors and covers come with the
// carousels.
class QK_UIPage_CVF_Base : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_CVF_Base, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // The button joins the list once.
    void onButtonCursorIn(const Actor* button, u32 player) override;
    void onButtonCursorOut(const Actor* button, u32 player) override;
    // Drops, in one pass, every button whose widget is no longer focused,
    // highlighted or selected; true when three or more remain.
    bool checkButtonsOverStillValid();

    vector<const Actor*> m_buttonsOver;
};

} // namespace QAN
