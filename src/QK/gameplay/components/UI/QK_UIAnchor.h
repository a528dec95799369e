#pragma once

#include "engine/actors/ActorComponent.h"

namespace QAN
{

class Actor;

// The named places of the menu scenes.
enum EAnchorID : s32
{
    UI_ANCHOR_CVF_FARLEFT = 0,
    UI_ANCHOR_CVF_FARRIGHT,
    UI_ANCHOR_CVF_COVERLEFT,
    UI_ANCHOR_CVF_COVERCENTER,
    UI_ANCHOR_CVF_COVERRIGHT,
    UI_ANCHOR_LOBBY_DUO_COACH_0,
    UI_ANCHOR_LOBBY_DUO_COACH_1,
    UI_ANCHOR_LOBBY_TRIO_COACH_0,
    UI_ANCHOR_LOBBY_TRIO_COACH_1,
    UI_ANCHOR_LOBBY_TRIO_COACH_2,
    UI_ANCHOR_LOBBY_QUATUOR_COACH_0,
    UI_ANCHOR_LOBBY_QUATUOR_COACH_1,
    UI_ANCHOR_LOBBY_QUATUOR_COACH_2,
    UI_ANCHOR_LOBBY_QUATUOR_COACH_3,
    UI_ANCHOR_LOBBY_QUINTET_COACH_0,
    UI_ANCHOR_LOBBY_QUINTET_COACH_1,
    UI_ANCHOR_LOBBY_QUINTET_COACH_2,
    UI_ANCHOR_LOBBY_QUINTET_COACH_3,
    UI_ANCHOR_LOBBY_QUINTET_COACH_4,
    UI_ANCHOR_LOBBY_SEXTET_COACH_0,
    UI_ANCHOR_LOBBY_SEXTET_COACH_1,
    UI_ANCHOR_LOBBY_SEXTET_COACH_2,
    UI_ANCHOR_LOBBY_SEXTET_COACH_3,
    UI_ANCHOR_LOBBY_SEXTET_COACH_4,
    UI_ANCHOR_LOBBY_SEXTET_COACH_5,
    UI_ANCHOR_LOBBY_FARLEFT,
    UI_ANCHOR_PRELOBBY_MAINSONG,
    UI_ANCHOR_PRELOBBY_TOP_LEFT,
    UI_ANCHOR_PRELOBBY_TOP_CENTER,
    UI_ANCHOR_PRELOBBY_TOP_RIGHT,
    UI_ANCHOR_PRELOBBY_BOTTOM_LEFT,
    UI_ANCHOR_PRELOBBY_BOTTOM_CENTER,
    UI_ANCHOR_PRELOBBY_BOTTOM_RIGHT,
    UI_ANCHOR_CVF_BORDERLEFT,
    UI_ANCHOR_CVF_BORDERRIGHT,
    UI_ANCHOR_CVF_MIDDLELEFT,
    UI_ANCHOR_CVF_MIDDLERIGHT,
    UI_ANCHOR_KINECTLOBBY_PLAYER,
    UI_ANCHOR_KLOBBY_SOLO_0,
    UI_ANCHOR_KLOBBY_DUO_0,
    UI_ANCHOR_KLOBBY_DUO_1,
    UI_ANCHOR_KLOBBY_BATTLE_0,
    UI_ANCHOR_KLOBBY_BATTLE_1,
    UI_ANCHOR_CVF_OUTLEFT,
    UI_ANCHOR_CVF_OUTRIGHT,
    UI_ANCHOR_CVF_POOL,
    UI_ANCHOR_VIDEO_PREVIEW,
    UI_ANCHOR_COUNT,
};

// A named place of a menu scene. Pages put actors on their anchors and note
// here which actor sits there; tape resolution of a page follows the note.
class QK_UIAnchor : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIAnchor, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // A place outside the known ones fails the load.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    bool needsDraw2D() const override { return true; }

    // Which place this is.
    s32 m_anchorID = UI_ANCHOR_CVF_FARLEFT;
    // The actor a page has put on this place, or null.
    Actor* m_associatedActor = nullptr;
};

class QK_UIAnchor_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIAnchor_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIAnchor::GetClassCRCStatic(); }
};

} // namespace QAN
