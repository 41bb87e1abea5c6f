#include "base64/base64.hpp"
#include "devices/sign_in.hpp"
#include "dictation/transcription.hpp"
#include "dictation_fixture.hpp"
#include "local_store/user_store.hpp"
#include "json/write.hpp"

namespace {

using namespace dictation_test;
using dictation::DictationSettings;

class Dictation : public DictationFixture { };

TEST_F(Dictation, PushToTalkTranscribesAndPastesIntoTheWindowThatHadTheFocus)
{
    transcribe_as("  Hello wörld  ");
    desktop->set_clipboard("what the user copied");
    record();
    desktop->set_foreground(std::nullopt);  // the user clicked elsewhere meanwhile
    dictation::submit_dictation(app, "UklGRg==", "webm");

    EXPECT_EQ(desktop->received(editor), "Hello wörld");
    EXPECT_EQ(desktop->clipboard_text(), "what the user copied");
    auto final_state = states().back();
    EXPECT_EQ(final_state["phase"], "idle");
    EXPECT_EQ(final_state["text"], "Hello wörld");
    auto sent = json::Value::parse(server.requests().back().body);
    EXPECT_EQ(sent, (json::Value{{"inputAudio", {{"data", "UklGRg=="}, {"format", "webm"}}}, {"language", "auto"}}));
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer " + session.access_token);
    EXPECT_FALSE(windows.state("quick").visible);
}

TEST_F(Dictation, ATapIsDiscardedAndAQuickSecondPressRecordsHandsFreeUntilTheNextPress)
{
    dictation::on_dictation_shortcut_pressed(app);
    dictation::on_dictation_shortcut_released(app);
    EXPECT_EQ(last_phase(), "idle");

    dictation::on_dictation_shortcut_pressed(app);
    EXPECT_EQ(states().back()["locked"], true);
    EXPECT_EQ(placement.windows["quick"].rect.width, 168);
    EXPECT_EQ(placement.windows["quick"].rect.x, (1920 - 168) / 2);
    EXPECT_EQ(placement.windows["quick"].rect.y, 1080 - 52 - 96);
    dictation::on_dictation_shortcut_released(app);  // only marks the key released
    EXPECT_EQ(last_phase(), "recording");
    std::this_thread::sleep_for(60ms);
    dictation::on_dictation_shortcut_pressed(app);
    EXPECT_EQ(last_phase(), "transcribing");
    dictation::on_dictation_shortcut_released(app);
    EXPECT_EQ(last_phase(), "transcribing");

    std::this_thread::sleep_for(700ms);
    runtime->finish(std::nullopt);
    dictation::on_dictation_shortcut_pressed(app);
    EXPECT_EQ(states().back()["locked"], false) << "a press long after the last tap is push-to-talk";
}

TEST_F(Dictation, TheWindowsPcmRecordingIsSentAsOggOpusAndAnUnreadableOneIsRefused)
{
    std::string pcm(24000 * 2 / 2, '\0');  // half a second of 24 kHz silence
    record();
    dictation::submit_dictation(app, base64::encode(pcm, base64::standard_padded), "pcm16");
    auto sent = json::Value::parse(server.requests().back().body)["inputAudio"];
    EXPECT_EQ(sent["format"], "ogg");
    auto file = base64::decode(sent["data"].get<std::string>(), base64::standard_padded);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->starts_with("OggS"));
    EXPECT_NE(file->find("OpusHead"), std::string::npos);

    server.clear_requests();
    record();
    dictation::submit_dictation(app, "not base64!", "pcm16");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(last_phase(), "error");
    EXPECT_EQ(states().back()["message"], "Couldn't read the recording.");
}

TEST_F(Dictation, KeystrokesWithTheLanguageSettingTypeIntoTheTarget)
{
    DictationSettings settings;
    settings.language = "  EN-us  ";
    settings.delivery = "keystrokes";
    ASSERT_TRUE(dictation::apply_dictation_settings(app, settings));
    transcribe_as("Ясно, 7 ok");
    record();
    dictation::submit_dictation(app, "AAAA", "ogg");
    EXPECT_EQ(desktop->received(editor), "Ясно, 7 ok");
    EXPECT_EQ(json::Value::parse(server.requests().back().body)["language"], "en-us");
    for (const auto& action : desktop->actions())
        EXPECT_NE(action, "paste");
}

