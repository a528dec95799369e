#pragma once

#include <string>

namespace QAN
{
class ActorComponent;
class ActorComponent_Template;
class ObjectFactory;
} // namespace QAN

namespace QANTools
{

// The drawable components in readable sources: material quads, textured
// sprites, screen-share textures and flip-books. Templates as
// "component <Class> key=value ..." in actor templates; instance data as
// "with <Class> key=value ..." after an actor of a scene.
class DrawableCook
{
public:
    static void registerTemplates(QAN::ObjectFactory& factory);
    static void registerComponents(QAN::ObjectFactory& factory);
    // handled: the template is one of these; the result: the option is good.
    static bool templateOption(const std::string& key, const std::string& value, QAN::ActorComponent_Template& t,
                               bool& handled);
    // A new instance of that component class, or null for another name.
    static QAN::ActorComponent* newComponent(const std::string& className);
    static bool componentOption(const std::string& key, const std::string& value, QAN::ActorComponent& c);
};

} // namespace QANTools
