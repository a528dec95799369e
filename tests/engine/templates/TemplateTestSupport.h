#pragma once

#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/file/FileServer.h"
#include "engine/file/BundleManager.h"
#include "engine/file/FileTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QANTest
{

// A data root of loose files in a fresh directory, read through the file
// manager as the engine reads its disc.
class LooseDataFixture : public testing::Test
{
protected:
    LooseDataFixture();

    // Writes a file at the data path.
    void writeData(const std::string& path, const std::vector<u8>& bytes) const { m_data.write(path, bytes); }
    // Writes a file at the cooked name of the data path.
    void writeCooked(const std::string& path, const std::vector<u8>& bytes) const;
    void removeCooked(const std::string& path) const;

    TempDirectory m_data;
    QAN::QAN_ThreadManager m_threads;
    QAN::FileServer m_server;
    QAN::BundleManager m_bundles;
    QAN::FileManager_QAN_WII m_files;
};

// The data cooking tool's output for a source; fails the test on a refusal.
std::vector<u8> cookedTemplate(const std::string& source, bool loadInPlace);
std::vector<u8> cookedAliasTable(const std::string& source);

} // namespace QANTest
