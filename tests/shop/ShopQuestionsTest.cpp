#include <gtest/gtest.h>

#include <string>

#include "../../tools/assetgen/Manifest.h"

// A yes/no board's question must be one its yes answers: leaving the shop with unpaid try-ons,
// yes keeps the player in the shop (and the try-ons on), no leaves and takes them off.
TEST(ShopQuestions, TheUnpaidTryOnBoardAsksWhetherToStay) {
    std::vector<std::string> errors;
    const auto specs = loadManifest(std::string(ZUMBLO_SOURCE_DIR) + "/assets/manifest.txt", errors);
    ASSERT_TRUE(errors.empty());
    std::string question;
    for (const auto& picture : specs)
        if (picture.name == "when_out_shop_notice_board.png") question = picture.text;
    ASSERT_FALSE(question.empty());
    EXPECT_NE(question.find("머물까요?"), std::string::npos) << question;
    EXPECT_EQ(question.find("나갈까요?"), std::string::npos) << question;
}
