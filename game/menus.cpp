// Stub: does nothing until this module is built.
#include "game/menus.h"

void main_menu() {}
void problem_menu() {}
void menu_cursor_up() {}
void menu_cursor_down() {}
void menu_page_newer() {}
void menu_page_older() {}
