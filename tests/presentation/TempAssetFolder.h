/*
 * Gives a test its own folder under the system's temporary directory and makes it the asset path.
 * Construction creates the folder and sets the path, Write fills it, and destruction deletes it
 * with its contents. Create the object before loading assets and keep it alive while files are
 * still being read.
 */
#pragma once
// A private asset folder per test, removed afterwards, for data files the
// tests write themselves.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Storage.h"

class TempAssetFolder {
public:
    TempAssetFolder() {
        std::filesystem::create_directories(root);
        skirmish::Storage::SetAssetPath(root);
    }
    ~TempAssetFolder() { std::filesystem::remove_all(root); }
    // A copy would share the same root, and the first of the two destroyed would delete the folder
    // under the other.
    TempAssetFolder(const TempAssetFolder&) = delete;
    TempAssetFolder& operator=(const TempAssetFolder&) = delete;

    void Write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path file = root / relative;
        // Opening an ofstream does not create missing folders, so a path such as
        // "materials/red.json" needs its parent made first.
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    const std::filesystem::path root = std::filesystem::temp_directory_path() / UniqueName();

private:
    static std::string UniqueName() {
        // GoogleTest gives null here when no test is running, so the folder must be created inside
        // a test or its fixture.
        auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("skirmish-presentation-") + std::to_string(::getpid()) + "-" +
                           test->test_suite_name() + "-" + test->name();
        // Parameterised tests have '/' in their names, which would otherwise split the folder name
        // into nested folders. The process id keeps test processes running side by side apart.
        for (char& c : name)
            if (c == '/') c = '_';
        return name;
    }
};
