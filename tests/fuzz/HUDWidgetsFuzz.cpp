// Fuzz entry point of the song HUD's smaller components' instance data: the
// first byte picks what the rest is read as (0 picture-in-picture panel,
// 1 race gauge, 2 volume meter, 3 sung phrase rating, 4 pause icon, 5 beat
// pulse, 6 gold move effect, 7 fitness counter, 8 battle life gauge), in the
// instance form the actor's scene carries.
// Whatever the bytes, the read stays inside them and either ends in the
// serializer's sticky error or gives an object that works: a panel paints
// its four-entry colour table from any scheme (no entry past the fourth),
// a widget group's element list stays within its limit, a gold move
// component takes a frame with nothing scheduled, a fitness counter's
// player, whatever its number, names a light of the six or none, and a
// life gauge of any coach takes a hit.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_HUD_WIDGETS_FUZZ_SEED_WRITER against the libraries the
// fuzz_hud_widgets target links and run it with the corpus folder:
//   ./seedwriter tests/fuzz/corpus/hud_widgets

#include "QK/gameplay/Managers/Kinect/QK_KinectPlayerMappingManager.h"
#include "QK/gameplay/Events/QK_EventCoachHit.h"
#include "QK/gameplay/components/UI/QK_PIPComponent.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_LifeGauge.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_PauseIcon.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Raceline.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Sweat.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Vumeter.h"
#include "FuzzSerializable.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"

#include <cstdint>
#include <cstdlib>

using namespace QAN;

namespace
{

using QANFuzz::readInstance;

template <typename T>
void readGroup(const uint8_t* data, u32 size)
{
    T group;
    if (readInstance(group, data, size) && group.m_elementsList.size() > QK_UIWidgetGroup::s_maxElements)
        abort();
}

void readPanel(const uint8_t* data, u32 size)
{
    QK_PIPComponent panel;
    if (!readInstance(panel, data, size))
        return;
    panel.paintColorTable();
    // Four entries, each its player's colour or clear, whatever the scheme.
    const Color clear(0.0f, 0.0f, 0.0f, 0.0f);
    for (u32 i = 0; i < QK_PIPComponent::COLOR_TABLE_SIZE; ++i)
        if (!(panel.m_colorTable[i] == clear) &&
            !(panel.m_colorTable[i] == *QK_KinectPlayerMappingManager::getPlayerColor(QK_PlayerId(i))))
            abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    LogSilencer quiet;
    const u32 rest = u32(size - 1);
    switch (data[0] % 9)
    {
    case 0:
        readPanel(data + 1, rest);
        break;
    case 1:
        readGroup<QK_UIWidgetGroupHUD_Raceline>(data + 1, rest);
        break;
    case 2:
        readGroup<QK_UIWidgetGroupHUD_Vumeter>(data + 1, rest);
        break;
    case 3:
        readGroup<QK_UIWidgetGroupHUD_LyricsScoreFeedback>(data + 1, rest);
        break;
    case 4:
        readGroup<QK_UIWidgetGroupHUD_PauseIcon>(data + 1, rest);
        break;
    case 5:
        readGroup<QK_BeatPulseComponent>(data + 1, rest);
        break;
    case 7:
    {
        QK_UIWidgetGroupHUD_SweatCounter counter;
        if (readInstance(counter, data + 1, rest))
        {
            const bool player = u32(counter.m_playerID) < 6u;
            if ((QK_UIWidgetGroupHUD_SweatCounter::ledLabel(counter.m_playerID) != nullptr) != player)
                abort();
        }
        break;
    }
    case 8:
    {
        QK_UIWidgetGroupHUD_LifeGauge gauge;
        if (!readInstance(gauge, data + 1, rest) || gauge.m_elementsList.size() > QK_UIWidgetGroup::s_maxElements)
            break;
        QK_EventCoachHit hit(gauge.m_coachId, 0.5f);
        gauge.onEvent(&hit);
        break;
    }
    default:
    {
        QK_GoldMoveComponent gold;
        if (readInstance(gold, data + 1, rest))
            gold.Update(1.0f / 60.0f);
        break;
    }
    }
    return 0;
}

#ifdef QK_HUD_WIDGETS_FUZZ_SEED_WRITER
#include <cstdio>
#include <string>

namespace
{

// The kind byte, then the object's stream; `cut` bytes short when asked.
bool seed(const std::string& dir, const char* name, u8 kind, IRTTIObject& object, u32 cut = 0)
{
    ArchiveMemory archive(false);
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    object.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
    FILE* file = std::fopen((dir + "/" + name).c_str(), "wb");
    if (!file || archive.getSize() < cut)
        return false;
    const u32 size = archive.getSize() - cut;
    const bool written =
            std::fwrite(&kind, 1, 1, file) == 1 && std::fwrite(archive.getData(), 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string dir(argv[1]);
    QK_UIWidgetElementDesc beacon;
    beacon.m_elementPath = Path("world/ui/screens/raceline_anchor.act");
    beacon.m_elementName = String8("Player01");
    beacon.m_flag = String8("Player01");
    QK_UIWidgetElementDesc top;
    top.m_elementPath = Path("world/ui/screens/raceline_top1.act");
    top.m_flag = String8("PlayerTop01");
    top.m_parentIndex = 0;

    QK_PIPComponent panel;
    panel.changeColorScheme(PIP_COLOR_SCHEME_PLAYER_2);
    QK_PIPComponent allPlayers;
    allPlayers.changeColorScheme(PIP_COLOR_SCHEME_ALL_PLAYERS);
    QK_UIWidgetGroupHUD_Raceline raceline;
    raceline.m_elementsList.push_back(beacon);
    raceline.m_elementsList.push_back(top);
    QK_UIWidgetGroupHUD_Vumeter meter;
    meter.m_elementsList.push_back(beacon);
    QK_UIWidgetGroupHUD_LyricsScoreFeedback rating;
    rating.m_text = String8("Sing");
    QK_UIWidgetGroupHUD_PauseIcon pause;
    QK_BeatPulseComponent pulse;
    QK_GoldMoveComponent gold;
    QK_UIWidgetGroupHUD_SweatCounter counter;
    counter.m_playerID = PLAYER_2;
    QK_UIWidgetGroupHUD_LifeGauge gauge;
    gauge.m_coachId = COACH_1;
    gauge.m_elementsList.push_back(beacon);
    const bool ok = seed(dir, "pip_player2", 0, panel) && seed(dir, "pip_all", 0, allPlayers) &&
                    seed(dir, "pip_truncated", 0, panel, 2) && seed(dir, "raceline", 1, raceline) &&
                    seed(dir, "raceline_truncated", 1, raceline, 5) && seed(dir, "vumeter", 2, meter) &&
                    seed(dir, "phrase_rating", 3, rating) && seed(dir, "pause_icon", 4, pause) &&
                    seed(dir, "beat_pulse", 5, pulse) && seed(dir, "gold_move", 6, gold) &&
                    seed(dir, "fitness_counter", 7, counter) && seed(dir, "fitness_counter_truncated", 7, counter, 2) &&
                    seed(dir, "life_gauge", 8, gauge) && seed(dir, "life_gauge_truncated", 8, gauge, 2);
    return ok ? 0 : 1;
}
#endif
