// The voice runtime without a relay: settings, the slot, the queues and the phases.
#include "voice/inbox.hpp"
#include "voice_fixture.hpp"

#include <variant>

namespace {

using namespace voice_test;
using voice::VoicePhase;
using voice::VoicePhaseEvent;

TEST(VoiceSettings, AreNormalised)
{
    // The hint and voice are trimmed and put in lower case, speed 3.0 is brought down to 1.5, and
    // the persona is cut from 500 to 400 characters. The shortcut comes back in two forms: one
    // spelling for comparing and registering, and a label to show.
    auto applied = voice::normalise_voice_settings(
        {"  EN-us  ", " control + alt + space ", " Alloy ", 3.0, std::string(500, 'p')});
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->settings.languageHint, "en-us");
    EXPECT_EQ(applied->settings.shortcut, "control+alt+Space");
    EXPECT_EQ(applied->settings.voice, "alloy");
    EXPECT_EQ(applied->settings.speed, 1.5);
    EXPECT_EQ(applied->settings.persona.size(), 400u);
    EXPECT_EQ(applied->label, "Ctrl+Alt+Space");

    // The hint is cut to 12 characters, an unknown voice becomes empty, and speed 0.0 is raised to
    // 0.25. None of these is an error; a missing shortcut is.
    auto other = voice::normalise_voice_settings({"abcdefghijklmnopqrst", "Control+Alt+Space", "robot", 0.0, "é"});
    EXPECT_EQ(other->settings.languageHint, "abcdefghijkl");
    EXPECT_EQ(other->settings.voice, "");
    EXPECT_EQ(other->settings.speed, 0.25);
    EXPECT_EQ(voice::normalise_voice_settings({"", "", "", 1, ""}).error(), "Press a key combination.");
}

// A relay that sends faster than the session takes its messages: the reader
// is told to wait at 64, woken when one is taken, and let go when the session ends.
TEST(SessionInbox, TheRelayQueueHoldsAtMostItsCapacity)
{
    voice::SessionInbox inbox;
    int woken = 0;
    inbox.set_relay_room_waker([&] { ++woken; });
    std::size_t pushed = 0;
    // The bound of 1000 ends the loop even if the queue never reports that it is full.
    for (; pushed < 1000 && !inbox.relay_full(); ++pushed)
        inbox.push_relay(voice::RelayUnreadable{"x"});
    EXPECT_EQ(pushed, voice::SessionInbox::relay_capacity);
    // Taking one message from a full queue is what calls the waker, before any conversation has
    // begun.
    EXPECT_TRUE(std::holds_alternative<voice::RelayMessage>(inbox.next_before_conversation()));
    EXPECT_EQ(woken, 1);
    EXPECT_FALSE(inbox.relay_full());
    // One place was free, so a single message fills the queue again. That sets up the case of a
    // session ending while the reader waits.
    inbox.push_relay(voice::RelayUnreadable{"y"});
    EXPECT_TRUE(inbox.relay_full());
    inbox.end();
    // Ending calls the waker once more and makes relay_full false although nothing was taken;
    // otherwise the reader would go on waiting for room.
    EXPECT_EQ(woken, 2);
    EXPECT_FALSE(inbox.relay_full());
}

// next_phase gives the new phase, or nothing when the event has no effect in the current one. So
// audio before ready is ignored, and an event that would lead to the same phase reports no change.
TEST(VoicePhases, FollowTheTransitionTable)
{
    using enum VoicePhase;
    EXPECT_EQ(voice::next_phase(connecting, VoicePhaseEvent::ready), listening);
    EXPECT_EQ(voice::next_phase(connecting, VoicePhaseEvent::assistantAudio), std::nullopt);
    EXPECT_EQ(voice::next_phase(speaking, VoicePhaseEvent::userTranscript), thinking);
    EXPECT_EQ(voice::next_phase(thinking, VoicePhaseEvent::toolActivity), std::nullopt) << "already thinking";
    EXPECT_EQ(voice::next_phase(listening, VoicePhaseEvent::toolActivity), thinking);
    EXPECT_EQ(voice::next_phase(listening, VoicePhaseEvent::userSpeechStarted), std::nullopt);
    EXPECT_EQ(voice::next_phase(speaking, VoicePhaseEvent::turnFinished), listening);
}

