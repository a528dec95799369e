#pragma once

#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/QK_CoachId.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

class QK_MenuAsset;

// The page between a battle's rounds: when the battle calls it, it enters
// on the round winner's side with that side's background, its song's title
// and its coach's picture (only if already loaded then), and it leaves on
// the same side when the battle ends the transition.
class QK_UIPage_Transition_Battle : public QK_UIPage, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Transition_Battle, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    static constexpr const char* COACH_PICTURE = "ui_bat_transition_coach";
    static constexpr const char* TITLE_LEFT = "UI_TXT_PLAYER_LEFT";
    static constexpr const char* TITLE_RIGHT = "UI_TXT_PLAYER_RIGHT";

    ~QK_UIPage_Transition_Battle() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event* event) override;
    void onEnterBegin() override;
    void onExitBegin() override;
    void onExitEnd() override;
    void assetNotify(const QK_MenuAsset* asset) override;

    // The winning side's title on its side's text boxes.
    void setTitle();
    void clearTitle();
    void setBackgroundColor();

    const QK_MenuAsset* m_assetCoach[2] = {nullptr, nullptr};
    int m_assetCoachReady[2] = {0, 0};
    QK_CoachId m_winningCoach = COACH_0;

private:
    void releaseAssets();
    // Each child actor of the page named `name`.
    template <class F>
    void forEachChild(const char* name, F&& f) const;
};

class QK_UIPage_Transition_Battle_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Transition_Battle_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Transition_Battle::GetClassCRCStatic(); }
};

} // namespace QAN
