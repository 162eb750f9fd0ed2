// Stub: does nothing until this module is built.
#include "game/completion.h"

std::string last_record_name;
void complete_problem() {}
void enter_record_name() {}
void clear_prompt_row() {}
void clear_status_row() {}
