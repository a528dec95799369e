// Fuzz entry point of the cooked gameplay link data: a list of gameplay
// events, a link component's child list, a link template and a virtual-link
// template with its event list. Every reader runs over the same bytes;
// whatever they hold, each read must stay inside them and end cleanly or in
// the serializer's sticky error, and every event made must be freed.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_GAMEPLAY_LINKS_FUZZ_SEED_WRITER against the gameplay
// library and everything it links (one command, with the build's static
// libraries)
//   g++ -std=c++20 -DQK_GAMEPLAY_LINKS_FUZZ_SEED_WRITER -I src -I .
//       tests/fuzz/GameplayLinksFuzz.cpp -Wl,--start-group
//       $(find <build> -name 'lib*.a') -Wl,--end-group
//       -lz -lpng -ljpeg -lSDL2 -lpthread -o seedwriter
//   ./seedwriter tests/fuzz/corpus/gameplay_links

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "gameplay/Components/Common/LinkComponent.h"
#include "gameplay/Components/Common/VirtualLinkComponent.h"
#include "gameplay/Events/GameplayEvents.h"

#include <cstddef>
#include <cstdint>

namespace
{

// A link child list is read with a flag of its condition mask.
constexpr u32 kLinkFuzzFlags = 0x01;

QAN::ObjectFactory& gameplayEventFactory()
{
    static QAN::ObjectFactory factory("gameplayLinksFuzz");
    static const bool filled = [] {
        QAN::registerEngineEvents(factory);
        QAN::registerTabletEvents(factory);
        factory.RegisterObject<QAN::EventShow>();
        factory.RegisterObject<QAN::EventInstructionDialog>();
        factory.RegisterObject<QAN::EventPlayerModeChanged>();
        return true;
    }();
    (void)filled;
    return factory;
}

void freeGameplayEvents(QAN::vector<QAN::Event*>& events)
{
    for (u32 i = 0; i < events.size(); ++i)
        QAN::deleteCategory(events[i]);
    events.clear();
}

template <typename Read>
void readWith(const uint8_t* data, u32 size, Read&& read)
{
    QAN::ArchiveMemory archive(data, size);
    QAN::CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    read(reader);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    const u32 n = static_cast<u32>(size);
    QAN::EventBroadcaster::setEventsFactory(&gameplayEventFactory());
    readWith(data, n, [](QAN::CSerializerObjectBinary& reader) {
        QAN::vector<QAN::Event*> events;
        reader.Serialize(nullptr, events, &gameplayEventFactory(), 0u);
        freeGameplayEvents(events);
    });
    readWith(data, n, [](QAN::CSerializerObjectBinary& reader) {
        QAN::LinkComponent link;
        link.Serialize(&reader, kLinkFuzzFlags);
    });
    readWith(data, n, [](QAN::CSerializerObjectBinary& reader) {
        QAN::LinkComponent_Template t;
        t.Serialize(&reader, QAN::CSerializerObject::Flags_Template);
    });
    readWith(data, n, [](QAN::CSerializerObjectBinary& reader) {
        QAN::VirtualLinkComponent_Template t;
        t.Serialize(&reader, QAN::CSerializerObject::Flags_Template);
    });
    QAN::EventBroadcaster::setEventsFactory(nullptr);
    return 0;
}

#ifdef QK_GAMEPLAY_LINKS_FUZZ_SEED_WRITER
#include "FuzzSerializable.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    QAN::EventBroadcaster::setEventsFactory(&gameplayEventFactory());

    QAN::vector<QAN::Event*> events;
    auto* show = new (QAN::MemoryId::mId_Serialization) QAN::EventShow(0.5f, 1.f);
    show->m_pauseOnEnd = 1;
    events.push_back(show);
    auto* dialog = new (QAN::MemoryId::mId_Serialization) QAN::EventInstructionDialog();
    dialog->setText(QAN::String8("Raise both arms"));
    events.push_back(dialog);
    auto* mode = new (QAN::MemoryId::mId_Serialization) QAN::EventPlayerModeChanged();
    mode->setMode(2);
    events.push_back(mode);
    events.push_back(new (QAN::MemoryId::mId_Serialization) QAN::EventDRCTapped());

    QAN::LinkComponent link;
    QAN::ChildEntry child;
    child.m_childPath = QAN::ObjectPath(QAN::String8("menu|button"));
    child.m_tagValueList.push_back(QAN::TagValue{QAN::StringID("index"), QAN::String8("12")});
    link.m_children.push_back(child);
    link.m_children.push_back(QAN::ChildEntry{QAN::ObjectPath(QAN::String8("world.isc|floor")), {}, 0});

    QAN::LinkComponent_Template linkTemplate;
    linkTemplate.m_transferEventsToChildren = 1;

    QAN::VirtualLinkComponent_Template virtualLink;
    virtualLink.m_channelID = QAN::StringID("dancefloor");
    virtualLink.m_emitter = 1;
    virtualLink.m_broadcastEventList.push_back(new (QAN::MemoryId::mId_Serialization) QAN::EventTrigger());
    virtualLink.m_broadcastEventList.push_back(new (QAN::MemoryId::mId_Serialization) QAN::EventShow());

    const std::string dir(argv[1]);
    const bool written =
        QANFuzz::writeSeed(argv[1], "event_list",
                           [&](QAN::CSerializerObject* w) { w->Serialize(nullptr, events, &gameplayEventFactory(), 0u); }) &&
        QANFuzz::writeSerializableSeed(dir + "/link_children", link, kLinkFuzzFlags) &&
        QANFuzz::writeSerializableSeed(dir + "/link_template", linkTemplate, QAN::CSerializerObject::Flags_Template) &&
        QANFuzz::writeSerializableSeed(dir + "/virtual_link_template", virtualLink,
                                       QAN::CSerializerObject::Flags_Template);
    freeGameplayEvents(events);
    QAN::EventBroadcaster::setEventsFactory(nullptr);
    return written ? 0 : 1;
}
#endif
