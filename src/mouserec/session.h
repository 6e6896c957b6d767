// mouserec's sequence, the same on every platform: the command line, the
// checks of the outputs, their temporaries, the capture, the warnings, the
// reports file, the saving and the summary, over the platform's capture
// interface (capture.h).
#pragma once

#include "mouserec/capture.h"
#include "mouserec/reports_facts.h"

namespace mousewav::record {

// Runs mouserec on argv (UTF-8) and returns its exit code: 0 after a
// recording, 1 after a failure, 2 for a usage error.
int run_mouserec(int argc, const char* const* argv);

// The reports file's facts that the recording itself does not hold, from
// what the capture found out: for a stream, whose stamps are its own, no
// device and no wall-clock start.
ReportsFacts reports_facts(const CaptureResult& capture);

// The warning for a stream that ends inside an event of partial_bytes.
std::string partial_event_warning(std::size_t partial_bytes);

}  // namespace mousewav::record
