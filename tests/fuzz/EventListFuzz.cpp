// Fuzz entry point of cooked event lists (a count, then per event its class
// CRC and fields), read through a factory holding the engine's event classes,
// the game's gameplay events and the battle's, the workout's and the party
// master's module events.
// Whatever the bytes, every read must stay inside them and end cleanly or in
// the serializer's sticky error, and every event made must be freed.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_EVENT_LIST_FUZZ_SEED_WRITER against the events library
// and everything it links (one command, with the build's static libraries)
//   g++ -std=c++20 -DQK_EVENT_LIST_FUZZ_SEED_WRITER -I src -I .
//       tests/fuzz/EventListFuzz.cpp -Wl,--start-group
//       $(find <build> -name 'lib*.a') -Wl,--end-group
//       -lz -lpng -ljpeg -lSDL2 -lpthread -o seedwriter
//   ./seedwriter tests/fuzz/corpus/event_list

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/events/EngineEvents.h"
#include "QK/gameplay/Events/QK_EventBattleAIConnect.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GameModuleEvent_Battle.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModuleEvent_PartyMaster.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GameModuleEvent_Sweat.h"
#include "QK/gameplay/Events/QK_EventChannelZapping.h"
#include "QK/gameplay/Events/QK_EventMoveScore.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/Events/QK_EventUnregistration.h"
#include "QK/gameplay/Events/QK_GameplayEvents.h"
#include "QK/gameplay/Events/QK_TriggerVortaReward.h"

#include <cstddef>
#include <cstdint>

namespace
{

QAN::ObjectFactory& eventListFactory()
{
    static QAN::ObjectFactory factory("eventListFuzz");
    static const bool filled = (QAN::registerEngineEvents(factory), QAN::registerGameplayEvents(factory),
                                QAN::registerBattleEvents(factory), QAN::registerSweatEvents(factory),
                                QAN::registerGvxEvents(factory), QAN::registerPartyMasterEvents(factory), true);
    (void)filled;
    return factory;
}

void freeEvents(QAN::vector<QAN::Event*>& events)
{
    for (u32 i = 0; i < events.size(); ++i)
        QAN::deleteCategory(events[i]);
    events.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    QAN::ArchiveMemory archive(data, static_cast<u32>(size));
    QAN::CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    QAN::vector<QAN::Event*> events;
    reader.Serialize(nullptr, events, &eventListFactory(), 0u);
    freeEvents(events);
    return 0;
}

#ifdef QK_EVENT_LIST_FUZZ_SEED_WRITER
#include "FuzzSerializable.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    QAN::vector<QAN::Event*> events;
    auto* trigger = new (QAN::MemoryId::mId_Serialization) QAN::EventTrigger();
    trigger->m_activated = 1;
    trigger->m_activator = QAN::ObjectRef(0x01000020u);
    events.push_back(trigger);
    auto* input = new (QAN::MemoryId::mId_Serialization) QAN::EventSetFloatInput();
    input->m_inputName = QAN::StringID("speed");
    input->m_inputValue = 0.5f;
    events.push_back(input);
    events.push_back(new (QAN::MemoryId::mId_Serialization) QAN::EventPlayMusic());
    events.push_back(new (QAN::MemoryId::mId_Serialization) QAN::EventTeleport());
    events.push_back(new (QAN::MemoryId::mId_Serialization) QAN::EventMovieEnd());

    // A bus mix event with one bus, in a list of its own.
    QAN::vector<QAN::Event*> mixes;
    auto* mix = new (QAN::MemoryId::mId_Serialization) QAN::EventBusMix();
    mix->m_name = QAN::StringID("duck_music");
    QAN::BusDef bus;
    bus.m_name = QAN::StringID("music");
    bus.m_volume = -12.f;
    mix->m_busMix.m_busDefs.push_back(bus);
    mixes.push_back(mix);

    // The game's events, each with its sender only.
    QAN::vector<QAN::Event*> game;
    for (u32 crc : {QAN::QK_EventMoveScore::GetClassCRCStatic(), QAN::QK_EventRegistrationReply::GetClassCRCStatic(),
                    QAN::QK_EventUnregistration::GetClassCRCStatic(), QAN::QK_EventChannelZapping::GetClassCRCStatic(),
                    QAN::QK_EventBattleAIConnect::GetClassCRCStatic(), QAN::QK_TriggerVortaReward::GetClassCRCStatic()})
    {
        auto* event = eventListFactory().CreateObject<QAN::Event>(crc);
        event->setSender(QAN::ObjectRef(0x01000040u + game.size()));
        game.push_back(event);
    }

