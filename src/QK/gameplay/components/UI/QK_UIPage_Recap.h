#pragma once

#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "QK/gameplay/QK_CoachId.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

class QK_MenuAsset;
class QK_PlayerRecapComponent;
class QK_RecapComponent_OSC;
class QK_UIWidgetGroup_Progression;
class QK_WinnerPlayerRecapComponent;
class GameplayEventClip;

// The results page after a song, for one to four players. On entry it picks
// the winner, plays the entry animation for the number of dancers, colours
// the background after the winner's remote and asks for the winner's coach
// picture; the entry tape's cues then reveal the other players' panels from
// second to fourth place and the winner's panel with its jingle. After the
// entry it counts the mojo up, runs the highlight bonus, announces new
// stars and avatars to the progression widget, and only when that widget
// is done enables the continue button and gives the input back.
class QK_UIPage_Recap : public QK_UIPage, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Recap, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    struct scoreStruct
    {
        QK_PlayerId playerID = PLAYER_NONE;
        f32 score = 0.0f;
    };
    static constexpr u32 s_maxPanels = 3;
    static const char* const s_panelNames[s_maxPanels];
    static const char* const s_winnerName;
    static const char* const s_karaokeName;

    QK_UIPage_Recap();
    ~QK_UIPage_Recap() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onEvent(Event* event) override;
    void onStop(const void* player) override;
    void onEnterBegin() override;
    void onExitBegin() override;
    void assetNotify(const QK_MenuAsset* asset) override;

    // A cue of the entry tape: places 2 to 4, or the winner's jingle.
    void onGameplayEventStart(const TapePlayer* player, const GameplayEventClip* clip, Actor* actor);
    void setAssociatedCoach(const void* songEntry, QK_CoachId coach);
    // The panel of the player at `rank` (2 to 4) among those who did not win.
    void assignRecapPlayer(u32 rank);
    // The highlight bonus, when the song was the advisor's and mojo changed
    // (the battle's results page gives it too).
    static void addMojoBonus();
    // The highlight bonus of a song played in a mode: granted when mojo was
    // earned since the song started and the advisor pushed that song in that
    // mode, which it then forgets. True when granted.
    static bool grantHighlightBonus(u64 songId, SongGameMode mode);
    // The karaoke panel shows its score and its bonus when the last song's
    // karaoke earned mojo.
    static void showKaraokeMojo(QK_RecapComponent_OSC* karaoke);

    // The entry label for a number of dancers.
    static const char* enterAnimFor(u32 dancers);
    // The background label for a winner's main remote.
    static const char* backgroundFor(u64 device);

    QK_PlayerRecapComponent* getPanel(u32 index) const { return index < s_maxPanels ? m_recapPlayer[index] : nullptr; }
    QK_WinnerPlayerRecapComponent* getWinnerPanel() const { return m_recapWinner; }
    QK_PlayerId getWinner() const { return m_winner; }
    const String8& getEnterAnim() const { return m_enterAnim; }
    bool isContinueEnabled() const { return m_continueAdded != 0; }

    QK_MenuAsset* m_assetCoach = nullptr;
    String8 m_actorName;
    Actor* m_coach = nullptr;
    int m_currentRecap = 0;
    int m_mojoReady = 0;
    QK_RecapComponent_OSC* m_widgetKaraoke = nullptr;
    QK_PlayerRecapComponent* m_recapPlayer[s_maxPanels] = {};
    QK_WinnerPlayerRecapComponent* m_recapWinner = nullptr;
    String8 m_enterAnim;
    int m_enterAnimOver = 0;
    QK_PlayerId m_winner = PLAYER_NONE;
    int m_mojoBonusAdded = 0;
    int m_mojoAnimStopped = 0;
    int m_unlockableAdded = 0;
    int m_continueAdded = 0;
    QK_UIWidgetGroupMenu_ChangePage* m_continueButton = nullptr;
    QK_UIWidgetGroup_Progression* m_widgetProgression = nullptr;

private:
    // Hears the cues of the page's tapes.
    class CueRelay : public TapePlayerObserver
    {
    public:
        explicit CueRelay(QK_UIPage_Recap* page) : m_page(page) {}
        void onGameplayEventStart(const TapePlayer* player, const GameplayEventClip* clip, Actor* actor) override
        {
            m_page->onGameplayEventStart(player, clip, actor);
        }

    private:
        QK_UIPage_Recap* m_page;
    };

    // The last child of the page actor with that name and component.
    template <class T>
    T* findChild(const char* name) const;
    template <class T>
    T* findChildComponent() const;
    Actor* findChildActor(const char* name) const;
    void startMojoShake(bool start);
    void releaseCoach();

    CueRelay m_cueRelay{this};
    bool m_observingCues = false;
};

class QK_UIPage_Recap_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Recap_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Recap::GetClassCRCStatic(); }
};

} // namespace QAN
