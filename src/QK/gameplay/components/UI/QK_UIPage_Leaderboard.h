#pragma once

#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

class GameplayEventClip;
class QK_SongDatabaseEntry;
class QK_UIWidgetGroupMenu_CoverLeaderboard;
class UITextBox;

// The local high scores of the current song: five lines (place, name,
// score, stars), the song's title and artist and a cover with its mode and
// difficulty. The arrows, L and R or the D-pad step through the song's
// playable versions (the song and its children in each available mode),
// wrapping around; the shown data changes in the middle of the scroll
// tape, at its data-change cue.
class QK_UIPage_Leaderboard : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Leaderboard, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 LINES = 5;
    // The scroll tapes' cue at which the next entry's data shows.
    static constexpr s32 s_dataChangeEvent = 2;

    struct HighScoreLine
    {
        UITextBox* m_place = nullptr;
        UITextBox* m_name = nullptr;
        UITextBox* m_score = nullptr;
        UITextBox* m_stars = nullptr;
    };
    struct SongEntry
    {
        const QK_SongDatabaseEntry* m_songEntry = nullptr;
        SongGameMode m_mode = SongGameMode_Classic;
        u32 m_subFlags = 0;
    };

    ~QK_UIPage_Leaderboard() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event* event) override;
    void Update(f32 dt) override;
    bool dispatchInput(QK_PlayerId player, const StringID& action, PadType padType) override;
    void onEnterBegin() override;
    void onStop(const void* player) override;
    void onGameplayEventStart(const TapePlayer* player, const GameplayEventClip* clip, Actor* actor) override;
    void DPadGoRight() override;
    void DPadGoLeft() override;

    void scrollLeft();
    void scrollRight();
    void initWidgetScoreLine(QK_UIWidgetGroupMenu* widget, u32 line);
    void fillSongList();
    void updatePageData();

    HighScoreLine m_scoreLines[LINES];
    vector<SongEntry> m_songs;
    u32 m_songIdx = 0;
    UITextBox* m_titleTextBox = nullptr;
    UITextBox* m_artistTextBox = nullptr;
    QK_UIWidgetGroupMenu_CoverLeaderboard* m_cover = nullptr;
    int m_inited = 0;
    const TapePlayer* m_scrollTapePlayer = nullptr;

private:
    // Moves the shown entry by `step` (wrapping) with that scroll tape.
    void scroll(int step, const char* tape);
};

class QK_UIPage_Leaderboard_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Leaderboard_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Leaderboard::GetClassCRCStatic(); }
};

} // namespace QAN
