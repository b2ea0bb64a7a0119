/*
 * Entry point that hands the command line to kmsprobe_main and returns its status.
 */
#include "run.h"

int main(int argc, char* argv[]) { return kmsprobe_main(argc, argv); }
