#pragma once

#include "core/archive/ArchiveMemory.h"
#include "core/container/vector.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/events/Event.h"

namespace QANTest
{

// `event` written as a one-entry event list by the serializer and read back
// through `factory`: the event read (the caller's to delete), or null when
// either direction failed or the list did not come back with one entry.
inline QAN::Event* readBackEvent(QAN::Event* event, QAN::ObjectFactory& factory)
{
    QAN::vector<QAN::Event*> list;
    list.push_back(event);
    QAN::ArchiveMemory archive;
    QAN::CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    writer.Serialize(nullptr, list, &factory, 0u);
    if (writer.hasError())
        return nullptr;
    archive.rewindForReading();
    QAN::CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    QAN::vector<QAN::Event*> readBack;
    reader.Serialize(nullptr, readBack, &factory, 0u);
    if (reader.hasError() || readBack.size() != 1)
    {
        for (u32 i = 0; i < readBack.size(); ++i)
            QAN::deleteCategory(readBack[i]);
        return nullptr;
    }
    return readBack[0];
}

} // namespace QANTest
