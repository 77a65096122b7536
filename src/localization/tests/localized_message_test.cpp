#include "localization/localized_message.h"

#include "json/object.h"
#include "localization/message_ids.h"

#include <gtest/gtest.h>

using namespace tavrel;
using localization::LocalizedMessage;

TEST(LocalizedMessage, JsonFormListsParametersBeforeSlug) {
  EXPECT_EQ(LocalizedMessage(localization::game_status::Installed).toJsonString(),
            R"({"parameters":{},"slug":"game_view__game_status__installed"})");

  auto message = LocalizedMessage(localization::notifications::GameAddedExternally)
                     .withArgument("gameTitle", "The \"Game\"")
                     .withArgument("count", 3u);
  EXPECT_EQ(message.toJsonString(), R"({"parameters":{"count":"3","gameTitle":"The \"Game\""},)"
                                    R"("slug":"notifications__game_import__added_externally"})");
  const auto object = message.toJson();
  EXPECT_EQ(object.keys(), (std::vector<std::string>{"parameters", "slug"}));
  EXPECT_EQ(object.get<json::Object>("parameters").get<std::string>("count"), "3");
}

TEST(LocalizedMessage, ArgumentsAreReplacedByName) {
  auto message = LocalizedMessage("id").withArgument("n", 7u).withArgument("n", "seven");
  EXPECT_EQ(message.arguments(), (std::map<std::string, std::string>{{"n", "seven"}}));
}

TEST(LocalizedMessage, EmptinessDependsOnTheIdOnly) {
  EXPECT_TRUE(LocalizedMessage::EmptyLocalizedMessage.empty());
  EXPECT_TRUE(LocalizedMessage("").withArgument("a", "b").empty());
  EXPECT_TRUE(LocalizedMessage(localization::install_result::AbortOnUserRequest).empty());
  EXPECT_FALSE(LocalizedMessage(localization::install_result::FailNotSupported).empty());
}

TEST(LocalizedMessage, MessageIdsKeepTheirNamespaces) {
  EXPECT_EQ(localization::install_result::FailNotSupported, "game_view__game_status__not_compatible");
  EXPECT_EQ(localization::game_status::MovingGameFiles, "game_view__game_status__moving");
  EXPECT_EQ(localization::notifications::ExtraFailedServerProblem,
            "notifications__extra_download__error_server_problem");
}
