/*
 * Describes the integrations a user can connect and the messages exchanged while connecting one.
 * An `Integration` carries its existing connections and the form fields it asks for, so one
 * catalogue entry holds what a settings screen needs. `ConnectOutcome` is the reply to a connect
 * request, and `CredentialsSubmission` carries typed values the other way. Each struct lists its
 * JSON keys beside its members, so the key strings are the contract with the backend and the C++
 * names are not.
 */
#pragma once
// The integration catalogue and the connect and credential exchanges with the
// backend. Nothing here is stored; the values pass through unchanged.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/form.hpp"

namespace records {

struct ConnectionSummary {
    std::string id{};
    // Stays none when the connection has no label; only `id` is required, so code showing a
    // connection needs a fallback for the label.
    std::optional<std::string> accountLabel{};

    bool operator==(const ConnectionSummary&) const = default;

    static constexpr auto json_form =
        json::record<ConnectionSummary>("ConnectionSummary", json::required("id", &ConnectionSummary::id),
                                        json::optional("accountLabel", &ConnectionSummary::accountLabel));
};

// Describes one input of a credential form, not its value; the typed text travels in
// `CredentialsSubmission`. The five keys are all required, so neither flag is left to its false
// initialiser when an entry is read.
struct CredentialField {
    std::string key{};
    std::string label{};
    std::string placeholder{};
    bool secret = false;
    bool required = false;

    bool operator==(const CredentialField&) const = default;

    static constexpr auto json_form = json::record<CredentialField>(
        "CredentialField", json::required("key", &CredentialField::key),
        json::required("label", &CredentialField::label), json::required("placeholder", &CredentialField::placeholder),
        json::required("secret", &CredentialField::secret), json::required("required", &CredentialField::required));
};

struct Integration {
    std::string id{};
    std::string name{};
    std::string description{};
    std::vector<std::string> tags{};
    std::string authKind{};
    bool available = false;
    bool allowsMultiple = false;
    // Held separately from `connections`: the struct does not derive one from the other, so code
    // that edits either must keep the two in step.
    bool connected = false;
    std::optional<std::string> accountLabel{};
    std::vector<ConnectionSummary> connections{};
    std::vector<CredentialField> credentialFields{};

    bool operator==(const Integration&) const = default;

    // `connections` and `credentialFields` are left out of the output when empty, and being
    // defaulted they may also be missing on input. An entry without either key therefore stands
    // for one with two empty lists.
    static constexpr auto json_form = json::record<Integration>(
        "Integration", json::required("id", &Integration::id), json::required("name", &Integration::name),
        json::required("description", &Integration::description), json::required("tags", &Integration::tags),
        json::required("authKind", &Integration::authKind), json::required("available", &Integration::available),
        json::defaulted("allowsMultiple", &Integration::allowsMultiple),
        json::required("connected", &Integration::connected),
        json::optional("accountLabel", &Integration::accountLabel),
        json::defaulted("connections", &Integration::connections).omit_when_empty(),
        json::defaulted("credentialFields", &Integration::credentialFields).omit_when_empty());
};

// The reply of a connect request; `authorizeUrl` is opened in the browser.
struct ConnectOutcome {
    std::string status{};
    // Independent of `status` as far as the type goes, so test that it holds a value before
    // opening it.
    std::optional<std::string> authorizeUrl{};

    bool operator==(const ConnectOutcome&) const = default;

    static constexpr auto json_form =
        json::record<ConnectOutcome>("ConnectOutcome", json::required("status", &ConnectOutcome::status),
                                     json::optional("authorizeUrl", &ConnectOutcome::authorizeUrl));
};

// What the user typed into a credential form; held for one request only and
// never logged or stored.
struct CredentialsSubmission {
    // Only the `fields` object itself is required; the map inside may be empty. A map holds one
    // value per key, so a form cannot send the same key twice.
    std::map<std::string, std::string> fields{};

    bool operator==(const CredentialsSubmission&) const = default;

    static constexpr auto json_form = json::record<CredentialsSubmission>(
        "CredentialsSubmission", json::required("fields", &CredentialsSubmission::fields));
};

}  // namespace records
