// mousestat [--json] [--csv FILE] [--html FILE] [LOG]: what a mouse log
// says about the mouse.
#include <cstdio>
#include <exception>

#include "report/report_run.h"

int main(int argc, char** argv) {
    try {
        return mousewav::run_report(argc, argv);
    } catch (const std::exception& error) {
        // Nothing the run expects ends here; memory running out could.
        std::fprintf(stderr, "%s: %s\n", mousewav::kReportName, error.what());
        return mousewav::kReportFailure;
    }
}
