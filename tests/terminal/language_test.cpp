/*
 * Checks language_of_locale against a table of locale values, which are handed over as arguments,
 * so the test neither reads nor changes the environment; a null pointer stands for an unset
 * variable.
 */
#include "terminal/language.h"

#include <gtest/gtest.h>

using namespace kel;

// The first of LC_ALL, LC_MESSAGES and LANG that is set decides; only a
// locale of the English language gives English.
TEST(Language, TheFirstLocaleVariableSetNamesTheLanguage) {
    struct Case {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        Language expected;
    };
    const Language EN = Language::ENGLISH;
    const Language JA = Language::JAPANESE;
    // "en" must be the whole name or be followed by '_', '.' or '@', in lower case: "eng" and
    // "EN_US" give Japanese. A variable that is set decides even when it names neither language,
    // so LC_ALL "C" wins over an English LANG.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, JA},
        {nullptr, nullptr, "en_US.UTF-8", EN},
        {nullptr, nullptr, "en", EN},
        {nullptr, nullptr, "en_GB", EN},
        {nullptr, nullptr, "en.UTF-8", EN},
        {nullptr, nullptr, "en@euro", EN},
        {nullptr, nullptr, "ja_JP.UTF-8", JA},
        {nullptr, nullptr, "C", JA},
        {nullptr, nullptr, "C.UTF-8", JA},
        {nullptr, nullptr, "POSIX", JA},
        {nullptr, nullptr, "eng", JA},
        {nullptr, nullptr, "de_DE.UTF-8", JA},
        {nullptr, nullptr, "EN_US", JA},
        {"C", nullptr, "en_US.UTF-8", JA},
        {"en_US.UTF-8", nullptr, "ja_JP.UTF-8", EN},
        {nullptr, "en_US.UTF-8", "ja_JP.UTF-8", EN},
        {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", JA},
        {"ja_JP.SJIS", "en_US.UTF-8", "en_US.UTF-8", JA},
        // Set but empty counts as unset.
        {"", "", "en_US.UTF-8", EN},
        {"", "C", "en_US.UTF-8", JA},
    };
    for (const Case& c : cases) {
        // A std::string cannot be built from a null pointer, so "-" marks the unset ones.
        SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " + (c.lc_messages ? c.lc_messages : "-") + " " +
                     (c.lang ? c.lang : "-"));
        EXPECT_EQ(language_of_locale(c.lc_all, c.lc_messages, c.lang), c.expected);
    }
}
