// Ostrel: the save-data manager of a game, run from the game's folder.
#include "tools/savemanager/manager_program.h"

int main(int argc, char** argv) { return torvex_tools::savemanager::RunManagerProgram(argc, argv); }
