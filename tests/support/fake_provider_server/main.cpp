// The scripted fake provider as a process of its own, for the end-to-end tests that
// run the real zintra-server in front of it: it prints its base URL (ending in /v1,
// as ZINTRA_AI_BASE_URL takes it) and serves until standard input closes or it
// receives SIGTERM or SIGINT. Tests script it through its /test/ routes.
//
//   zintra-fake-provider-server
#include "fake_provider/fake_provider.hpp"
#include "standalone/standalone.hpp"

int main()
{
    const standalone::StopSignals stop;
    fake_provider::FakeProvider provider;
    stop.serve(provider.base_url());
    return 0;
}
