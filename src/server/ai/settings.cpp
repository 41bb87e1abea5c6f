/*
 * Builds the AI settings from an optional configuration section and environment variables, then
 * checks them. The order is fixed: section values, variables over them, clean-up of the addresses,
 * scheme checks, and last the agreement between default model and model list. An unreadable key
 * file, a bad number or an address with another scheme yields a message instead of settings. The
 * finished settings answer which voice mode applies and which model serves a request. The
 * environment is passed in as a lookup function, so callers may supply their own in place of the
 * process's.
 */
#include "server/ai/settings.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "result/try.hpp"
#include "text/white_space.hpp"

#include <fmt/format.h>

namespace server_ai {
namespace {

// Callers append paths that begin with a slash, such as "/chat/completions". All trailing slashes
// go, so "base//" becomes "base".
std::string without_trailing_slash(std::string url)
{
    while (url.ends_with('/'))
        url.pop_back();
    return url;
}

// Compares the prefix exactly, so an upper-case scheme is not accepted.
bool is_http_url(std::string_view url) { return url.starts_with("http://") || url.starts_with("https://"); }
bool is_socket_url(std::string_view url) { return url.starts_with("ws://") || url.starts_with("wss://"); }

// An unset variable leaves the setting as the section gave it.
void take_variable(const Environment& environment, std::string_view name, std::string& setting)
{
    if (auto value = environment(name))
        setting = *value;
}

std::expected<std::string, std::string> read_key_file(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return std::unexpected("cannot read the AI key file " + path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Key files often end in a newline, which must not end up in the Authorization header.
    return std::string(text::trim_white_space(text));
}

// A whole number of at least `least` from the variable `name`, when it is set.
std::expected<std::optional<std::int64_t>, std::string> whole_number(const Environment& environment,
                                                                     std::string_view name, std::int64_t least)
{
    auto text = environment(name);
    // Unset is a success without a value, which lets callers tell it from a malformed number.
    if (!text)
        return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(text->c_str(), &end, 10);
    // strtoll leaves `end` at the first character it did not read, so "12x" is refused at the "x".
    // It also accepts a minus sign, so `least` is what turns away -1.
    if (*end != '\0' || value < least)
        return std::unexpected(fmt::format("{} needs a whole number of at least {}", name, least));
    return value;
}

}  // namespace

// A realtime address wins even when the cascade is fully set up. The cascade needs chat,
// transcription and speech together; with one missing there is no voice.
AiSettings::Voice AiSettings::voice() const
{
    if (!realtime_base_url.empty())
        return Voice::realtime;
    if (configured() && !transcription_base_url.empty() && !speech_base_url.empty())
        return Voice::cascade;
    return Voice::none;
}

// Tries the requested id, then the default model, then the first in the list; null only when the
// list is empty. An unknown id falls back without an error. The pointer refers into `models`, so
// it is valid only while that list stays unchanged.
const ModelSetting* AiSettings::model_for(const std::optional<std::string>& requested) const
{
    const ModelSetting* fallback = nullptr;
    for (const ModelSetting& model : models) {
        if (requested && model.id == *requested)
            return &model;
        if (model.id == default_model)
            fallback = &model;
    }
    return fallback ? fallback : models.empty() ? nullptr : &models.front();
}

Environment process_environment()
{
    return [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        // An empty variable counts as unset, so it cannot clear a value from the section.
        if (!value || !*value)
            return std::nullopt;
        return std::string(value);
    };
}

std::expected<AiSettings, std::string> read_ai_settings(const std::optional<AiSection>& section,
                                                        const Environment& environment)
{
    AiSettings settings;
    std::optional<std::string> key_file;
    if (section) {
        settings.base_url = section->baseUrl.value_or("");
        key_file = section->apiKeyFile;
        settings.models = section->models;
        settings.default_model = section->defaultModel.value_or("");
        // Checked before the cast, because -1 would turn into a huge unsigned count. Zero and
        // negative values leave the built-in default in place.
        if (section->maxConcurrentUpstream && *section->maxConcurrentUpstream > 0)
            settings.max_concurrent_upstream = static_cast<unsigned>(*section->maxConcurrentUpstream);
        if (section->transcription) {
            settings.transcription_base_url = section->transcription->baseUrl.value_or("");
            settings.transcription_model = section->transcription->model;
        }
        if (section->speech) {
            settings.speech_base_url = section->speech->baseUrl.value_or("");
            settings.speech_model = section->speech->model.value_or("");
            settings.speech_voice = section->speech->voice.value_or("");
        }
        if (section->realtime) {
            settings.realtime_base_url = section->realtime->baseUrl.value_or("");
            settings.realtime_model = section->realtime->model.value_or("");
        }
        settings.monthly_token_budget = std::max<std::int64_t>(0, section->monthlyTokenBudget.value_or(0));
        settings.monthly_voice_seconds = std::max<std::int64_t>(0, section->monthlyVoiceSeconds.value_or(0));
        // Unlike the two budgets above, a missing value keeps the built-in default instead of
        // becoming 0. Negative values become 0 in all three.
        settings.one_shots_per_minute =
            std::max<std::int64_t>(0, section->oneShotsPerMinute.value_or(settings.one_shots_per_minute));
        if (section->keepAliveMs && *section->keepAliveMs > 0)
            settings.keep_alive = std::chrono::milliseconds(*section->keepAliveMs);
    }
    if (auto url = environment("ZINTRA_AI_BASE_URL"))
        settings.base_url = *url;
    // Replaces the section's path before any file is opened, so only one key file is ever read.
    if (auto file = environment("ZINTRA_AI_API_KEY_FILE"))
        key_file = *file;
    if (key_file) {
        auto key = read_key_file(*key_file);
        if (!key)
            return std::unexpected(key.error());
        settings.api_key = std::move(*key);
    }
    // Wins over the key from the file, but the file has been read by then: an unreadable one is an
    // error even when this variable is set.
    if (auto key = environment("ZINTRA_AI_API_KEY"))
        settings.api_key = std::string(text::trim_white_space(*key));
    if (auto model = environment("ZINTRA_AI_MODEL"))
        settings.default_model = *model;
    take_variable(environment, "ZINTRA_AI_TRANSCRIPTION_BASE_URL", settings.transcription_base_url);
    take_variable(environment, "ZINTRA_AI_SPEECH_BASE_URL", settings.speech_base_url);
    take_variable(environment, "ZINTRA_AI_SPEECH_MODEL", settings.speech_model);
    take_variable(environment, "ZINTRA_AI_SPEECH_VOICE", settings.speech_voice);
    take_variable(environment, "ZINTRA_AI_REALTIME_BASE_URL", settings.realtime_base_url);
    take_variable(environment, "ZINTRA_AI_REALTIME_MODEL", settings.realtime_model);
    // Out-of-range variables are errors here, whereas the section's negative numbers are raised to
    // 0. An unset variable keeps the value already in place.
    auto budget = TRY(whole_number(environment, "ZINTRA_AI_MONTHLY_TOKEN_BUDGET", 0));
    settings.monthly_token_budget = budget.value_or(settings.monthly_token_budget);
    auto voice_budget = TRY(whole_number(environment, "ZINTRA_AI_MONTHLY_VOICE_SECONDS", 0));
    settings.monthly_voice_seconds = voice_budget.value_or(settings.monthly_voice_seconds);
    auto one_shots = TRY(whole_number(environment, "ZINTRA_AI_ONE_SHOTS_PER_MINUTE", 0));
    settings.one_shots_per_minute = one_shots.value_or(settings.one_shots_per_minute);
    // The least value is 1, in line with the section, where a keep-alive of 0 is ignored.
    auto keep_alive = TRY(whole_number(environment, "ZINTRA_AI_KEEP_ALIVE_MS", 1));
    if (keep_alive)
        settings.keep_alive = std::chrono::milliseconds(*keep_alive);
    // Runs after both sources are merged, so it covers either. White space goes first, because a
    // trailing blank would hide the slash in "base/ ".
    settings.base_url = without_trailing_slash(std::string(text::trim_white_space(settings.base_url)));
    for (std::string* url : {&settings.transcription_base_url, &settings.speech_base_url, &settings.realtime_base_url})
        *url = without_trailing_slash(std::string(text::trim_white_space(*url)));
    // An empty address means the service is not set up, and passes.
    for (const std::string* url : {&settings.base_url, &settings.transcription_base_url, &settings.speech_base_url})
        if (!url->empty() && !is_http_url(*url))
            return std::unexpected("the AI provider's address must start with http:// or https://, not " + *url);
    if (!settings.realtime_base_url.empty() && !is_http_url(settings.realtime_base_url) &&
        !is_socket_url(settings.realtime_base_url))
        return std::unexpected("the realtime provider's address must start with ws://, wss://, http:// or https://, "
                               "not " +
                               settings.realtime_base_url);
    // A default that the list lacks is put in front with just its id, so model_for can find it:
    // default "c" with models "a", "b" gives "c", "a", "b".
    if (!settings.default_model.empty() &&
        std::ranges::none_of(settings.models, [&](const ModelSetting& m) { return m.id == settings.default_model; }))
        settings.models.insert(settings.models.begin(), ModelSetting{settings.default_model});
    // The reverse case: without a default, the first listed model becomes it. After both steps a
    // non-empty list always contains the default model.
    if (settings.default_model.empty() && !settings.models.empty())
        settings.default_model = settings.models.front().id;
    return settings;
}

}  // namespace server_ai
