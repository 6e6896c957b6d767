// mousewav takes no arguments and reads no environment: it converts the
// log in the working directory and ends.
#include "run/conversion_run.h"

int main() { mousewav::run_conversion(); }
