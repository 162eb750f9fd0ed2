// A locale for a test that runs a program in it. Most machines have no
// Shift-JIS locale installed; glibc's localedef can build one from its
// sources into a folder of our own (once per run, removed at the end),
// which the program then finds through LOCPATH.
#pragma once

#include <string>

namespace kel {

struct TestLocale {
    bool available = false;
    std::string locale_path;  // LOCPATH for the program; empty when the locale is installed
};

TestLocale test_locale(const std::string& name);

}  // namespace kel
