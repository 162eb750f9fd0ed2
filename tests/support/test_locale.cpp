#include "tests/support/test_locale.h"

#include <locale.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace kel {

namespace {

struct BuiltLocales {
    std::map<std::string, std::string> paths;
    ~BuiltLocales() {
        for (const auto& [name, path] : paths)
            if (!path.empty()) std::filesystem::remove_all(path);
    }
};

// The folder a Shift-JIS locale was built into, or empty.
std::string built_locale_path(const std::string& locale) {
    static BuiltLocales locales;
    auto& built = locales.paths;
    auto known = built.find(locale);
    if (known != built.end()) return known->second;
    std::string& path = built[locale];
    std::size_t dot = locale.find('.');
    if (dot == std::string::npos || locale.substr(dot + 1) != "SJIS") return path;
    char folder[] = "/tmp/kel-locale-XXXXXX";
    if (mkdtemp(folder) == nullptr) return path;
    std::string command = "localedef --no-warnings=ascii -f SHIFT_JIS -i " + locale.substr(0, dot) + " " + folder +
        "/" + locale + " >/dev/null 2>&1";
    struct stat made {};
    if (std::system(command.c_str()) == 0 && stat((std::string(folder) + "/" + locale).c_str(), &made) == 0)
        path = folder;
    else std::filesystem::remove_all(folder);
    return path;
}

}  // namespace

TestLocale test_locale(const std::string& name) {
    TestLocale result;
    if (locale_t installed = newlocale(LC_ALL_MASK, name.c_str(), nullptr)) {
        freelocale(installed);
        result.available = true;
        return result;
    }
    result.locale_path = built_locale_path(name);
    result.available = !result.locale_path.empty();
    return result;
}

}  // namespace kel
