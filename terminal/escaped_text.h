// Bytes of a text someone else wrote (a command-line word, a file name, a
// line of input), shown safely in a message outside the screen.
#pragma once

#include <string>
#include <string_view>

namespace kel {

// Printable ASCII as it stands, every other byte as \xNN.
std::string escaped_text(std::string_view text);

}  // namespace kel
