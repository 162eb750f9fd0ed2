// Which language the player's locale asks for.
#pragma once

#include <string_view>

#include "terminal/settings.h"

namespace kel {

// English when the first of LC_ALL, LC_MESSAGES and LANG that is set (and
// not empty) names English: "en" alone, or followed by "_", "." or "@"
// ("en_US.UTF-8", "en.UTF-8", "en@euro"). Japanese for any other locale,
// C and POSIX included, and when none is set. A null pointer is unset.
Language language_of_locale(const char* lc_all, const char* lc_messages, const char* lang);

// The same for this process's environment.
Language language_from_environment();

}  // namespace kel
