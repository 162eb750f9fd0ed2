// The main menu and the problem menu.
#pragma once

namespace kel {

void main_menu();
void problem_menu();
void menu_cursor_up();
void menu_cursor_down();
void menu_page_newer();
void menu_page_older();

}  // namespace kel
