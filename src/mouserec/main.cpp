// mouserec: records a mouse into a mouse log and the reports file beside
// it (mouserec --help lists the options). The sequence is portable
// (session.h); the platform captures and shows (capture.h).
#include "mouserec/session.h"
#include "platform/companion_platform.h"

int main(int argc, char** argv) {
    // Names in UTF-8; on Windows, where even a GUI program's main is handed
    // the command line, from the command line in UTF-16.
    mousewav::platform::start_companion();
    char** arguments = mousewav::platform::utf8_arguments(argc, argv);
    return mousewav::record::run_mouserec(argc, arguments);
}
