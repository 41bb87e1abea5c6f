/*
 * Ties the account records to their JSON keys: a json_form in each struct names the keys and says
 * which may be missing. Front-end arguments and backend bodies are separate types even where their
 * fields agree, so a value passes from one to the other by explicit copying. The replies share
 * BackendUser and BackendDevice, so a change to either alters both BackendMeResponse and
 * BackendAuthResponse. Keys are string literals: renaming a member leaves the JSON as it was,
 * while editing a literal changes the format.
 */
#pragma once
// The records of the backend account: the front end's command arguments, the
// request bodies sent to the account endpoints, the backend's replies and the
// session status. Optional texts of the arguments and replies may be null or
// absent and are written as null; their array forms must hold every element.
#include <optional>
#include <string>

#include "json/form.hpp"

namespace records {

// --- arguments from the front end (key `request` of the account commands) ----

struct BackendCredentialsRequest {
    std::optional<std::string> baseUrl;
    std::string email;
    std::string password;
    std::optional<std::string> displayName;
    std::optional<std::string> deviceName;

    // Only email and password must be present. In the array form the three optional texts still
    // need their places, so it has five elements, with null for a text not given.
    static constexpr auto json_form = json::record<BackendCredentialsRequest>(
        "BackendCredentialsRequest", json::optional("baseUrl", &BackendCredentialsRequest::baseUrl).element_required(),
        json::required("email", &BackendCredentialsRequest::email),
        json::required("password", &BackendCredentialsRequest::password),
        json::optional("displayName", &BackendCredentialsRequest::displayName).element_required(),
        json::optional("deviceName", &BackendCredentialsRequest::deviceName).element_required());
};

// Unlike in BackendCredentialsRequest, baseUrl is required here: an object without the key does
// not read as a request.
struct BackendSetBaseUrlRequest {
    std::string baseUrl;

    static constexpr auto json_form = json::record<BackendSetBaseUrlRequest>(
        "BackendSetBaseUrlRequest", json::required("baseUrl", &BackendSetBaseUrlRequest::baseUrl));
};

// Has the same keys as BackendChangePasswordRequestBody, but through its own json_form: a key
// changed here changes what the front end must send and not what the backend receives.
struct BackendChangePasswordRequest {
    std::string currentPassword;
    std::string newPassword;

    static constexpr auto json_form = json::record<BackendChangePasswordRequest>(
        "BackendChangePasswordRequest",
        json::required("currentPassword", &BackendChangePasswordRequest::currentPassword),
        json::required("newPassword", &BackendChangePasswordRequest::newPassword));
};

// Names neither the user nor the present email, so the account concerned has to come from
// somewhere other than this record.
struct BackendChangeEmailRequest {
    std::string password;
    std::string newEmail;

    static constexpr auto json_form = json::record<BackendChangeEmailRequest>(
        "BackendChangeEmailRequest", json::required("password", &BackendChangeEmailRequest::password),
        json::required("newEmail", &BackendChangeEmailRequest::newEmail));
};

struct BackendChangeProfileRequest {
    // An absent key and an explicit null both read as none, so {} and {"displayName":null} give
    // the same record and cannot be told apart later.
    std::optional<std::string> displayName;

    static constexpr auto json_form = json::record<BackendChangeProfileRequest>(
        "BackendChangeProfileRequest",
        json::optional("displayName", &BackendChangeProfileRequest::displayName).element_required());
};

struct BackendDeleteAccountRequest {
    std::string password;

    static constexpr auto json_form = json::record<BackendDeleteAccountRequest>(
        "BackendDeleteAccountRequest", json::required("password", &BackendDeleteAccountRequest::password));
};

// --- request bodies to the backend -------------------------------------------

struct BackendAuthRequestBody {
    // Email and password are the two values that BackendCredentialsRequest also requires; the
    // device fields below follow stricter rules than that request does.
    std::string email;
    std::string password;
    std::optional<std::string> displayName;  // the key is left out when none
    // Required here though optional in BackendCredentialsRequest, so the code that fills this body
    // must find a text when the front end gave none.
    std::string deviceName;
    // No front-end record in this header has this field; the code that builds the body supplies
    // it.
    std::string devicePlatform;

    // With no displayName the written object has four keys: email, password, deviceName and
    // devicePlatform. Adding null_when_absent would send a fifth, with null.
    static constexpr auto json_form = json::record<BackendAuthRequestBody>(
        "BackendAuthRequestBody", json::required("email", &BackendAuthRequestBody::email),
        json::required("password", &BackendAuthRequestBody::password),
        json::optional("displayName", &BackendAuthRequestBody::displayName),
        json::required("deviceName", &BackendAuthRequestBody::deviceName),
        json::required("devicePlatform", &BackendAuthRequestBody::devicePlatform));
};

// The token is the whole body; no user id or device goes with it.
struct BackendRefreshRequestBody {
    std::string refreshToken;

