#include <gtest/gtest.h>
#include <llama.h>
#include <whisper.h>

#include <string>

namespace ravu {
namespace {

// Both libraries run on the one ggml that llama.cpp brought, with the CPU as the only backend.
TEST(ThirdPartyBuild, PinnedVersionsShareOneCpuOnlyGgml) {
    EXPECT_STREQ(llama_version(), "0.4.0");
    EXPECT_STREQ(whisper_version(), "1.9.1");
    EXPECT_STREQ(ggml_version(), "0.23.0");

    llama_backend_init();
    ASSERT_EQ(ggml_backend_reg_count(), 1u);
    EXPECT_STREQ(ggml_backend_reg_name(ggml_backend_reg_get(0)), "CPU");
    EXPECT_FALSE(llama_supports_gpu_offload());
    const std::string whisperInfo = whisper_print_system_info();
    EXPECT_NE(whisperInfo.find("AVX2 = 1"), std::string::npos) << whisperInfo;
    llama_backend_free();
}

}  // namespace
}  // namespace ravu
