#include <gtest/gtest.h>

#include "records/account.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace {

using namespace records;

TEST(AccountRecords, CredentialsReadFromObjectOrArray)
{
    auto object = json::read_value<BackendCredentialsRequest>(
        json::Value{{"email", "a@b.c"}, {"password", "p"}, {"displayName", nullptr}, {"extra", {1, 2}}});
    ASSERT_TRUE(object) << object.error();
    EXPECT_EQ(object->email, "a@b.c");
    EXPECT_FALSE(object->baseUrl);
    EXPECT_FALSE(object->displayName);

    auto array = json::read_value<BackendCredentialsRequest>(json::Value::parse(R"([null,"a@b.c","pw",null,null])"));
    ASSERT_TRUE(array) << array.error();
    EXPECT_EQ(array->password, "pw");
}

TEST(AccountRecords, ArgumentErrorsUseTheReaderTexts)
{
    struct Case {
        json::Value input;
        std::string error;
    };
    for (const auto& [input, error] : std::vector<Case>{
             {json::Value::object(), "missing field `email`"},
             {json::Value{{"email", "a"}}, "missing field `password`"},
             {json::Value{{"email", "a"}, {"password", "b"}, {"displayName", 5}},
              "invalid type: integer `5`, expected a string"},
             {json::Value::parse(R"([null,"a","b"])"),
              "invalid length 3, expected struct BackendCredentialsRequest with 5 elements"},
             {json::Value::parse(R"([null,"a","b",null,null,null])"),
              "invalid length 6, expected fewer elements in array"},
             {json::Value("text"), "invalid type: string \"text\", expected struct BackendCredentialsRequest"},
         }) {
        auto read = json::read_value<BackendCredentialsRequest>(input);
        ASSERT_FALSE(read) << input;
        EXPECT_EQ(read.error(), error) << input;
    }
    EXPECT_EQ(json::read_value<BackendSetBaseUrlRequest>(json::Value::array()).error(),
              "invalid length 0, expected struct BackendSetBaseUrlRequest with 1 element");
    EXPECT_EQ(json::read_value<BackendSetBaseUrlRequest>(json::Value{{"baseUrl", nullptr}}).error(),
              "invalid type: null, expected a string");
    EXPECT_EQ(json::read_value<BackendChangePasswordRequest>(json::Value::object()).error(),
              "missing field `currentPassword`");
    auto profile = json::read_value<BackendChangeProfileRequest>(json::Value::object());
    ASSERT_TRUE(profile);
    EXPECT_FALSE(profile->displayName);
}

TEST(AccountRecords, BodiesKeepTheirKeyOrder)
{
    EXPECT_EQ(json::write_text(BackendAuthRequestBody{"e", "p", std::nullopt, "d", "windows"}),
              R"({"email":"e","password":"p","deviceName":"d","devicePlatform":"windows"})");
    EXPECT_EQ(json::write_text(BackendAuthRequestBody{"e", "p", "N", "d", "windows"}),
              R"({"email":"e","password":"p","displayName":"N","deviceName":"d","devicePlatform":"windows"})");
    EXPECT_EQ(json::write_text(BackendChangeProfileRequestBody{}), R"({"displayName":null})");
    EXPECT_EQ(json::write_text(BackendStatus{"https://x", false, std::nullopt}),
              R"({"baseUrl":"https://x","signedIn":false,"userId":null})");
}

TEST(AccountRecords, RepliesAreReadStrictly)
{
    auto user = json::read_text<BackendUser>(R"({"id":"u","email":"e","avatarUrl":"","more":{"x":[1]}} )");
    ASSERT_TRUE(user) << user.error();
    EXPECT_EQ(user->avatarUrl, "");
    EXPECT_EQ(json::write_text(*user), R"({"id":"u","email":"e","displayName":null,"avatarUrl":""})");

    EXPECT_EQ(json::read_text<BackendUser>(R"({"id":"u","id":"v","email":"e"})").error(),
              "duplicate field `id` at line 1 column 14");
    EXPECT_FALSE(json::read_text<BackendUser>(R"({"id":"u","email":"e"} x)"));
    EXPECT_EQ(json::read_text<BackendMeResponse>(R"({"user":{"id":"u","email":"e"}})").error(),
              "missing field `device` at line 1 column 31");
    EXPECT_FALSE(json::read_text<BackendAuthResponse>(
        R"({"accessToken":"a","refreshToken":"r","accessTokenExpiresAt":5,"refreshTokenExpiresAt":"x",)"
        R"("user":{"id":"u","email":"e"},"device":{"id":"d","name":"n"}})"));
}

}  // namespace
