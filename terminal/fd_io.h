// Writing to a file descriptor, for the terminal and the data file alike.
#pragma once

#include <string_view>

namespace kel {

// Writes every byte to fd, going on after an interruption and a short
// write. When fd would block, waits until it takes more or wake_fd (when
// not -1) becomes readable. give_up (when not null) is asked after each
// interruption and each wait: true ends the write unfinished. Returns
// false, with errno set, when not every byte was written.
bool write_all(int fd, std::string_view bytes, int wake_fd = -1, bool (*give_up)() = nullptr);

}  // namespace kel
