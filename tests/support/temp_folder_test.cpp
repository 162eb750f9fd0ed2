/*
 * Checks that a TempFolder is made directly inside TMPDIR, or inside /tmp when TMPDIR is unset or
 * empty, and that destroying it removes even subfolders whose permissions were taken away.
 */
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// TMPDIR set for the test's own duration.
struct TmpdirSetting {
    std::string saved;
    bool had = false;
    explicit TmpdirSetting(const char* value) {
        // The value is copied because a later setenv may invalidate the pointer getenv returned;
        // `had` tells an unset variable from an empty one.
        if (const char* old = std::getenv("TMPDIR")) saved = old, had = true;
        if (value) setenv("TMPDIR", value, 1);
        else unsetenv("TMPDIR");
    }
    ~TmpdirSetting() {
        if (had) setenv("TMPDIR", saved.c_str(), 1);
        else unsetenv("TMPDIR");
    }
};

}  // namespace

TEST(TempFolder, IsMadeInTmpdirAndLeavesNothingThere) {
    const TempFolder root("kel-root");
    ASSERT_FALSE(root.path.empty());
    {
        // Declared before `folder`, so it is destroyed after it: TMPDIR goes back only once the
        // inner folder is gone.
        const TmpdirSetting tmpdir((root.path + "/").c_str());
        const TempFolder folder("kel-inner");
        ASSERT_FALSE(folder.path.empty());
        EXPECT_EQ(fs::path(folder.path).parent_path(), fs::path(root.path));
        // Closed folders inside, as a test of permissions leaves them.
        fs::create_directories(folder.path + "/a/b");
        std::ofstream(folder.path + "/a/b/KEL.DAT") << "x";
        fs::permissions(folder.path + "/a/b", fs::perms::none);
        fs::permissions(folder.path + "/a", fs::perms::owner_read);
    }
    EXPECT_TRUE(fs::is_empty(root.path));
}

TEST(TempFolder, WithoutTmpdirIsMadeInTmp) {
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        const TmpdirSetting tmpdir(value);
        const TempFolder folder("kel-default");
        EXPECT_EQ(fs::path(folder.path).parent_path(), fs::path("/tmp"));
    }
}
