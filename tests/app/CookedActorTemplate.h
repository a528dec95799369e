#pragma once

// Shared by the tests of descriptors that the data cooker writes without the
// game's classes: the cooker's actor template read back through the game's
// reader.

#include "DataCook.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/actors/ActorComponent.h"
#include "engine/actors/Actor_Template.h"
#include "engine/resources/TemplateDatabase.h"

#include <string>
#include <vector>

namespace QANTest
{

// The actor template the cooker makes of `source`, in `form`, read by the
// template database's reader with `factory` as component factory; null, with
// the reason in `error`, when the cooker or the reader refuses. The caller
// gives it back to TemplateDatabase::destroyTemplate.
inline QAN::Actor_Template* cookAndReadActor(const std::string& source, QANTools::TemplateForm form,
                                            QAN::ObjectFactory& factory, std::string& error)
{
    std::vector<u8> bytes;
    if (!QANTools::cookTemplate(source, form, bytes, error))
        return nullptr;
    // The cooker sets its own component factory while it writes.
    QAN::ObjectFactory* previous = QAN::ActorComponent_Template::getTemplatesFactory();
    QAN::ActorComponent_Template::setTemplatesFactory(&factory);
    const QAN::TemplateDatabase::ClassInfo& info = QAN::TemplateDatabase::classInfoOf<QAN::Actor_Template>();
    QAN::TemplateObj* read = form == QANTools::TemplateForm::LoadInPlace
                                     ? QAN::TemplateDatabase::readTemplateLoadInPlace(bytes.data(), u32(bytes.size()), info)
                                     : QAN::TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), info);
    QAN::ActorComponent_Template::setTemplatesFactory(previous);
    if (!read)
        error = "the game's reader refused the cooked bytes";
    return static_cast<QAN::Actor_Template*>(read);
}

// The binary actor-template bytes read cut short at every length, with
// `factory` set as component factory by the caller: the first length the
// reader takes, -1 when it refuses them all.
inline long firstCutReadAsActor(const std::vector<u8>& bytes)
{
    const QAN::TemplateDatabase::ClassInfo& info = QAN::TemplateDatabase::classInfoOf<QAN::Actor_Template>();
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        if (QAN::TemplateObj* read = QAN::TemplateDatabase::readTemplateBinary(bytes.data(), u32(cut), info))
        {
            QAN::TemplateDatabase::destroyTemplate(read);
            return long(cut);
        }
    return -1;
}

} // namespace QANTest
