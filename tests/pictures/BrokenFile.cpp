#include "tests/pictures/BrokenFile.h"

#include "runtime/components/Picture.h"
#include "runtime/text/Exception.h"
#include "tests/TestSupport.h"

namespace testing_support {

void PrintTo(const TBrokenFile& c, std::ostream* os) { *os << c.Name; }

std::string BrokenFileName(const testing::TestParamInfo<TBrokenFile>& info) { return info.param.Name; }

void ExpectRefused(const TBrokenFile& c, const std::string& extension,
                   const std::function<void(const rt::TFile&)>& read, const std::string& damaged) {
  ScratchDir dir;
  const std::string path = dir / ("broken." + extension);
  WriteFile(path, c.Make());
  try {
    read(rt::TFile::Open(path));
    ADD_FAILURE() << "loaded";
  } catch (const pictures::DecodeError& e) {
    EXPECT_EQ(static_cast<int>(e.Why), static_cast<int>(c.Why)) << e.Detail;
  }
  try {
    rt::LoadGraphicFromFile(path);
    ADD_FAILURE() << "loaded";
  } catch (const rt::Exception& e) {
    EXPECT_EQ(e.Message, c.Why == pictures::DecodeFailure::TooLarge ? "Out of system resources" : damaged);
  }
}

}  // namespace testing_support
