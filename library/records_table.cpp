// Stub: does nothing until this module is built.
#include "library/records_table.h"

void draw_records_frame() {}
void draw_current_line() {}
void draw_list_line() {}
void draw_cursor_line() {}
void draw_list_page() {}
void draw_statistics() {}