TEST_F(Dictation, ATranscriptForACancelledOrReplacedRecordingIsNeverDelivered)
{
    transcribe_as("late words");
    server.delay_next("/v1/ai/audio/transcriptions", 300ms);
    record();
    std::thread submit([&] { dictation::submit_dictation(app, "AAAA", "webm"); });
    ASSERT_TRUE(x11_session::eventually([&] { return server.count("POST", "/v1/ai/audio/transcriptions") == 1; }));
    dictation::finish_dictation(app, std::nullopt);  // the user pressed Escape
    submit.join();
    EXPECT_EQ(desktop->received(editor), "");
    EXPECT_EQ(last_phase(), "idle");
    EXPECT_FALSE(states().back().contains("text"));

    server.delay_next("/v1/ai/audio/transcriptions", 300ms);
    record();
    std::thread again([&] { dictation::submit_dictation(app, "AAAA", "webm"); });
    ASSERT_TRUE(x11_session::eventually([&] { return server.count("POST", "/v1/ai/audio/transcriptions") == 2; }));
    dictation::on_dictation_shortcut_pressed(app);  // a newer recording
    again.join();
    EXPECT_EQ(desktop->received(editor), "");
    EXPECT_EQ(last_phase(), "recording") << "the newer recording goes on";
}

TEST_F(Dictation, NothingIsTypedWhenTheTargetWindowIsGone)
{
    transcribe_as("into the void");
    record();
    desktop->close_window(editor);
    desktop->open_window(7, "Other");
    desktop->set_foreground(7);
    dictation::submit_dictation(app, "AAAA", "webm");
    EXPECT_EQ(desktop->received(7), "");
    EXPECT_EQ(last_phase(), "error");
    EXPECT_EQ(states().back()["message"], "The window you were dictating into is gone.");
}

TEST_F(Dictation, FailuresBecomeShortMessagesAndSubmissionsOutsideTranscribingAreDropped)
{
    struct Case {
        unsigned status;
        std::string message;
    };
    for (const Case& c :
         {Case{429, "Too many requests \u2014 try again in a moment."}, Case{500, "Couldn't transcribe that."}}) {
        transcribe_as("busy", c.status);
        record();
        dictation::submit_dictation(app, "AAAA", "webm");
        EXPECT_EQ(states().back()["message"], c.message) << c.status;
    }
    transcribe_as("!!! ... ?");
    record();
    dictation::submit_dictation(app, "AAAA", "webm");
    EXPECT_EQ(states().back()["message"], "Didn't catch that.");

    record();
    dictation::submit_dictation(app, "", "webm");
    EXPECT_EQ(states().back()["message"], "Nothing was recorded.");

    std::size_t before = server.requests().size();
    record();
    dictation::submit_dictation(app, std::string(dictation::max_recording_bytes + 1, 'A'), "webm");
    EXPECT_EQ(states().back()["message"], "That recording was too long.");
    EXPECT_EQ(server.requests().size(), before);

    std::size_t events_before = events.events().size();
    dictation::submit_dictation(app, "AAAA", "webm");  // phase is error: dropped
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_EQ(events.events().size(), events_before);
}

TEST_F(Dictation, TwoRefusedTokensSignTheUserOut)
{
    server.expire_access_tokens();
    server.revoke_refresh_tokens();
    record();
    dictation::submit_dictation(app, "AAAA", "webm");
    EXPECT_EQ(states().back()["message"], "Sign in to Zintra to use dictation.");
    EXPECT_TRUE(session_entries_gone());
}

TEST_F(Dictation, OwnWindowInsertsItselfOrFallsBackToPasting)
{
    transcribe_as("note text");
    desktop->open_window(main_window, "Zintra");
    desktop->set_foreground(main_window);

    record();
    std::thread answered([&] { dictation::submit_dictation(app, "AAAA", "webm"); });
    json::Value insert;
    ASSERT_TRUE(x11_session::eventually([&] {
        for (const auto& event : events.events())
            if (event.event == "zintra://dictation-insert" && event.target == "main")
                insert = event.payload;
        return !insert.is_null();
    }));
    EXPECT_EQ(insert["window"], "main");
    EXPECT_EQ(insert["text"], "note text");
    dictation::answer_dictation_insert(app, insert["turn"].get<std::uint64_t>() + 1, true);  // another turn
    dictation::answer_dictation_insert(app, insert["turn"].get<std::uint64_t>(), true);
    answered.join();
    EXPECT_EQ(desktop->received(main_window), "");
    EXPECT_EQ(states().back()["text"], "note text");

    record();
    dictation::submit_dictation(app, "AAAA", "webm");  // nobody answers: pasted after the wait
    EXPECT_EQ(desktop->received(main_window), "note text");
}

