// Fuzz entry point of cooked event lists (a count, then per event its class
// CRC and fields), read through a factory holding the engine's event classes.
// Whatever the bytes, every read must stay inside them and end cleanly or in
// the serializer's sticky error, and every event made must be freed.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_EVENT_LIST_FUZZ_SEED_WRITER against the events and core
// libraries and run it with the corpus folder as argument, e.g. (one command)
//   g++ -std=c++20 -DQK_EVENT_LIST_FUZZ_SEED_WRITER -I src -I .
//       tests/fuzz/EventListFuzz.cpp
//       <build>/src/engine/events/libqan_engine_events.a
//       <build>/src/core/libqan_core.a <build>/platform/os/libqk_platform_os.a
//       -lz -lpthread -o seedwriter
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
#include <cstdio>
#include <string>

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

    QAN::ArchiveMemory archive(false);
    QAN::CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    writer.Serialize(nullptr, events, &eventListFactory(), 0u);
    freeEvents(events);
    FILE* file = std::fopen((std::string(argv[1]) + "/event_list").c_str(), "wb");
    if (!file)
        return 1;
    std::fwrite(archive.getData(), 1, archive.getSize(), file);
    std::fclose(file);
    return 0;
}
#endif
