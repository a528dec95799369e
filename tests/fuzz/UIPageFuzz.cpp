// Fuzz entry point of menu page, checkbox and radio group data: the first
// byte picks what the rest is read as (0 page, 1 checkbox, 2 radio group,
// 3 results page, 4 song cover, 5 carousel arrow, 6 song carousel page,
// 7 workout playlist cover, 8 pre-lobby cover, 9 lobby coach, 10 lobby
// player slot), in
// the instance form the actor's scene carries. Whatever the bytes, the read
// stays inside them and either ends in the serializer's sticky error or gives
// an object whose enumerations are in range; a read checkbox then builds its
// states and takes a click and a value without leaving its machine.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_UI_PAGE_FUZZ_SEED_WRITER against the libraries the
// fuzz_ui_page target links and run it with the corpus folder:
//   ./seedwriter tests/fuzz/corpus/ui_page

#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIPage_Sweat_Playlist.h"
#include "QK/gameplay/components/UI/QK_UIRadioButton.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox.h"
#include "FuzzSerializable.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "QK/gameplay/components/UI/QK_UIPage_Recap.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Main.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CVFArrow.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverAlbum.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Coach.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverPrelobby.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_LobbyPlayer.h"

#include <cstdint>
#include <cstdlib>

using namespace QAN;

