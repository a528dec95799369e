#pragma once

// A disc directory the file manager reads, made under the system's temporary
// directory and removed with the object.

#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "engine/file/BundleManager.h"
#include "platform/dvd/dvd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace QKTest
{

class DiscDirectory
{
public:
    explicit DiscDirectory(const char* name)
    {
        m_root = std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root);
        EXPECT_TRUE(dvd::init(m_root.c_str()));
        m_files = std::make_unique<QAN::FileManager_QAN_WII>();
    }
    ~DiscDirectory()
    {
        m_files.reset();
        dvd::shutdown();
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }
    DiscDirectory(const DiscDirectory&) = delete;
    DiscDirectory& operator=(const DiscDirectory&) = delete;

    // A small file at the path, its directories made.
    void touch(const QAN::Path& path)
    {
        const std::filesystem::path file = m_root / path.toString8().cStr();
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "scene";
    }

    std::filesystem::path m_root;
    QAN::FileServer m_server;
    QAN::BundleManager m_bundles;
    std::unique_ptr<QAN::FileManager_QAN_WII> m_files;
};

} // namespace QKTest
