#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "QK/gameplay/Network/GVX/QK_Playlist_Data.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class QK_SongDatabaseEntry;
class QK_UIWidgetGroup;
class QK_UIWidgetGroupMenu_CoverSongVoteGVX;

// The last screen before the floor's next song: its cover, the number of
// dancers and, for a community theme, its two sides; the HUD is prepared
// meanwhile so the song can start at once.
class QK_GS_GVX_SongPrez : public QK_GS_GVX_SingleGSS
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_SongPrez, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 LOCID_PLAYERSDANCING = 8670;
    static constexpr u32 LOCID_THEMEPRESENTATION = 8671;

    QK_GS_GVX_SongPrez() : QK_GS_GVX_SingleGSS("GVX_SongPrez", 0) {}
    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_SongPrez"); }
    EGSState_ReturnValue gss_beforeEnter(f32 dt) override;
    EGSState_ReturnValue gss_beforeLeave(f32 dt) override;

    // The dancers, read once on entry.
    void DisplayTitle();
    // The theme's two sides for a community theme; cleared for any other.
    void DisplayTheme();
    // The next song's cover, locked, when the song database knows the song;
    // an unknown song leaves the cover as it was.
    void DisplayCover();
    // What the two above show, on given widgets: the cover of `entry` (none:
    // the cover is left untouched) and the text of a theme.
    static void showCover(QK_UIWidgetGroupMenu_CoverSongVoteGVX& cover, QK_SongDatabaseEntry* entry);
    static void showTheme(QK_UIWidgetGroup& theme, EPlaylistThemeType type, const String8& first,
                          const String8& second);

    ActorRef m_coverSongWidget;
    ActorRef m_titleWidget;
    ActorRef m_themeWidget;
};

} // namespace QAN
