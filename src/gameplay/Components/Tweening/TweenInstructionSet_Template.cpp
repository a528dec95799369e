/*
 * Reads a list of tween steps, owns them, and works out at load what playback needs: the total
 * duration, the sync ratio and whether the steps end where they began. Steps are created through a
 * factory kept in a shared atomic pointer, with a built-in one as fallback. Loading must follow
 * reading: a fresh set has duration 0 and counts as not playable. The destructor, move assignment
 * and the refusal of a bad set all delete steps through clear.
 */
#include "gameplay/Components/Tweening/TweenInstructionSet_Template.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"
#include "gameplay/Components/Tweening/TweenCoordinates.h"
#include "gameplay/Components/Tweening/TweenLine_Template.h"
#include "gameplay/Components/Tweening/TweenWait_Template.h"

#include <atomic>
#include <cmath>

namespace QAN
{

namespace TweenInstructionSetImpl
{
// Null until a factory is published; storing null again brings the built-in one back.
std::atomic<ObjectFactory*> s_published{nullptr};

ObjectFactory& builtIn()
{
    // Registration happens inside the static's initialiser, which runs once even when threads
    // race, so no caller gets a half-filled factory.
    static ObjectFactory* s_factory = [] {
        static ObjectFactory factory("tweenInstructionTemplate", ObjectFactory::Unlisted{});
        factory.RegisterObject<TweenLine_Template>();
        factory.RegisterObject<TweenWait_Template>();
        factory.setDropsUnknownClasses(true);
        return &factory;
    }();
    return *s_factory;
}
} // namespace TweenInstructionSetImpl

TweenInstructionSet_Template::~TweenInstructionSet_Template()
{
    clear();
}

TweenInstructionSet_Template::TweenInstructionSet_Template(TweenInstructionSet_Template&& other) noexcept
{
    *this = std::move(other);
}

TweenInstructionSet_Template& TweenInstructionSet_Template::operator=(TweenInstructionSet_Template&& other) noexcept
{
    // Without this test a self-move would delete the steps it is meant to keep.
    if (this == &other)
        return *this;
    clear();
    m_name = other.m_name;
    m_instructions = std::move(other.m_instructions);
    // The source must not keep the pointers, or its destructor would delete steps that this set
    // now owns.
    other.m_instructions.clear();
    m_iterationCount = other.m_iterationCount;
    m_duration = other.m_duration;
    m_syncRatio = other.m_syncRatio;
    m_isLooping = other.m_isLooping;
    return *this;
}

QAN_IMPLEMENT_SERIALIZE(TweenInstructionSet_Template)

void TweenInstructionSet_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_instructions, getFactory());
    QAN_SERIALIZE_MEMBER(m_iterationCount);
}

void TweenInstructionSet_Template::onTemplateLoaded()
{
    // Scratch coordinates: running each step's end on them shows where the whole set finishes.
    TweenCoordinates c;
    m_duration = 0.0f;
    for (u32 i = 0; i < m_instructions.size(); ++i)
    {
        TweenInstruction_Template* step = m_instructions[i];
        if (!step)
            continue;
        step->onTemplateLoaded();
        if (!step->isPlayable())
        {
            QAN_LOG_ERROR("Tween set 0x%08X: step %u has no positive duration or no cruise time in its easing; "
                          "the set is refused",
                          m_name.getId(), i);
            // The first call deletes the steps but leaves null entries; the second drops the
            // entries.
            clear();
            m_instructions.clear();
            m_duration = 0.0f;
            break;
        }
        m_duration += step->getDuration();
        step->executeEnd(c);
    }
    // A set of 4 seconds gets the ratio 0.5; an empty one gets 0 instead of a division by zero.
    m_syncRatio = m_duration > 0.0f ? 2.0f / m_duration : 0.0f;
    m_isLooping = std::fabs(c.m_pos.m_x) <= 0.00001f && std::fabs(c.m_pos.m_y) <= 0.00001f &&
                  std::fabs(c.m_pos.m_z) <= 0.00001f;
}

void TweenInstructionSet_Template::clear()
{
    for (u32 i = 0; i < m_instructions.size(); ++i)
    {
        if (m_instructions[i])
        {
            deleteCategory(m_instructions[i]);
            m_instructions[i] = nullptr;
        }
    }
}

void TweenInstructionSet_Template::setFactory(ObjectFactory* factory)
{
    TweenInstructionSetImpl::s_published.store(factory, std::memory_order_release);
}

ObjectFactory* TweenInstructionSet_Template::getFactory()
{
    // The acquire pairs with the release in setFactory, so a thread that sees the pointer also
    // sees the factory's earlier setup.
    ObjectFactory* published = TweenInstructionSetImpl::s_published.load(std::memory_order_acquire);
    return published ? published : &TweenInstructionSetImpl::builtIn();
}

} // namespace QAN
