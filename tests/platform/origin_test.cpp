/*
 * Pins which addresses count as the app's own pages: scheme and host must match exactly, while
 * path, query and fragment may vary.
 */
#include <gtest/gtest.h>

#include "platform/desktop/origin.hpp"

namespace {

TEST(AppOrigin, OnlyTheAppsOwnSchemeAndHost)
{
    for (const char* uri : {"zintra://localhost", "zintra://localhost/", "zintra://localhost/index.html#/quick",
                            "zintra://localhost?x=1", "zintra://localhost#/main"})
        EXPECT_TRUE(platform::is_app_origin(uri)) << uri;
    for (const char* uri :
         {"", "about:blank", "http://127.0.0.1:8080/", "https://localhost/", "zintra://localhost.evil/",
          "zintra://localhost:8080/", "zintra://localhost@evil/", "ZINTRA://localhost/", "zintra://evil/",
          "zintra:localhost/", "file:///index.html", "zintra://localhostx/"})
        EXPECT_FALSE(platform::is_app_origin(uri)) << uri;
}

}  // namespace
