// Random bytes as the data file's text, through the reader and the writer
// alone: many more inputs a second than a fuzzer that saves files.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/record_format_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kel::fuzz::check_record_format(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
