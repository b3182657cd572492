// The checker library's one export. Nothing allocated here crosses the boundary, and no exception does.

#include "checker/certification_run.h"
#include "checker/nubra_decoder.h"
#include "checker/options/checker_options.h"
#include "checker/result_record.h"
#include "pemu/library_entries.h"

#include <cstdio>
#include <exception>

namespace {

// Without a callback the message is dropped, and the returned 1 is all the caller learns.
int reportFailure(ProgressCallback callback, void* context, const char* message) {
  if (callback) callback(context, -1, -1, message);
  return 1;
}

}  // namespace

// A result of 0 means the run reached its end, not that the file passed: the outcome travels in
// info. When info is null or the options are refused, the call ends before info is written.
extern "C" __attribute__((visibility("default"))) int getVideoInformation(int argc, const char* const* argv,
                                                                          ProgressCallback callback, void* context,
                                                                          VideoInformation* info) {
  if (!info) return reportFailure(callback, context, "Data structure not passed in.");
  try {
    if (parseCheckerOptions(argc, argv) != 0) return reportFailure(callback, context, "Error parsing options.");
    vettle::RunOptions options;
    // These values come from library-wide storage that the parse above has just refilled, so two
    // calls must not overlap.
    options.path = checkerOptions.infile;
    options.profile = checkerOptions.profile;
    options.errors = checkerOptions.error != 0;
    options.vbv = checkerOptions.vbv != 0;
    options.fast = checkerOptions.fast != 0;
    options.makeDecoder = vettle::makeNubraDecoder;
    options.callback = callback;
    options.context = context;
    vettle::CheckSummary summary;
    // The summary starts with its defaults, such as profile -1, so a field the run does not set
    // still reaches the record with a defined value.
    vettle::runCertificationCheck(options, summary);
    vettle::fillVideoInformation(summary, *info);
    // The option echoes went through stdio's buffer; flushing puts them out before the caller goes
    // on.
    std::fflush(stdout);
    return 0;
  } catch (const std::exception&) {
    // Memory ran out outside the guarded allocations: nothing was checked.
    std::fflush(stdout);
    return reportFailure(callback, context, "Error parsing options.");
  } catch (...) {
    // Catching everything else keeps an exception of another type from unwinding into a caller
    // that may not be C++.
    std::fflush(stdout);
    return reportFailure(callback, context, "Error parsing options.");
  }
}
