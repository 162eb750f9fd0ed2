/*
 * Picks English or Japanese from the first locale value that is neither null nor empty, so a value
 * after it is not looked at.
 */
#include "terminal/language.h"

#include <cstdlib>

namespace kel {

namespace {

bool names_english(std::string_view locale) {
    if (!locale.starts_with("en")) return false;
    // The size is tested first, so locale[2] is read only when it exists; "eng" is refused.
    return locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@';
}

}  // namespace

Language language_of_locale(const char* lc_all, const char* lc_messages, const char* lang) {
    for (const char* value : {lc_all, lc_messages, lang}) {
        if (value == nullptr || value[0] == '\0') continue;
        return names_english(value) ? Language::ENGLISH : Language::JAPANESE;
    }
    return Language::JAPANESE;
}

Language language_from_environment() {
    return language_of_locale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace kel