// The switch-point sweep of a dictation: Ada records, and Grace signs in
// over her session while Ada is still recording (which ends it there and
// then), while the server answers
// the Nth request of its transcription (a refused token, the renewal, the
// request sent again), or just as the text is handed to one of the program's
// own windows. Nothing more goes out for Ada's recording, nothing with
// Grace's token, and the text reaches neither Grace's windows nor any other
// program.
class DictationAcrossASignIn : public DictationFixture {
protected:
    enum class Where { recording, request, hand_out };

    // The events as the page gets them; the switch can fall in one.
    class SwitchingEvents final : public platform::EventSink {
    public:
        explicit SwitchingEvents(platform::RecordingEvents& inner)
            : inner(inner)
        {
        }
        void emit(std::string event, platform::Reply payload, std::optional<std::string> target) override
        {
            bool insert = event == "zintra://dictation-insert";
            inner.emit(std::move(event), std::move(payload), std::move(target));
            if (insert && on_insert)
                on_insert();
        }
        platform::RecordingEvents& inner;
        std::function<void()> on_insert;
    };

    void SetUp() override
    {
        DictationFixture::SetUp();
        app.events = &switching;
    }

    void sign_in_as(const std::string& user_id)
    {
        auto issued = devices::sign_in_as(*backend, server, user_id);
        if (user_id == grace)
            grace_token = issued.access_token;
    }

    // Ada's recording, with Grace signing in where `where` and `n` say;
    // false once the run made fewer requests than `n`.
    bool dictate_switching(Where where, std::size_t n, bool own_window)
    {
        sign_in_as(session.user_id);
        server.expire_access_tokens();  // so that the run also renews Ada's token
        server.clear_requests();
        std::size_t events_before = events.events().size();
        std::string typed_before = desktop->received(editor) + desktop->received(main_window);
        std::atomic<bool> switched = false;
        std::size_t requests_at_switch = 0;
        auto switch_now = [&](std::size_t requests_sent) {
            sign_in_as(grace);
            requests_at_switch = requests_sent;
            switched = true;
        };
        if (where == Where::request)
            server.while_answering([&](std::size_t index, const fake_backend::RecordedRequest&) {
                if (index == n && !switched)
                    switch_now(index);
            });
        if (where == Where::hand_out)
            switching.on_insert = [&] { switch_now(server.requests().size()); };
        desktop->set_foreground(own_window ? main_window : editor);
        if (where == Where::recording) {
            dictation::on_dictation_shortcut_pressed(app);
            switch_now(0);
            EXPECT_EQ(last_phase(), "error") << "the recording goes on after the switch";
            EXPECT_EQ(states().back().value("message", ""), local_store::user_changed_text);
            dictation::on_dictation_shortcut_released(app);
            EXPECT_EQ(last_phase(), "error") << "the release made the gone user's recording a transcription";
        } else {
            record();
        }
        // What the page would still send once its microphone stopped.
        dictation::submit_dictation(app, "AAAA", "webm");
        server.while_answering({});
        switching.on_insert = {};
        if (!switched)
            return false;
        auto sent = server.requests();
        EXPECT_EQ(sent.size(), requests_at_switch) << "requests sent after the switch";
        for (const auto& request : sent)
            EXPECT_NE(request.header("authorization"), "Bearer " + grace_token) << request.path;
        EXPECT_EQ(desktop->received(editor) + desktop->received(main_window), typed_before)
            << "the text was typed after the switch";
        auto all = events.events();
        for (std::size_t i = events_before; i < all.size() && where != Where::hand_out; ++i)
            EXPECT_NE(all[i].event, "zintra://dictation-insert") << "the text was handed to Grace's window";
        EXPECT_EQ(states().back().value("message", ""), local_store::user_changed_text);
        EXPECT_EQ(secret(local_store::backend_user_id_entry), grace) << "Grace stays signed in";
        return true;
    }

    SwitchingEvents switching{events};
    std::string grace = server.add_account("grace@example.com", "correct horse battery");
    std::string grace_token;
};

TEST_F(DictationAcrossASignIn, ARecordingIsTranscribedAndInsertedOnlyForTheUserWhoMadeIt)
{
    transcribe_as("ada's words");
    desktop->open_window(main_window, "Zintra");
    for (bool own_window : {false, true}) {
        SCOPED_TRACE(own_window ? "into Zintra's own window" : "into another program");
        {
            SCOPED_TRACE("switch while recording");
            EXPECT_TRUE(dictate_switching(Where::recording, 0, own_window));
        }
        std::size_t n = 1;
        for (; n < 10; ++n) {
            SCOPED_TRACE("switch while answering request " + std::to_string(n));
            if (!dictate_switching(Where::request, n, own_window))
                break;
        }
        EXPECT_EQ(n, 4u) << "a refused token, its renewal and the request sent again";
        if (own_window) {
            SCOPED_TRACE("switch as the text is handed to the window");
            EXPECT_TRUE(dictate_switching(Where::hand_out, 0, own_window));
        }
    }
}

