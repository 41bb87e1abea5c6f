/*
 * Runs the updater against a fake HTTP backend, from the check for a release to the point where an
 * install would begin. A test publishes a release, which adds routes for a package and its
 * manifest and points endpoint at the manifest; an Updater built from settings() then checks,
 * downloads and verifies. The order matters: settings() copies the endpoint of that moment, and a
 * download needs an offer from an earlier check. One test goes through the shell command table
 * instead and listens to the events of the download.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "fake_backend/fake_backend.hpp"
#include "fake_sockets/event_recorder.hpp"
#include "platform/updater/updater.hpp"
#include "records/events.hpp"
#include "shell_plugins/commands.hpp"
#include "signing_key.hpp"

namespace {

using fake_backend::FakeBackend;
using fake_backend::Reply;
using test_signing::SigningKey;

// Holds the backend, the key the updater trusts and the address of the latest manifest. Call
// publish before settings(), or the settings still point at the previous endpoint.
class UpdaterTest : public ::testing::Test {
protected:
    platform::UpdaterSettings settings() { return {{endpoint}, maker.encoded_public_key(), "0.31.0"}; }
    // Each release gets its own paths: the fake backend keeps the first route of a path.
    void publish(std::string version, std::string package, std::string signature)
    {
        // The counter goes up first, so the first release lives under /r1 and the second under
        // /r2.
        std::string release = "/r" + std::to_string(++releases);
        // The handler runs after publish has returned, so it keeps its own copy of the package.
        backend.route("GET", release + "/package.bin", [package](const auto&, const auto&) {
            return Reply{200, package, "application/octet-stream"};
        });
        // The package is listed under the key of the platform the test runs on, so that the
        // updater finds it wherever the tests are built.
        json::Value manifest = {
            {"version", version},
            {"notes", "What is new"},
            {"platforms",
             {{std::string(platform::current_platform_key()),
               {{"url", backend.base_url() + release + "/package.bin"}, {"signature", signature}}}}}};
        backend.route("GET", release + "/latest.json", [text = manifest.dump()](const auto&, const auto&) {
            return Reply{200, text};
        });
        endpoint = backend.base_url() + release + "/latest.json";
    }

    // The backend has to be declared before endpoint, whose initial value asks it for the base
    // URL; members are initialised in the order of declaration.
    FakeBackend backend;
    SigningKey maker;
    int releases = 0;
    std::string endpoint = backend.base_url() + "/latest.json";
};

TEST_F(UpdaterTest, NoNewerVersionOffersNothing)
{
    publish("0.31.0", "pkg", maker.sign("pkg"));
    platform::Updater updater(settings());
    auto offer = updater.check();
    ASSERT_TRUE(offer) << offer.error();
    // There are two layers: the outer value says that the check worked, the inner one whether
    // there is an offer. An equal version gives success with an empty offer.
    EXPECT_FALSE(*offer);
    auto install = updater.download_and_install();
    ASSERT_FALSE(install);
    EXPECT_EQ(install.error(), "no update has been offered: check for updates first");
}

TEST_F(UpdaterTest, VerifiedPackageStopsAtTheUnsupportedInstallStep)
{
    publish("0.32.0", "the package", maker.sign("the package"));
    platform::Updater updater(settings());
    auto offer = updater.check();
    ASSERT_TRUE(offer && *offer);
    EXPECT_EQ((*offer)->version, "0.32.0");
    EXPECT_EQ((*offer)->current_version, "0.31.0");
    EXPECT_EQ((*offer)->notes, "What is new");

    auto package = updater.download();
    ASSERT_TRUE(package) << package.error();
    EXPECT_EQ(std::string(package->begin(), package->end()), "the package");

    // The package has passed its signature by now, since a bad one gives a different error. What
    // stops here is the install step.
    auto install = updater.download_and_install();
    ASSERT_FALSE(install);
    EXPECT_EQ(install.error(), platform::install_not_supported);
}

TEST_F(UpdaterTest, PackageThatFailsItsSignatureIsRefused)
{
    SigningKey stranger;
    publish("0.32.0", "evil package", stranger.sign("evil package"));
    platform::Updater updater(settings());
    // The check succeeds although the package is bad, because the signature is judged once the
    // package has been downloaded.
    ASSERT_TRUE(updater.check());
    auto install = updater.download_and_install();
    ASSERT_FALSE(install);
    EXPECT_EQ(install.error(), "the update was refused: the package was signed with another key");

    // Here the key is right and the signed bytes are others, so the key id passes and the
    // signature itself fails. The release has a new endpoint, hence the second Updater.
    publish("0.32.0", "tampered package", maker.sign("original package"));
    platform::Updater second(settings());
    ASSERT_TRUE(second.check());
    install = second.download_and_install();
    ASSERT_FALSE(install);
    EXPECT_EQ(install.error(), "the update was refused: the package signature does not match the package");
}

TEST_F(UpdaterTest, UnreachableEndpointAndMissingKeyAreErrors)
{
    // Nothing has been published, so the endpoint is still the initial /latest.json.
    backend.fail_next("/latest.json", 500);
    platform::Updater updater(settings());
    auto offer = updater.check();
    ASSERT_FALSE(offer);
    EXPECT_NE(offer.error().find("500 Internal Server Error"), std::string::npos) << offer.error();

    auto unconfigured = settings();
    // An empty key is an error at the check already, so a build without one never gets as far as
    // an offer.
    unconfigured.pubkey.clear();
    auto refused = platform::Updater(unconfigured).check();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "updates are not configured for this build");
}

// This test build carries no key of its own, so the environment may supply one.
TEST_F(UpdaterTest, ABuildWithoutAKeyTakesTheEnvironmentsKey)
{
    ::unsetenv("ZINTRA_UPDATER_PUBKEY");
    EXPECT_EQ(platform::default_updater_settings("https://example.test", "0.31.0").pubkey, "");
    ::setenv("ZINTRA_UPDATER_PUBKEY", maker.encoded_public_key().c_str(), 1);
    // The settings are taken while the variable is set and keep the key after it is removed.
    auto settings = platform::default_updater_settings(backend.base_url(), "0.31.0");
    ::unsetenv("ZINTRA_UPDATER_PUBKEY");
    EXPECT_EQ(settings.endpoints, std::vector<std::string>{backend.base_url() + "/latest.json"});
    publish("0.32.0", "pkg", maker.sign("pkg"));
    // The default endpoint is /latest.json under the base URL, but publish serves its manifest
    // under /r1.
    settings.endpoints = {endpoint};
    platform::Updater updater(settings);
    ASSERT_TRUE(updater.check());
    auto install = updater.download_and_install();
    // Getting as far as the install step shows that the key from the environment verified the
    // package.
    EXPECT_EQ(install.error(), platform::install_not_supported);
}

TEST_F(UpdaterTest, TheCallingWindowHearsTheDownloadGoUnderTheIdItGave)
{
    const std::string package(300'000, 'z');
    publish("0.32.0", package, maker.sign(package));
    command::ManagedState state;
    // Both commands work on this one Updater, so the offer found by the check is there for the
    // download.
    state.manage(std::make_shared<platform::Updater>(settings()));
    fake_sockets::EventRecorder events;
    command::AppHandle app{.events = &events, .state = &state};
    std::map<std::string, command::CommandEntry> table;
    for (auto& entry : shell_plugins::shell_service_commands())
        table.emplace(entry.name, std::move(entry));
    auto call = [&](const std::string& name, json::Value args) {
        return table.at(name).run({name, args, "main", app});
    };

    ASSERT_TRUE(call("plugin:updater|check", json::Value::object()));
    auto install = call("plugin:updater|download_and_install", {{"onEvent", "d1"}});
    ASSERT_FALSE(install);
    EXPECT_EQ(install.error(), platform::install_not_supported);

    auto heard = events.payloads(std::string(records::event_names::update_download));
    // One started, at least one progress and one finished; the loop below relies on there being a
    // first and a last to skip.
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front(), (json::Value{{"id", "d1"}, {"stage", "started"}, {"contentLength", package.size()}}));
    EXPECT_EQ(heard.back(), (json::Value{{"id", "d1"}, {"stage", "finished"}}));
    // How the download is cut into chunks is left open. Just the sum is fixed: the chunk lengths
    // have to add up to 300000.
    std::uint64_t received = 0;
    for (std::size_t i = 1; i + 1 < heard.size(); ++i) {
        EXPECT_EQ(heard[i].at("stage"), "progress");
        received += heard[i].at("chunkLength").get<std::uint64_t>();
    }
    EXPECT_EQ(received, package.size());

    // Without an id nothing is told.
    ASSERT_TRUE(call("plugin:updater|check", json::Value::object()));
    (void)call("plugin:updater|download_and_install", json::Value::object());
    // The count is the same as after the first download, so the second one added no event.
    EXPECT_EQ(events.payloads(std::string(records::event_names::update_download)).size(), heard.size());
}

}  // namespace
