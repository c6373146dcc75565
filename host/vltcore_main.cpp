/*
 * Passes the command line to RunCore and does nothing else.
 */
#include "host/core_startup.h"

int main(int argc, char** argv) { vlt::RunCore(argc, argv); }
