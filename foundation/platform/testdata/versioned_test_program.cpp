/*
 * Does nothing when run; it exists to carry an embedded version block for 4.2.0.4.
 */
#include "tests/support/version_block.h"

LUM_TESTING_EMBED_VERSION(4, 2, 0, 4);

int main() { return 0; }
