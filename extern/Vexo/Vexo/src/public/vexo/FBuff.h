#pragma once

#include <atomic>
#include <cstdint>

namespace vexo
{

// Reference-counted file buffer shared by the read cache and the input
// streams. The count is atomic: references are taken on the decoder thread
// and may be dropped on the streamer thread.
class FBuff
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void OnBufferCreated(FBuff* buffer) = 0;
        virtual void OnBufferDestroyed(FBuff* buffer) = 0;
    };

    // Null when the client had no memory. The count starts at 0.
    static FBuff* Create(uint8_t* data, int64_t size, Owner* owner);
    // Tells the owner, clears data and size and frees the buffer.
    void Destroy();

    void UpdateData(uint8_t* data, int64_t size)
    {
        m_data = data;
        m_size = size;
    }
    void IncRefCount() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the buffer when the last reference goes.
    void DecRefCount();
    int32_t GetRefCount() const { return m_refCount.load(std::memory_order_acquire); }
    int64_t GetSize() const { return m_size; }
    uint8_t* GetData() const { return m_data; }

    // Use Create and Destroy; public only for the library's allocation helper.
    FBuff(uint8_t* data, int64_t size, Owner* owner)
        : m_data(data)
        , m_size(size)
        , m_owner(owner)
    {
    }
    ~FBuff() = default;

private:

    std::atomic<int32_t> m_refCount{0};
    uint8_t* m_data = nullptr;
    int64_t m_size = 0;
    Owner* m_owner = nullptr;
};

} // namespace vexo
