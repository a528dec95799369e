// Fuzz entry point of the actor template reader: the input is a whole cooked
// actor template file, read in both cooked forms with two component template
// classes registered. Whatever the bytes, the reader stays inside them and
// either gives a template whose component list holds only known classes, or
// nothing.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_ACTOR_TEMPLATE_FUZZ_SEED_WRITER against the actors,
// templates, resources and core libraries (as the fuzz_actor_template target
// links) and run it with the corpus folder as argument:
//   ./seedwriter tests/fuzz/corpus/actor_template

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorComponent.h"
#include "engine/actors/Actor_Template.h"
#include "engine/resources/TemplateDatabase.h"

#include <cstdint>
#include <cstdlib>

namespace QANFuzzActorTemplate
{

using namespace QAN;

// A component template with a value, a list and a nested list of names.
class FuzzShapeTemplate : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FuzzShapeTemplate, ActorComponent_Template)

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override
    {
        ActorComponent_Template::SerializeImpl(serializer, flags);
        serializer->Serialize(nullptr, m_radius);
        serializer->Serialize(nullptr, m_points);
        serializer->Serialize(nullptr, m_names);
    }
    ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return classCRC("FuzzShapeComponent"); }

    f32 m_radius = 0.f;
    vector<f32> m_points;
    vector<String8> m_names;
};

// A component template without fields of its own.
class FuzzEmptyTemplate : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FuzzEmptyTemplate, ActorComponent_Template)

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return classCRC("FuzzEmptyComponent"); }
};

ObjectFactory& factory()
{
    static ObjectFactory* s_factory = [] {
        auto* f = new ObjectFactory("FuzzComponentTemplates");
        f->RegisterObject<FuzzShapeTemplate>();
        f->RegisterObject<FuzzEmptyTemplate>();
        return f;
    }();
    return *s_factory;
}

} // namespace QANFuzzActorTemplate

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QAN;
    LogSilencer quiet;
    if (size > (1u << 20))
        return 0;
    ActorComponent_Template::setTemplatesFactory(&QANFuzzActorTemplate::factory());
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<Actor_Template>();
    for (bool inPlace : {false, true})
    {
        TemplateObj* t = inPlace ? TemplateDatabase::readTemplateLoadInPlace(data, uint32_t(size), info)
                                 : TemplateDatabase::readTemplateBinary(data, uint32_t(size), info);
        if (!t)
            continue;
        const auto* actorTemplate = DynamicCast<Actor_Template>(t);
        if (!actorTemplate)
            abort();
        // Every entry took at least its class CRC from the input.
        if (uint64_t(actorTemplate->m_components.size()) * 4 > size)
            abort();
        for (const ActorComponent_Template* entry : actorTemplate->m_components)
            if (!entry || !QANFuzzActorTemplate::factory().isRegistered(entry->GetObjectClassCRC()))
                abort();
        TemplateDatabase::destroyTemplate(t);
    }
    ActorComponent_Template::setTemplatesFactory(nullptr);
    return 0;
}

#ifdef QK_ACTOR_TEMPLATE_FUZZ_SEED_WRITER
#include <cstdio>
#include <string>

namespace QANFuzzActorTemplate
{

bool writeSeed(Actor_Template& t, bool loadInPlace, const std::string& path)
{
    vector<u8> bytes;
    if (!TemplateDatabase::writeTemplate(t, loadInPlace, bytes))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return true;
}

} // namespace QANFuzzActorTemplate

int main(int argc, char** argv)
{
    using namespace QAN;
    using namespace QANFuzzActorTemplate;
    if (argc < 2)
        return 1;
    ActorComponent_Template::setTemplatesFactory(&factory());
    Actor_Template t;
    t.m_startPaused = 1;
    t.m_tags.push_back(String8("enemy"));
    auto* shape = new (MemoryId::mId_Serialization) FuzzShapeTemplate();
    shape->m_radius = 2.f;
    shape->m_points.push_back(1.f);
    shape->m_points.push_back(-1.f);
    shape->m_names.push_back(String8("hand_l"));
    t.m_components.push_back(shape);
    t.m_components.push_back(new (MemoryId::mId_Serialization) FuzzEmptyTemplate());
    const std::string dir(argv[1]);
    const bool ok = writeSeed(t, false, dir + "/two_components") && writeSeed(t, true, dir + "/two_components.lip");
    return ok ? 0 : 1;
}
#endif
