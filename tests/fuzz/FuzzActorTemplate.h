#pragma once

// Shared by the fuzz entries of cooked actor templates: the first byte picks
// the cooked form (bit 0: load in place, else binary), the rest is the file,
// read through the template database's reader with the component classes of
// `factory`. Null when the reader refuses the bytes.

#include "core/serializer/ObjectFactory.h"
#include "engine/actors/ActorComponent.h"
#include "engine/actors/Actor_Template.h"
#include "engine/resources/TemplateDatabase.h"

#include <cstddef>
#include <cstdint>

namespace QANFuzz
{

inline QAN::Actor_Template* readActorTemplate(const uint8_t* data, size_t size, QAN::ObjectFactory& factory)
{
    if (size < 1 || size > (1u << 20))
        return nullptr;
    QAN::ActorComponent_Template::setTemplatesFactory(&factory);
    const bool inPlace = (data[0] & 1) != 0;
    const uint8_t* file = data + 1;
    const uint32_t fileSize = uint32_t(size - 1);
    const QAN::TemplateDatabase::ClassInfo& info = QAN::TemplateDatabase::classInfoOf<QAN::Actor_Template>();
    QAN::TemplateObj* t = inPlace ? QAN::TemplateDatabase::readTemplateLoadInPlace(file, fileSize, info)
                                  : QAN::TemplateDatabase::readTemplateBinary(file, fileSize, info);
    return static_cast<QAN::Actor_Template*>(t);
}

} // namespace QANFuzz
