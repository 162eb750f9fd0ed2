#include "terminal/sjis.h"

bool assign_text(std::string& var, std::string_view text, std::size_t capacity) {
    if (text.size() > capacity) return false;
    var.assign(text);
    return true;
}

bool append_text(std::string& var, std::string_view text, std::size_t capacity) {
    if (var.size() + text.size() > capacity) return false;
    var.append(text);
    return true;
}

std::size_t char_length(std::string_view text, std::size_t i) {
    if (i + 1 < text.size() && is_lead_byte(static_cast<unsigned char>(text[i]))) return 2;
    return 1;
}
