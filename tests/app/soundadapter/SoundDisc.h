#pragma once

// A disc stand-in in a fresh folder with the file manager over it and the
// sound stack as start-up builds it, for tests of sound files on the disc.

#include "AdpcmCodec.h"
#include "MemoryStream.h"

#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "adapters/SoundAdapter_WII/SoundAdapter_WII.h"
#include "AuloEngine/Data/BinWaveData.h"
#include "core/file/FileServer.h"
#include "engine/AdaptersInterfaces/QANStreamingThread.h"
#include "engine/sound/AuloInterface.h"
#include "platform/dvd/dvd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace QANTest
{

using namespace QAN;

// A disc in a fresh folder, the file manager over it and the sound stack as
// start-up builds it, with its streaming thread running.
class SoundDisc : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qk_streamed_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        std::filesystem::create_directories(m_root / "data" / "sound");
        ASSERT_TRUE(dvd::init((m_root / "data").c_str()));
        m_server.setDataRoot("/");
        m_threads = std::make_unique<QAN_ThreadManager>();
        m_audio = std::make_unique<AuloInterface>();
        m_adapter = std::make_unique<SoundAdapter_WII>();
        ASSERT_TRUE(m_adapter->init(0));
        m_thread = m_adapter->getStreamingThread();
        ASSERT_NE(m_thread, nullptr);
    }

    void TearDown() override
    {
        m_adapter.reset();
        m_audio.reset();
        m_threads.reset();
        dvd::clearFaults();
        dvd::shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    void writeSound(const char* name, const std::vector<u8>& bytes)
    {
        std::ofstream(m_root / "data" / "sound" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // What the tool itself reads back from a whole cooked file.
    static void decodeCooked(const std::vector<u8>& cooked, aulo::BinWaveData& reference, aulocook::PcmWave& expected)
    {
        aulocook::MemoryStream whole(cooked);
        ASSERT_TRUE(reference.read(whole));
        std::string error;
        ASSERT_TRUE(aulocook::decodeAdpcmContainer(reference, expected, error)) << error;
    }

    // Calls `update` and `pull` until `size` bytes came or a minute of real
    // time passed.
    static std::vector<u8> drain(u64 size, const std::function<void()>& update,
                                 const std::function<u64(void*, u64)>& pull)
    {
        std::vector<u8> got;
        std::vector<u8> piece(5000);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (got.size() < size && std::chrono::steady_clock::now() < deadline)
        {
            update();
            const u64 n = pull(piece.data(), piece.size());
            got.insert(got.end(), piece.begin(), piece.begin() + long(n));
            if (n == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return got;
    }

    std::filesystem::path m_root;
    FileServer m_server;
    FileManager_QAN_WII m_files;
    std::unique_ptr<QAN_ThreadManager> m_threads;
    std::unique_ptr<AuloInterface> m_audio;
    std::unique_ptr<SoundAdapter_WII> m_adapter;
    QANStreamingThread* m_thread = nullptr;
};

} // namespace QANTest
