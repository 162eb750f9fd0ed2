/*
 * Probes for an installed locale first, and otherwise tries to build a Shift-JIS one in a
 * temporary folder owned by a static map.
 */
#include "tests/support/test_locale.h"

#include <locale.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "tests/support/temp_folder.h"

namespace kel {

namespace {

// The folder a Shift-JIS locale was built into, or empty.
std::string built_locale_path(const std::string& locale) {
    // No folder for a locale that could not be built.
    static std::map<std::string, std::unique_ptr<TempFolder>> built;
    auto known = built.find(locale);
    if (known != built.end()) return known->second ? known->second->path : std::string();
    // The null entry goes in before any step can fail, so a failed name is remembered and not
    // tried again.
    std::unique_ptr<TempFolder>& kept = built[locale];
    std::size_t dot = locale.find('.');
    // "ja_JP.SJIS" passes and gives localedef "ja_JP" as its source; "ja_JP.UTF-8" or a name
    // without a dot ends here.
    if (dot == std::string::npos || locale.substr(dot + 1) != "SJIS") return {};
    auto folder = std::make_unique<TempFolder>("kel-locale");
    if (folder->path.empty()) return {};
    std::string command = "localedef --no-warnings=ascii -f SHIFT_JIS -i " + locale.substr(0, dot) + " " +
        folder->path + "/" + locale + " >/dev/null 2>&1";
    struct stat made {};
    // Needs both a zero exit status and the output on disk; otherwise the folder goes with its
    // local owner.
    if (std::system(command.c_str()) == 0 && stat((folder->path + "/" + locale).c_str(), &made) == 0)
        kept = std::move(folder);
    return kept ? kept->path : std::string();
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
