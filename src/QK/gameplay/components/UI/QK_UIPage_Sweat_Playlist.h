#pragma once

#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "QK/gameplay/components/UI/QK_UIPage_Sweat_Base.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverPrelobby.h"

namespace QAN
{

class GameplayEventClip;
class QK_SongDatabaseEntry;
class QK_UIWidgetGroupMenu_CoverSweat;

// The workout's playlist: up to ten covers tagged "sweat", each showing the
// playlist slot its user data names; the artist and title of the song under
// the cursor; one audio preview per song; the shuffle animation when the
// module draws the playlist again, the covers changing on its tape's
// texture cue and the input blocked until the tape stops.
class QK_UIPage_Sweat_Playlist : public QK_UIPage_Sweat_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Sweat_Playlist, QK_UIPage_Sweat_Base)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 s_maxCovers = 10;

    ~QK_UIPage_Sweat_Playlist() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event* event) override;
    void onEnterBegin() override;
    void onEnterBeginTransition() override;
    void onExitBegin() override;
    void onStop(const void* player) override;
    void onButtonCursorIn(const Actor* button, u32 player) override { onButtonOver(button, player); }
    void onButtonCursorOut(const Actor* button, u32 player) override { onButtonOut(button, player); }
    bool onButtonChange(const Actor* button, u32 player) override;
    void onGameplayEventStart(const TapePlayer* player, const GameplayEventClip* clip, Actor* actor);

    void onButtonOver(const Actor* button, u32 player);
    void onButtonOut(const Actor* button, u32 player);
    void selectEnterAnim();
    void refreshPlaylist();
    void setArtistAndTitle(const String8& artist, const String8& title);
    void checkAndPlayAudioPreview(QK_SongDatabaseEntry* entry);

    // The entry label for the wanted song count ("ENTER_X<n>", 0 counting
    // as 3) and the shuffle's ("REFRESH_X3", "REFRESH_X6", else "REFRESH").
    static String8 enterLabel(u32 wanted);
    static String8 refreshLabel(u32 wanted);
    // The playlist slot a cover's user data names, or all bits set when it
    // names none below ten (a negative number included).
    static u32 coverIndex(const String8& userData);
    // The "sweat" cover of the actor, or null.
    static QK_UIWidgetGroupMenu_CoverSweat* sweatCover(const Actor* actor);

    QK_UIWidgetGroupMenu_CoverSweat* m_widgetCover[s_maxCovers] = {};
    s32 m_shuffleAnimPlaying = 0;
    QK_SongDatabaseEntry* m_currentEntryPreview = nullptr;

private:
    class CueRelay : public TapePlayerObserver
    {
    public:
        explicit CueRelay(QK_UIPage_Sweat_Playlist* page) : m_page(page) {}
        void onGameplayEventStart(const TapePlayer* player, const GameplayEventClip* clip, Actor* actor) override
        {
            m_page->onGameplayEventStart(player, clip, actor);
        }

    private:
        QK_UIPage_Sweat_Playlist* m_page;
    };
    CueRelay m_cueRelay{this};
    bool m_observingCues = false;
};

// A song cover of the workout's playlist: the song's difficulty and the
// mode it is danced in; validating it names its slot to the workout and
// announces the cover, without the change-page validation.
class QK_UIWidgetGroupMenu_CoverSweat : public QK_UIWidgetGroupMenu_CoverPrelobby
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverSweat, QK_UIWidgetGroupMenu_CoverPrelobby)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onElementsReady() override;
    void triggerValidate(unsigned int player) override;

    void setDifficulty(int difficulty);
    void setMode(SongGameMode mode, u32 subFlags);
    void setIndex(u32 index) { m_index = index; }
    // The game module a workout song of that mode is played on.
    static EGameModule moduleForMode(SongGameMode mode);

    s32 m_difficulty = 0;
    SongGameMode m_mode = SongGameMode_Classic;
    u32 m_subFlags = 0;
    u32 m_index = ~0u;
};

class QK_UIPage_Sweat_Playlist_Template : public QK_UIPage_Sweat_Base_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Sweat_Playlist_Template, QK_UIPage_Sweat_Base_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Sweat_Playlist::GetClassCRCStatic(); }
};

class QK_UIWidgetGroupMenu_CoverSweat_Template : public QK_UIWidgetGroupMenu_CoverPrelobby_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverSweat_Template, QK_UIWidgetGroupMenu_CoverPrelobby_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_CoverSweat::GetClassCRCStatic(); }
};

} // namespace QAN
