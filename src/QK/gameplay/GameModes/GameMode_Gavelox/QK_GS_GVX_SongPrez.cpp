/*
 * Fills the page shown before a song from what the playlist holds at that moment. On entry,
 * gss_beforeEnter finds the cover and the two text widgets, keeps a ref to each and writes the
 * cover, player count and theme into them. DisplayTitle and DisplayTheme work on the stored refs,
 * so the lookups have to come before those two calls. On leaving, the stored cover ref is used
 * once more to hide the cover.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SongPrez.h"

#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverSongVoteGVX.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "engine/actors/Actor.h"
#include "engine/localisation/LocalisationManager.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_SongPrez, mId_GameplayMisc)

namespace
{
// Returns an empty ref unless the child exists and carries a QK_UIWidgetGroup.
ActorRef songPrezChild(const QK_GS_GVX_SingleGSS& screen, const char* name)
{
    Actor* child = screen.findPageChild(name);
    return child && child->GetComponent<QK_UIWidgetGroup>() ? ActorRef(child->getRef()) : ActorRef();
}
} // namespace

void QK_GS_GVX_SongPrez::DisplayTitle()
{
    QK_UIWidgetGroup* title = widgetOf(m_titleWidget);
    QK_Playlist* playlist = QK_Playlist::getptr();
    if (!title)
        return;
    // Without a playlist the title is still written, with 0 players.
    title->updateLocalisedLabel(String8("title"), LocalisationId(LOCID_PLAYERSDANCING),
                                String8("GVX_NUMBERPLAYERINGVX"), playlist ? int(playlist->getNbConnectedPlayers()) : 0);
}

void QK_GS_GVX_SongPrez::DisplayTheme()
{
    QK_UIWidgetGroup* theme = widgetOf(m_themeWidget);
    if (!theme)
        return;
    const QK_Playlist* playlist = QK_Playlist::getptr();
    if (!playlist)
        theme->clearLabel(String8("text"));
    else
        showTheme(*theme, playlist->getCurrentThemeType(), playlist->getCurrentThemeFirstChoice(),
                  playlist->getCurrentThemeSecondChoice());
}

void QK_GS_GVX_SongPrez::showTheme(QK_UIWidgetGroup& theme, EPlaylistThemeType type, const String8& first,
                                   const String8& second)
{
    const String8 text("text");
    if (type != EPlaylistThemeType_CommunitySelection)
    {
        // Clearing removes the sides of an earlier community theme that the label may still show.
        theme.clearLabel(text);
        return;
    }
    // The text has two variables: this call sets the text and its first side, the next adds the
    // second side to the same label.
    theme.updateLocalisedLabel(text, LocalisationId(LOCID_THEMEPRESENTATION), String8("GVX_THEME1"), first);
    theme.updateLocalisedLabelVariable(text, String8("GVX_THEME2"), second);
}

void QK_GS_GVX_SongPrez::DisplayCover()
{
    // Emptied first, so that an entry that finds no page or no cover leaves no old ref for
    // gss_beforeLeave to play HIDE on.
    m_coverSongWidget = ActorRef();
    const Actor* page = getRelatedPage();
    if (!page)
        return;
    QK_UIWidgetGroupMenu_CoverSongVoteGVX* cover = nullptr;
    // The first child with the component wins. If no child has it, the last assignment in the
    // condition leaves `cover` null.
    for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
        if (Actor* child = ActorRef(ref).getActor())
            if ((cover = child->GetComponent<QK_UIWidgetGroupMenu_CoverSongVoteGVX>()) != nullptr)
            {
                m_coverSongWidget = ActorRef(child->getRef());
                break;
            }
    const QK_Playlist* playlist = QK_Playlist::getptr();
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    QK_SongDatabaseEntry* entry =
            cover && playlist && songs ? songs->getSongEntry(playlist->getCurrentSongID(), SongGameMode_Max, SongVersion_Any)
                                       : nullptr;
    if (cover)
        showCover(*cover, entry);
}

void QK_GS_GVX_SongPrez::showCover(QK_UIWidgetGroupMenu_CoverSongVoteGVX& cover, QK_SongDatabaseEntry* entry)
{
    if (!entry)
        return;
    cover.setLocked(1);
    cover.setAssociatedAlbum(entry, 1);
    cover.requestExpandData();
    // The tape is chosen after the album is set and its expand data requested, from what
    // canBeExpand answers then.
    cover.playUITapeLabel(String8(cover.canBeExpand() ? "SONGPREZ" : "SONGPREZ_ONLYCOVER"), false);
}

EGSState_ReturnValue QK_GS_GVX_SongPrez::gss_beforeLeave(f32)
{
    if (QK_UIWidgetGroup* cover = widgetOf(m_coverSongWidget))
        cover->playUITapeLabel(String8("HIDE"), false);
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_SongPrez::gss_beforeEnter(f32)
{
    if (isConnectionReadyForPrepare("hud"))
        prepareConnection("hud");
    DisplayCover();
    m_titleWidget = songPrezChild(*this, "Title_Text");
    m_themeWidget = songPrezChild(*this, "Theme_Presentation");
    DisplayTitle();
    DisplayTheme();
    return EGSState_ReturnSuccess;
}

} // namespace QAN
