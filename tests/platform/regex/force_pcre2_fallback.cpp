// Linked into a second build of the engine tests where the system has an
// engine of its own (Windows): switches that engine off before any test, so
// that the same table of cases runs through the PCRE2 fallback.
#include <gtest/gtest.h>

#include "platform/regex/regex_engine.h"
#include "platform/regex/regex_system.h"

namespace morvessa::platform {
namespace {

class SystemEngineOff : public ::testing::Environment {
 public:
  void SetUp() override { SetSystemRegexEnabled(false); }
};

[[maybe_unused]] const ::testing::Environment* const kSystemEngineOff =
    ::testing::AddGlobalTestEnvironment(new SystemEngineOff);

TEST(RegexFallbackTest, WithoutTheSystemEngineThePcre2EngineIsHandedOut) {
  EXPECT_EQ(AvailableRegexBackend(), RegexBackend::Pcre2);
  RegexThreadInit init;
  EXPECT_NE(RegexEngine::Create(), nullptr);
}

}  // namespace
}  // namespace morvessa::platform
