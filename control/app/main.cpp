/*
 * Passes the command line to main_internal and returns its exit code.
 */
#include "ControlMain.h"

int main(int argc, char** argv) { return main_internal(argc, argv); }
