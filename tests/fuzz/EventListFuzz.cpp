// Fuzz entry point of cooked event lists (a count, then per event its class
// CRC and fields), read through a factory holding the engine's event classes.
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

#include <cstddef>
#include <cstdint>

namespace
{

QAN::ObjectFactory& eventListFactory()
{
    static QAN::ObjectFactory factory("eventListFuzz");
    static const bool filled = (QAN::registerEngineEvents(factory), true);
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

    const auto writeList = [](QAN::vector<QAN::Event*>& list) {
        return [&list](QAN::CSerializerObject* writer) { writer->Serialize(nullptr, list, &eventListFactory(), 0u); };
    };
    const bool written = QANFuzz::writeSeed(argv[1], "event_list", writeList(events)) &&
                         QANFuzz::writeSeed(argv[1], "bus_mix", writeList(mixes));
    freeEvents(events);
    freeEvents(mixes);
    return written ? 0 : 1;
}
#endif
