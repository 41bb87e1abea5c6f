#pragma once
// The fake backend's companies, check-ins, integrations, shares, attachments and
// on-demand automation runs, added to a FakeBackend as routes:
//
//   fake_backend::FakeBackend server;
//   fake_backend::SocialRoutes social(server);
//
// Companies keep teams, members (the creator is the owner) and invitations by
// e-mail; only owners and managers may change a company ("403"). A share that
// its recipient accepts shows the owner's object, and for a note its attachment
// rows, in the recipient's collection listings. Attachments are stored as bytes
// and downloaded with their media type. A credential form answers 400 quoting
// what was typed, as careless servers do, so that tests can check it never
// reaches an error text.
#include "fake_backend/fake_backend.hpp"

#include <memory>
#include <string>

namespace fake_backend {

class SocialRoutes {
public:
    explicit SocialRoutes(FakeBackend& server);
    ~SocialRoutes();
    SocialRoutes(const SocialRoutes&) = delete;
    SocialRoutes& operator=(const SocialRoutes&) = delete;

    // The stored bytes of an attachment, for comparing with what was uploaded.
    std::optional<std::string> attachment_bytes(const std::string& id) const;

    class Data;

private:
    std::shared_ptr<Data> data_;
};

}  // namespace fake_backend