namespace
{

using QANFuzz::readInstance;

void checkCheckbox(QK_UIWidgetGroupMenu_Checkbox& box)
{
    const u32 state = u32(box.m_defaultStateID);
    if (state > u32(ST_Unchecked) || state == u32(ST_Focused) || u32(box.m_isSensibleToCursor) > u32(CursorIgnore))
        abort();
    box.initializeStates();
    if (!box.validateStateMachine())
        abort();
    box.onElementsReady();
    box.manageCursorIn(0);
    box.receiveInput(0, StringID(QK_UIWidgetGroupMenu::s_pressActionId), Pad_Invalid);
    box.receiveInput(0, StringID(QK_UIWidgetGroupMenu::s_releaseActionId), Pad_Invalid);
    box.setChecked(box.isChecked() ? 0 : 1);
    if (!box.getCurrentState())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    LogSilencer quiet;
    const u32 rest = u32(size - 1);
    switch (data[0] % 11)
    {
    case 0:
    {
        QK_UIPage page;
        if (readInstance(page, data + 1, rest) && u32(page.m_cursorActivationType) > u32(CursorIgnore))
            abort();
        break;
    }
    case 1:
    {
        QK_UIWidgetGroupMenu_Checkbox box;
        if (readInstance(box, data + 1, rest))
            checkCheckbox(box);
        break;
    }
    case 2:
    {
        QK_UIRadioButton radio;
        readInstance(radio, data + 1, rest);
        break;
    }
    case 3:
    {
        // The results page: its coach actor's name read within the bytes.
        QK_UIPage_Recap recap;
        if (readInstance(recap, data + 1, rest) && recap.m_actorName.getLen() > rest)
            abort();
        break;
    }
    case 4:
    {
        // A song cover: a known cover type, and a state machine that takes
        // a focus, a dwell and a press without leaving it.
        QK_UIWidgetGroupMenu_CoverAlbum cover;
        if (!readInstance(cover, data + 1, rest))
            break;
        const s32 type = s32(cover.getCoverType());
        if (type < CVF_COVERTYPE_NONE || type > CVF_COVERTYPE_DANCERCARD_NEW || type == 9 ||
            u32(cover.m_isSensibleToCursor) > u32(CursorIgnore))
            abort();
        cover.initializeStates();
        cover.gainFocus(0);
        cover.Update(0.5f);
        cover.receiveInput(0, StringID(QK_UIWidgetGroupMenu::s_pressActionId), Pad_Invalid);
        if (!cover.getCurrentState())
            abort();
        break;
    }
    case 5:
    {
        QK_UIWidgetGroupMenu_CVFArrow arrow;
        if (readInstance(arrow, data + 1, rest) && u32(arrow.m_arrowType) > 1u)
            abort();
        break;
    }
    case 7:
    {
        // A workout cover: its song's name read within the bytes, its game
        // module a known one.
        QK_UIWidgetGroupMenu_CoverSweat cover;
        if (readInstance(cover, data + 1, rest) &&
            (cover.m_songName.getLen() > rest || u32(cover.m_gameMode) > u32(EGameModule_Max)))
            abort();
        break;
    }
    case 8:
    {
        // A pre-lobby cover: its song's name read within the bytes, its game
        // module a known one.
        QK_UIWidgetGroupMenu_CoverPrelobby cover;
        if (readInstance(cover, data + 1, rest) &&
            (cover.m_songName.getLen() > rest || u32(cover.m_gameMode) >= u32(EGameModule_Max)))
            abort();
        break;
    }
    case 9:
    {
        // A lobby coach: one of the six coaches, and its join slots for any
        // count of coaches stay within its four.
        QK_UIWidgetGroupMenu_Coach coach;
        if (!readInstance(coach, data + 1, rest))
            break;
        if (s32(coach.m_coachID) < s32(COACH_0) || s32(coach.m_coachID) > 5)
            abort();
        for (int coaches = -1; coaches <= 7; ++coaches)
            if (QK_UIWidgetGroupMenu_Coach::joinSlotsFor(coaches, coach.m_coachID) > QK_UIWidgetGroupMenu_Coach::SLOTS)
                abort();
        break;
    }
    case 10:
    {
        // A lobby player slot: one of the four places.
        QK_UIWidgetGroupMenu_LobbyPlayer slot;
        if (readInstance(slot, data + 1, rest) &&
            u32(slot.m_lobbyPlayer) >= u32(QK_UIWidgetGroupMenu_LobbyPlayer::LobbyPlayer_Count))
            abort();
        break;
    }
    case 6:
    {
        // The song carousel: its home button's name read within the bytes.
        QK_UIPage_CVF_Main page;
        if (readInstance(page, data + 1, rest) && page.m_homeButtonFriendly.getLen() > rest)
            abort();
        break;
    }
    }
    return 0;
}

#ifdef QK_UI_PAGE_FUZZ_SEED_WRITER
#include <cstdio>
#include <string>

namespace
{

// The kind byte, then the object's stream.
bool seed(const std::string& dir, const char* name, u8 kind, IRTTIObject& object)
{
    ArchiveMemory archive(false);
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    object.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
    FILE* file = std::fopen((dir + "/" + name).c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(&kind, 1, 1, file) == 1 &&
                         std::fwrite(archive.getData(), 1, archive.getSize(), file) == archive.getSize();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string dir(argv[1]);
    QK_UIPage page;
    page.m_cursorActivationType = CursorAllPlayers;
    page.m_DPadNavigationAllow = 0;
    QK_UIPage popup;
    popup.m_cursorActivationType = ECursorActivation(9);
    QK_UIWidgetGroupMenu_Checkbox box;
    box.m_defaultStateID = ST_Checked;
    box.m_radioTag = String8("speed");
    box.m_tag = StringID("Fast");
    QK_UIWidgetGroupMenu_Checkbox focused;
    focused.m_defaultStateID = ST_Focused;
    QK_UIRadioButton radio;
    radio.m_radioName = String8("speed");
    radio.m_forbidUnchecked = 0;
    QK_UIPage_Recap recap;
    recap.m_actorName = String8("ui_coach_picture");
    QK_UIWidgetGroupMenu_CoverAlbum album;
    album.m_coverType = CVF_COVERTYPE_ALBUM;
    album.m_connectionID = String8("prelobby");
    album.m_locked_GVX = 1;
    QK_UIWidgetGroupMenu_CVFArrow arrow;
    arrow.m_arrowType = QK_UIArrowSelected::CVF_ARROW_RIGHT;
    QK_UIPage_CVF_Main carousel;
    carousel.m_homeButtonFriendly = String8("ui_menu_home_button");
    QK_UIWidgetGroupMenu_CoverSweat sweat;
    sweat.m_coverType = CVF_COVERTYPE_ALBUM;
    sweat.m_connectionID = String8("prelobby");
    sweat.m_specifySong = 1;
    sweat.m_songName = String8("Song4");
    sweat.m_specifyGameMode = 1;
    sweat.m_gameMode = EGameModule_GP_Sweat;
    sweat.m_prelobbyId = 3;
    QK_UIWidgetGroupMenu_CoverPrelobby prelobby;
    prelobby.m_coverType = CVF_COVERTYPE_ALBUM;
    prelobby.m_connectionID = String8("next");
    prelobby.m_specifySong = 1;
    prelobby.m_songName = String8("StepOne");
    prelobby.m_specifyGameMode = 1;
    prelobby.m_gameMode = EGameModule_GP_Classic;
    prelobby.m_prelobbyId = 0;
    QK_UIWidgetGroupMenu_Coach coach;
    coach.m_coachID = QK_CoachId(1);
    coach.m_locked = 1;
    QK_UIWidgetGroupMenu_LobbyPlayer slot;
    slot.m_lobbyPlayer = QK_UIWidgetGroupMenu_LobbyPlayer::LobbyPlayer_Right;
    const bool ok = seed(dir, "cover_prelobby", 8, prelobby) && seed(dir, "lobby_coach", 9, coach) &&
                    seed(dir, "lobby_slot", 10, slot) && seed(dir, "cover_sweat", 7, sweat) && seed(dir, "cover_album", 4, album) && seed(dir, "arrow_right", 5, arrow) &&
                    seed(dir, "carousel_page", 6, carousel) && seed(dir, "recap_page", 3, recap) && seed(dir, "page", 0, page) && seed(dir, "page_bad_activation", 0, popup) &&
                    seed(dir, "checkbox", 1, box) && seed(dir, "checkbox_focused_default", 1, focused) &&
                    seed(dir, "radio", 2, radio);
    return ok ? 0 : 1;
}
#endif
