// The whole run of the tool; returns the process exit status (-1 for 255).
#pragma once

int kmsprobe_main(int argc, char* argv[]);