    // The battle's module events, each with its sender only (their payloads
    // are not serialised).
    QAN::vector<QAN::Event*> battle;
    for (u32 crc : {QAN::QK_GameModuleEvent_Battle_RoundStart::GetClassCRCStatic(),
                    QAN::QK_GameModuleEvent_Battle_RoundStop::GetClassCRCStatic(),
                    QAN::QK_GameModuleEvent_Battle_PrepareNextRound::GetClassCRCStatic(),
                    QAN::QK_GameModuleEvent_Battle_TransitionStart::GetClassCRCStatic(),
                    QAN::QK_GameModuleEvent_Battle_TransitionStop::GetClassCRCStatic(),
                    QAN::QK_GameModuleEvent_Battle_PrepareNextTransition::GetClassCRCStatic(),
                    QAN::QK_GameModuleEvent_Battle_Call_TransitionPage::GetClassCRCStatic(),
                    QAN::QK_GameModuleEvent_Battle_End_TransitionPage::GetClassCRCStatic(),
                    QAN::QK_GameModuleEvent_Battle_Call_EndTransitionSound::GetClassCRCStatic(),
                    QAN::QK_GameModuleEvent_Battle_Call_BattleEnd::GetClassCRCStatic(),
                    QAN::QK_GameModuleEvent_Battle_HudAssetReady::GetClassCRCStatic()})
    {
        auto* event = eventListFactory().CreateObject<QAN::Event>(crc);
        event->setSender(QAN::ObjectRef(0x01000080u + battle.size()));
        battle.push_back(event);
    }

    // The workout's module events, each with its sender only.
    QAN::vector<QAN::Event*> workout;
    for (u32 crc : {QAN::QK_GameModuleEvent_Sweat_NextIsReady::GetClassCRCStatic(),
                    QAN::QK_GameModuleEvent_Sweat_RefreshPlaylist::GetClassCRCStatic()})
    {
        auto* event = eventListFactory().CreateObject<QAN::Event>(crc);
        event->setSender(QAN::ObjectRef(0x010000C0u + workout.size()));
        workout.push_back(event);
    }

    // The party master's module events, each with its sender only.
    QAN::vector<QAN::Event*> party;
    for (u32 crc : {QAN::QK_GameModuleEvent_PartyMaster_BeginBlock::GetClassCRCStatic(),
                    QAN::QK_GameModuleEvent_PartyMaster_BeginChoice::GetClassCRCStatic(),
                    QAN::QK_GameModuleEvent_PartyMaster_NoChoice::GetClassCRCStatic(),
                    QAN::QK_GameModuleEvent_PartyMaster_StartMap::GetClassCRCStatic(),
                    QAN::QK_GameModuleEvent_PartyMaster_IsReady::GetClassCRCStatic(),
                    QAN::QK_GameModuleEvent_PartyMaster_SetChoice::GetClassCRCStatic(),
                    QAN::QK_GameModuleEvent_PartyMaster_EndBlock::GetClassCRCStatic(),
                    QAN::QK_GameModuleEvent_PartyMaster_EndChoice::GetClassCRCStatic(),
                    QAN::QK_GameModuleEvent_PartyMaster_PreparePreview::GetClassCRCStatic()})
    {
        auto* event = eventListFactory().CreateObject<QAN::Event>(crc);
        event->setSender(QAN::ObjectRef(0x01000100u + party.size()));
        party.push_back(event);
    }

    const auto writeList = [](QAN::vector<QAN::Event*>& list) {
        return [&list](QAN::CSerializerObject* writer) { writer->Serialize(nullptr, list, &eventListFactory(), 0u); };
    };
    const bool written = QANFuzz::writeSeed(argv[1], "event_list", writeList(events)) &&
                         QANFuzz::writeSeed(argv[1], "bus_mix", writeList(mixes)) &&
                         QANFuzz::writeSeed(argv[1], "game_events", writeList(game)) &&
                         QANFuzz::writeSeed(argv[1], "battle_events", writeList(battle)) &&
                         QANFuzz::writeSeed(argv[1], "workout_events", writeList(workout)) &&
                         QANFuzz::writeSeed(argv[1], "partymaster_events", writeList(party));
    freeEvents(party);
    freeEvents(workout);
    freeEvents(battle);
    freeEvents(game);
    freeEvents(events);
    freeEvents(mixes);
    return written ? 0 : 1;
}
#endif
