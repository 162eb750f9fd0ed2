#include "game/main_loop.h"

int main(int argc, char** argv) { return kel::run_game(argc, argv); }