TEST(FlushedItems, KeepAnIdOnceAndForgetTheOldestAfter32)
{
    voice::FlushedItemRing ring;
    ring.remember("a");
    ring.remember("a");
    EXPECT_EQ(ring.size(), 1u);
    // With "a" there are now 33 different ids for 32 places, so the oldest one, "a", gives way.
    // Had the repeated call taken a second place, the count above would be 2.
    for (int i = 0; i < 32; ++i)
        ring.remember("other-" + std::to_string(i));
    EXPECT_FALSE(ring.contains("a"));
    EXPECT_EQ(ring.size(), 32u);
}

class VoiceRuntime : public VoiceFixture { };

TEST_F(VoiceRuntime, StatusWithoutDetailOrCodeLeavesThemOut)
{
    // The comparison is with the whole object, so a detail or code written as null would fail it.
    EXPECT_EQ(json::to_value(runtime->status()), (json::Value{{"ready", true},
                                                              {"running", false},
                                                              {"phase", "idle"},
                                                              {"message", "Tap Ctrl+Alt+Space to talk."},
                                                              {"shortcut", "Ctrl+Alt+Space"}}));
    // Stopping and sending audio are allowed without a session: the first just returns the status,
    // the second does nothing and emits no event.
    auto status = voice::stop_voice_session(app);
    EXPECT_FALSE(status.running);
    voice::push_voice_audio(app, "nobody listens");
    EXPECT_TRUE(events.events().empty());
}

TEST_F(VoiceRuntime, AStalledSessionDropsChunksPastSixtyFourAndANewOneCountsAfresh)
{
    runtime->start();  // no task reads the queue
    // The test keeps its own hold on this inbox, so it can still ask it after the session has
    // finished.
    auto inbox = runtime->inbox();
    ASSERT_TRUE(inbox);
    // These 64 chunks fill the queue; the next two find no room and are counted as dropped.
    for (int i = 0; i < 64; ++i)
        voice::push_voice_audio(app, "c");
    voice::push_voice_audio(app, "c");
    voice::push_voice_audio(app, "c");
    EXPECT_EQ(inbox->dropped_chunks(), 2u);
    runtime->finish(1, std::nullopt);
    // A finished session answers closed, not full, so a late chunk is not taken for a slow reader.
    EXPECT_EQ(inbox->offer_chunk("c"), voice::Offer::closed);

    runtime->start();
    // Each start brings a new inbox, and the two drops of the old session are not carried over.
    EXPECT_EQ(runtime->inbox()->dropped_chunks(), 0u);
}

TEST_F(VoiceRuntime, ShortcutChangesWaitForTheSessionAndAnErrorStaysOnShow)
{
    runtime->start();  // a session occupies the slot; no task runs for it
    // The new hotkey is a real change, so it is refused while the slot is taken.
    auto refused = voice::apply_voice_settings(app, {"", "Control+Alt+KeyV", "", 1, ""});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Voice shortcut can be changed after the current session ends.");
    EXPECT_TRUE(voice::apply_voice_settings(app, {"", "CONTROL+alt+space", "", 1, ""}))
        << "the same hotkey in other letters changes no registration";
    EXPECT_TRUE(shortcuts->calls.empty());

    runtime->finish(1, voice::VoiceError{"Voice disconnected.", "reset", voice::VoiceErrorCode::connectionError});
    // The slot is free again after the failure, so the same change now goes through. The status
    // still shows the error, since saving settings must not wipe a message the user may not have
    // read.
    auto applied = voice::apply_voice_settings(app, {"", "Control+Alt+KeyV", "", 1, ""});
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->phase, VoicePhase::error);
    EXPECT_EQ(applied->shortcut, "Ctrl+Alt+Space") << "the error keeps the label it was shown with";
    EXPECT_TRUE(shortcuts->registered.contains({platform::modifier_control | platform::modifier_alt, "KeyV"}));
}

}  // namespace
