// Fuzz entry point of menu page, checkbox and radio group data: the first
// byte picks what the rest is read as (0 page, 1 checkbox, 2 radio group), in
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
#include "QK/gameplay/components/UI/QK_UIRadioButton.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox.h"
#include "FuzzSerializable.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "QK/gameplay/components/UI/QK_UIPage_Recap.h"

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
    switch (data[0] % 4)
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
    default:
    {
        // The results page: its coach actor's name read within the bytes.
        QK_UIPage_Recap recap;
        if (readInstance(recap, data + 1, rest) && recap.m_actorName.getLen() > rest)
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
    const bool ok = seed(dir, "recap_page", 3, recap) && seed(dir, "page", 0, page) && seed(dir, "page_bad_activation", 0, popup) &&
                    seed(dir, "checkbox", 1, box) && seed(dir, "checkbox_focused_default", 1, focused) &&
                    seed(dir, "radio", 2, radio);
    return ok ? 0 : 1;
}
#endif
