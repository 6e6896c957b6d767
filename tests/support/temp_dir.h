// A fresh working directory for one test, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace mousewav::testing {

// Runs each test inside its own new directory by changing the process-wide current path, so
// relative file names land there. SetUp saves the earlier path first, and TearDown returns to it
// before deleting the directory.
class InTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "mousewav-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        // Gives the owner full access again, in case a test restricted the directory, so that its
        // entries can be removed.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(dir_);
    }
    // The names in the working directory, sorted.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no specified order; sorting lets tests compare against a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

}  // namespace mousewav::testing
