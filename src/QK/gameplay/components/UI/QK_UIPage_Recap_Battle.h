#pragma once

#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/QK_CoachId.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/container/vector.h"

#include <memory>

namespace QAN
{

class QK_AvatarContainer;
class QK_MenuAsset;
class QK_PlayerRecapComponent;

// The battle's results page. The side whose coach won more rounds wins;
// its dancers take the first panels and the other side's the last two, a
// side nobody danced gets the computer opponent with its avatar and score,
// and the entry animation is chosen by the sizes of the two sides. The
// winning side's song title, background and coach pictures are shown, then
// the mojo is counted up as after a song, on the human panels only.
class QK_UIPage_Recap_Battle : public QK_UIPage, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Recap_Battle, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 s_panelCount = 4;
    // Winners' panels first, losers' last: a loser's slot counts from 2.
    static const char* const s_panelNames[s_panelCount];
    static constexpr const char* s_titleName = "UI_TXT_Map_Name";
    static constexpr const char* s_coachName = "ui_bat_recap_coach";
    static constexpr const char* s_coachSmallName = "ui_bat_recap_coach_small";
    static constexpr const char* s_continueName = "ui_wdg_bottom_right_big";
    static constexpr const char* s_continueLabel = "UI_TXT_BOTTOM_RIGHT_BIG_LABEL";
    static constexpr u32 s_continueTextId = 7013;
    // The computer opponent's avatar number in the current edition.
    static constexpr u32 s_opponentAvatar = 46;

    QK_UIPage_Recap_Battle();
    ~QK_UIPage_Recap_Battle() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onEvent(Event* event) override;
    void onStop(const void* player) override;
    void onEnterBegin() override;
    void onExitBegin() override;
    void assetNotify(const QK_MenuAsset* asset) override;

    // Coach 1 unless coach 0 won strictly more rounds.
    static QK_CoachId winningCoachOf(const u32 roundsWon[2]);
    // The entry animation for the sizes of the winning and losing sides.
    static const char* enterAnimFor(u32 winners, u32 losers);
    // The panel name of a side's slot.
    static const char* panelName(bool isWinnerSide, u32 slot);

    // Panels by side, the opponent in an empty side, the background, the
    // recap music and the entry animation.
    void selectEnterAnim(QK_CoachId winningCoach);
    void initRecapPlayer(QK_PlayerId playerId, bool isWinnerSide, u32 slot);
    void setTitle(QK_CoachId coach);
    void setContinueButton();
    void setBackgroundColor(QK_CoachId coach);
    void loadAssets(QK_CoachId coach);
    void patchCoachActor(const QK_MenuAsset* asset, const char* actorName);
    void displayMojo();
    void stopMojo();

    QK_CoachId getWinningCoach() const { return m_winningCoach; }
    const String8& getEnterAnimLabel() const { return m_enterAnimLabel; }
    QK_AvatarContainer* getAIAvatarContainer() const { return m_AIavatarContainer.get(); }

    int m_buttonInited = 0;
    const QK_MenuAsset* m_assetCoach[2] = {nullptr, nullptr};
    int m_mojoReady = 0;
    std::unique_ptr<QK_AvatarContainer> m_AIavatarContainer;
    TapePlayer* m_enterAnim = nullptr;
    int m_enterAnimOver = 0;
    int m_mojoAnimStopped = 0;
    int m_mojoBonusAdded = 0;
    int m_hasUpdatedVortaPopup = 0;
    vector<QK_PlayerRecapComponent*> m_players;

private:
    template <class F>
    void forEachChild(const char* name, F&& f) const;
    void releaseAssets();
    void startMojoShake(bool start);

    QK_CoachId m_winningCoach = COACH_1;
    String8 m_enterAnimLabel;
};

class QK_UIPage_Recap_Battle_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Recap_Battle_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Recap_Battle::GetClassCRCStatic(); }
};

} // namespace QAN
