// The generator inside the compiler: a run-time routine the compiler cannot
// find is reported by the compiler with the routine's name, and no call is
// written.
#include <memory>

#include "compiler/avr/codegen/avr_codegen.h"
#include "compiler/frontend/compiler_avr.h"
#include "tests/compiler_frontend/test_frame_support.h"

namespace qb {
namespace test_codegen_ops_resolver {
namespace {

class ResolverTest : public testing_support::CompilerFixture {
 protected:
  void SetUp() override { SetAvrCodeGenFactory(&NewAvrCodeGen); }
  void TearDown() override { SetAvrCodeGenFactory(nullptr); }
};

TEST_F(ResolverTest, AMissingRunTimeRoutineIsReportedByName) {
  TPascalCompilerAVR c;
  Capture(c);
  auto* generator = dynamic_cast<TAVRCodeGen*>(c.CodeGen.get());
  ASSERT_NE(generator, nullptr);
  generator->CreateRegisterSymbols();
  const size_t before = generator->Image->Code.size();
  generator->CallRuntime("_Div_16x16_U");
  EXPECT_EQ(generator->Image->Code.size(), before);
  ASSERT_EQ(CountOf(303), 1);
  EXPECT_NE(messages.back().Text.find("_Div_16x16_U"), std::string::npos) << messages.back().Text;
}

}  // namespace
}  // namespace test_codegen_ops_resolver
}  // namespace qb
