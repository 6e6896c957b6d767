// mousestat [--json] [--csv FILE] [--html FILE] [LOG]: what a mouse log
// says about the mouse.
#include <cstdio>
#include <exception>

#include "platform/platform.h"
#include "report/report_run.h"

int main(int argc, char** argv) {
    try {
        // Names in UTF-8, on Windows from the command line in UTF-16.
        char** arguments = mousewav::platform::utf8_arguments(argc, argv);
        return mousewav::run_report(argc, arguments);
    } catch (const std::exception& error) {
        // Nothing the run expects ends here; memory running out could.
        std::fprintf(stderr, "%s: %s\n", mousewav::kReportName, error.what());
        return mousewav::kReportFailure;
    }
}
