#pragma once

#include "private/decoder/DecoderCommand.h"
#include "private/system/Memory.h"

namespace vexo
{

class Decoder;
class DecoderCommandExecutor;

// One executor (and decoder thread) per clip: routes the client's commands
// to it and destroys it once its thread has ended. Client thread only.
class DecoderManager
{
public:
    struct Entry
    {
        VideoClipId m_videoClip;
        Decoder* m_decoder = nullptr;
        DecoderCommandExecutor* m_cmdExecutor = nullptr;
    };

    DecoderManager() = default;
    ~DecoderManager();
    DecoderManager(const DecoderManager&) = delete;
    DecoderManager& operator=(const DecoderManager&) = delete;

    // False when no executor could be made (nothing is listed then).
    bool AddDecoder(const VideoClipId& id, Decoder* decoder, const CodecConfig& codecConfig);
    void RemoveDecoderAsync(const VideoClipId& id);
    bool IsDecoderRemoved(const VideoClipId& id) const;
    bool PushCommand(const DecoderCommand& command);
    void Update();

    uint32_t GetActiveCount() const { return m_entries.Size(); }
    uint32_t GetToRemoveCount() const { return m_entriesToRemove.Size(); }

private:
    void ProcessToRemoveList();
    int32_t FindActive(const VideoClipId& id) const;
    int32_t FindToRemove(const VideoClipId& id) const;

    Vector<Entry, MemoryAllocID::DecoderList> m_entries;
    Vector<Entry, MemoryAllocID::DecoderList> m_entriesToRemove;
};

} // namespace vexo