TEST_F(Dictation, PresetsAreNormalisedAndAFailedShortcutChangeKeepsTheOldShortcut)
{
    const platform::Hotkey old_hotkey = runtime->current_shortcut();
    const platform::Hotkey quick{platform::modifier_control | platform::modifier_alt, "KeyO"};
    shortcuts->registered.insert(quick);

    DictationSettings taken;
    taken.shortcut = "Control+Alt+KeyO";
    auto refused = dictation::apply_dictation_settings(app, taken);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "That shortcut is already used by Zintra.");
    EXPECT_TRUE(shortcuts->registered.contains(old_hotkey));
    EXPECT_EQ(runtime->current_shortcut(), old_hotkey);

    DictationSettings elsewhere;
    elsewhere.shortcut = "ctrl + shift + f9";
    shortcuts->taken.insert({platform::modifier_control | platform::modifier_shift, "F9"});
    auto failed = dictation::apply_dictation_settings(app, elsewhere);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Could not register that shortcut: Control+Shift+F9 is already taken by another program");
    EXPECT_TRUE(shortcuts->registered.contains(old_hotkey));

    DictationSettings off;
    off.enabled = false;
    auto disabled = dictation::apply_dictation_settings(app, off);
    ASSERT_TRUE(disabled);
    EXPECT_EQ(json::to_value(*disabled), (json::Value{{"phase", "idle"},
                                                      {"enabled", false},
                                                      {"supported", true},
                                                      {"registered", false},
                                                      {"shortcut", "Ctrl+Alt+D"}}));
    dictation::on_dictation_shortcut_pressed(app);
    EXPECT_TRUE(states().empty()) << "a disabled dictation ignores its shortcut";

    DictationSettings on;
    on.shortcut = "Alt+Control+KeyD";
    ASSERT_TRUE(dictation::apply_dictation_settings(app, on));
    EXPECT_TRUE(shortcuts->registered.contains(old_hotkey));
    EXPECT_EQ(dictation::read_dictation_status(app).registered, true);
}

TEST_F(Dictation, TheReleaseWatcherStopsARecordingWhoseReleaseWasNotReported)
{
    desktop->set_keys_held(platform::KeysHeld::yes);
    dictation::on_dictation_shortcut_pressed(app);
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(last_phase(), "recording");
    desktop->set_keys_held(platform::KeysHeld::no);
    EXPECT_TRUE(reaches("transcribing"));
}

class DictationLimits : public DictationFixture {
protected:
    dictation::DictationTimings timings() const override
    {
        auto t = DictationFixture::timings();
        t.push_to_talk_limit = 150ms;
        t.transcription_limit = 150ms;
        t.hide_after_limit = 50ms;
        return t;
    }
};

TEST_F(DictationLimits, HeldTooLongAndTranscriptionTimeOutEndInErrorsAndHideTheOverlay)
{
    dictation::on_dictation_shortcut_pressed(app);
    ASSERT_TRUE(reaches("error"));
    EXPECT_EQ(states().back()["message"], "Dictation stopped \u2014 the key was held too long.");
    EXPECT_EQ(placement.windows["quick"].rect.width, 320);
    EXPECT_TRUE(x11_session::eventually([&] { return !windows.snapshot("quick").visible; }));

    record();
    ASSERT_TRUE(reaches("error"));
    EXPECT_EQ(states().back()["message"], "Dictation timed out.");
}

TEST(DictationTexts, MessagesForFailuresAndWhatCountsAsWords)
{
    EXPECT_EQ(dictation::transcription_error_message("Backend request failed with status 401 Unauthorized"),
              "Sign in to Zintra to use dictation.");
    EXPECT_EQ(dictation::transcription_error_message("Backend request failed with status 429 Too Many Requests"),
              "Too many requests \u2014 try again in a moment.");
    EXPECT_EQ(dictation::transcription_error_message("connection refused"), "Couldn't transcribe that.");
    for (const char* words : {"7", "λ", "Ж", "日本", "a."})
        EXPECT_TRUE(dictation::has_alphanumeric(words)) << words;
    for (const char* noise : {"", " ", "...!?", "— –", "😀"})
        EXPECT_FALSE(dictation::has_alphanumeric(noise)) << noise;
}

}  // namespace
