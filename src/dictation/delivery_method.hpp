#pragma once
// Dictation's records (records/dictation.hpp) in this module's namespace, and how a
// transcript is put into another program.
#include <optional>
#include <string_view>

#include "records/dictation.hpp"

namespace dictation {

using records::DictationInsertEvent;
using records::DictationPhase;
using records::DictationSettings;
using records::DictationStateEvent;
using records::DictationStatus;
using records::TranscriptionRequest;
using records::TranscriptionResponse;

enum class DeliveryMethod { paste, keystrokes };

// "keystrokes" exactly selects typing; every other text pastes.
DeliveryMethod delivery_method(std::string_view text);

// Terminals paste on keys of their own (Shift+Insert, Control+Shift+V) and pass Control+V
// on to the program running inside as a control byte: text for them is typed.
DeliveryMethod delivery_method_for(DeliveryMethod chosen, std::optional<std::string_view> window_class);

}  // namespace dictation
