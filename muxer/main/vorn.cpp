#include "muxer/cli/muxer_main.h"

int main(int argc, char** argv) { return runMuxer(argc, argv); }
