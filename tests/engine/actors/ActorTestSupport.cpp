#include "engine/actors/ActorTestSupport.h"

#include "engine/resources/TemplateDatabase.h"

namespace QANTest
{

ScopedTestFactories::ScopedTestFactories()
{
    m_components.RegisterObject<TestComponentA>();
    m_components.RegisterObject<TestComponentB>();
    m_components.RegisterObject<TestComponentC>();
    m_templates.RegisterObject<TestTemplateA>();
    m_templates.RegisterObject<TestTemplateB>();
    m_templates.RegisterObject<TestTemplateC>();
    QAN::ActorComponent::setComponentsFactory(&m_components);
    QAN::ActorComponent_Template::setTemplatesFactory(&m_templates);
}

ScopedTestFactories::~ScopedTestFactories()
{
    QAN::ActorComponent::setComponentsFactory(nullptr);
    QAN::ActorComponent_Template::setTemplatesFactory(nullptr);
}

std::vector<u8> cookActorTemplate(QAN::Actor_Template& t, bool loadInPlace)
{
    QAN::vector<u8> bytes;
    if (!QAN::TemplateDatabase::writeTemplate(t, loadInPlace, bytes))
        return {};
    return std::vector<u8>(bytes.begin(), bytes.end());
}

} // namespace QANTest
