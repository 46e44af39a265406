#pragma once
// A file a picture reader must refuse, and the check that it does: the
// reader gives the case's reason, and the loader the window uses turns it
// into the system's message.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "pictures/DecodeError.h"
#include "runtime/text/File.h"

namespace testing_support {

struct TBrokenFile {
  const char* Name;  // what the file breaks
  std::function<std::string()> Make;
  pictures::DecodeFailure Why;
};
// Test names and failures show the case by its name.
void PrintTo(const TBrokenFile& c, std::ostream* os);
std::string BrokenFileName(const testing::TestParamInfo<TBrokenFile>& info);

// Writes the case's bytes to a file named broken.<extension> and reads it
// with read, which must fail with the case's reason; then loads it, which
// must fail with "Out of system resources" for a picture too large and with
// damaged for any other reason.
void ExpectRefused(const TBrokenFile& c, const std::string& extension,
                   const std::function<void(const rt::TFile&)>& read, const std::string& damaged);

}  // namespace testing_support
