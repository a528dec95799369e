#pragma once

// The engine singleton and the initializer through which the client brings
// the library up and down.

#include "AuloEngine/Specific/_Wii/EngineNative_Wii.h"
#include "core/Types.h"

namespace aulo
{

class Allocator;
class SeekableStream;

// The client's file streams. Each is made in the library's memory (give it
// back with AuloHelperDelete); null when the client has none.
class StreamCreator
{
public:
    virtual ~StreamCreator() = default;
    virtual SeekableStream* createReadFileStream() { return nullptr; }
    virtual SeekableStream* createWriteFileStream() { return nullptr; }
};

class Engine : public EngineNative
{
public:
    static constexpr u32 INVALID = 0xFFFFFFFFu;

    static void createSingleton();
    static void destroySingleton();
    static Engine* singleton() { return ms_singleton; }

    Engine() = default;
    ~Engine() override = default;

    void setStreamCreator(StreamCreator* creator) { m_streamCreator = creator; }
    StreamCreator* getStreamCreator() const { return m_streamCreator; }
    void setCurrentDataHeaderVersion(u32 version) { m_currentDataHeaderVersion = version; }
    u32 getCurrentDataHeaderVersion() const { return m_currentDataHeaderVersion; }
    bool getCurrentDataHeaderVersionIsValid() const { return m_currentDataHeaderVersion != INVALID; }
    u32 getCurrentDevice() const { return m_currentDevice; }

private:
    static Engine* ms_singleton;

    StreamCreator* m_streamCreator = nullptr;
    u32 m_currentDevice = INVALID;
    u32 m_currentDataHeaderVersion = INVALID;
};

class Initializer
{
public:
    // Installs the allocator, creates the engine, sets both durations.
    Initializer(Allocator* allocator, f32 streamDuration, f32 pcmStreamDuration);
    // The engine and its singletons go, then the allocator is uninstalled.
    ~Initializer();
    Initializer(const Initializer&) = delete;
    Initializer& operator=(const Initializer&) = delete;

    void initAudio(const EngineNative::InitStruct& init, u32 dataHeaderVersion);
    void uninitAudio() {}
    Engine* getEngine() const { return m_engine; }

private:
    Engine* m_engine = nullptr;
};

} // namespace aulo
