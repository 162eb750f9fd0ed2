// Completion of a solved play, new records and name entry.
#pragma once

#include <string>

namespace kel {

extern std::string last_record_name;

void complete_problem();
void enter_record_name();
void clear_prompt_row();
void clear_status_row();
// Takes the fewest moves ("/S") off row 24 again.
void clear_fewest_moves();

}  // namespace kel
