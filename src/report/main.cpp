// mousestat [--json] [--csv FILE] [--html FILE] [LOG]: what a mouse log
// says about the mouse.
#include "report/report_run.h"

int main(int argc, char** argv) { return mousewav::run_report(argc, argv); }
