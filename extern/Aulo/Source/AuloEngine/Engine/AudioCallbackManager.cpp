/*
 * Carries work from other threads to the audio callback through three rings: registrations, object
 * commands and disc-error commands. Posting only queues an entry; audioCallback later drains the
 * rings and calls the objects. Code that must change this state from outside holds an
 * AudioCallbackDisabler, which keeps the callback from running meanwhile. Objects are queued as
 * raw pointers, so one that is going away has to be taken out with forgetObject first.
 */
#include "AuloEngine/Engine/AudioCallbackManager.h"

#include "AuloEngine/Engine/DvdErrorPauseManager.h"
#include "AuloEngine/System/AuloMemory.h"
#include "platform/ax/ax.h"

namespace aulo
{

AudioCallbackManager* AudioCallbackManager::ms_singleton = nullptr;

void AudioCallbackManager::createSingleton()
{
    if (!ms_singleton)
        ms_singleton = AuloHelperNew<AudioCallbackManager>();
}

void AudioCallbackManager::destroySingleton()
{
    AuloHelperDelete(ms_singleton);
    ms_singleton = nullptr;
}

AudioCallbackManager::AudioCallbackManager()
    : m_prePostProcessCommandArray(REGISTRATION_RING_SIZE)
    , m_audioCallbackCommandObjectCommandArray(COMMAND_RING_SIZE)
    , m_dvdErrorCommandArray(DVD_ERROR_RING_SIZE)
{
}

// Works without a manager too, in which case the interrupt lock alone is taken.
AudioCallbackDisabler::AudioCallbackDisabler()
{
    if (AudioCallbackManager* manager = AudioCallbackManager::singleton())
        manager->disableAudioCallback();
    m_returnValue = ax::lockInterrupts();
}

AudioCallbackDisabler::~AudioCallbackDisabler()
{
    // The lock is released while the callback is still switched off, so a frame arriving between
    // the two steps skips its pass; the callback is enabled last.
    ax::restoreInterrupts(m_returnValue);
    if (AudioCallbackManager* manager = AudioCallbackManager::singleton())
        manager->reenableAudioCallback();
}

// Only the four pointer values are copied into the ring. Whatever they point to must stay valid
// until the callback has run the command.
bool AudioCallbackManager::registerCommand(AudioCallbackCommandObject* object, u32 commandId, void* p0, void* p1,
                                           void* p2, void* p3)
{
    AudioCallbackCommandObjectCommand command;
    command.m_object = object;
    command.m_commandId = commandId;
    command.m_params[0] = p0;
    command.m_params[1] = p1;
    command.m_params[2] = p2;
    command.m_params[3] = p3;
    return m_audioCallbackCommandObjectCommandArray.addElement(command);
}

// The pointer loses its type here, and the command type alone tells
// audiocallback_processRegistrations what to cast it back to. It must therefore be posted as
// exactly PreCallback* or PostCallback*; a derived pointer could have a different address.
bool AudioCallbackManager::postRegistration(void* object, PrePostProcessRegistrationCommand::Type type)
{
    PrePostProcessRegistrationCommand command;
    command.m_object = object;
    command.m_type = type;
    return m_prePostProcessCommandArray.addElement(command);
}

bool AudioCallbackManager::registerPreCallback(PreCallback* callback)
{
    return postRegistration(callback, PrePostProcessRegistrationCommand::addPreCallback);
}

// The removal takes effect when the callback drains the ring, not on return. Until m_registered
// turns false the object may still be in the array and must stay alive.
bool AudioCallbackManager::unregisterPreCallback(PreCallback* callback)
{
    AudioCallbackDisabler disabler;
    return postRegistration(callback, PrePostProcessRegistrationCommand::removePreCallback);
}

bool AudioCallbackManager::registerPostCallback(PostCallback* callback)
{
    return postRegistration(callback, PrePostProcessRegistrationCommand::addPostCallback);
}

bool AudioCallbackManager::unregisterPostCallback(PostCallback* callback)
{
    AudioCallbackDisabler disabler;
    return postRegistration(callback, PrePostProcessRegistrationCommand::removePostCallback);
}

// The two parameters are handled separately, and either may be null. One object that is both has
// two base subobjects whose addresses may differ, so each ring is searched for the pointer type it
// was given.
void AudioCallbackManager::forgetObject(AudioCallbackCommandObject* object, PostCallback* callback)
{
    AudioCallbackDisabler disabler;
    if (object)
        m_audioCallbackCommandObjectCommandArray.forEachPending([object](AudioCallbackCommandObjectCommand& command) {
            // The entry stays in the ring with a null object, which keeps the order and the
            // indexes intact; the draining loops skip such entries.
            if (command.m_object == object)
                command.m_object = nullptr;
        });
    if (!callback)
        return;
    m_prePostProcessCommandArray.forEachPending([callback](PrePostProcessRegistrationCommand& command) {
        if (command.m_object == callback)
            command.m_object = nullptr;
    });
    for (PostCallback*& slot : m_postCallbackArray)
        if (slot == callback)
            slot = nullptr;
    // No removal command will run for this callback, so the flag is cleared here directly.
    callback->m_registered.store(false);
}

bool AudioCallbackManager::DVDERROR_pauseAllSounds()
{
    DvdErrorCommand command;
    command.m_pauseAllSounds = true;
    return m_dvdErrorCommandArray.addElement(command);
}

bool AudioCallbackManager::DVDERROR_resumeAllSounds()
{
    DvdErrorCommand command;
    command.m_pauseAllSounds = false;
    return m_dvdErrorCommandArray.addElement(command);
}

u32 AudioCallbackManager::getRefusedCount() const
{
    return m_prePostProcessCommandArray.getRefusedCount() + m_audioCallbackCommandObjectCommandArray.getRefusedCount() +
           m_dvdErrorCommandArray.getRefusedCount();
}

void AudioCallbackManager::staticAudioCallback()
{
    // The voice library runs this on its audio thread under the interrupt
    // lock; the engine's code needs no thread-local block there.
    AudioCallbackManager* manager = ms_singleton;
    // A skipped pass leaves queued commands in their rings, to be run by the next pass that is
    // enabled.
    if (manager && manager->isAudioCallbackEnabled())
        manager->audioCallback();
}

namespace
{
// Takes the first free slot without looking for duplicates, so a callback registered twice is
// called twice per frame. m_registered turns true only if a slot was found.
template <typename Callback>
void acmAddTo(Callback* (&array)[AudioCallbackManager::MAX_CALLBACKS], Callback* callback)
{
    for (Callback*& slot : array)
        if (!slot)
        {
            slot = callback;
            callback->m_registered.store(true);
            return;
        }
    // No free slot: the registration is dropped.
}

// Goes on after a match, so one removal clears all the slots of a callback that was registered
// more than once.
template <typename Callback>
void acmRemoveFrom(Callback* (&array)[AudioCallbackManager::MAX_CALLBACKS], Callback* callback)
{
    for (Callback*& slot : array)
        if (slot == callback)
        {
            slot = nullptr;
            callback->m_registered.store(false);
        }
}
} // namespace

// Runs commands in posting order, so an add followed by a remove within one frame ends with the
// callback out of the array.
void AudioCallbackManager::audiocallback_processRegistrations()
{
    using Command = PrePostProcessRegistrationCommand;
    while (Command* command = m_prePostProcessCommandArray.getElementIfAvailable())
    {
        if (!command->m_object)
            continue;
        switch (command->m_type)
        {
        case Command::addPreCallback:
            acmAddTo(m_preCallbackArray, static_cast<PreCallback*>(command->m_object));
            break;
        case Command::removePreCallback:
            acmRemoveFrom(m_preCallbackArray, static_cast<PreCallback*>(command->m_object));
            break;
        case Command::addPostCallback:
            acmAddTo(m_postCallbackArray, static_cast<PostCallback*>(command->m_object));
            break;
        case Command::removePostCallback:
            acmRemoveFrom(m_postCallbackArray, static_cast<PostCallback*>(command->m_object));
            break;
        case Command::none:
            break;
        }
    }
}

void AudioCallbackManager::audioCallback()
{
    m_isProcessingAudioCallback.store(1);
    m_callbackCount.fetch_add(1);

    // Registrations come first, so a callback added since the last pass already runs in this one,
    // and a removed one is not called again.
    audiocallback_processRegistrations();

    for (PreCallback* callback : m_preCallbackArray)
        if (callback)
            callback->preCallback();

    // Commands run after the pre-callbacks and before the post-callbacks, so a post-callback sees
    // the effects of this frame's commands.
    while (AudioCallbackCommandObjectCommand* command = m_audioCallbackCommandObjectCommandArray.getElementIfAvailable())
        if (command->m_object)
            command->m_object->processCommand(command->m_commandId, command->m_params);

    for (PostCallback* callback : m_postCallbackArray)
        if (callback)
            callback->postCallback();

    DvdErrorPauseManager* pause = DvdErrorPauseManager::singleton();
    // Reports the pause state as it stands before the disc commands below are run; a change they
    // make reaches the sounds on the next pass.
    if (pause)
        pause->audioCallbackUpdate();

    while (DvdErrorCommand* command = m_dvdErrorCommandArray.getElementIfAvailable())
    {
        // Without a pause manager the commands are still taken out and dropped, so the ring does
        // not fill up.
        if (!pause)
            continue;
        if (command->m_pauseAllSounds)
            pause->pauseAllSounds();
        else
            pause->resumeAllSounds();
    }

    m_isProcessingAudioCallback.store(0);
}

} // namespace aulo
