// A fresh folder for one test, in $TMPDIR (or /tmp when it is unset or
// empty), removed with all it holds when the test is done, whatever its
// permissions were left at. Its path is empty when it could not be made.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

inline std::string temp_root() {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string root = tmpdir != nullptr && tmpdir[0] != '\0' ? tmpdir : "/tmp";
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

struct TempFolder {
    std::string path;
    explicit TempFolder(std::string_view prefix = "kel") {
        std::string pattern = temp_root() + "/" + std::string(prefix) + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempFolder() {
        if (path.empty()) return;
        // A test may have taken away the write or search bit of a folder
        // inside, which would keep its entries from being removed.
        std::error_code ignored;
        namespace fs = std::filesystem;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (auto it = fs::recursive_directory_iterator(path, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};