    static constexpr auto json_form = json::record<BackendRefreshRequestBody>(
        "BackendRefreshRequestBody", json::required("refreshToken", &BackendRefreshRequestBody::refreshToken));
};

struct BackendChangePasswordRequestBody {
    std::string currentPassword;
    std::string newPassword;

    static constexpr auto json_form = json::record<BackendChangePasswordRequestBody>(
        "BackendChangePasswordRequestBody",
        json::required("currentPassword", &BackendChangePasswordRequestBody::currentPassword),
        json::required("newPassword", &BackendChangePasswordRequestBody::newPassword));
};

// Mirrors BackendChangeEmailRequest key for key. A field added to one must be added to the other,
// and copied, before it reaches the backend.
struct BackendChangeEmailRequestBody {
    std::string password;
    std::string newEmail;

    static constexpr auto json_form = json::record<BackendChangeEmailRequestBody>(
        "BackendChangeEmailRequestBody", json::required("password", &BackendChangeEmailRequestBody::password),
        json::required("newEmail", &BackendChangeEmailRequestBody::newEmail));
};

struct BackendChangeProfileRequestBody {
    std::optional<std::string> displayName;  // written as null when none

    // null_when_absent matters here: without it a name of none would give the body {}, whereas now
    // it gives {"displayName":null} and the backend sees the key.
    static constexpr auto json_form = json::record<BackendChangeProfileRequestBody>(
        "BackendChangeProfileRequestBody",
        json::optional("displayName", &BackendChangeProfileRequestBody::displayName).null_when_absent());
};

struct BackendDeleteAccountRequestBody {
    std::string password;

    static constexpr auto json_form = json::record<BackendDeleteAccountRequestBody>(
        "BackendDeleteAccountRequestBody", json::required("password", &BackendDeleteAccountRequestBody::password));
};

// --- replies from the backend, also written to the front end -----------------

struct BackendUser {
    std::string id;
    std::string email;
    std::optional<std::string> displayName;
    std::optional<std::string> avatarUrl;

    // The two optional texts may be missing in the reply but are written out as null: a user read
    // with only id and email is written with four keys, so the front end finds displayName and
    // avatarUrl in either case.
    static constexpr auto json_form = json::record<BackendUser>(
        "BackendUser", json::required("id", &BackendUser::id), json::required("email", &BackendUser::email),
        json::optional("displayName", &BackendUser::displayName).null_when_absent().element_required(),
        json::optional("avatarUrl", &BackendUser::avatarUrl).null_when_absent().element_required());
};

struct BackendDevice {
    std::string id;
    std::string name;
    // None when the backend gave null or no key; written to the front end as null.
    std::optional<std::string> platform;

    static constexpr auto json_form = json::record<BackendDevice>(
        "BackendDevice", json::required("id", &BackendDevice::id), json::required("name", &BackendDevice::name),
        json::optional("platform", &BackendDevice::platform).null_when_absent().element_required());
};

struct BackendMeResponse {
    BackendUser user;
    BackendDevice device;

    // Both parts are required, so a reply with a complete user but no device fails to read as a
    // whole.
    static constexpr auto json_form =
        json::record<BackendMeResponse>("BackendMeResponse", json::required("user", &BackendMeResponse::user),
                                        json::required("device", &BackendMeResponse::device));
};

struct BackendAuthResponse {
    std::string accessToken;
    std::string refreshToken;
    std::string accessTokenExpiresAt;  // kept as received, never parsed
    std::string refreshTokenExpiresAt;
    BackendUser user;
    BackendDevice device;

    // The six keys are required, so a reply that lacks, say, refreshToken gives an error and not a
    // session with an empty token.
    static constexpr auto json_form = json::record<BackendAuthResponse>(
        "BackendAuthResponse", json::required("accessToken", &BackendAuthResponse::accessToken),
        json::required("refreshToken", &BackendAuthResponse::refreshToken),
        json::required("accessTokenExpiresAt", &BackendAuthResponse::accessTokenExpiresAt),
        json::required("refreshTokenExpiresAt", &BackendAuthResponse::refreshTokenExpiresAt),
        json::required("user", &BackendAuthResponse::user), json::required("device", &BackendAuthResponse::device));
};

// --- the session status shown to the front end ---------------------------------

struct BackendStatus {
    std::string baseUrl;
    // Starts as false, so a status that nobody has filled in reports a signed-out user.
    bool signedIn = false;
    // Nothing in this type ties it to signedIn; the code that fills the status must keep the two
    // in agreement.
    std::optional<std::string> userId;

    // When signed out with no user id, userId is still written, as null, next to signedIn false.
    static constexpr auto json_form = json::record<BackendStatus>(
        "BackendStatus", json::required("baseUrl", &BackendStatus::baseUrl),
        json::required("signedIn", &BackendStatus::signedIn),
        json::optional("userId", &BackendStatus::userId).null_when_absent().element_required());
};

}  // namespace records
