// Fuzz entry point of the online dance floor's stored records: whatever the
// bytes, the module's saved-progress record is read whole or refused (and
// then changes nothing), and a cooked list of the floor's module events is
// read or refused without reading outside the bytes.
//
// Byte 0 picks the reader (even: the module's record, odd: the event list);
// the rest is the record. The seed corpus holds a version-4 and a version-2
// record, a cut one and a one-event list.

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QAN;
    if (size < 1 || size > 0x4000)
        return 0;
    ArchiveMemory archive(data + 1, u32(size - 1));
    if ((data[0] & 1) == 0)
    {
        QK_GameModule_Gameplay_GVX module;
        module.m_lastNbTotalStars = 7;
        const int read = module.onLoading(&archive);
        if (!read && module.m_lastNbTotalStars != 7)
            std::abort(); // a refused record changed the module
        if (read)
        {
            ArchiveMemory again;
            if (!module.onSaving(&again) || again.getSize() != QK_GameModule_Gameplay_GVX::SAVE_SIZE)
                std::abort();
        }
        return 0;
    }
    static ObjectFactory factory("gvxRecordsFuzz");
    static const bool filled = (registerGvxEvents(factory), true);
    (void)filled;
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    vector<Event*> events;
    reader.Serialize(nullptr, events, &factory, 0u);
    for (u32 i = 0; i < events.size(); ++i)
        deleteCategory(events[i]);
    return 0;
}
