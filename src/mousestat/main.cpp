// mousestat [options] INPUT...: what one to four mouse logs or reports
// files say about their mice (mousestat --help lists the options).
#include <cstdio>
#include <exception>

#include "platform/companion_platform.h"
#include "mousestat/double_click.h"
#include "mousestat/run.h"

int main(int argc, char** argv) {
    try {
        mousewav::platform::start_companion();
        // Names in UTF-8, on Windows from the command line in UTF-16.
        char** arguments = mousewav::platform::utf8_arguments(argc, argv);
        if (mousewav::started_by_double_click(argc, mousewav::platform::has_own_console())) {
            return mousewav::run_double_click();
        }
        return mousewav::run_mousestat(argc, arguments);
    } catch (const std::exception& error) {
        // Nothing the run expects ends here; memory running out could.
        std::fprintf(stderr, "%s: %s\n", mousewav::kMousestatName, error.what());
        return mousewav::kMousestatFailure;
    }
}
