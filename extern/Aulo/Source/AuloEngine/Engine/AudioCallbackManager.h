#pragma once

// The audio frame callback and the only ways into it. Game threads never
// touch a voice: they post numbered commands that the callback runs between
// frames, in posting order. Pre- and post-callbacks are registered through a
// ring too, so the arrays are touched by the callback alone.

#include "AuloEngine/System/AuloAtomic.h"
#include "AuloEngine/Utils/CircularCommandList.h"
#include "core/Types.h"

#include <atomic>

namespace aulo
{

class AudioCallbackCommandObject
{
public:
    virtual ~AudioCallbackCommandObject() = default;
    virtual void processCommand(u32 commandId, void* params[4]) = 0;
};

class PreCallback
{
public:
    virtual ~PreCallback() = default;
    virtual void preCallback() = 0;
    // Set by the callback once the registration takes effect.
    std::atomic<bool> m_registered{false};
};

class PostCallback
{
public:
    virtual ~PostCallback() = default;
    virtual void postCallback() = 0;
    std::atomic<bool> m_registered{false};
};

// Keeps the callback out while alive: the callback is switched off, then the
// interrupt lock (which the audio thread holds while the callback runs) is
// taken; both are given back in reverse order.
class AudioCallbackDisabler
{
public:
    AudioCallbackDisabler();
    ~AudioCallbackDisabler();
    AudioCallbackDisabler(const AudioCallbackDisabler&) = delete;
    AudioCallbackDisabler& operator=(const AudioCallbackDisabler&) = delete;

private:
    u32 m_returnValue;
};

class AudioCallbackManager
{
public:
    static constexpr u32 REGISTRATION_RING_SIZE = 256;
    static constexpr u32 COMMAND_RING_SIZE = 2048;
    static constexpr u32 DVD_ERROR_RING_SIZE = 32;
    static constexpr u32 MAX_CALLBACKS = 64;

    struct PrePostProcessRegistrationCommand
    {
        enum Type : u32
        {
            none = 0,
            addPreCallback = 1,
            removePreCallback = 2,
            addPostCallback = 3,
            removePostCallback = 4,
        };
        void* m_object = nullptr;
        Type m_type = none;
    };
    struct AudioCallbackCommandObjectCommand
    {
        AudioCallbackCommandObject* m_object = nullptr;
        u32 m_commandId = 0;
        void* m_params[4] = {};
    };
    struct DvdErrorCommand
    {
        bool m_pauseAllSounds = false;
    };

    static void createSingleton();
    static void destroySingleton();
    static AudioCallbackManager* singleton() { return ms_singleton; }

    AudioCallbackManager();
    virtual ~AudioCallbackManager() = default;

    // Any thread. False when the command ring is full: the command is not
    // run and the refusal is counted (the caller keeps its voice or object).
    bool registerCommand(AudioCallbackCommandObject* object, u32 commandId, void* p0 = nullptr, void* p1 = nullptr,
                         void* p2 = nullptr, void* p3 = nullptr);
    bool registerPreCallback(PreCallback* callback);
    bool unregisterPreCallback(PreCallback* callback);
    bool registerPostCallback(PostCallback* callback);
    bool unregisterPostCallback(PostCallback* callback);

    // An object about to be deleted: its commands still queued are dropped
    // and, as a post-callback, it leaves the array and any queued
    // registration at once. Holds the callback out while it runs.
    void forgetObject(AudioCallbackCommandObject* object, PostCallback* callback);

    // Posted from the engine's disc-error thread; run inside the callback.
    bool DVDERROR_pauseAllSounds();
    bool DVDERROR_resumeAllSounds();
    // From the engine's reset thread: the callback stays silent for good.
    void CONSOLERESET_disableAudioCallback() { m_consoleReset_callbackDisabled.store(1); }

    void disableAudioCallback() { m_callbackDisabled.store(1); }
    void reenableAudioCallback() { m_callbackDisabled.store(0); }
    bool isAudioCallbackEnabled() const
    {
        return m_callbackDisabled.load() == 0 && m_consoleReset_callbackDisabled.load() == 0;
    }
    bool isProcessingAudioCallback() const { return m_isProcessingAudioCallback.load() != 0; }

    // The frame callback registered with the voice library.
    static void staticAudioCallback();
    // One pass of the callback body.
    void audioCallback();

    // Callback bodies run since start-up.
    u64 getCallbackCount() const { return m_callbackCount.load(); }
    // Posts refused by full rings, all rings together.
    u32 getRefusedCount() const;

private:
    bool postRegistration(void* object, PrePostProcessRegistrationCommand::Type type);
    void audiocallback_processRegistrations();

    static AudioCallbackManager* ms_singleton;

    CircularCommandList<PrePostProcessRegistrationCommand> m_prePostProcessCommandArray;
    CircularCommandList<AudioCallbackCommandObjectCommand> m_audioCallbackCommandObjectCommandArray;
    CircularCommandList<DvdErrorCommand> m_dvdErrorCommandArray;
    PreCallback* m_preCallbackArray[MAX_CALLBACKS] = {};
    PostCallback* m_postCallbackArray[MAX_CALLBACKS] = {};
    std::atomic<int> m_callbackDisabled{0};
    std::atomic<int> m_consoleReset_callbackDisabled{0};
    std::atomic<int> m_isProcessingAudioCallback{0};
    Atomic m_deactivateAudioCallBack{0};
    std::atomic<u64> m_callbackCount{0};
};

} // namespace aulo
